/*
 * Tests the live status page that a schedule writes. Each case fills a schedule with fixed
 * settings, changes some of them, saves the page and compares it with a golden page. Another test
 * blocks the page's folder and expects the save not to throw, with the run log gaining an error
 * record instead.
 */
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

#include "ScheduledJobs.h"
#include "StoreLogsSupport.h"

#include <QFile>

class LiveStatusTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        setNow(2026, 12, 16, 14, 30); // a Wednesday
    }

    // A schedule with fixed settings and one job due at 15:00.
    static void fill(clsSchedule& s)
    {
        s.setSystemStart(QxDate::fromParts(2026, 12, 16, 8, 0));
        s.setBRunning(true);
        s.setBackupFrequency("Daily");
        s.setBackupPrevious("15-Dec-2026 23:00");
        s.setBackupPreviousFile("Backup/Quilvex20261215.xml");
        s.setBackupDate(QxDate::fromParts(2026, 12, 16, 23, 0));
        s.AddNew();
        s.setName("Sales");
        s.setNextRun("16-Dec-2026 15:00");
    }
};

TEST_F(LiveStatusTest, PagesForFixedStates)
{
    struct Case
    {
        const char* name;
        // change runs after fill, so each case only sets what differs from the fixed settings.
        void (*change)(clsSchedule&);
        bool shutdown;
        const char* golden;
    };
    const Case cases[] = {
        {"active, daily backup", [](clsSchedule&) {}, false, "livestat-daily.htm"},
        {"shutdown", [](clsSchedule& s) { s.setBRunning(false); }, true, "livestat-shutdown.htm"},
        {"backup never, timers, last report, in progress",
         [](clsSchedule& s) {
             s.setBackupFrequency("Never");
             s.setStartTime("17-Dec-2026 08:00");
             s.setStopTime("16-Dec-2026 18:00");
             s.setLastReport("Sales");
             s.setLastReportID("1");
             s.setLastReportTime(QxDate::fromParts(2026, 12, 16, 14, 0));
             s.setLastReportMsg("Exported 3 pages");
             s.setCurrentlyProcessing("1");
             s.setCurrentlyProcessingName("Sales");
         },
         false, "livestat-never.htm"},
        {"empty schedule", [](clsSchedule& s) { emptySchedule(s); }, false, "livestat-empty.htm"},
        {"markup in names",
         [](clsSchedule& s) {
             s.setLastReport("<script>alert(\"x\")</script>");
             s.setLastReportID("1");
             s.setLastReportTime(QxDate::fromParts(2026, 12, 16, 14, 0));
             s.setLastReportMsg("a < b & c");
             s.setCurrentlyProcessing("1");
             s.setCurrentlyProcessingName("<b>Sales</b>");
         },
         false, "livestat-escaped.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsSchedule s;
        fill(s);
        c.change(s);
        // SaveWeb writes Web/livestat.htm, and shutdown picks the shutdown form of the page, which
        // that case pairs with BRunning false.
        s.SaveWeb(c.shutdown);
        expectGoldenPage(readFile("Web/livestat.htm"), QString::fromLatin1(c.golden));
    }
}

TEST_F(LiveStatusTest, UnwritablePageCostsOneLogRecord)
{
    // A plain file named Web stands where the page's folder must be, so the page cannot be
    // written.
    writeText("Web", "not a folder");
    clsSchedule s;
    fill(s);
    ASSERT_NO_THROW(s.SaveWeb(false));
    clsLog log;
    log.Load(pathOf("QuilvexLog.XML"));
    ASSERT_GE(log.Count(), 1);
    // Locate(0) makes the first record current, and that record must carry the WEB failure.
    log.Locate(0);
    EXPECT_EQ(log.ReportID(), "WEB");
    EXPECT_TRUE(log.LogText().startsWith("ERROR: The live status page could not be written: "));
}
