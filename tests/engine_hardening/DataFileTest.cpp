#include "SavedSmtpLog.h"
#include "ScheduledJobs.h"
#include "HardeningSupport.h"
#include "Unprivileged.h"

#include "engine/ManagerMain.h"
#include "engine/MultiRun.h"
#include "engine/RunLogRecords.h"
#include "engine/TextMacros.h"
#include "mail/clsSMTP.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportFile.h"
#include "store/CommonFile.h"
#include "store/DynDates.h"
#include "store/ListFile.h"
#include "engine/MultiRunFile.h"
#include "core/QxError.h"
#include "store/Recipients.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/XMLCode.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <pwd.h>
#include <sys/stat.h>

namespace {

class DataFileTest : public HardeningTest
{
protected:
    ManagerMain::Outcome startUp()
    {
        InstanceLock lock;
        ManagerMain::Hooks hooks;
        hooks.showMainForm = [this](const QString&) { m_shown = true; };
        return ManagerMain::Main(hooks, lock);
    }
    QString boxTexts() const { return shownTexts(m_messages).join(u'\n'); }
    bool m_shown = false;
};

// Every data file the program loads: one that exists but cannot be read is an error that stops
// start-up before anything is written, and no store is ever saved over it.
TEST_F(DataFileTest, AnUnreadableDataFileStopsStartUpAndIsNeverOverwritten)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    const QStringList files = {QStringLiteral("Quilvex.XML"), QStringLiteral("QuilvexLog.XML"),
                               QStringLiteral("Connect.XML"), QStringLiteral("TableMap.XML"),
                               QStringLiteral("Form.XML")};
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        m_messages.shown.clear();
        m_shown = false;
        writeText(QStringLiteral("Quilvex.XML"),
                  scheduleText({{"1", "Sales", "Sales.rpt"}, {"2", "Stock", "Stock.rpt"}}));
        if (name != QStringLiteral("Quilvex.XML"))
            writeText(name, "kept as it is");
        const qint64 size = QFileInfo(pathOf(name)).size();
        lockAway(name);

        EXPECT_EQ(startUp(), ManagerMain::Outcome::Unreadable);
        EXPECT_FALSE(m_shown);
        EXPECT_TRUE(boxTexts().contains(name)) << boxTexts().toStdString();
        EXPECT_EQ(QFileInfo(pathOf(name)).size(), size);
        // Nothing else was written either: no work folder, no run log, no layout file.
        EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Backup"))));
        if (name != QStringLiteral("QuilvexLog.XML")) {
            EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("QuilvexLog.XML"))));
        }

        // A later save of any store keeps off the file it could not read.
        clsSchedule schedule;
        EXPECT_THROW(schedule.Save(pathOf(name)), QxError);
        EXPECT_TRUE(XMLCode::sharedWriter()
                        .open(pathOf(name), QStringLiteral("Root"))
                        .startsWith("Error Creating File"));
        EXPECT_EQ(QFileInfo(pathOf(name)).size(), size);
        QFile::setPermissions(pathOf(name), QFileDevice::ReadOwner | QFileDevice::WriteOwner);
        emptySchedule(qxShared::Schedule());
    }
}

// The run side: each record reloads the run log; one it cannot read is not replaced by that record.
TEST_F(DataFileTest, ARunLogThatCannotBeReadKeepsItsRecords)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    basQuilvex7::WriteLogEntry(QStringLiteral("1"), qxNow(), qxNow(), QString(), QStringLiteral("first"), 0);
    basQuilvex7::WriteLogEntry(QStringLiteral("1"), qxNow(), qxNow(), QString(), QStringLiteral("second"), 0);
    const QByteArray before = readFile(QStringLiteral("QuilvexLog.XML"));
    lockAway(QStringLiteral("QuilvexLog.XML"));
    basQuilvex7::WriteLogEntry(QStringLiteral("1"), qxNow(), qxNow(), QString(), QStringLiteral("third"), 0);
    QFile::setPermissions(pathOf(QStringLiteral("QuilvexLog.XML")),
                          QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    EXPECT_EQ(readFile(QStringLiteral("QuilvexLog.XML")), before);
    // Once readable again, records go on from what the file holds.
    basQuilvex7::WriteLogEntry(QStringLiteral("1"), qxNow(), qxNow(), QString(), QStringLiteral("fourth"), 0);
    EXPECT_EQ(runLogTexts(), QStringList({"first", "second", "fourth"}));
}

