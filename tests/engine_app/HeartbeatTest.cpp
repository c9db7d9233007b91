/*
 * Drives the timer tick against a program folder and the shared schedule under a fixed clock. The
 * job run is replaced by a recorder, which can call a hook mid-run. The tests cover which due jobs
 * a tick starts and in what order, timed start and stop, backups and their purge, and ticks
 * arriving during a run or a mail send. They also cover failing runs or steps, the status page, a
 * clock set back, and the holds for a folder others can write or a lost lock. The clock stands
 * between 08:55 and 10:00 on 14 Dec 2026 unless a test sets it.
 */
#include "ScheduledJobs.h"
#include "AppTestSupport.h"
#include "engine/Heartbeat.h"
#include "engine/ScheduleCaption.h"
#include "mail/MailGate.h"
#include "platform/InstanceLock.h"
#include "Unprivileged.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <stdexcept>

#include <sys/stat.h>

namespace {

class HeartbeatTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        m_heartbeat = std::make_unique<Heartbeat>(m_window);
        // Each started job's id is appended to m_ran, then m_during, if set, runs inside that same
        // run.
        m_heartbeat->setRunJob([this](const QString& id) {
            m_ran.append(id);
            if (m_during)
                m_during(id);
        });
    }

    void start()
    {
        qxShared::Schedule().setBRunning(true);
        m_window.ViewTable();
    }

    std::unique_ptr<Heartbeat> m_heartbeat;
    QStringList m_ran;
    std::function<void(const QString&)> m_during;
};

TEST_F(HeartbeatTest, TwoJobsDueInTheSameMinuteRunOnePerTickInStoreOrder)
{
    const QString first = addJob(QStringLiteral("First"), QStringLiteral("14-Dec-2026 08:55"));
    const QString second = addJob(QStringLiteral("Second"), QStringLiteral("14-Dec-2026 08:55"));
    start();

    // Both are due in the same minute, yet one tick starts only the first one added.
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran, QStringList{first});
    // The run moves the daily job's next run one day on; the second keeps its own until it runs.
    EXPECT_EQ(nextRunOf(first), QStringLiteral("15-Dec-2026 08:55"));
    EXPECT_EQ(nextRunOf(second), QStringLiteral("14-Dec-2026 08:55"));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("15-Dec-2026 08:55"))
        << "saved before the run";
    // The window's call log shows the run's row painted with one colour and then another.
    EXPECT_TRUE(m_window.calls().contains(QStringLiteral("SetSchedule 255 1")));
    EXPECT_TRUE(m_window.calls().contains(QStringLiteral("SetSchedule 16777215 1")));

    // Six seconds on, the next tick starts the second.
    m_clock.advanceSeconds(6);
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran, (QStringList{first, second}));

    m_clock.advanceSeconds(6);
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran.size(), 2) << "nothing else is due";
}

// Ticks every 6 seconds of the clock until it reaches the given moment.
void tickUntil(Heartbeat& heartbeat, FixedClock& clock, const QxDate& end)
{
    // The step is the timer interval in whole seconds, so each call stands for one real tick.
    for (; clock.now() < end; clock.advanceSeconds(Heartbeat::kTimerIntervalMs / 1000))
        heartbeat.Timer_Timer();
}

