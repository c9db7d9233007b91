// The main window's caption by the schedule's state, and the run log's records of job runs.
#include "ScheduledJobs.h"
#include "TestSupport.h"
#include "engine/RunLogRecords.h"
#include "engine/ScheduleCaption.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

// Fixes the test clock through setNow, so every time the code under test reads is the same known
// minute.
class LiveStatusTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        setNow(2026, 12, 16, 14, 30); // a Wednesday
    }
};

TEST_F(LiveStatusTest, CaptionByState)
{
    // One row per schedule state: job counts, the start and stop timer texts, and the caption
    // expected.
    struct Case
    {
        const char* name;
        bool running;
        int jobsWithNextRun;
        int jobsWithout;
        const char* start;
        const char* stop;
        const char* caption;
    };
    // The active count follows only the jobs that have a NextRun, so 3 with and 1 without shows
    // active: 3. The stop timer is shown only while running and the start timer only while
    // stopped, so the pending start in the third row and the stop time in the fourth row leave no
    // trace.
    const Case cases[] = {
        {"active with 3 of 4", true, 3, 1, "", "", "QuilvexMANAGER - File and Report Manager (active: 3)"},
        {"active, empty", true, 0, 0, "", "", "QuilvexMANAGER - File and Report Manager (active: 0)"},
        {"active with timed stop and pending start", true, 1, 0, "17-Dec-2026 08:00", "16-Dec-2026 18:00",
         "QuilvexMANAGER - File and Report Manager (active: 1) (Will stop on timer at 16-Dec-2026 18:00)"},
        {"stopped", false, 2, 0, "", "16-Dec-2026 18:00",
         "QuilvexMANAGER - File and Report Manager (stopped)"},
        {"stopped with timed start", false, 2, 0, "01-Jan-2027 09:00", "",
         "QuilvexMANAGER - File and Report Manager (stopped) (Will start on timer at 01-Jan-2027 09:00)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsSchedule s;
        for (int i = 0; i < c.jobsWithNextRun + c.jobsWithout; ++i) {
            s.AddNew();
            // Jobs past the first jobsWithNextRun get an empty NextRun, which keeps them out of
            // the active count.
            s.setNextRun(i < c.jobsWithNextRun ? QStringLiteral("17-Dec-2026 09:00") : QString());
        }
        s.setBRunning(c.running);
        s.setStartTime(QString::fromLatin1(c.start));
        s.setStopTime(QString::fromLatin1(c.stop));
        // The second argument is the clock note; it is empty here, so nothing follows the caption.
        const ScheduleCaptionState state = ScheduleCaption::DisplayCaption(s, QString());
        EXPECT_EQ(state.caption, QString::fromLatin1(c.caption));
        // Start and Stop are enabled as opposites of the running flag.
        EXPECT_EQ(state.startEnabled, !c.running);
        EXPECT_EQ(state.stopEnabled, c.running);
    }

    clsSchedule s;
    // StartSchedule sets the running flag and returns a state with Stop enabled; StopSchedule
    // clears the flag and returns the stopped caption.
    EXPECT_TRUE(ScheduleCaption::StartSchedule(s, QString()).stopEnabled);
    EXPECT_TRUE(s.bRunning());
    EXPECT_EQ(ScheduleCaption::StopSchedule(s, QString()).caption,
              "QuilvexMANAGER - File and Report Manager (stopped)");
    EXPECT_FALSE(s.bRunning());
}

class RunLogRecordsTest : public LiveStatusTest
{
protected:
    void SetUp() override
    {
        LiveStatusTest::SetUp();
        // The shared schedule and log outlive each test, so the last-report fields, the processing
        // mark and the log records are wiped before each one.
        clsSchedule& s = qxShared::Schedule();
        emptySchedule(s);
        s.setLastReport(QString());
        s.setLastReportID(QString());
        s.setLastReportMsg(QString());
        s.setCurrentlyProcessing(QString());
        s.setCurrentlyProcessingName(QString());
        qxShared::Log().Clear();
    }

    // Loads a fresh clsLog from the file, so the checks see what was saved to disk and not the
    // shared in-memory log.
    clsLog reloaded()
    {
        clsLog log;
        log.Load(pathOf("QuilvexLog.XML"));
        return log;
    }
};

TEST_F(RunLogRecordsTest, WriteLogEntryStoresToTheMinute)
{
    // Times are kept to the minute by dropping the seconds: 10:15:59 is stored as 10:15 and
    // 10:16:30 as 10:16, with no rounding.
    basQuilvex7::WriteLogEntry("7", QxDate::fromParts(2026, 12, 16, 10, 15, 59),
                               QxDate::fromParts(2026, 12, 16, 10, 16, 30), "17-Dec-2026 10:15", "done", 4);
    basQuilvex7::WriteLogEntry("MAIL", QxDate::fromParts(2026, 12, 16, 11, 0),
                               QxDate::fromParts(2026, 12, 16, 11, 0), "", "mail sent", 0);
    clsLog log = reloaded();
    ASSERT_EQ(log.Count(), 2);
    log.Locate(0);
    EXPECT_EQ(log.ReportID(), "7");
    EXPECT_EQ(log.LogDateTxt(), "16-Dec-2026 10:15");
    EXPECT_EQ(log.FinishDateTxt(), "16-Dec-2026 10:16");
    EXPECT_EQ(log.NextDate(), "17-Dec-2026 10:15");
    EXPECT_EQ(log.Pages(), 4);
    log.Locate(1);
    EXPECT_EQ(log.ReportID(), "MAIL");
    // Writing an entry also writes the log status page.
    EXPECT_TRUE(QFile::exists(pathOf("Web/logstat.htm")));
}

TEST_F(RunLogRecordsTest, RecordJobResultPairs)
{
    clsSchedule& s = qxShared::Schedule();
    s.AddNew();
    const QString id = s.ReportID();
    s.setName("Sales");
    s.setNextRun("17-Dec-2026 09:00");
    s.setCurrentlyProcessing(id);
    s.setCurrentlyProcessingName("Sales");
    const QxDate start = QxDate::fromParts(2026, 12, 16, 14, 0);

    // RecordJobResult takes the job from CurrentlyProcessing, copies its ID and name into the
    // last-report fields stamped with now (14:30), clears the processing mark and rewrites the
    // status page.
    basQuilvex7::RecordJobResult(start, "Exported 3 pages", 3);
    EXPECT_EQ(s.CurrentlyProcessing(), "");
    EXPECT_EQ(s.CurrentlyProcessingName(), "");
    EXPECT_EQ(s.LastReportID(), id);
    EXPECT_EQ(s.LastReport(), "Sales");
    EXPECT_EQ(s.LastReportMsg(), "Exported 3 pages");
    EXPECT_EQ(s.LastReportTime(), QxDate::fromParts(2026, 12, 16, 14, 30));
    const QByteArray page = readFile("Web/livestat.htm");
    EXPECT_TRUE(page.contains("Most recent report was Sales(Report ID=" + id.toUtf8() + ")</br>"));
    EXPECT_TRUE(page.contains("processed at 16-Dec-2026 14:30</br>"));
    EXPECT_TRUE(page.contains("<i>Exported 3 pages</i></p>"));

    // The first call cleared the mark, so this record gets an empty report ID and an empty name
    // before the colon.
    basQuilvex7::RecordJobResult(start, "ERROR: mail failed", 0);

    clsLog log = reloaded();
    ASSERT_EQ(log.Count(), 2);
    log.Locate(0);
    EXPECT_EQ(log.ReportID(), id);
    // The text is the job name, a colon and the message; LogDate is the start time passed in,
    // FinishDate is now, and NextDate comes from the job's NextRun.
    EXPECT_EQ(log.LogText(), "Sales: Exported 3 pages");
    EXPECT_EQ(log.LogDateTxt(), "16-Dec-2026 14:00");
    EXPECT_EQ(log.FinishDateTxt(), "16-Dec-2026 14:30");
    EXPECT_EQ(log.NextDate(), "17-Dec-2026 09:00");
    EXPECT_EQ(log.Pages(), 3);
    log.Locate(1);
    EXPECT_EQ(log.ReportID(), "");
    EXPECT_EQ(log.LogText(), ": ERROR: mail failed");
}

TEST_F(RunLogRecordsTest, LogCurrentItemKeepsTheMark)
{
    // With no job marked, the record gets an empty ID, no next date, and now as both of its times.
    basQXMgr::LogCurrentItem("idle note");
    qxShared::Schedule().setCurrentlyProcessing("12");
    basQXMgr::LogCurrentItem("ERROR: list file missing");
    // Unlike RecordJobResult, logging here leaves the processing mark in place.
    EXPECT_EQ(qxShared::Schedule().CurrentlyProcessing(), "12");
    clsLog log = reloaded();
    ASSERT_EQ(log.Count(), 2);
    log.Locate(0);
    EXPECT_EQ(log.ReportID(), "");
    EXPECT_EQ(log.LogDateTxt(), "16-Dec-2026 14:30");
    EXPECT_EQ(log.FinishDateTxt(), "16-Dec-2026 14:30");
    EXPECT_EQ(log.NextDate(), "");
    log.Locate(1);
    EXPECT_EQ(log.ReportID(), "12");
    EXPECT_EQ(log.LogText(), "ERROR: list file missing");
}