// Each store's Load: a missing file is empty, a file it cannot read is an error.
TEST_F(DataFileTest, EveryStoreTellsAnUnreadableFileFromAMissingOne)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> load;
    };
    const Case cases[] = {
        {"schedule", [](const QString& f) { clsSchedule().Load(f); }},
        {"run log", [](const QString& f) { clsLog().Load(f); }},
        {"connections", [](const QString& f) { clsConnect().Load(f); }},
        {"table maps", [](const QString& f) { clsMap().Load(f); }},
        {"layouts", [](const QString& f) { clsViewer().Load(f); }},
    };
    writeText(QStringLiteral("locked.xml"), "<Root>\r\n</Root>\r\n");
    lockAway(QStringLiteral("locked.xml"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_NO_THROW(c.load(pathOf(QStringLiteral("missing.xml"))));
        try {
            c.load(pathOf(QStringLiteral("locked.xml")));
            ADD_FAILURE() << "an unreadable file loaded as empty";
        } catch (const QxError& error) {
            EXPECT_EQ(error.number(), QxError::FileAccess);
            EXPECT_TRUE(error.description().contains(QStringLiteral("locked.xml")));
        }
    }
}

// A multi-run definition that cannot be read is a failed run, never "0 reports and 0 errors", and
// its record says why: one it may not read, one that is no plain file (a FIFO).
TEST_F(DataFileTest, AnUnreadableMultiRunDefinitionIsAFailedRun)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    struct Case
    {
        const char* name;
        std::function<void(const QString&)> make;
        QString reason;
    };
    const Case cases[] = {
        {"unreadable",
         [this](const QString& name) {
             writeText(name, "\"Region\",\"North\",\"D\",\"CSV\",\"out.csv\",\"\"\r\n");
             lockAway(name);
         },
         QStringLiteral("Permission denied")},
        {"a FIFO",
         [this](const QString& name) {
             ASSERT_EQ(::mkfifo(QFile::encodeName(pathOf(name)).constData(), 0600), 0);
         },
         pathOf(QStringLiteral("Reports/Sales-mr.txt")) + QStringLiteral(" is not a plain file")},
    };
    writeText(QStringLiteral("Reports/Sales.rpt"), "not opened");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pathOf(QStringLiteral("QuilvexLog.XML")));
        QFile::remove(pathOf(QStringLiteral("Reports/Sales-mr.txt")));
        c.make(QStringLiteral("Reports/Sales-mr.txt"));
        clsSchedule& schedule = qxShared::Schedule();
        emptySchedule(schedule);
        schedule.AddNew();
        schedule.setName(QStringLiteral("Sales"));
        schedule.setFile(QStringLiteral("Reports/Sales.rpt"));
        schedule.setCurrentlyProcessing(schedule.ReportID());
        schedule.setCurrentlyProcessingName(QStringLiteral("Sales"));
        basQuilvex7::ProcessMultiRun(QStringLiteral("Reports\\Sales-mr.txt"));
        const QStringList texts = runLogTexts();
        ASSERT_EQ(texts.size(), 1) << texts.join(u'\n').toStdString();
        EXPECT_TRUE(
            texts[0].contains(QStringLiteral("ERROR: Cannot read Multirun File=Reports\\Sales-mr.txt (")))
            << texts[0].toStdString();
        EXPECT_TRUE(texts[0].contains(c.reason)) << texts[0].toStdString();
        EXPECT_FALSE(texts[0].contains(QStringLiteral("MultiRun Completed")));
    }
}

