#include "AppTestSupport.h"
#include "engine/Inbox.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include "ServerSpools.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>
#include <optional>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

QByteArray commandFile(const char* id, const char* name)
{
    return QByteArray("<?xml version=\"1.0\" "
                      "encoding=\"utf-8\"?>\r\n<Schedule>\r\n<Report_Schedule>\r\n<Report>\r\n") +
           "<ReportID>" + id + "</ReportID>\r\n<ReportName>" + name + "</ReportName>\r\n" +
           "<ReportFile>/srv/reports/" + name +
           ".rpt</ReportFile>\r\n</Report>\r\n</Report_Schedule>\r\n</Schedule>\r\n";
}

class InboxTest : public AppFolderTest
{
protected:
    // A fresh inbox on the test's program folder, made once its folders are, as start-up makes it.
    void SetUp() override
    {
        AppFolderTest::SetUp();
        m_inbox.emplace();
    }

    QStringList filesIn(const char* sub) const
    {
        return QDir(pathOf(QLatin1String(sub))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString smtpLog() const { return QString::fromUtf8(readFile(QStringLiteral("SMTP.Log"))); }

    std::optional<Inbox> m_inbox;
};

TEST_F(InboxTest, RemoteFilesWaitForTheLockThenOneIsMergedPerPass)
{
    writeText(QStringLiteral("Remote/a.xml"), commandFile("11", "Alpha"));
    writeText(QStringLiteral("Remote/b.xml"), commandFile("12", "Beta"));
    writeText(QStringLiteral("Remote/writer.lck"), "");

    m_inbox->ProcessInboxFolders();
    EXPECT_EQ(filesIn("Remote").size(), 3);
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML")))) << "nothing saved";
    EXPECT_EQ(runLogCount(QStringLiteral("REMOTE")), 0);

    QFile::remove(pathOf(QStringLiteral("Remote/writer.lck")));
    m_inbox->ProcessInboxFolders();
    EXPECT_EQ(filesIn("Remote").size(), 1);
    m_inbox->ProcessInboxFolders();
    EXPECT_TRUE(filesIn("Remote").isEmpty());

    clsSchedule& schedule = qxShared::Schedule();
    schedule.Find(QStringLiteral("11"));
    EXPECT_TRUE(schedule.Found());
    schedule.Find(QStringLiteral("12"));
    EXPECT_TRUE(schedule.Found());
    EXPECT_EQ(runLogCount(QStringLiteral("<LogReportID>REMOTE</LogReportID>")), 2)
        << runLogText().toStdString();
    EXPECT_TRUE(runLogText().contains(QStringLiteral("Process Remote command file: a.xml")));
    EXPECT_TRUE(runLogText().contains(QStringLiteral("Process Remote command file: b.xml")));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("Beta")) << "schedule saved";
    EXPECT_TRUE(m_window.calls().contains(QStringLiteral("ViewTable")));
    EXPECT_EQ(m_window.gridRows(), 3);
}

TEST_F(InboxTest, EmptyInboxesWriteNothing)
{
    m_inbox->ProcessInboxFolders();
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML"))));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("QuilvexLog.XML"))));
    EXPECT_TRUE(m_window.calls().isEmpty());
}

TEST_F(InboxTest, InvalidMailDocumentIsLoggedDeletedAndRecorded)
{
    writeText(QStringLiteral("Mail/bad.xml"), "<To>a@example.com</To>\r\n<Subject>x</Subject>\r\n");
    m_inbox->ProcessInboxFolders();
    EXPECT_TRUE(filesIn("Mail").isEmpty());
    EXPECT_TRUE(smtpLog().contains(QStringLiteral("QuilvexMAIL processing inside QuilvexMANAGER")));
    EXPECT_TRUE(smtpLog().contains(QStringLiteral("Invalid XML document - cannot find QuilvexMAILDoc")));
    EXPECT_TRUE(runLogText().contains(QStringLiteral("<LogReportID>MAIL</LogReportID>")));
    EXPECT_TRUE(runLogText().contains(QStringLiteral(
        "Process Remote command file: bad.xml (Invalid XML document - cannot find QuilvexMAILDoc)")));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML"))))
        << "a mail job changes no schedule";
}

TEST_F(InboxTest, MailJobFailureCarriesTheServersReasonIntoItsRecord)
{
    // Nothing listens on this port: the send fails and says why.
    writeText(QStringLiteral("Mail/job.xml"),
              "<QuilvexMAILDoc>\r\n<Server>127.0.0.1</Server>\r\n<SMTP-Port>1</SMTP-Port>\r\n"
              "<From>app@example.com</From>\r\n<To>a@example.com</To>\r\n"
              "<Subject>Figures</Subject>\r\n<Body>hello</Body>\r\n</QuilvexMAILDoc>\r\n");
    m_inbox->ProcessInboxFolders();
    EXPECT_TRUE(filesIn("Mail").isEmpty());
    EXPECT_TRUE(smtpLog().contains(QStringLiteral("Valid XML document")));
    EXPECT_TRUE(smtpLog().contains(QStringLiteral("Send Failed - ")));
    EXPECT_TRUE(smtpLog().contains(QStringLiteral("Figures message sent to a@example.com")));
    EXPECT_TRUE(runLogText().contains(QStringLiteral("Process Remote command file: job.xml (Send Failed - ")))
        << runLogText().toStdString();
}

// The test scripts' SMTP server listens on an ephemeral port, which a mail job file cannot name
// (its port is a 16-bit number); the same server program is started here on a lower port.
class LowPortSmtpServer
{
public:
    LowPortSmtpServer()
    {
        const QString script = QStringLiteral(QX_SOURCE_DIR) + QStringLiteral("/scripts/smtp_test_server.py");
        if (!QFileInfo::exists(script) || testEnv("QX_SMTP_HOST").isEmpty())
            return;
        for (quint16 candidate = 20000 + ::getpid() % 10000; candidate < 32000; candidate += 97) {
            QTcpServer probe;
            if (probe.listen(QHostAddress::LocalHost, candidate)) {
                m_port = candidate;
                break;
            }
        }
        const QString ready = m_dir.path() + QStringLiteral("/ready");
        m_spool = m_dir.path() + QStringLiteral("/spool");
        QDir().mkpath(m_spool);
        m_server.start(QStringLiteral("/usr/bin/python3"),
                       {script, QStringLiteral("--port"), QString::number(m_port), QStringLiteral("--spool"),
                        m_spool, QStringLiteral("--user"), QStringLiteral("u"), QStringLiteral("--password"),
                        QStringLiteral("p"), QStringLiteral("--reject"), QStringLiteral("nobody@qxmail.test"),
                        QStringLiteral("--ready"), ready});
        waitUntil([&ready] { return QFileInfo(ready).size() > 0; }, 10000);
        m_ready = QFileInfo(ready).size() > 0;
    }
    ~LowPortSmtpServer()
    {
        m_server.kill();
        m_server.waitForFinished(3000);
    }
    bool ready() const { return m_ready; }
    quint16 port() const { return m_port; }
    QString spool() const { return m_spool; }

private:
    QTemporaryDir m_dir;
    QProcess m_server;
    QString m_spool;
    quint16 m_port = 0;
    bool m_ready = false;
};

TEST_F(InboxTest, MailJobIsSentThroughTheServerItNames)
{
    LowPortSmtpServer server;
    if (!server.ready())
        GTEST_SKIP() << "no test SMTP server (QX_SMTP_HOST is not set)";
    const QString subject = QStringLiteral("Inbox %1").arg(::getpid());
    writeText(QStringLiteral("Mail/job.xml"),
              ("<QuilvexMAILDoc>\r\n<Server>127.0.0.1</Server>\r\n<SMTP-Port>" +
               QString::number(server.port()) +
               "</SMTP-Port>\r\n<From>app@example.com</From>\r\n<To>someone@example.com</To>\r\n<Subject>" +
               subject + "</Subject>\r\n<Body>hello</Body>\r\n</QuilvexMAILDoc>\r\n")
                  .toUtf8());
    m_inbox->ProcessInboxFolders();
    EXPECT_TRUE(filesIn("Mail").isEmpty());
    EXPECT_TRUE(runLogText().contains(QStringLiteral("(Message sent to someone@example.com)")))
        << smtpLog().toStdString();
    EXPECT_FALSE(spooledMails(subject.toUtf8(), server.spool()).isEmpty())
        << "the server received the message";
}

TEST_F(InboxTest, AFileThatCannotBeReadIsMovedAsideAndRecordedOnce)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    writeText(QStringLiteral("Remote/a.xml"), commandFile("11", "Alpha"));
    QFile(pathOf(QStringLiteral("Remote/a.xml"))).setPermissions(QFileDevice::WriteOwner);
    m_inbox->ProcessInboxFolders();
    m_inbox->ProcessInboxFolders();
    EXPECT_EQ(runLogCount(QStringLiteral("Process Remote command file: a.xml")), 1);
    EXPECT_EQ(filesIn("Remote"), QStringList{QStringLiteral("a.xml.bad")});
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML")))) << "nothing merged, nothing saved";
}