// A calendar item may carry seconds; its job is stored due at the item's minute. Whether the job
// got there by running or by an Advance, it runs once per item while the clock runs on.
TEST_F(HeartbeatTest, ACalendarItemWithSecondsRunsOnceUnderARunningClock)
{
    writeText(QStringLiteral("cal.lst"),
              "2027-03-12 16:40:50\n2027-03-12 16:43:00\n2027-03-12 16:50:30\n2027-03-12 16:53:00\n");
    const auto addCalendarJob = [this](const QString& nextRun) {
        const QString id = addJob(QStringLiteral("Calendar"), nextRun);
        // Set on the record addJob has just made current, turning that daily job into a calendar
        // one.
        qxShared::Schedule().setFrequency(QStringLiteral("Custom Calendar"));
        qxShared::Schedule().setCustomCalendarFile(pathOf(QStringLiteral("cal.lst")));
        return id;
    };

    {
        SCOPED_TRACE("after a run");
        const QString id = addCalendarJob(QStringLiteral("12-Mar-2027 16:40"));
        m_clock.set(QxDate::fromParts(2027, 3, 12, 16, 39, 57));
        start();
        // From 16:39:57 to 16:44 in 6-second steps is about 41 ticks. The job runs at 16:40 and
        // 16:43, once each, and its next run lands on the 16:50 item.
        tickUntil(*m_heartbeat, m_clock, QxDate::fromParts(2027, 3, 12, 16, 44));
        EXPECT_EQ(m_ran, (QStringList{id, id})) << "16:40 and 16:43";
        EXPECT_EQ(nextRunOf(id), QStringLiteral("12-Mar-2027 16:50"));
    }
    {
        SCOPED_TRACE("after an Advance");
        emptySchedule(qxShared::Schedule());
        m_ran.clear();
        const QString id = addCalendarJob(QStringLiteral("12-Mar-2027 08:00"));
        m_clock.set(QxDate::fromParts(2027, 3, 12, 16, 50));
        // Advancing at 16:50 passes over the 16:50:30 item, whose minute is now, to the 16:53 one.
        qxShared::Schedule().AdvanceSchedule(QxDate::fromParts(2027, 3, 12, 16, 50), true);
        EXPECT_EQ(nextRunOf(id), QStringLiteral("12-Mar-2027 16:53"));
        start();
        // Forty ticks from 16:50 to 16:54 start the job only once, at 16:53.
        tickUntil(*m_heartbeat, m_clock, QxDate::fromParts(2027, 3, 12, 16, 54));
        EXPECT_EQ(m_ran, QStringList{id}) << "16:53 only";
    }
}

TEST_F(HeartbeatTest, JobsOnHoldAndCollectionMembersArePickedWhenTheirTimeHasPassed)
{
    for (const char* state : {"N", "C"}) {
        emptySchedule(qxShared::Schedule());
        m_ran.clear();
        const QString id = addJob(QStringLiteral("Held"), QStringLiteral("14-Dec-2026 08:00"));
        // Set on the job just added; neither state keeps a due job from being picked.
        qxShared::Schedule().setSchedule(QLatin1String(state));
        start();
        m_heartbeat->Timer_Timer();
        EXPECT_EQ(m_ran, QStringList{id}) << state;
    }
}

TEST_F(HeartbeatTest, StoppedOrEmptyScheduleRunsNothing)
{
    // One tick on a stopped, empty schedule, one on a running, empty one, and one on a stopped
    // schedule with a due job: none of them runs a job.
    m_heartbeat->Timer_Timer(); // empty and active below
    start();
    m_heartbeat->Timer_Timer();
    addJob(QStringLiteral("Due"), QStringLiteral("14-Dec-2026 08:00"));
    qxShared::Schedule().setBRunning(false);
    m_window.ViewTable();
    m_heartbeat->Timer_Timer();
    EXPECT_TRUE(m_ran.isEmpty());
}

struct TimedCase
{
    const char* name;
    const char* startTime;
    const char* stopTime;
    bool runningBefore;
    bool runningAfter;
    bool jobRuns;
};

TEST_F(HeartbeatTest, TimedStartAndStop)
{
    // Each case sets the running flag and the timed start and stop. It then checks the flag, and
    // whether the job due at 08:00 ran, after one tick.
    const TimedCase cases[] = {
        {"start still ahead ends the tick", "14-Dec-2026 10:00", "", true, true, false},
        {"start passed switches on and runs", "14-Dec-2026 08:30", "", false, true, true},
        {"stop passed switches off", "", "14-Dec-2026 08:30", true, false, false},
        {"stop ahead keeps running", "", "14-Dec-2026 10:00", true, true, true},
        {"both passed: on, then off", "14-Dec-2026 08:00", "14-Dec-2026 08:30", false, false, false},
    };
    for (const TimedCase& c : cases) {
        SCOPED_TRACE(c.name);
        clsSchedule& schedule = qxShared::Schedule();
        emptySchedule(schedule);
        m_ran.clear();
        addJob(QStringLiteral("Due"), QStringLiteral("14-Dec-2026 08:00"));
        schedule.setBRunning(c.runningBefore);
        schedule.setStartTime(QLatin1String(c.startTime));
        schedule.setStopTime(QLatin1String(c.stopTime));
        m_window.ViewTable();
        // Removed so that its reappearance after the tick shows the tick saved the schedule.
        QFile::remove(pathOf(QStringLiteral("Quilvex.XML")));

        m_heartbeat->Timer_Timer();
        EXPECT_EQ(schedule.bRunning(), c.runningAfter);
        EXPECT_EQ(!m_ran.isEmpty(), c.jobRuns);
        // A start still ahead must be left stored as it was. Every other case with a start or stop
        // time set must have saved the schedule.
        if (QLatin1String(c.startTime) == QLatin1String("14-Dec-2026 10:00"))
            EXPECT_EQ(schedule.StartTime(), QLatin1String(c.startTime));
        else if (*c.startTime || *c.stopTime) {
            EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML")))) << "saved";
        }
    }
}

