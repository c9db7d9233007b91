/*
 * Tests the headless main window. Its grid follows the schedule, its next event is the earliest
 * next run, and it stands in as the shared main window whenever no other is registered.
 */
#include "engine/HeadlessMainWindow.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include "ScheduledJobs.h"
#include "QtPrinters.h"
#include "TestSupport.h"

class HeadlessMainWindowTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Each test starts and ends with an empty shared schedule, and ends with no window
        // registered.
        emptySchedule(qxShared::Schedule());
    }
    void TearDown() override
    {
        emptySchedule(qxShared::Schedule());
        qxShared::setMainWindow(nullptr);
        ProgramFolderTest::TearDown();
    }
};

TEST_F(HeadlessMainWindowTest, TheGridFollowsTheSchedule)
{
    clsSchedule& schedule = qxShared::Schedule();
    HeadlessMainWindow window;
    EXPECT_EQ(window.NextWebUpdate(), QxDate::fromParts(2000, 1, 1));
    EXPECT_TRUE(window.NextEvent().isZero());
    window.ViewTable();
    EXPECT_EQ(window.gridRows(), 1); // the header only
    EXPECT_TRUE(window.NextEvent().isZero()) << "no job, no next event";

    schedule.AddNew();
    schedule.setFile(QStringLiteral("/r/Sales.rpt"));
    schedule.setNextRun(QStringLiteral("15-Dec-2026 10:00"));
    currentJob(schedule).setDest(QStringLiteral("E"));
    currentJob(schedule).setEmail(QStringLiteral("a@x"));
    schedule.AddNew();
    schedule.setName(QStringLiteral("Stock"));
    schedule.setNextRun(QStringLiteral("14-Dec-2026 12:00"));
    window.ViewTable();
    ASSERT_EQ(window.gridRows(), 3);
    EXPECT_EQ(window.gridText(1, 0), QStringLiteral("1"));
    // The job was given a file but no name, and its row shows the file's base name.
    EXPECT_EQ(window.gridText(1, 2), QStringLiteral("Sales"));
    EXPECT_EQ(window.gridText(1, 4), QStringLiteral("a@x"));
    EXPECT_EQ(window.gridText(2, 2), QStringLiteral("Stock"));
    // This is the earlier of the two next runs: job 2's, at 12:00 on 14 Dec.
    EXPECT_EQ(window.NextEvent(), QxDate::fromParts(2026, 12, 14, 12, 0));

    schedule.Find(QStringLiteral("2"));
    schedule.setNextRun(QStringLiteral("16-Dec-2026 08:00"));
    window.RefreshRow(2);
    EXPECT_EQ(window.gridText(2, 1), QStringLiteral("16-Dec-2026 08:00"));
    // With job 2 moved to 16 Dec, job 1's 15 Dec 10:00 is the earliest.
    EXPECT_EQ(window.NextEvent(), QxDate::fromParts(2026, 12, 15, 10, 0));

    window.SetSchedule(MainWindowLink::kProcessingColour, 2);
    EXPECT_EQ(window.rowColour(2), MainWindowLink::kProcessingColour);
    EXPECT_EQ(window.gridRow(), 2);
    // SetSchedule also makes the given row current, at its last column.
    EXPECT_EQ(window.gridCol(), HeadlessMainWindow::kGridColumns - 1);
    window.DisplayCaption();
    // Every call is logged by name with its arguments, in the order made.
    EXPECT_EQ(window.calls(),
              QStringList({"ViewTable", "ViewTable", "RefreshRow 2", "SetSchedule 255 2", "DisplayCaption"}));
}

TEST_F(HeadlessMainWindowTest, TheWindowRegistersItself)
{
    // With no window registered, the shared one is a headless fallback; clearing the registration
    // brings that same object back.
    MainWindowLink& fallback = qxShared::mainWindow();
    EXPECT_NE(dynamic_cast<HeadlessMainWindow*>(&fallback), nullptr);
    HeadlessMainWindow window;
    qxShared::setMainWindow(&window);
    EXPECT_EQ(&qxShared::mainWindow(), &window);
    qxShared::setMainWindow(nullptr);
    EXPECT_EQ(&qxShared::mainWindow(), &fallback);
}