// The inputs of a run: one that cannot be read becomes a run-log record (or rejects its mail
// job), never an empty list, subject or page.
TEST_F(DataFileTest, UnreadableRunInputsAreRecorded)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    for (const char* name : {"Subject.txt", "holiday.lst", "Lists/team.lst", "Mail/page.htm"}) {
        writeText(QLatin1String(name), "a@x.com\r\n");
        lockAway(QLatin1String(name));
    }
    EXPECT_EQ(basQuilvex7::ReadSubjectFile(QStringLiteral("{$subject.txt}")),
              QStringLiteral("{$subject.txt}"));
    DynDates::Calendar calendar;
    calendar.holList = QStringLiteral("holiday.lst");
    DynDates::LoadHolidayList(calendar);
    EXPECT_EQ(qxShared::ExpandRecipients(QStringLiteral("b@x.com;<lists\\team.lst>")),
              QStringLiteral("b@x.com"));
    const QStringList texts = runLogTexts();
    ASSERT_EQ(texts.size(), 3) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(texts[0].contains(QStringLiteral("Cannot read Subject.txt")));
    EXPECT_TRUE(texts[1].contains(QStringLiteral("Cannot read holiday list")));
    EXPECT_TRUE(texts[2].contains(QStringLiteral("Cannot read list file")));

    writeText(QStringLiteral("Mail/job.xml"),
              "<QuilvexMAILDoc>\r\n<To>a@x.com</To>\r\n"
              "<HTML-File>Mail\\PAGE.htm</HTML-File>\r\n</QuilvexMAILDoc>\r\n");
    qxShared::StartSmtpLog(QString());
    clsSMTP reader;
    reader.Read(pathOf(QStringLiteral("Mail/job.xml")), readFile(QStringLiteral("Mail/job.xml")));
    EXPECT_TRUE(savedSmtpLog().contains(QStringLiteral("PAGE.htm"))) << savedSmtpLog().toStdString();
}