TEST_F(HeartbeatTest, TimedStartAheadHoldsAScheduleStartedByHandUntilItsTime)
{
    addJob(QStringLiteral("Due"), QStringLiteral("14-Dec-2026 08:00"));
    qxShared::Schedule().setStartTime(QStringLiteral("14-Dec-2026 10:00"));
    start();
    // Started by hand, the schedule still waits for its start time, so nothing runs before 10:00.
    m_heartbeat->Timer_Timer();
    EXPECT_TRUE(m_ran.isEmpty());
    setNow(2026, 12, 14, 10, 0, 4);
    m_heartbeat->Timer_Timer();
    // At 10:00:04 the start has passed: the due job runs and the start time is cleared.
    EXPECT_EQ(m_ran.size(), 1);
    EXPECT_TRUE(qxShared::Schedule().StartTime().isEmpty());
}

TEST_F(HeartbeatTest, BackupTakesTheNewDaysNameAcrossMidnight)
{
    clsSchedule& schedule = qxShared::Schedule();
    // The backup is due two seconds before midnight; the tick comes four seconds after it.
    schedule.setBackupDate(QxDate::fromParts(2026, 12, 14, 23, 59, 58));
    setNow(2026, 12, 15, 0, 0, 4);
    m_heartbeat->Timer_Timer();
    // The file is named for the tick's day, 15 Dec, not the due date's 14 Dec, and the last backup
    // time is stored to the minute.
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Backup/Quilvex20261215.xml"))));
    EXPECT_EQ(schedule.BackupPrevious(), QStringLiteral("15-Dec-2026 00:00"));
    EXPECT_EQ(schedule.BackupPreviousFile(), pathOf(QStringLiteral("Backup/Quilvex20261215.xml")));
    // The next backup date lies after the tick's time.
    EXPECT_GT(schedule.BackupDate(), QxDate::fromParts(2026, 12, 15, 0, 0, 4));
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML"))));
}

TEST_F(HeartbeatTest, PurgeDeletesOnlyBackupsOlderThanThirtyDaysOfThisOrLastYear)
{
    setNow(2026, 12, 13, 12, 0);
    const char* names[] = {"Quilvex20261112.xml", "Quilvex20261113.xml", "Quilvex20241101.xml",
                           "Quilvex-old.xml"};
    for (const char* name : names)
        writeText(QStringLiteral("Backup/") + QLatin1String(name), "x");
    // With now at 13 Dec 2026 12:00, 12 Nov is 31 days back and goes, while 13 Nov at 30 days
    // stays. A name from two years back, or with no date, counts as today's and stays.
    basQuilvex7::PurgeOldBackups(folder() + QStringLiteral("/Backup/Quilvex*.xml"));
    const QStringList left = QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
    EXPECT_EQ(left, (QStringList{QStringLiteral("Quilvex-old.xml"), QStringLiteral("Quilvex20241101.xml"),
                                 QStringLiteral("Quilvex20261113.xml")}));
}

