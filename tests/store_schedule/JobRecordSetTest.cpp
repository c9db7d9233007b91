#include "store/QxError.h"
#include "store/clsSchedule.h"

#include "TestSupport.h"

class JobRecordSetTest : public ProgramFolderTest
{
};

TEST_F(JobRecordSetTest, EmptyStore)
{
    clsSchedule s;
    EXPECT_EQ(s.Count(), 0);
    EXPECT_EQ(s.NextReportID(), 1);
    s.Find(QStringLiteral("1"));
    EXPECT_EQ(s.Position(), -1);
    EXPECT_TRUE(s.bEOF());
    EXPECT_FALSE(s.Found());
    EXPECT_EQ(s.ReportID(), QString());
}
