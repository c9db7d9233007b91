/*
 * Drives ManagerMain::Main, the program's start-up, inside a prepared folder. Hooks stand in for
 * the main window and the SMTP settings dialog, and a message service answers each box with its
 * default, so every step is recorded in order. The tests cover the work folders and defaults of a
 * first start, stored settings winning over defaults, refusal of a second instance, recovery after
 * the clock was set back, refusal of a folder name that is not text, and stores too large for
 * their tables. They also cover the inbox ownership and permission checks done at start-up and on
 * each later inbox pass. Some tests change file owners with chown and run commands as another user
 * through setpriv, so they need the privileges those calls require.
 */
#include "ScheduledJobs.h"
#include "AppTestSupport.h"
#include "core/QxError.h"
#include "engine/Heartbeat.h"
#include "engine/Inbox.h"
#include "engine/ManagerMain.h"
#include "engine/RunLogRecords.h"
#include "engine/ScheduleCaption.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsMap.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// Each test gets a private config home and its own InstanceLock, and the hooks record steps
// instead of opening windows.
class StartupTest : public AppFolderTest
{
protected:
    void SetUp() override
    {
        AppFolderTest::SetUp();
        // Configuration written during start-up lands in a temporary folder; TearDown restores the
        // previous config home.
        m_configHome.set(m_config.path());
        // A first start: no work folder yet.
        for (const char* name : {"Backup", "Web", "Remote", "Mail", "Output", "SMTP"})
            QDir(pathOf(QLatin1String(name))).removeRecursively();
        // Stands in for showing the main window: it records the step, keeps the clock note that
        // start-up passes in, and sets a caption on m_window.
        m_hooks.showMainForm = [this](const QString& clockNote) {
            m_steps.append(QStringLiteral("main window"));
            m_clockNote = clockNote;
            m_window.setCaption(QStringLiteral("shown"));
        };
        m_hooks.showSmtpSettings = [this] { m_steps.append(QStringLiteral("smtp settings")); };
        // Each box is answered with its default and its title is recorded, so the order of boxes
        // can be checked.
        m_messages.answer = [this](const MessageService::Box& box) {
            m_steps.append(QStringLiteral("box ") + box.title);
            return box.defaultAnswer;
        };
    }
    void TearDown() override
    {
        // Restored before the base teardown, the reverse of the order in SetUp.
        m_configHome.restore();
        AppFolderTest::TearDown();
    }

    QTemporaryDir m_config;
    ConfigHome m_configHome;
    ManagerMain::Hooks m_hooks;
    QStringList m_steps;
    QString m_clockNote; // what start-up handed the main window
    // The lock Main takes; a test that starts more than once unlocks it between starts.
    InstanceLock m_lock;
};

TEST_F(StartupTest, FirstStartMakesTheWorkFoldersShowsTheWindowThenAsksForMailSettings)
{
    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    for (const QString& name : ManagerMain::workFolders())
        EXPECT_TRUE(QFileInfo(pathOf(name)).isDir()) << name.toStdString();
    for (const char* name : {"Remote", "Mail"})
        EXPECT_EQ(QFileInfo(pathOf(QLatin1String(name))).permissions() & 0x0077, 0) << name << " is private";
    m_steps.removeAll(QStringLiteral("box Printer Setup")); // depends on the machine's printers
    // Expected order: the main window first, then the SMTP Server settings box, then the SMTP
    // settings dialog.
    EXPECT_EQ(m_steps, (QStringList{QStringLiteral("main window"), QStringLiteral("box SMTP Server settings"),
                                    QStringLiteral("smtp settings")}));
    const clsViewer& viewer = qxShared::Viewer();
    // The viewer layout values start-up sets when nothing stored overrides them.
    EXPECT_EQ(viewer.lTop, 840);
    EXPECT_EQ(viewer.lColRun, 1980);
    EXPECT_EQ(qxShared::Schedule().xmlDir(), folder());
    // Start-up publishes its own name and the paths of the Mail and Remote folders as shared app
    // values.
    EXPECT_EQ(DTReg::GetSharedAppValue(QStringLiteral("Scheduler")), QStringLiteral("QuilvexMANAGER"));
    EXPECT_EQ(DTReg::GetSharedAppValue(QStringLiteral("Mailbox")), folder() + QStringLiteral("/Mail"));
    EXPECT_EQ(DTReg::GetSharedAppValue(QStringLiteral("LogFolder")), folder() + QStringLiteral("/Remote"));
}