TEST_F(HeartbeatTest, BackupFileDateReadsTheNameOrGivesToday)
{
    setNow(2026, 12, 13, 12, 0);
    const QxDate today = QxDate::fromParts(2026, 12, 13);
    const struct
    {
        const char* name;
        QxDate expected;
    } cases[] = {
        {"Quilvex20260431.xml", QxDate::fromParts(2026, 5, 1)},
        {"Quilvex20251224.xml", QxDate::fromParts(2025, 12, 24)},
        {"Quilvex20241101.xml", today},
        {"Quilvex20261301.xml", today},
        {"Quilvex20261200.xml", today},
        {"Quilvex2026x201.xml", today},
        {"Quilvex-old.xml", today},
    };
    // 31 April rolls over to 1 May, and a last-year date is read as it is. A year before last,
    // month 13, day 00, a non-digit or no date all give today.
    for (const auto& c : cases)
        EXPECT_EQ(basQuilvex7::BackupFileDate(QLatin1String(c.name)), c.expected) << c.name;
}

TEST_F(HeartbeatTest, OnePurgeLooksAtNoMoreThanNinetyOneFiles)
{
    // A hundred files, one for each day from 1 Jan 2025; all are last year's and older than thirty
    // days.
    for (int i = 0; i < 100; ++i) {
        const QDate day = QDate(2025, 1, 1).addDays(i);
        writeText(QStringLiteral("Backup/Quilvex%1.xml").arg(day.toString(QStringLiteral("yyyyMMdd"))), "x");
    }
    basQuilvex7::PurgeOldBackups(folder() + QStringLiteral("/Backup/Quilvex*.xml"));
    // One purge deletes 91 of them, leaving 9 for the next.
    EXPECT_EQ(QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files).size(), 9);
}

TEST_F(HeartbeatTest, NestedTickDuringARunStartsNoJobAndTakesNoInboxFile)
{
    const QString first = addJob(QStringLiteral("First"), QStringLiteral("14-Dec-2026 08:00"));
    const QString second = addJob(QStringLiteral("Second"), QStringLiteral("14-Dec-2026 08:30"));
    start();
    // A second heartbeat on the same window stands for a tick the run lets in; its recorder marks
    // any job it would start.
    Heartbeat nested(m_window);
    nested.setRunJob([this](const QString& id) { m_ran.append(QStringLiteral("nested ") + id); });
    bool statusRewritten = false;
    // The hook runs inside the first job's run. It moves the clock one tick on, puts a file in the
    // remote inbox, makes the status page due and sets a stop time. Then the nested tick runs.
    m_during = [&](const QString&) {
        // The run waits on mail, which lets a tick in.
        m_clock.advanceSeconds(6);
        writeText(QStringLiteral("Remote/cmd.xml"), "<Schedule>\r\n</Schedule>\r\n");
        m_window.setNextWebUpdate(QxDate::fromParts(2000, 1, 1));
        qxShared::Schedule().setStopTime(QStringLiteral("14-Dec-2026 09:00"));
        nested.Timer_Timer();
        // The nested tick still rewrites the status page, though it starts no job and leaves the
        // inbox file.
        statusRewritten = m_window.NextWebUpdate() > qxNow();
        EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Remote/cmd.xml"))));
        EXPECT_FALSE(qxShared::Schedule().bRunning()) << "the timed stop still applies";
    };
    m_heartbeat->Timer_Timer(); // the ticks are taken one after the other from here on
    m_during = nullptr;
    // Only the outer tick's job ran; the nested tick started nothing.
    EXPECT_EQ(m_ran, QStringList{first});
    EXPECT_TRUE(statusRewritten);

    // The timed stop switched the schedule off, so it is switched on again. The next tick then
    // runs the 08:30 job and takes the inbox file.
    qxShared::Schedule().setBRunning(true);
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran, (QStringList{first, second}));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Remote/cmd.xml")))) << "taken once the run is over";
}

TEST_F(HeartbeatTest, ATickWhileAMessageIsOnTheWireStartsNoJobAndTakesNoMailFile)
{
    addJob(QStringLiteral("Due"), QStringLiteral("14-Dec-2026 08:00"));
    start();
    writeText(QStringLiteral("Mail/job.xml"), "<QuilvexMAILDoc>\r\n</QuilvexMAILDoc>\r\n");
    {
        // While a hold is in scope, a tick starts no job and leaves the mail inbox file in place.
        MailGate::Hold sending; // a window's own message being sent pumps the timer
        m_heartbeat->Timer_Timer();
        EXPECT_TRUE(m_ran.isEmpty());
        EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Mail/job.xml"))));
    }
    // Once the hold is released, the next tick runs the due job and takes the file.
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran.size(), 1);
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Mail/job.xml"))));
}