// Another user who can write the program folder swaps an inbox with a link to a root-only folder,
// over and over, while the passes run: what a pass checked is what it uses, so nothing of that
// folder is ever merged or sent and nothing in it is deleted. The child swaps until the parent is
// done or its own count runs out; the passes end after a bounded count too.
TEST_F(InboxTest, AnInboxSwappedForALinkIsNeverUsed)
{
    constexpr int kMaxSwaps = 50000000;
    constexpr int kMaxPasses = 200000;
    constexpr int kLinkSightings = 3000;
    constexpr int kFragments = 5;
    if (isUnprivilegedChild()) {
        const QByteArray inbox = qgetenv("QX_SWAP_INBOX");
        const QByteArray link = qgetenv("QX_SWAP_LINK");
        const QByteArray stop = qgetenv("QX_SWAP_STOP");
        for (int i = 0; i < kMaxSwaps && ::access(stop.constData(), F_OK) != 0; ++i)
            ::renameat2(AT_FDCWD, inbox.constData(), AT_FDCWD, link.constData(), RENAME_EXCHANGE);
        return;
    }
    struct Case
    {
        const char* folder;
        void (Inbox::*pass)(const QString& folder, const QString& label);
    };
    const Case inboxes[] = {{"Remote", &Inbox::ProcessRemoteFolder}, {"Mail", &Inbox::ProcessMailFolder}};
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    for (const Case& inbox : inboxes) {
        const QString name = QLatin1String(inbox.folder);
        SCOPED_TRACE(name.toStdString());
        // A root-only folder of files an inbox would take: command files (not mail jobs, so no
        // message would be sent from them either).
        const QString vault = pathOf(QStringLiteral("vault-") + name);
        ASSERT_TRUE(QDir().mkpath(vault));
        ASSERT_EQ(::chmod(QFile::encodeName(vault).constData(), 0700), 0);
        QStringList planted;
        for (int i = 0; i < kFragments; ++i) {
            const QByteArray id = QByteArray::number(90 + i);
            planted.append(QStringLiteral("f%1.xml").arg(i));
            writeText(QStringLiteral("vault-%1/").arg(name) + planted.last(),
                      commandFile(id.constData(), "Planted"));
        }
        const QString link = pathOf(QStringLiteral("swap-") + name);
        ASSERT_TRUE(runAsOtherUser({QStringLiteral("ln"), QStringLiteral("-s"), vault, link}));

        const QString path = pathOf(name);
        const QString stop = pathOf(QStringLiteral("stop-") + name);
        ChildRun child({{QStringLiteral("QX_SWAP_INBOX"), path},
                        {QStringLiteral("QX_SWAP_LINK"), link},
                        {QStringLiteral("QX_SWAP_STOP"), stop}});
        int linkSeen = 0;
        for (int pass = 0; pass < kMaxPasses && linkSeen < kLinkSightings; ++pass) {
            if (QFileInfo(path).isSymLink())
                ++linkSeen;
            (*m_inbox.*inbox.pass)(path, name.toUpper());
        }
        writeText(QFileInfo(stop).fileName(), "");
        child.finish();

        EXPECT_EQ(QDir(vault).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot, QDir::Name),
                  planted);
        clsSchedule& schedule = qxShared::Schedule();
        for (int i = 0; i < kFragments; ++i) {
            schedule.Find(QString::number(90 + i));
            EXPECT_FALSE(schedule.Found()) << i;
        }
        EXPECT_FALSE(runLogText().contains(QLatin1String(Inbox::kRecordPrefix)))
            << runLogText().toStdString();
    }
}

