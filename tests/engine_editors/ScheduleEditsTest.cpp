// The main window's schedule changes, without the window.
#include "engine/ScheduleEdits.h"

#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include "ScheduledJobs.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

class ScheduleEditsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        emptySchedule(qxShared::Schedule());
    }
    void TearDown() override
    {
        emptySchedule(qxShared::Schedule());
        ProgramFolderTest::TearDown();
    }
};

TEST_F(ScheduleEditsTest, NewJobsStartInactiveWeeklyAndSendAnEmptyReport)
{
    clsSchedule& schedule = qxShared::Schedule();
    const QString id = ScheduleEdits::addJob("Sales", "Reports\\Sales.rpt");
    ASSERT_FALSE(id.isEmpty());
    schedule.Find(id);
    EXPECT_EQ(schedule.Name(), "Sales");
    EXPECT_EQ(schedule.File(), "Reports\\Sales.rpt");
    EXPECT_EQ(schedule.Schedule(), "N");
    EXPECT_EQ(schedule.Frequency(), "W");
    EXPECT_EQ(schedule.FreqTimes(), "1");
    EXPECT_EQ(currentJob(schedule).NoRecords(), clsSchedule::kSendEmptyReport);
    EXPECT_EQ(ScheduleEdits::jobNameFor("Tools\\Backup.EXE"), "Backup (Application)");
}

TEST_F(ScheduleEditsTest, DuplicatesAndRemovesByReportId)
{
    clsSchedule& schedule = qxShared::Schedule();
    const QString id = ScheduleEdits::addJob("Sales", "Reports\\Sales.rpt");
    const QString copy = ScheduleEdits::duplicate(id);
    ASSERT_FALSE(copy.isEmpty());
    EXPECT_NE(copy, id);
    EXPECT_EQ(schedule.Count(), 2);
    EXPECT_EQ(schedule.ReportID(), copy);
    EXPECT_TRUE(ScheduleEdits::duplicate("9999").isEmpty());

    EXPECT_FALSE(ScheduleEdits::removeJobs({id, QString()}));
    EXPECT_FALSE(schedule.Confirm(id));
    EXPECT_TRUE(schedule.Confirm(copy));
}

TEST_F(ScheduleEditsTest, AddsNothingToAFullSchedule)
{
    clsSchedule& schedule = qxShared::Schedule();
    for (int i = 0; i < clsSchedule::kMaxJobs; ++i)
        schedule.AddNew();
    EXPECT_FALSE(ScheduleEdits::hasRoomFor(1));
    EXPECT_TRUE(ScheduleEdits::addJob("One more", "Reports\\Sales.rpt").isEmpty());
    EXPECT_EQ(schedule.Count(), clsSchedule::kMaxJobs);
}