TEST_F(HeartbeatTest, AFailingJobIsRecordedAndTheNextTickGoesOn)
{
    const QString first = addJob(QStringLiteral("First"), QStringLiteral("14-Dec-2026 08:00"));
    const QString second = addJob(QStringLiteral("Second"), QStringLiteral("14-Dec-2026 08:00"));
    start();
    // The run marks its job as being processed and then throws partway.
    m_during = [](const QString& id) {
        qxShared::Schedule().setCurrentlyProcessing(id);
        throw std::runtime_error("report engine gave up");
    };
    m_heartbeat->Timer_Timer();
    // The tick catches the throw, writes it to the run log, clears the processing mark and ends
    // the run.
    EXPECT_TRUE(runLogText().contains(QStringLiteral("ERROR: job run: report engine gave up")));
    EXPECT_TRUE(qxShared::Schedule().CurrentlyProcessing().isEmpty());
    EXPECT_FALSE(Heartbeat::runInProgress());
    m_during = nullptr;
    m_clock.advanceSeconds(6);
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran, (QStringList{first, second}));
}

TEST_F(HeartbeatTest, AFailingStepIsRecordedAndTheLaterStepsStillRun)
{
    addJob(QStringLiteral("Due"), QStringLiteral("14-Dec-2026 08:00"));
    start();
    // The inbox step throws. Its error is logged under that step's name, and the job step after it
    // still runs.
    m_heartbeat->setInboxStep([] { throw std::runtime_error("inbox unreadable"); });
    m_heartbeat->Timer_Timer();
    EXPECT_TRUE(runLogText().contains(QStringLiteral("ERROR: inbox folders: inbox unreadable")));
    EXPECT_EQ(m_ran.size(), 1);
}

TEST_F(HeartbeatTest, StatusPageIsRewrittenAtMostEveryTenMinutes)
{
    // A date long past makes the page due at once.
    m_window.setNextWebUpdate(QxDate::fromParts(2000, 1, 1));
    m_heartbeat->Timer_Timer();
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Web/livestat.htm"))));
    // The next rewrite is set ten minutes after this tick, so the tick six seconds later writes
    // nothing.
    EXPECT_EQ(m_window.NextWebUpdate(), qxNow().addMinutes(10));
    QFile::remove(pathOf(QStringLiteral("Web/livestat.htm")));
    m_clock.advanceSeconds(6);
    m_heartbeat->Timer_Timer();
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Web/livestat.htm"))));
}