// Every kind of file the program reads whole has a limit: a file past it is not read (a sparse file
// here, so nothing large is written), and its record or error names the file, its size and the
// limit.
TEST_F(DataFileTest, AFilePastItsLimitIsNotRead)
{
    const auto grow = [this](const char* name, qint64 limit) {
        writeText(QLatin1String(name), "a@x.com\r\n");
        QFile file(pathOf(QLatin1String(name)));
        EXPECT_TRUE(file.resize(limit + 1));
        return QStringLiteral("%1 bytes or more, past the %2 bytes").arg(limit + 1).arg(limit);
    };
    const struct
    {
        const char* name;
        qint64 limit;
        std::function<QString()> read; // the record or error of the read
    } cases[] = {
        {"Reports/Sales-mr.txt", MultiRunFile::kMaxDefinitionBytes,
         [this] {
             writeText(QStringLiteral("Reports/Sales.rpt"), "not opened");
             clsSchedule& schedule = qxShared::Schedule();
             schedule.AddNew();
             schedule.setName(QStringLiteral("Sales"));
             schedule.setFile(QStringLiteral("Reports/Sales.rpt"));
             schedule.setCurrentlyProcessing(schedule.ReportID());
             schedule.setCurrentlyProcessingName(QStringLiteral("Sales"));
             basQuilvex7::ProcessMultiRun(QStringLiteral("Reports\\Sales-mr.txt"));
             return runLogTexts().join(u'\n');
         }},
        {"Subject.txt", basQuilvex7::kMaxSubjectFileBytes,
         [this] {
             EXPECT_EQ(basQuilvex7::ReadSubjectFile(QStringLiteral("{$subject.txt}")),
                       QStringLiteral("{$subject.txt}"));
             return runLogTexts().join(u'\n');
         }},
        {"holiday.lst", ListFile::kMaxListBytes,
         [this] {
             DynDates::Calendar calendar;
             calendar.holList = QStringLiteral("holiday.lst");
             DynDates::LoadHolidayList(calendar);
             return runLogTexts().join(u'\n');
         }},
        {"Lists/month-ends.cal", ListFile::kMaxListBytes,
         [this] {
             QString name = QStringLiteral("Lists/month-ends.cal");
             DynDates::NextCustomCalendarDate(name, qxNow());
             return runLogTexts().join(u'\n');
         }},
        {"Lists/team.lst", ListFile::kMaxListBytes,
         [this] {
             EXPECT_EQ(qxShared::ExpandRecipients(QStringLiteral("b@x.com;<lists\\team.lst>")),
                       QStringLiteral("b@x.com"));
             return runLogTexts().join(u'\n');
         }},
        {"Mail/page.htm", CommonFile::kMaxTextFileBytes,
         [this] {
             qxShared::StartSmtpLog(QString());
             clsSMTP reader;
             reader.Read(pathOf(QStringLiteral("Mail/page-job.xml")),
                         "<QuilvexMAILDoc>\r\n<To>a@x.com</To>\r\n"
                         "<HTML-File>Mail\\PAGE.htm</HTML-File>\r\n</QuilvexMAILDoc>\r\n");
             return savedSmtpLog();
         }},
        {"Reports/Big.rpt", ReportFile::kMaxReportBytes,
         [this] {
             try {
                 ReportFile::read(pathOf(QStringLiteral("Reports/Big.rpt")));
             } catch (const ReportError& error) {
                 return error.description();
             }
             return QStringLiteral("read");
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString named = grow(c.name, c.limit);
        const QString said = c.read();
        EXPECT_TRUE(said.contains(pathOf(QLatin1String(c.name))) || said.contains(QLatin1String(c.name)))
            << said.toStdString();
        EXPECT_TRUE(said.contains(named)) << said.toStdString();
        QFile::remove(pathOf(QLatin1String(c.name)));
        QFile::remove(pathOf(QStringLiteral("QuilvexLog.XML")));
    }
}

// A name that exists but is no file (a folder) reads as an error too, as root as well.
TEST_F(DataFileTest, AFolderInPlaceOfTheScheduleFileStopsStartUp)
{
    QDir().mkpath(pathOf(QStringLiteral("Quilvex.XML")));
    EXPECT_EQ(startUp(), ManagerMain::Outcome::Unreadable);
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("Quilvex.XML")));
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Quilvex.XML"))).isDir());
}

// No value of a data file stops the program: a retention count beyond 32 bits is skipped, the
// records still load, and the file as it was is kept in Backup before anything saves over it.
TEST_F(DataFileTest, AValueThatDoesNotFitIsSkippedAndTheFileKept)
{
    const QByteArray log =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<QuilvexLogDoc>\r\n<LogHeader>\r\n"
        "<RetainLog>99999999999</RetainLog>\r\n<CheckRetainLog>M</CheckRetainLog>\r\n"
        "</LogHeader>\r\n<QuilvexLog>\r\n<LogReportID>7</LogReportID>\r\n"
        "<LogDate>14-Dec-2026 08:00</LogDate>\r\n<LogText>kept</LogText>\r\n</QuilvexLog>\r\n"
        "</QuilvexLogDoc>\r\n";
    writeText(QStringLiteral("QuilvexLog.XML"), log);
    writeText(QStringLiteral("Quilvex.XML"), scheduleText({{"1", "Sales", "Sales.rpt"}}));
    EXPECT_EQ(startUp(), ManagerMain::Outcome::Started);
    EXPECT_TRUE(m_shown);
    EXPECT_EQ(qxShared::Log().sCheckRetain(), QStringLiteral("M"));
    const QStringList copies = backupFiles();
    ASSERT_EQ(copies.size(), 1) << copies.join(u' ').toStdString();
    EXPECT_TRUE(copies[0].startsWith(QStringLiteral("QuilvexLog-"))) << copies[0].toStdString();
    EXPECT_EQ(readFile(QStringLiteral("Backup/") + copies[0]), log);
    // Start-up says so, naming the copy, and records it after the record that was kept.
    const QStringList texts = runLogTexts();
    ASSERT_EQ(texts.size(), 2) << texts.join(u'\n').toStdString();
    EXPECT_EQ(texts[0], QStringLiteral("kept"));
    EXPECT_TRUE(
        texts[1].endsWith(QStringLiteral("kept as ") + pathOf(QStringLiteral("Backup/") + copies[0]) + u'.'))
        << texts[1].toStdString();
    EXPECT_TRUE(boxTexts().contains(texts[1]));
}