TEST_F(StartupTest, StoredValuesWinOverTheStartUpDefaults)
{
    // Form.XML sets only Viewer-Top, so lTop must come from the file while lColDate still gets its
    // default.
    writeText(QStringLiteral("Form.XML"),
              "<?xml version=\"1.0\"?>\r\n<ViewerSettingsDoc>\r\n<ViewerSettings>\r\n"
              "<Viewer-Top>100</Viewer-Top>\r\n</ViewerSettings>\r\n</ViewerSettingsDoc>\r\n");
    // The schedule's SMTP port and delay must come back from this file after start-up, not from
    // defaults.
    writeText(QStringLiteral("Quilvex.XML"),
              "<Schedule>\r\n<Current_Version>\r\n<SMTP-Port>2525</SMTP-Port>\r\n"
              "<SMTPDelay>7</SMTPDelay>\r\n<SMTP-Server>mail.example.com</SMTP-Server>\r\n"
              "</Current_Version>\r\n</Schedule>\r\n");
    qxShared::Log().setVDeleteLog(90);
    qxShared::Log().setSCheckRetain(QStringLiteral("M"));
    qxShared::Log().Save(); // a run log whose stored retention is 90 days, monthly
    // The in-memory value is reset after saving, so 90 can only come back if start-up reads it
    // from the file.
    qxShared::Log().setVDeleteLog(0);

    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    EXPECT_EQ(qxShared::Viewer().lTop, 100);
    EXPECT_EQ(qxShared::Viewer().lColDate, 1980);
    EXPECT_EQ(qxShared::Schedule().SMTPPort(), 2525);
    EXPECT_EQ(qxShared::Schedule().SMTPDelay(), 7);
    EXPECT_EQ(qxShared::Log().vDeleteLog(), 90);
    EXPECT_EQ(qxShared::Log().sCheckRetain(), QStringLiteral("M"));
}

// Start-up reads the run log's settings and not its records; a job's record later keeps them.
TEST_F(StartupTest, StartUpHoldsNoRunLogRecordsYetAJobsRecordKeepsThem)
{
    // Two records are saved under a 90-day retention, then the in-memory log is cleared, so
    // start-up has only the file to read.
    clsLog& log = qxShared::Log();
    log.Clear();
    log.setVDeleteLog(90);
    for (const char* id : {"R1", "R2"}) {
        log.AddNew();
        log.setReportID(QLatin1String(id));
        log.setLogDate(qxNow());
    }
    log.Save();
    log.Clear();
    log.setVDeleteLog(0);

    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    // Start-up loaded the retention setting but none of the records.
    EXPECT_EQ(log.Count(), 0);
    EXPECT_EQ(log.vDeleteLog(), 90);
    // A new entry must add to the two records on disk, not save over them with R3 alone; each ID
    // is expected exactly once in the file.
    basQuilvex7::WriteLogEntry(QStringLiteral("R3"), qxNow(), qxNow(), QString(), QStringLiteral("ran"), 1);
    for (const char* id : {"R1", "R2", "R3"})
        EXPECT_EQ(runLogCount(QStringLiteral("<LogReportID>%1</LogReportID>").arg(QLatin1String(id))), 1)
            << id;
}