// The clock set 400 days ahead, then back: the jump back is recorded in the run log and the
// caption, and the next runs moved out while the clock was ahead come back to their own steps.
// A clock set back by less than a few minutes is no jump.
TEST_F(HeartbeatTest, AClockSetBackIsRecordedAndBringsBackNextRunsMovedOutMeanwhile)
{
    const QString daily = addJob(QStringLiteral("Daily"), QStringLiteral("14-Dec-2026 08:55"));
    const QString evening = addJob(QStringLiteral("Evening"), QStringLiteral("14-Dec-2026 18:00"));
    const QString weekly = addJob(QStringLiteral("Weekly"), QStringLiteral("21-Dec-2026 07:00"));
    // Set on the job just added, so only Weekly steps by weeks.
    qxShared::Schedule().setFrequency(QStringLiteral("Week(s)"));
    start();
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(nextRunOf(daily), QStringLiteral("15-Dec-2026 08:55"));

    // The clock jumps about 400 days ahead. In three ticks the three jobs run earliest due first
    // (Evening, Daily, Weekly), and each next run steps past the new time.
    m_clock.set(QxDate::fromParts(2028, 1, 18, 9, 0));
    for (int tick = 0; tick < 3; ++tick) {
        m_heartbeat->Timer_Timer();
        m_clock.advanceSeconds(6);
    }
    EXPECT_EQ(m_ran, (QStringList{daily, evening, daily, weekly}));
    // Daily's step from 18 Jan 2028 09:00 is the next day at 08:55.
    EXPECT_EQ(nextRunOf(daily), QStringLiteral("19-Jan-2028 08:55"));

    // Back by less than the limit: nothing happens.
    m_clock.set(QxDate::fromParts(2028, 1, 18, 8, 57));
    // The clock stood at 09:00:18 after the three ticks, so this is about three minutes back and
    // records nothing.
    m_heartbeat->Timer_Timer();
    EXPECT_FALSE(runLogText().contains(QStringLiteral("The clock went back")));

    m_clock.set(QxDate::fromParts(2026, 12, 14, 9, 1));
    m_heartbeat->Timer_Timer();
    // Back at 14 Dec 2026 09:01, none of the restored next runs is due yet.
    EXPECT_EQ(m_ran.size(), 4) << "nothing was due at the real time";
    EXPECT_EQ(nextRunOf(daily), QStringLiteral("15-Dec-2026 08:55"));
    EXPECT_EQ(nextRunOf(evening), QStringLiteral("14-Dec-2026 18:00"));
    EXPECT_EQ(nextRunOf(weekly), QStringLiteral("21-Dec-2026 07:00"));
    // One run log entry names the last tick's time, 08:57, and the time jumped to. It also gives
    // each job's next run as moved out and as brought back, with the arrow escaped for the XML
    // log.
    EXPECT_EQ(
        runLogCount(QStringLiteral(
            "The clock went back from 18-Jan-2028 08:57 to 14-Dec-2026 09:01; next runs brought back: "
            "Daily: 19-Jan-2028 08:55 -&gt; 15-Dec-2026 08:55; Evening: 18-Jan-2028 18:00 -&gt; 14-Dec-2026 "
            "18:00; Weekly: 24-Jan-2028 07:00 -&gt; 21-Dec-2026 07:00")),
        1);
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("15-Dec-2026 08:55")) << "saved";
    // The caption note carries the same two times.
    EXPECT_TRUE(ScheduleCaption::DisplayCaption(qxShared::Schedule(), m_heartbeat->captionNote())
                    .caption.endsWith(
                        QStringLiteral(" (clock went back from 18-Jan-2028 08:57 to 14-Dec-2026 09:01)")));
    EXPECT_EQ(m_window.NextEvent(), QxDate::fromParts(2026, 12, 14, 18, 0)) << "the earliest next run again";

    // The jobs run at their own times again.
    m_clock.set(QxDate::fromParts(2026, 12, 14, 18, 0, 5));
    // At 18:00:05 the restored Evening time is due, and that job runs.
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran.last(), evening);
}

// A program folder another user could write (or one opened to the program's group) lets them put
// their files in place of the program's: while it is so, or while the run log is such a file, no
// tick runs a job or takes an inbox file, and the caption says why and how to mend it. Mended, the
// due job runs at the next tick.
TEST_F(HeartbeatTest, AProgramFolderOthersCanWriteHoldsJobsAndInboxes)
{
    const QString job = addJob(QStringLiteral("Daily"), QStringLiteral("14-Dec-2026 08:55"));
    start();
    int inboxPasses = 0;
    m_heartbeat->setInboxStep([&inboxPasses] { ++inboxPasses; });
    const QByteArray path = QFile::encodeName(folder());
    // Each of these modes gives group or others write access. Each must hold the tick: no job, no
    // inbox pass, and a note naming the folder, its octal mode and the chmod that mends it.
    for (const mode_t mode : {mode_t(0777), mode_t(0775), mode_t(0720)}) {
        SCOPED_TRACE(mode);
        ASSERT_EQ(::chmod(path.constData(), mode), 0);
        m_heartbeat->Timer_Timer();
        m_clock.advanceSeconds(6);
        EXPECT_TRUE(m_ran.isEmpty());
        EXPECT_EQ(inboxPasses, 0);
        const QString note = m_heartbeat->captionNote();
        EXPECT_TRUE(note.startsWith(QLatin1String(Heartbeat::kFolderNotOwnNote))) << note.toStdString();
        EXPECT_TRUE(note.contains(folder() + QStringLiteral(" is writable by group or others (mode 0") +
                                  QString::number(mode, 8) + u')'))
            << note.toStdString();
        EXPECT_TRUE(note.contains(QStringLiteral("chmod go-w ") + folder())) << note.toStdString();
    }
    // While the folder was open, another user put a run log of its own in place: mended, no job
    // runs until it is gone, for no record of the run would reach a file.
    const QString runLog = pathOf(QStringLiteral("QuilvexLog.XML"));
    ASSERT_EQ(::chmod(path.constData(), 0777), 0);
    // Another user replaces the run log by writing a new file and renaming it over the log, which
    // an open folder allows.
    ASSERT_TRUE(runAsOtherUser({QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("echo theirs > \"$0.new\" && mv \"$0.new\" \"$0\""), runLog}));
    // The folder mode is mended, yet the run log still belongs to another user.
    ASSERT_EQ(::chmod(path.constData(), 0755), 0);
    m_heartbeat->Timer_Timer();
    m_clock.advanceSeconds(6);
    EXPECT_TRUE(m_ran.isEmpty());
    EXPECT_EQ(inboxPasses, 0);
    const QString note = m_heartbeat->captionNote();
    EXPECT_TRUE(note.startsWith(QLatin1String(Heartbeat::kFolderNotOwnNote))) << note.toStdString();
    EXPECT_TRUE(note.contains(runLog + QStringLiteral(" belongs to another user (nobody)")))
        << note.toStdString();
    // The tick left that log's content as the other user wrote it.
    EXPECT_EQ(readFile(QStringLiteral("QuilvexLog.XML")), QByteArray("theirs\n"));

    // With the file gone, the next tick runs the due job, makes one inbox pass and clears the
    // note.
    ASSERT_TRUE(QFile::remove(runLog));
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran, QStringList{job});
    EXPECT_EQ(inboxPasses, 1);
    EXPECT_TRUE(m_heartbeat->captionNote().isEmpty());
}

} // namespace