// More jobs than the table holds: start-up shows and records the error, the jobs that fit are
// loaded and the whole file is kept in Backup, so the next save loses nothing for good.
TEST_F(DataFileTest, MoreJobsThanTheTableHoldsAreReportedAndKept)
{
    QList<QStringList> jobs;
    for (int i = 1; i <= clsSchedule::kMaxJobs + 1; ++i)
        jobs.append({QString::number(i), QStringLiteral("Job %1").arg(i), QStringLiteral("J.rpt")});
    const QByteArray text = scheduleText(jobs);
    writeText(QStringLiteral("Quilvex.XML"), text);
    EXPECT_EQ(startUp(), ManagerMain::Outcome::Started);
    EXPECT_TRUE(m_shown);
    EXPECT_EQ(qxShared::Schedule().Count(), clsSchedule::kMaxJobs);
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("Subscript out of range"))) << boxTexts().toStdString();
    const QStringList records = runLogTexts();
    ASSERT_FALSE(records.isEmpty());
    EXPECT_TRUE(records.last().contains(QStringLiteral("Subscript out of range")));
    QStringList copies = backupFiles();
    copies = copies.filter(QStringLiteral("Quilvex-"));
    ASSERT_EQ(copies.size(), 1);
    EXPECT_EQ(readFile(QStringLiteral("Backup/") + copies[0]), text);
}

// In a program folder others can write, another user renames a schedule of their own over the
// program's. Start-up reads nothing from such a folder, runs nothing and writes nothing, and says
// which folder, its mode and the mend; mended, the planted schedule is still refused as another
// user's file.
TEST_F(DataFileTest, AProgramFolderOthersCanWriteRunsNothingOfIt)
{
    writeText(QStringLiteral("Quilvex.XML"), scheduleText({{"1", "Sales", "Sales.rpt"}}));
    const QByteArray planted = scheduleText({{"9", "Planted", "/tmp/planted.sh"}});
    writeText(QStringLiteral("planted.xml"), planted);
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    ASSERT_TRUE(runAsOtherUser(
        {QStringLiteral("sh"), QStringLiteral("-c"),
         QStringLiteral("cd '%1' && cp planted.xml mine.xml && mv mine.xml Quilvex.XML").arg(folder())}));

    EXPECT_EQ(startUp(), ManagerMain::Outcome::FolderNotOwn);
    EXPECT_FALSE(m_shown);
    EXPECT_TRUE(boxTexts().startsWith(QLatin1String(ManagerMain::kFolderNotOwnText)))
        << boxTexts().toStdString();
    EXPECT_TRUE(boxTexts().contains(folder() + QStringLiteral(" is writable by group or others (mode 0777)")))
        << boxTexts().toStdString();
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("chmod go-w ") + folder())) << boxTexts().toStdString();
    EXPECT_EQ(qxShared::Schedule().Count(), 0) << "nothing of it loaded";
    EXPECT_EQ(readFile(QStringLiteral("Quilvex.XML")), planted) << "nothing saved";
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("QuilvexLog.XML"))));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Backup"))));

    m_messages.shown.clear();
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    EXPECT_EQ(startUp(), ManagerMain::Outcome::Unreadable);
    EXPECT_FALSE(m_shown);
    EXPECT_TRUE(boxTexts().contains(pathOf(QStringLiteral("Quilvex.XML")) +
                                    QStringLiteral(" belongs to another user (nobody)")))
        << boxTexts().toStdString();
    EXPECT_EQ(qxShared::Schedule().Count(), 0);
    EXPECT_EQ(readFile(QStringLiteral("Quilvex.XML")), planted);
}