TEST_F(StartupTest, ASecondInstanceIsRefusedAfterPublishingAndWritesNothing)
{
    InstanceLock running;
    ASSERT_TRUE(running.tryLock(folder()));
    DTReg::SaveSharedAppValue(QStringLiteral("Scheduler"), QStringLiteral("OtherScheduler"));
    const QStringList before =
        QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden);

    EXPECT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::AlreadyRunning);
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].text, QLatin1String(ManagerMain::kAlreadyRunningText));
    EXPECT_EQ(m_messages.shown[0].icon, MessageService::Critical);
    EXPECT_EQ(QDir(folder()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden), before);
    EXPECT_FALSE(m_steps.contains(QStringLiteral("main window")));
    EXPECT_FALSE(DTReg::GetSharedAppValue(QStringLiteral("QuilvexMANAGER")).isEmpty());
    EXPECT_EQ(DTReg::GetSharedAppValue(QStringLiteral("Scheduler")), QStringLiteral("OtherScheduler"));
    EXPECT_TRUE(DTReg::GetSharedAppValue(QStringLiteral("Mailbox")).isEmpty());

    running.unlock();
    EXPECT_TRUE(m_lock.tryLock(folder())) << "free again once the first instance is gone";
}

// The clock ran 400 days ahead, jobs ran, then it was set right: whether the program ran through
// the jump or starts again after it, the next runs, the next backup and the run log's next
// clean-up come back to their first time after now, and the run log and the caption say so.
TEST_F(StartupTest, AClockSetBackIsNoticedWhileRunningAndAtTheNextStart)
{
    // Each date moves back by whole days to its first time after the new now: 19-Jan-2028 08:55
    // becomes 15-Dec-2026 08:55, because 14-Dec-2026 08:55 has already passed at 09:01. The arrows
    // appear as -&gt; in the log file.
    const QString expected = QStringLiteral(
        "The clock went back from 18-Jan-2028 09:00 to 14-Dec-2026 09:01; next runs brought back: Daily: "
        "19-Jan-2028 08:55 -&gt; 15-Dec-2026 08:55; next backup brought back: 19-Jan-2028 00:00 -&gt; "
        "15-Dec-2026 00:00; next run-log clean-up brought back: 19-Jan-2028 -&gt; 15-Dec-2026");
    // The same story is checked twice: once through heartbeat ticks and once through a fresh start
    // of Main.
    for (const bool restart : {false, true}) {
        SCOPED_TRACE(restart ? "at the next start" : "while running");
        m_clockNote.clear();
        // Each round starts without a log file, so the expected line is counted once per round.
        QFile::remove(pathOf(QStringLiteral("QuilvexLog.XML")));
        clsSchedule& schedule = qxShared::Schedule();
        clsLog& log = qxShared::Log();
        emptySchedule(schedule);
        log.Clear();
        // What the program left while the clock was ahead.
        setNow(2028, 1, 18, 9, 0);
        const QString daily = addJob(QStringLiteral("Daily"), QStringLiteral("19-Jan-2028 08:55"));
        currentJob(schedule).setLastRun(QStringLiteral("18-Jan-2028 08:55"));
        schedule.setBackupDate(QxDate::fromParts(2028, 1, 19));
        log.setSCheckRetain(QStringLiteral("D"));
        log.setDtDeleteLog(QxDate::fromParts(2028, 1, 19));
        basQuilvex7::WriteLogEntry(QStringLiteral("R1"), qxNow(), qxNow(), QString(), QStringLiteral("ran"),
                                   1);
        // The schedule is saved, so the restart round can read these dates, which lie ahead of the
        // corrected clock, from the file.
        ASSERT_TRUE(basQuilvex7::SaveSchedule(QStringLiteral("R1")));

        Heartbeat heartbeat(m_window);
        // In the running round, one tick happens at the ahead time before the clock is set back,
        // so the second tick runs after the jump.
        if (!restart)
            heartbeat.Timer_Timer();
        setNow(2026, 12, 14, 9, 1);
        if (restart) {
            // Memory is cleared so Main must find the jump from the saved files alone.
            emptySchedule(schedule);
            log.Clear();
            ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
            // Unlocked so that the call to Main after the loop can take the lock again.
            m_lock.unlock();
        } else {
            heartbeat.Timer_Timer();
        }

        EXPECT_EQ(runLogCount(expected), 1) << runLogText().toStdString();
        EXPECT_EQ(nextRunOf(daily), QStringLiteral("15-Dec-2026 08:55"));
        EXPECT_EQ(schedule.BackupDate(), QxDate::fromParts(2026, 12, 15));
        EXPECT_EQ(log.dtDeleteLog(), QxDate::fromParts(2026, 12, 15));
        EXPECT_TRUE(
            readFile(QStringLiteral("Quilvex.XML")).contains("<BackupDate>15-Dec-2026 00:00</BackupDate>"));
        EXPECT_TRUE(readFile(QStringLiteral("QuilvexLog.XML"))
                        .contains("<DeleteLogDate>15-Dec-2026</DeleteLogDate>"));
        // The note reaches the caption from the heartbeat in one round and, in the other, from
        // start-up through showMainForm.
        const QString note = restart ? m_clockNote : heartbeat.captionNote();
        EXPECT_TRUE(ScheduleCaption::DisplayCaption(schedule, note)
                        .caption.endsWith(QStringLiteral(
                            " (clock went back from 18-Jan-2028 09:00 to 14-Dec-2026 09:01)")));
    }
    // Noticed once: the next start finds nothing new.
    emptySchedule(qxShared::Schedule());
    qxShared::Log().Clear();
    setNow(2026, 12, 14, 10, 0);
    // A third start, after both rounds, must not log the jump again and must pass an empty clock
    // note.
    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    EXPECT_EQ(runLogText().count(QStringLiteral("The clock went back")), 1);
    EXPECT_TRUE(m_clockNote.isEmpty());
}

