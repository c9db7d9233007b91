// Saves into places that cannot be written: every store's save says so, nothing is lost, and
// the scheduler's own saves end in the run log, never in a record of success.
#include "HardeningSupport.h"
#include "Unprivileged.h"

#include "core/QxError.h"
#include "engine/Heartbeat.h"
#include "engine/Inbox.h"
#include "engine/RunLogRecords.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

namespace {

// One store: what it holds is marked with a text that its file then holds.
struct Store
{
    const char* file;
    std::function<void(const QString& mark)> fillAndSave;
};

const Store kStores[] = {
    {"Quilvex.XML",
     [](const QString& mark) {
         clsSchedule& schedule = qxShared::Schedule();
         schedule.AddNew();
         schedule.setName(mark);
         qxShared::SaveSchedule();
     }},
    {"QuilvexLog.XML",
     [](const QString& mark) {
         clsLog& log = qxShared::Log();
         log.AddNew();
         log.setReportID(QStringLiteral("1"));
         log.setLogText(mark);
         log.Save();
     }},
    {"Connect.XML",
     [](const QString& mark) {
         clsConnect& connect = qxShared::Connect();
         connect.setConnectFile(QStringLiteral("Connect.XML"));
         connect.AddNew();
         connect.setServer(mark);
         connect.Save();
     }},
    {"TableMap.XML",
     [](const QString& mark) {
         clsMap& map = qxShared::Map();
         map.AddNew();
         map.setNewTable(mark);
         map.Save();
     }},
    {"Form.XML",
     [](const QString& mark) {
         clsViewer& viewer = qxShared::Viewer();
         viewer.SortCol += mark; // one value: each save adds its mark
         viewer.Save(QStringLiteral("Form.XML"));
     }},
};

class SaveFailureTest : public HardeningTest
{
protected:
    void SetUp() override
    {
        HardeningTest::SetUp();
        qxShared::Connect().Clear();
        qxShared::Map().Clear();
    }

    // The save's error, or empty when it wrote.
    static QString saveError(const Store& store, const QString& mark)
    {
        try {
            store.fillAndSave(mark);
        } catch (const QxError& error) {
            EXPECT_EQ(error.number(), QxError::FileAccess);
            return error.description();
        }
        return QString();
    }
};

TEST_F(SaveFailureTest, AFolderInTheFilesPlaceIsAnErrorAndTheNextSaveWritesEverything)
{
    for (const Store& store : kStores) {
        SCOPED_TRACE(store.file);
        const QString name = QLatin1String(store.file);
        QDir(folder()).mkdir(name);
        const QString error = saveError(store, QStringLiteral("first-") + name);
        EXPECT_TRUE(error.contains(pathOf(name))) << error.toStdString();
        EXPECT_TRUE(QFileInfo(pathOf(name)).isDir());

        QDir(folder()).rmdir(name);
        EXPECT_EQ(saveError(store, QStringLiteral("second-") + name), QString());
        const QByteArray written = readFile(name);
        EXPECT_TRUE(written.contains(("first-" + name).toUtf8())) << "what the failed save held is kept";
        EXPECT_TRUE(written.contains(("second-" + name).toUtf8()));
    }
}

TEST_F(SaveFailureTest, AReadOnlyFolderKeepsEveryFileAsItWas)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    for (const Store& store : kStores) {
        SCOPED_TRACE(store.file);
        const QString name = QLatin1String(store.file);
        ASSERT_EQ(saveError(store, QStringLiteral("old-") + name), QString());
        const QByteArray before = readFile(name);

        QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner);
        const QString error = saveError(store, QStringLiteral("new-") + name);
        QFile::setPermissions(folder(),
                              QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        EXPECT_TRUE(error.startsWith(QStringLiteral("Cannot save ") + pathOf(name))) << error.toStdString();
        EXPECT_EQ(readFile(name), before);

        EXPECT_EQ(saveError(store, QStringLiteral("newer-") + name), QString());
        const QByteArray after = readFile(name);
        EXPECT_TRUE(after.contains(("new-" + name).toUtf8()));
        EXPECT_TRUE(after.contains(("newer-" + name).toUtf8()));
    }
}