// Another user who can write the program folder swaps Remote with another private folder of the
// program's user (Backup, holding fragments only the program's user may read): the inbox is known
// by the folder start-up made, so nothing of the other folder is merged or deleted.
TEST_F(InboxTest, AnInboxSwappedForAnotherPrivateFolderIsRefused)
{
    const QString remote = pathOf(QStringLiteral("Remote"));
    ASSERT_TRUE(Inbox::makePrivate(remote).isEmpty()); // as start-up does
    ASSERT_TRUE(Inbox::makePrivate(pathOf(QStringLiteral("Mail"))).isEmpty());
    m_inbox.emplace(); // then the heartbeat's inbox is made
    ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QStringLiteral("Backup"))).constData(), 0700), 0);
    writeText(QStringLiteral("Backup/f1.xml"), commandFile("91", "Planted"));
    writeText(QStringLiteral("Backup/f2.xml"), commandFile("92", "Planted"));
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0777), 0);
    ASSERT_TRUE(runAsOtherUser({QStringLiteral("sh"), QStringLiteral("-c"),
                                QStringLiteral("cd '%1' && mv Remote Remote.was && mv Backup Remote && "
                                               "mv Mail Mail.was && mv Remote.was Mail")
                                    .arg(folder())}));
    // The folder is the program's own again (nothing could be recorded in it before), yet the
    // folders now under the inboxes' names are not the inboxes.
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);

    m_inbox->ProcessInboxFolders();
    m_inbox->ProcessInboxFolders();
    EXPECT_EQ(filesIn("Remote"), (QStringList{QStringLiteral("f1.xml"), QStringLiteral("f2.xml")}));
    EXPECT_EQ(qxShared::Schedule().Count(), 0) << "nothing merged";
    for (const char* inbox : {"Remote", "Mail"})
        EXPECT_EQ(runLogCount(QStringLiteral("ERROR: inbox not processed: ") + pathOf(QLatin1String(inbox)) +
                              QStringLiteral(" is not the folder the program made its inbox at start-up")),
                  1)
            << inbox << runLogText().toStdString();
    EXPECT_FALSE(runLogText().contains(QLatin1String(Inbox::kRecordPrefix)));
}