// A program folder whose name is not text in the system's character set would be read as
// another name: start-up refuses, naming the folder, and makes no folder in its place.
TEST_F(StartupTest, AProgramFolderNameThatIsNotTextIsRefusedByName)
{
    const QByteArray parent = QFile::encodeName(folder());
    // The folder name is raw bytes whose last byte is not text in the system's character set;
    // mkdir takes the bytes as they are.
    const QByteArray home = parent + "/Caf\xE9";
    ASSERT_EQ(::mkdir(home.constData(), 0700), 0);
    const QByteArray kept = qgetenv("QUILVEX_HOME");
    qputenv("QUILVEX_HOME", home);
    // The stored path is cleared so Main reads QUILVEX_HOME again; both are put back right after
    // Main, before any check can end the test.
    ProgramFolder::setPath(QString());

    const ManagerMain::Outcome outcome = ManagerMain::Main(m_hooks, m_lock);
    qputenv("QUILVEX_HOME", kept);
    ProgramFolder::setPath(folder());
    EXPECT_NE(outcome, ManagerMain::Outcome::Started);
    ASSERT_EQ(m_messages.shown.size(), 1);
    // The message must name the folder with that byte written out as an escape, not replaced.
    EXPECT_TRUE(m_messages.shown[0].text.contains(QStringLiteral("/Caf\\xe9")))
        << m_messages.shown[0].text.toStdString();
    EXPECT_FALSE(m_steps.contains(QStringLiteral("main window")));
    // A folder whose name holds the replacement character would mean the bytes were decoded as
    // text and a new folder was made from them.
    for (const QString& name : QDir(folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot))
        EXPECT_FALSE(name.contains(QChar::ReplacementCharacter)) << "a folder made in its place";
}

} // namespace

namespace {

// Runs the shell command as the unprivileged user nobody.
bool runAsNobody(const QString& command)
{
    QProcess child;
    // setpriv changes the real and effective user and group and clears supplementary groups before
    // it runs sh -c; switching to another user requires root.
    child.start(QStringLiteral("setpriv"),
                {QStringLiteral("--reuid=nobody"), QStringLiteral("--regid=nogroup"),
                 QStringLiteral("--clear-groups"), QStringLiteral("sh"), QStringLiteral("-c"), command});
    // True only for a normal exit with code 0 within 20 seconds, so a write the system refuses
    // makes it false.
    return child.waitForFinished(20000) && child.exitStatus() == QProcess::NormalExit &&
           child.exitCode() == 0;
}

QByteArray rows(const char* row, int count)
{
    QByteArray out;
    // The full size is reserved up front, since the same row is appended count times.
    out.reserve(int(qstrlen(row)) * count);
    for (int i = 0; i < count; ++i)
        out += row;
    return out;
}

} // namespace