// The folders above the program folder count too, as sshd's strict modes check them: one in
// which another user could rename the program folder away and put their own in its place stops
// start-up as an open program folder does, naming the folder and the mend; a sticky one (as /tmp)
// does not.
TEST_F(DataFileTest, AFolderAboveTheProgramFolderOthersCouldChangeStopsStartUp)
{
    const QString outer = pathOf(QStringLiteral("outer"));
    const QString home = outer + QStringLiteral("/home");
    struct Case
    {
        const char* name;
        mode_t mode;
        bool nobodys;
        QString said; // empty: start-up goes on
    };
    const Case cases[] = {
        {"writable by others", 0777, false,
         outer + QStringLiteral(" is writable by group or others and not sticky (mode 0777)")},
        {"writable by its group", 0775, false,
         outer + QStringLiteral(" is writable by group or others and not sticky (mode 0775)")},
        {"another user's", 0755, true, outer + QStringLiteral(" belongs to another user (nobody)")},
        {"sticky", 01777, false, QString()},
    };
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    const uid_t nobodyId = nobody->pw_uid;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(outer).removeRecursively();
        ASSERT_TRUE(QDir().mkpath(home));
        ASSERT_EQ(::chmod(QFile::encodeName(home).constData(), 0755), 0);
        ASSERT_EQ(::chmod(QFile::encodeName(outer).constData(), c.mode), 0);
        if (c.nobodys) {
            ASSERT_EQ(::chown(QFile::encodeName(outer).constData(), nobodyId, gid_t(-1)), 0);
        }
        m_messages.shown.clear();
        m_shown = false;
        emptySchedule(qxShared::Schedule());
        ProgramFolder::setPath(home);
        const ManagerMain::Outcome outcome = startUp();
        ProgramFolder::setPath(folder());
        if (c.said.isEmpty()) {
            EXPECT_EQ(outcome, ManagerMain::Outcome::Started) << boxTexts().toStdString();
            continue;
        }
        EXPECT_EQ(outcome, ManagerMain::Outcome::FolderNotOwn);
        EXPECT_FALSE(m_shown);
        EXPECT_TRUE(boxTexts().startsWith(QLatin1String(ManagerMain::kFolderNotOwnText)))
            << boxTexts().toStdString();
        EXPECT_TRUE(boxTexts().contains(c.said)) << boxTexts().toStdString();
        EXPECT_TRUE(boxTexts().contains(c.nobodys ? QStringLiteral("chown root ") + outer
                                                  : QStringLiteral("chmod go-w ") + outer))
            << boxTexts().toStdString();
        EXPECT_TRUE(QDir(home).isEmpty()) << "nothing written";
    }
}

// A lock folder another user made while the program folder was open: start-up stops, naming it and
// the mend, rather than run without a lock beside a second instance.
TEST_F(DataFileTest, AnotherUsersLockFolderStopsStartUp)
{
    writeText(QStringLiteral("Quilvex.XML"), scheduleText({{"1", "Sales", "Sales.rpt"}}));
    const QString lockFolder = pathOf(QLatin1String(InstanceLock::kFolderName));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    ASSERT_TRUE(
        runAsOtherUser({QStringLiteral("mkdir"), QStringLiteral("-m"), QStringLiteral("0777"), lockFolder}));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);

    EXPECT_EQ(startUp(), ManagerMain::Outcome::NoLock);
    EXPECT_FALSE(m_shown);
    EXPECT_TRUE(boxTexts().startsWith(QLatin1String(ManagerMain::kNoLockText))) << boxTexts().toStdString();
    EXPECT_TRUE(boxTexts().contains(lockFolder + QStringLiteral(" belongs to another user (nobody)")))
        << boxTexts().toStdString();
    EXPECT_TRUE(boxTexts().contains(QStringLiteral("rm -r ") + lockFolder)) << boxTexts().toStdString();
}

