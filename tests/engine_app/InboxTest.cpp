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
    QStringList filesIn(const char* sub) const
    {
        return QDir(pathOf(QLatin1String(sub))).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    }
    QString smtpLog() const { return QString::fromUtf8(readFile(QStringLiteral("SMTP.Log"))); }
};

TEST_F(InboxTest, RemoteFilesWaitForTheLockThenOneIsMergedPerPass)
{
    writeText(QStringLiteral("Remote/a.xml"), commandFile("11", "Alpha"));
    writeText(QStringLiteral("Remote/b.xml"), commandFile("12", "Beta"));
    writeText(QStringLiteral("Remote/writer.lck"), "");

    Inbox::ProcessInboxFolders();
    EXPECT_EQ(filesIn("Remote").size(), 3);
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML")))) << "nothing saved";
    EXPECT_EQ(runLogCount(QStringLiteral("REMOTE")), 0);

    QFile::remove(pathOf(QStringLiteral("Remote/writer.lck")));
    Inbox::ProcessInboxFolders();
    EXPECT_EQ(filesIn("Remote").size(), 1);
    Inbox::ProcessInboxFolders();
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
    Inbox::ProcessInboxFolders();
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML"))));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("QuilvexLog.XML"))));
    EXPECT_TRUE(m_window.calls().isEmpty());
}

TEST_F(InboxTest, InvalidMailDocumentIsLoggedDeletedAndRecorded)
{
    writeText(QStringLiteral("Mail/bad.xml"), "<To>a@example.com</To>\r\n<Subject>x</Subject>\r\n");
    Inbox::ProcessInboxFolders();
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
    Inbox::ProcessInboxFolders();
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
    Inbox::ProcessInboxFolders();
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
    Inbox::ProcessInboxFolders();
    Inbox::ProcessInboxFolders();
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
        void (*pass)(const QString& folder, const QString& label);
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
            if (Inbox::privateProblem(path).contains(QStringLiteral("symbolic link")))
                ++linkSeen;
            inbox.pass(path, name.toUpper());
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

} // namespace