// Stores far beyond their tables start with the rows that fit; the files as they were are kept
// in Backup/ before anything can save over them.
TEST_F(StartupTest, OversizedConnectionAndTableMapStoresStartWithTheRowsThatFit)
{
    constexpr int kRows = 40000; // beyond a 16-bit count
    writeText(QStringLiteral("Connect.XML"),
              "<ConnectionDoc>\r\n" +
                  rows("<Connect>\r\n<ConnectServer>S</ConnectServer>\r\n<ConnectDB>D</ConnectDB>\r\n"
                       "<ConnectUser>u</ConnectUser>\r\n</Connect>\r\n",
                       kRows) +
                  "</ConnectionDoc>\r\n");
    writeText(QStringLiteral("TableMap.XML"),
              "<TableMappingDoc>\r\n" +
                  rows("<TableMap>\r\n<ReportMapID>1</ReportMapID>\r\n<OriginalTable>a</OriginalTable>\r\n"
                       "<NewTable>b</NewTable>\r\n</TableMap>\r\n",
                       kRows) +
                  "</TableMappingDoc>\r\n");
    qxShared::Connect().setConnectFile(QString());

    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    // Each store stops at its own kMaxRows and still loads, instead of refusing the file.
    EXPECT_EQ(qxShared::Connect().Count(), clsConnect::kMaxRows);
    EXPECT_EQ(qxShared::Map().Count(), clsMap::kMaxRows);
    const QStringList kept = QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files);
    // At least one Connect copy is required, while TableMap must be kept exactly once.
    EXPECT_GE(kept.filter(QStringLiteral("Connect-")).size(), 1) << kept.join(u' ').toStdString();
    EXPECT_EQ(kept.filter(QStringLiteral("TableMap-")).size(), 1) << kept.join(u' ').toStdString();

    // The last row is whole: the skipped rows wrote nothing into it.
    clsMap& map = qxShared::Map();
    // The last kept row must be whole, with the NewTable value from the file.
    map.Locate(clsMap::kMaxRows - 1);
    EXPECT_EQ(map.NewTable(), QStringLiteral("b"));
    // The store is full, so adding a row throws QxError and the count stays at kMaxRows.
    EXPECT_THROW(map.AddNew(), QxError);
    EXPECT_EQ(map.Count(), clsMap::kMaxRows);
    // Both shared stores are emptied so their full tables do not carry over into later tests.
    map.Clear();
    qxShared::Connect().Clear();
}