// In folders another user can write (the program folder, its Web folder), a link that user
// planted where a save goes is never followed: each save fails naming the link, and the root-only
// file it points at stays as it was. The program user's own link is followed where only that user
// can write.
TEST_F(SaveFailureTest, NoSaveFollowsALinkOfAnotherUser)
{
    const QString vault = pathOf(QStringLiteral("vault"));
    ASSERT_TRUE(QDir().mkpath(vault) && QDir().mkpath(pathOf(QStringLiteral("Web"))));
    ASSERT_EQ(::chmod(QFile::encodeName(vault).constData(), 0700), 0);
    for (const char* shared : {"", "/Web"})
        ASSERT_EQ(::chmod(QFile::encodeName(folder() + QLatin1String(shared)).constData(), 0777), 0);
    writeText(QStringLiteral("vault/victim"), "keep me\r\n");
    // The link is planted while the program folder is open; the program reads nothing from a
    // folder left so, so it is closed again before the save.
    const auto plant = [&](const QString& name) {
        QFile::remove(pathOf(name));
        const bool planted = runAsOtherUser(
            {QStringLiteral("ln"), QStringLiteral("-s"), vault + QStringLiteral("/victim"), pathOf(name)});
        return ::chmod(QFile::encodeName(folder()).constData(), 0755) == 0 && planted;
    };
    const QString refused = QStringLiteral(" is a symbolic link of another user");

    for (const Store& store : kStores) {
        SCOPED_TRACE(store.file);
        const QString name = QLatin1String(store.file);
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
        ASSERT_TRUE(plant(name));
        const QString error = saveError(store, QStringLiteral("mark"));
        EXPECT_TRUE(error.contains(pathOf(name) + refused)) << error.toStdString();
        EXPECT_EQ(readFile(QStringLiteral("vault/victim")), QByteArray("keep me\r\n"));
        QFile::remove(pathOf(name));
    }

    // The program user's own link is followed where only that user can write: the save lands in
    // its target, the link stays.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    ASSERT_TRUE(QFile::link(vault + QStringLiteral("/own.xml"), pathOf(QStringLiteral("Quilvex.XML"))));
    EXPECT_EQ(saveError(kStores[0], QStringLiteral("own-link")), QString());
    EXPECT_TRUE(readFile(QStringLiteral("vault/own.xml")).contains("own-link"));
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Quilvex.XML"))).isSymLink());

    SCOPED_TRACE("live status page");
    ASSERT_TRUE(plant(QStringLiteral("Web/livestat.htm")));
    qxShared::Schedule().SaveWeb(false);
    const QString log = runLogTexts().join(u'\n');
    EXPECT_TRUE(log.contains(pathOf(QStringLiteral("Web/livestat.htm")) + refused)) << log.toStdString();
    EXPECT_EQ(readFile(QStringLiteral("vault/victim")), QByteArray("keep me\r\n"));
}

// The scheduler's saves: the pick of a due job, a timed start and the backup. Each failure is a
// run-log record; the backup is not recorded as made.
TEST_F(SaveFailureTest, TheSchedulersSavesRecordAFileTheyCouldNotWrite)
{
    clsSchedule& schedule = qxShared::Schedule();
    schedule.AddNew();
    const QString id = schedule.ReportID();
    schedule.setName(QStringLiteral("Sales"));
    schedule.setSchedule(QStringLiteral("Y"));
    schedule.setFrequency(QStringLiteral("Day(s)"));
    schedule.setFreqTimes(QStringLiteral("1"));
    schedule.setNextRun(QStringLiteral("14-Dec-2026 08:00"));
    schedule.setBackupFrequency(QStringLiteral("Daily"));
    schedule.setBackupDate(QxDate::fromParts(2026, 12, 14, 8, 0));
    schedule.setBackupPrevious(QString());
    schedule.setBackupPreviousFile(QString());
    QDir(folder()).mkpath(QStringLiteral("Quilvex.XML"));
    QDir(folder()).mkpath(QStringLiteral("Backup/Quilvex20261214.xml"));

    EXPECT_EQ(basQuilvex7::GetNextDueReport(), id);
    Heartbeat heartbeat(m_window);
    heartbeat.Timer_Timer(); // the schedule is stopped: the tick's backup, and no job

    const QStringList texts = runLogTexts();
    ASSERT_EQ(texts.size(), 3) << texts.join(u'\n').toStdString();
    EXPECT_TRUE(
        texts[0].startsWith(QStringLiteral("ERROR: Cannot save ") + pathOf(QStringLiteral("Quilvex.XML"))));
    EXPECT_TRUE(texts[1].startsWith(QStringLiteral("ERROR: Cannot save ") +
                                    pathOf(QStringLiteral("Backup/Quilvex20261214.xml"))));
    EXPECT_TRUE(
        texts[2].startsWith(QStringLiteral("ERROR: Cannot save ") + pathOf(QStringLiteral("Quilvex.XML"))));
    EXPECT_EQ(schedule.BackupPrevious(), QString()) << "no backup was made";
    EXPECT_EQ(schedule.BackupPreviousFile(), QString());
    EXPECT_GT(schedule.BackupDate(), qxNow()) << "the next backup is planned all the same";
}