// Deleting a file in the program folder frees nothing: a second instance is refused. A folder
// put in place of the program folder is locked again where it can be; while another program
// holds it, this one runs no job, and records that once.
TEST_F(HeartbeatTest, TheProgramFolderStaysLockedAndAnInstanceWithoutItRunsNoJob)
{
    const QString job = addJob(QStringLiteral("Daily"), QStringLiteral("14-Dec-2026 08:55"));
    start();
    InstanceLock lock;
    ASSERT_TRUE(lock.tryLock(folder()));
    // Every hidden file in the folder is removed, yet a second lock on the folder is still
    // refused.
    for (const QString& name : QDir(folder()).entryList(QDir::Files | QDir::Hidden))
        if (name.startsWith(u'.'))
            QFile::remove(pathOf(name));
    InstanceLock second;
    EXPECT_FALSE(second.tryLock(folder())) << "a second instance is refused";
    // The tick runs the due job and logs nothing about the folder while the lock holds.
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran, QStringList{job});
    EXPECT_FALSE(runLogText().contains(QStringLiteral("program folder"))) << "nothing to say";

    // Another program holds the folder now in the program folder's place.
    const QString moved = folder() + QStringLiteral(".moved");
    // The locked folder is moved aside and a new empty folder takes its path, which the second
    // lock then holds.
    ASSERT_TRUE(QDir().rename(folder(), moved));
    ASSERT_TRUE(QDir().mkdir(folder()));
    ASSERT_TRUE(second.tryLock(folder()));
    m_clock.set(QxDate::fromParts(2026, 12, 15, 9, 0)); // the job is due again
    // Two ticks with the job due: neither runs it, and the held lock is logged once rather than
    // once per tick.
    m_heartbeat->Timer_Timer();
    m_clock.advanceSeconds(6);
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(m_ran, QStringList{job}) << "no job runs without the lock";
    EXPECT_EQ(runLogCount(QLatin1String(Heartbeat::kLockHeldByOtherText)), 1);

    // Once it is gone the folder is this program's again, and the due job runs.
    second.unlock();
    // With the other lock released, the tick takes the lock again, logs that once and runs the due
    // job.
    m_heartbeat->Timer_Timer();
    EXPECT_EQ(runLogCount(QLatin1String(Heartbeat::kLockRetakenText)), 1);
    EXPECT_EQ(m_ran, (QStringList{job, job}));
    EXPECT_TRUE(lock.isLocked());
    // The retaken lock again refuses another instance.
    EXPECT_FALSE(second.tryLock(folder()));
    QDir(moved).removeRecursively();
}