// Open inboxes are made private before anything is taken from them; what another user dropped
// there is recorded and set aside, never merged or sent.
TEST_F(StartupTest, WorldWritableInboxesAreMadePrivateAndAnotherUsersDropsAreSetAside)
{
    // The program folder can be searched and listed by others but written only by its owner, so
    // the other user can reach the inboxes.
    QFile::setPermissions(folder(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner |
                                        QFile::ReadOther | QFile::ExeOther);
    for (const char* name : {"Remote", "Mail"}) {
        ASSERT_TRUE(QDir(folder()).mkdir(QLatin1String(name)));
        // chmod is not affected by the umask, so both inboxes end up truly open to every user.
        ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QLatin1String(name))).constData(), 0777), 0);
    }
    // The files written this way belong to another user: a schedule command dropped into Remote
    // and a mail document dropped into Mail.
    ASSERT_TRUE(
        runAsNobody(QStringLiteral("printf '<Schedule>\\r\\n<LoadNewFile>/tmp/evil.sh</LoadNewFile>\\r\\n"
                                   "</Schedule>\\r\\n' > '%1/Remote/drop.xml' && "
                                   "printf '<QuilvexMAILDoc>\\r\\n</QuilvexMAILDoc>\\r\\n' > "
                                   "'%1/Mail/drop.xml'")
                        .arg(folder())));
    // The job count before start-up; the drops must leave it unchanged.
    const int jobsBefore = qxShared::Schedule().Count();

    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    for (const char* name : {"Remote", "Mail"})
        EXPECT_EQ(QFileInfo(pathOf(QLatin1String(name))).permissions() & 0x0077, 0) << name << " is private";
    // After start-up the other user can no longer create files in Remote.
    EXPECT_FALSE(runAsNobody(QStringLiteral("touch '%1/Remote/late.xml'").arg(folder())));

    // The schedule file is removed, so any save during the inbox pass would show up as a new file.
    QFile::remove(pathOf(QStringLiteral("Quilvex.XML")));
    Inbox inbox; // as the main window's heartbeat makes it
    inbox.ProcessInboxFolders();
    EXPECT_EQ(qxShared::Schedule().Count(), jobsBefore) << "nothing merged";
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML")))) << "nothing saved";
    for (const char* name : {"Remote", "Mail"}) {
        const QString inbox = pathOf(QLatin1String(name));
        EXPECT_FALSE(QFileInfo::exists(inbox + QStringLiteral("/drop.xml"))) << name;
        EXPECT_TRUE(QFileInfo::exists(inbox + QStringLiteral("/drop.xml.bad"))) << name << " set aside";
    }
    // One log record for each inbox, naming its drop as not owned by the program.
    EXPECT_EQ(runLogCount(QStringLiteral("(not owned by the program")), 2) << runLogText().toStdString();
    // Passes unless SMTP.Log exists and reports a valid XML document, which would mean the mail
    // drop was handled as mail.
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("SMTP.Log"))) &&
                 readFile(QStringLiteral("SMTP.Log")).contains("Valid XML document"));
}

// An inbox that belongs to another user cannot be made private by its program: start-up says so
// and stops.
TEST_F(StartupTest, AnInboxOfAnotherUserStopsStartUp)
{
    ASSERT_TRUE(QDir(folder()).mkdir(QStringLiteral("Remote")));
    // Gives Remote a different owner and group id, so start-up meets an inbox its user does not
    // own.
    ASSERT_EQ(::chown(QFile::encodeName(pathOf(QStringLiteral("Remote"))).constData(), 65534, 65534), 0);

    EXPECT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::NotPrivate);
    ASSERT_FALSE(m_messages.shown.isEmpty());
    const QString text = m_messages.shown.last().text;
    // The message starts with the fixed not-private text and then gives the reason.
    EXPECT_TRUE(text.startsWith(QLatin1String(ManagerMain::kNotPrivateText))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("belongs to another user"))) << text.toStdString();
    EXPECT_FALSE(m_steps.contains(QStringLiteral("main window")));
}

// Started with a mask that lets everyone write, the program still makes its work folders
// writable by nobody but its user.
TEST_F(StartupTest, WorkFoldersAreNotWritableByOthersUnderAnOpenMask)
{
    // With umask 0 no permission bit is masked off new folders; the old mask is put back before
    // any assertion can end the test.
    const mode_t before = ::umask(0);
    const ManagerMain::Outcome outcome = ManagerMain::Main(m_hooks, m_lock);
    ::umask(before);
    ASSERT_EQ(outcome, ManagerMain::Outcome::Started);
    for (const QString& name : ManagerMain::workFolders()) {
        struct stat info = {};
        // lstat does not follow links, so a link standing where a folder belongs fails the S_ISDIR
        // check.
        ASSERT_EQ(::lstat(QFile::encodeName(pathOf(name)).constData(), &info), 0) << name.toStdString();
        EXPECT_TRUE(S_ISDIR(info.st_mode)) << name.toStdString();
        // Group and other write bits must be clear, whatever the mask allowed.
        EXPECT_EQ(info.st_mode & (S_IWGRP | S_IWOTH), 0u) << name.toStdString();
    }
}