// What an inbox holds that is no plain file of the program's user is never opened or acted on,
// and its record says what it is; each is moved aside under a name no earlier copy has.
TEST_F(InboxTest, EntriesThatAreNoPlainFileOfTheUserAreSetAsideAsWhatTheyAre)
{
    writeText(QStringLiteral("target.txt"), "the program user's own");
    const QString remote = pathOf(QStringLiteral("Remote"));
    const struct
    {
        const char* name;
        std::function<void(const QByteArray& path)> make;
        const char* note;
    } cases[] = {
        {"a FIFO", [](const QByteArray& path) { ASSERT_EQ(::mkfifo(path.constData(), 0600), 0); },
         Inbox::kNotPlainNote},
        {"a link to the user's own file",
         [this](const QByteArray& path) {
             ASSERT_EQ(::symlink(QFile::encodeName(pathOf(QStringLiteral("target.txt"))).constData(),
                                 path.constData()),
                       0);
         },
         Inbox::kNotPlainNote},
        {"a dangling link",
         [](const QByteArray& path) { ASSERT_EQ(::symlink("/nonexistent/x.xml", path.constData()), 0); },
         Inbox::kNotPlainNote},
        {"another user's file",
         [](const QByteArray& path) {
             QFile file(QFile::decodeName(path));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
             file.write(commandFile("93", "Other"));
             file.close();
             ASSERT_EQ(::chown(path.constData(), 65534, 65534), 0);
         },
         Inbox::kNotOwnedNote},
    };
    QStringList aside;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.make(QFile::encodeName(remote + QStringLiteral("/drop.xml")));
        m_inbox->ProcessRemoteFolder(remote, QStringLiteral("REMOTE"));
        aside.append(aside.isEmpty() ? QStringLiteral("drop.xml.bad")
                                     : QStringLiteral("drop.xml-%1.bad").arg(aside.size() + 1));
        // The run log's file escapes the apostrophe.
        const QString note = QString(QLatin1String(c.note)).replace(u'\'', QStringLiteral("&apos;"));
        EXPECT_EQ(runLogCount(QStringLiteral("Process Remote command file: drop.xml") + note +
                              QStringLiteral(" (moved aside as ") + aside.last() + u')'),
                  1)
            << runLogText().toStdString();
    }
    aside.sort();
    EXPECT_EQ(QDir(remote).entryList(QDir::AllEntries | QDir::System | QDir::Hidden | QDir::NoDotAndDotDot,
                                     QDir::Name),
              aside)
        << "every copy kept";
    EXPECT_EQ(readFile(QStringLiteral("target.txt")), "the program user's own");
    EXPECT_EQ(qxShared::Schedule().Count(), 0);
}