// A data file its group or others may write is not read: start-up stops on it, naming the file, its
// mode and the mend, and a list or multi-run definition read during a run is refused the same way.
TEST_F(DataFileTest, ADataFileOthersCouldWriteIsNotRead)
{
    for (const mode_t mode : {mode_t(0664), mode_t(0646)}) {
        const QString shownMode = QStringLiteral("(mode 0") + QString::number(mode, 8) + u')';
        for (const char* name :
             {"Quilvex.XML", "QuilvexLog.XML", "Connect.XML", "TableMap.XML", "Form.XML"}) {
            SCOPED_TRACE(std::string(name) + " " + shownMode.toStdString());
            QDir(folder()).removeRecursively();
            QDir().mkpath(folder());
            m_messages.shown.clear();
            m_shown = false;
            writeText(QLatin1String(name), "<Root>\r\n</Root>\r\n");
            ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QLatin1String(name))).constData(), mode), 0);
            EXPECT_EQ(startUp(), ManagerMain::Outcome::Unreadable);
            EXPECT_FALSE(m_shown);
            EXPECT_TRUE(boxTexts().contains(pathOf(QLatin1String(name)) +
                                            QStringLiteral(" is writable by group or others ") + shownMode))
                << boxTexts().toStdString();
            EXPECT_TRUE(boxTexts().contains(QStringLiteral("chmod go-w ") + pathOf(QLatin1String(name))));
            EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Backup"))));
        }
        writeText(QStringLiteral("team.lst"), "a@x.com\r\n");
        writeText(QStringLiteral("Sales-mr.txt"), "\"Region\",\"North\",\"D\",\"CSV\",\"out.csv\",\"\"\r\n");
        for (const char* name : {"team.lst", "Sales-mr.txt"})
            ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QLatin1String(name))).constData(), mode), 0);
        QStringList lines;
        QString error;
        EXPECT_FALSE(ListFile::readEntries(pathOf(QStringLiteral("team.lst")), &lines, true, &error));
        EXPECT_TRUE(error.contains(QStringLiteral("chmod go-w ") + pathOf(QStringLiteral("team.lst"))))
            << error.toStdString();
        EXPECT_FALSE(MultiRunFile::readLines(pathOf(QStringLiteral("Sales-mr.txt")), &lines, &error));
        EXPECT_TRUE(error.contains(shownMode)) << error.toStdString();
    }
}

// Data files kept outside the program folder, in a folder others can write: a link another user
// plants there is never followed by a read, as a write would not follow it.
TEST_F(DataFileTest, ALinkPlantedForAReadIsNotFollowed)
{
    QDir().mkpath(pathOf(QStringLiteral("vault")));
    writeText(QStringLiteral("vault/secret.txt"), "<Connections>\r\nsecret@example.com\r\n");
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QStringLiteral("vault"))).constData(), 0700), 0);
    QDir().mkpath(pathOf(QStringLiteral("shared")));
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QStringLiteral("shared"))).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    const QString secret = pathOf(QStringLiteral("vault/secret.txt"));
    for (const char* name : {"team.lst", "Sales-mr.txt", "Connect.XML"})
        ASSERT_TRUE(runAsOtherUser({QStringLiteral("ln"), QStringLiteral("-s"), secret,
                                    pathOf(QStringLiteral("shared/")) + QLatin1String(name)}));
    const QString refused = QStringLiteral("is a symbolic link of another user");

    QStringList lines;
    QString error;
    EXPECT_FALSE(ListFile::readEntries(pathOf(QStringLiteral("shared/team.lst")), &lines, true, &error));
    EXPECT_TRUE(error.contains(refused)) << error.toStdString();
    EXPECT_FALSE(MultiRunFile::readLines(pathOf(QStringLiteral("shared/Sales-mr.txt")), &lines, &error));
    EXPECT_TRUE(error.contains(refused)) << error.toStdString();
    EXPECT_TRUE(lines.isEmpty());
    QString description;
    EXPECT_EQ(
        errorNumberOf([&] { clsConnect().Load(pathOf(QStringLiteral("shared/Connect.XML"))); }, &description),
        QxError::FileAccess);
    EXPECT_TRUE(description.contains(refused)) << description.toStdString();
}

} // namespace