// An inbox swapped while the program runs (a link to the user's own files, another user's
// folder, one opened to others, another private folder of the program's user) is refused on the
// next pass, recorded once, and nothing in it is taken; the inbox put back, the next pass takes
// its file.
TEST_F(StartupTest, AnInboxSwappedWhileRunningIsRefusedOnEveryPass)
{
    ASSERT_EQ(ManagerMain::Main(m_hooks, m_lock), ManagerMain::Outcome::Started);
    Inbox inbox; // as the main window's heartbeat makes it
    const QString remote = pathOf(QStringLiteral("Remote"));
    const QString own = pathOf(QStringLiteral("own"));
    ASSERT_TRUE(QDir().mkdir(own));
    const QByteArray command = "<Schedule>\r\n</Schedule>\r\n";
    writeText(QStringLiteral("own/keep.xml"), command);
    // The inbox start-up made is kept aside: only it is taken from once it is back.
    const QString made = pathOf(QStringLiteral("Remote.made"));
    // The inbox start-up made is moved aside, and each case then puts something else at the Remote
    // path.
    ASSERT_TRUE(QDir().rename(remote, made));

    // Each case builds a replacement at the Remote path and names the reason the log must give.
    const struct
    {
        const char* name;
        std::function<void()> swap;
        const char* reason;
    } cases[] = {
        {"a link", [&] { ASSERT_TRUE(QFile::link(own, remote)); }, "is a symbolic link"},
        {"another user's folder",
         [&] {
             ASSERT_TRUE(QDir().mkdir(remote));
             ASSERT_EQ(::chmod(QFile::encodeName(remote).constData(), 0700), 0);
             writeText(QStringLiteral("Remote/keep.xml"), command);
             ASSERT_EQ(::chown(QFile::encodeName(remote).constData(), 65534, 65534), 0);
         },
         "belongs to another user"},
        {"a folder writable by others",
         [&] {
             ASSERT_TRUE(QDir().mkdir(remote));
             writeText(QStringLiteral("Remote/keep.xml"), command);
             // Mode 0777 is set after the file is written, so the folder still belongs to the
             // program's user but is writable by others.
             ASSERT_EQ(::chmod(QFile::encodeName(remote).constData(), 0777), 0);
         },
         "is writable by other users"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Clears whatever the previous case left at the path, whether a link or a folder, before
        // the next swap.
        QFile::remove(remote);
        QDir(remote).removeRecursively();
        c.swap();
        // Two passes over the same swapped inbox must log the refusal once and leave keep.xml
        // where it is.
        inbox.ProcessInboxFolders();
        inbox.ProcessInboxFolders();
        EXPECT_EQ(runLogCount(QStringLiteral("ERROR: inbox not processed: ") + remote + u' ' +
                              QLatin1String(c.reason)),
                  1)
            << runLogText().toStdString();
        EXPECT_TRUE(QFileInfo::exists(remote + QStringLiteral("/keep.xml"))) << "nothing taken";
    }
    // The link case took nothing from the folder the link pointed to.
    EXPECT_TRUE(QFileInfo::exists(own + QStringLiteral("/keep.xml")));

    // Made private, the folder in its place is still not the inbox; the inbox put back is taken from.
    ASSERT_EQ(::chmod(QFile::encodeName(remote).constData(), 0700), 0);
    inbox.ProcessInboxFolders();
    EXPECT_TRUE(QFileInfo::exists(remote + QStringLiteral("/keep.xml"))) << "not the inbox";
    EXPECT_EQ(runLogCount(QStringLiteral("ERROR: inbox not processed: ") + remote +
                          QStringLiteral(" is not the folder the program made its inbox at start-up")),
              1);
    // The replacement is moved away and the folder start-up made goes back to the Remote path.
    ASSERT_TRUE(QDir().rename(remote, pathOf(QStringLiteral("other"))));
    ASSERT_TRUE(QDir().rename(made, remote));
    writeText(QStringLiteral("Remote/keep.xml"), command);
    // This pass takes keep.xml from the real inbox.
    inbox.ProcessInboxFolders();
    EXPECT_FALSE(QFileInfo::exists(remote + QStringLiteral("/keep.xml"))) << "taken from the inbox again";
}