// A Remote file whose merge cannot be saved is kept in Backup/, its jobs stay in memory, and
// the next save that can write keeps them.
TEST_F(SaveFailureTest, ARemoteFileWhoseMergeCannotBeSavedIsKept)
{
    const QByteArray command = scheduleText({{"11", "Alpha", "/srv/reports/Alpha.rpt"}});
    writeText(QStringLiteral("Remote/a.xml"), command);
    QDir(folder()).mkpath(QStringLiteral("Quilvex.XML"));

    Inbox inbox;
    inbox.ProcessInboxFolders();
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Remote/a.xml"))));
    EXPECT_EQ(readFile(QStringLiteral("Backup/a.xml")), command);
    const QStringList texts = runLogTexts();
    ASSERT_EQ(texts.size(), 1);
    EXPECT_TRUE(
        texts[0].startsWith(QStringLiteral("Process Remote command file: a.xml (ERROR: Cannot save ")))
        << texts[0].toStdString();
    EXPECT_TRUE(texts[0].endsWith(QStringLiteral("the file is kept as Backup/a.xml)")))
        << texts[0].toStdString();

    QDir(folder()).rmdir(QStringLiteral("Quilvex.XML"));
    qxShared::SaveSchedule();
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<ReportName>Alpha</ReportName>"));
}

// A Remote file still being written (no closing </Schedule>) is not merged; after a minute
// without change it is set aside with a record.
TEST_F(SaveFailureTest, AHalfWrittenRemoteFileWaitsThenIsSetAside)
{
    QByteArray half = scheduleText({{"11", "Alpha", "/srv/reports/Alpha.rpt"}});
    half.chop(QByteArray("</Report_Schedule>\r\n</Schedule>\r\n").size() + 10);
    writeText(QStringLiteral("Remote/half.xml"), half);

    Inbox inbox;
    inbox.ProcessInboxFolders();
    setNow(2026, 12, 14, 9, 0, 59);
    inbox.ProcessInboxFolders();
    EXPECT_EQ(readFile(QStringLiteral("Remote/half.xml")), half);
    EXPECT_TRUE(runLogTexts().isEmpty());
    EXPECT_EQ(qxShared::Schedule().Count(), 0) << "nothing of it merged";

    setNow(2026, 12, 14, 9, 1, 0);
    inbox.ProcessInboxFolders();
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Remote/half.xml"))));
    EXPECT_EQ(readFile(QStringLiteral("Backup/half.xml")), half);
    EXPECT_EQ(qxShared::Schedule().Count(), 0);
    EXPECT_EQ(runLogTexts(),
              QStringList{QStringLiteral(
                  "Process Remote command file: half.xml (ERROR: not a whole document, no "
                  "closing </Schedule>; nothing merged) (the file is kept as Backup/half.xml)")});
}

// The run log itself cannot be written: the record goes to standard error and the live status
// page, never silently away.
TEST_F(SaveFailureTest, ARunLogThatCannotBeWrittenIsToldOnTheStatusPage)
{
    QDir(folder()).mkpath(QStringLiteral("QuilvexLog.XML"));
    basQuilvex7::WriteLogEntry(QStringLiteral("7"), qxNow(), qxNow(), QString(), QStringLiteral("Successful"),
                               0);
    const QByteArray page = readFile(QStringLiteral("Web/livestat.htm"));
    EXPECT_TRUE(page.contains("Run-log record not written (Cannot ")) << page.toStdString();
    EXPECT_TRUE(page.contains("7 Successful"));

    QDir(folder()).rmdir(QStringLiteral("QuilvexLog.XML"));
    basQuilvex7::WriteLogEntry(QStringLiteral("7"), qxNow(), qxNow(), QString(), QStringLiteral("again"), 0);
    EXPECT_FALSE(readFile(QStringLiteral("Web/livestat.htm")).contains("Run-log record not written"));
}

} // namespace