namespace {

QByteArray utf16WithMark(const QByteArray& utf8)
{
    const QString text = QString::fromUtf8(utf8);
    return QByteArray("\xFF\xFE") +
           QByteArray(reinterpret_cast<const char*>(text.utf16()), text.size() * qsizetype(sizeof(char16_t)));
}

QByteArray garbage(int size)
{
    QByteArray bytes;
    quint32 state = 12345;
    for (int i = 0; i < size; ++i) {
        state = state * 1103515245u + 12345u;
        bytes += char((state >> 16) & 0xFF);
    }
    bytes[0] = '\x01'; // no line of it reads as a data line
    return bytes;
}

} // namespace

// A schedule file that does not load whole as the program writes it: start-up keeps its bytes
// in Backup/ before anything can save over them, and its message names the copy.
TEST_F(DataFileTest, ADamagedScheduleIsKeptInBackupBeforeTheFirstSave)
{
    const QByteArray parameters =
        "<Report_Parameters>\r\n<Parameter>\r\n<ParameterReportID>2</ParameterReportID>\r\n"
        "<ParameterName>Region</ParameterName>\r\n</Parameter>\r\n</Report_Parameters>\r\n";
    const QByteArray whole = scheduleText(
        {{"1", "Sales", "Sales.rpt"}, {"2", "Stock", "Stock.rpt"}, {"3", "Costs", "Costs.rpt"}}, parameters);
    QByteArray missingClose = whole;
    missingClose.replace("<ReportName>Stock</ReportName>", "<ReportName>Stock");
    struct Case
    {
        const char* name;
        QByteArray bytes;
        bool kept;
    };
    const Case cases[] = {
        {"whole", whole, false},
        {"UTF-16 with its mark", utf16WithMark(whole), true},
        {"random bytes", garbage(600), true},
        {"cut inside a job", whole.left(whole.indexOf("<ReportFile>Stock")), true},
        {"cut inside a line", whole.left(whole.indexOf("Stock.rpt")), true},
        {"a closing tag missing", missingClose, true},
        {"one id for three jobs",
         scheduleText(
             {{"1", "Sales", "Sales.rpt"}, {"1", "Stock", "Stock.rpt"}, {"1", "Costs", "Costs.rpt"}}),
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(folder()).removeRecursively();
        QDir().mkpath(folder());
        m_messages.shown.clear();
        emptySchedule(qxShared::Schedule());
        writeText(QStringLiteral("Quilvex.XML"), c.bytes);

        ASSERT_EQ(startUp(), ManagerMain::Outcome::Started);
        const QStringList copies = QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files);
        if (!c.kept) {
            EXPECT_TRUE(copies.isEmpty()) << copies.join(u' ').toStdString();
            EXPECT_FALSE(boxTexts().contains(QStringLiteral("Not all of a data file")))
                << boxTexts().toStdString();
            continue;
        }
        ASSERT_EQ(copies, QStringList{QStringLiteral("Quilvex-20261214090000.XML")});
        const QString copy = pathOf(QStringLiteral("Backup/") + copies.first());
        EXPECT_EQ(readFile(QStringLiteral("Backup/") + copies.first()), c.bytes);
        EXPECT_TRUE(boxTexts().contains(QStringLiteral("Not all of a data file could be loaded: ") +
                                        pathOf(QStringLiteral("Quilvex.XML"))))
            << boxTexts().toStdString();
        EXPECT_TRUE(boxTexts().contains(QStringLiteral("The file as it was is kept as ") + copy))
            << boxTexts().toStdString();

        // The first save writes what was loaded; the copy stays as it was.
        qxShared::SaveSchedule();
        EXPECT_EQ(readFile(QStringLiteral("Backup/") + copies.first()), c.bytes);
        EXPECT_EQ(QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files).size(), 1);
    }
}