// A file larger than an inbox file may be is set aside with a record and never read.
TEST_F(InboxTest, AnInboxFileOverTheLimitIsSetAsideUnread)
{
    for (const char* inbox : {"Remote", "Mail"}) {
        SCOPED_TRACE(inbox);
        const QString name = QLatin1String(inbox) + QStringLiteral("/big.xml");
        writeText(name, commandFile("94", "Big"));
        ASSERT_TRUE(QFile::resize(pathOf(name), Inbox::kMaxFileBytes + 1));
        m_inbox->ProcessInboxFolders();
        EXPECT_EQ(filesIn(inbox), QStringList{QStringLiteral("big.xml.bad")});
        EXPECT_EQ(
            runLogCount(QStringLiteral("Process Remote command file: big.xml (larger than the %1 bytes an "
                                       "inbox file may hold: not read) (moved aside as big.xml.bad)")
                            .arg(Inbox::kMaxFileBytes)),
            QLatin1String(inbox) == QLatin1String("Remote") ? 1 : 2)
            << runLogText().toStdString();
    }
    EXPECT_FALSE(readFile(QStringLiteral("SMTP.Log")).contains("XML document")) << "never read";
    EXPECT_EQ(qxShared::Schedule().Count(), 0);
}

// Fragments of one name set aside in Backup/ in the same second each keep their copy.
TEST_F(InboxTest, FragmentsOfOneNameSetAsideInOneSecondKeepEveryCopy)
{
    writeText(QStringLiteral("Backup/x.xml"), "an earlier copy");
    const QString remote = pathOf(QStringLiteral("Remote"));
    QStringList contents{QStringLiteral("an earlier copy")};
    for (int i = 0; i < 3; ++i) {
        setNow(2026, 12, 14, 9, 0, 0);
        const QByteArray half = "<Schedule>\r\n<!-- copy " + QByteArray::number(i) + " -->\r\n";
        writeText(QStringLiteral("Remote/x.xml"), half);
        m_inbox->ProcessRemoteFolder(remote, QStringLiteral("REMOTE"));
        setNow(2026, 12, 14, 9, 1, 1); // a minute on: set aside, at the same second each time
        m_inbox->ProcessRemoteFolder(remote, QStringLiteral("REMOTE"));
        contents.append(QString::fromLatin1(half));
    }
    const QStringList names = {QStringLiteral("x.xml"), QStringLiteral("x-20261214090101.xml"),
                               QStringLiteral("x-20261214090101-2.xml"),
                               QStringLiteral("x-20261214090101-3.xml")};
    QStringList sorted = names;
    sorted.sort();
    EXPECT_EQ(filesIn("Backup"), sorted);
    for (qsizetype i = 0; i < names.size(); ++i)
        EXPECT_EQ(QString::fromLatin1(readFile(QStringLiteral("Backup/") + names.at(i))), contents.at(i))
            << names.at(i).toStdString();
    EXPECT_TRUE(filesIn("Remote").isEmpty());
}

// A fragment with the whole schedule on one line holds no line the schedule reads: it merged
// nothing, is recorded so and kept in Backup/ like a fragment that cannot be read.
TEST_F(InboxTest, AFragmentOnOneLineMergesNothingAndIsKept)
{
    QByteArray oneLine = commandFile("95", "OneLine");
    oneLine.replace("\r\n", "");
    writeText(QStringLiteral("Remote/one.xml"), oneLine);
    m_inbox->ProcessInboxFolders();
    EXPECT_EQ(qxShared::Schedule().Count(), 0);
    EXPECT_TRUE(filesIn("Remote").isEmpty());
    EXPECT_EQ(readFile(QStringLiteral("Backup/one.xml")), oneLine);
    EXPECT_EQ(runLogCount(QStringLiteral("Process Remote command file: one.xml") +
                          QLatin1String(Inbox::kNothingMergedNote) +
                          QStringLiteral(" (the file is kept as Backup/one.xml)")),
              1)
        << runLogText().toStdString();
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML")))) << "nothing to save";
}

// A fragment whose merge fails part-way (the table is full at its second job) is kept whole in
// Backup/, byte for byte as it came.
TEST_F(InboxTest, AFragmentThatFailsPartWayIsKeptWhole)
{
    clsSchedule& schedule = qxShared::Schedule();
    for (int i = 1; i < clsSchedule::kMaxJobs; ++i)
        schedule.AddNew();
    QByteArray twoJobs = commandFile("5001", "First");
    twoJobs.insert(
        twoJobs.indexOf("</Report_Schedule>"),
        "<Report>\r\n<ReportID>5002</ReportID>\r\n<ReportName>Second</ReportName>\r\n</Report>\r\n");
    writeText(QStringLiteral("Remote/two.xml"), twoJobs);
    m_inbox->ProcessInboxFolders();
    QStringList kept;
    for (const QString& name : filesIn("Backup"))
        if (readFile(QStringLiteral("Backup/") + name) == twoJobs)
            kept << name;
    EXPECT_EQ(kept.size(), 1) << filesIn("Backup").join(u' ').toStdString();
}

} // namespace
