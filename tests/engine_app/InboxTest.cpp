#include "AppTestSupport.h"
#include "engine/Inbox.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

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
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.xml")))) << "nothing saved";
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
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.xml")).contains("Beta")) << "schedule saved";
    EXPECT_TRUE(m_window.calls().contains(QStringLiteral("ViewTable")));
    EXPECT_EQ(m_window.gridRows(), 3);
}

TEST_F(InboxTest, EmptyInboxesWriteNothing)
{
    Inbox::ProcessInboxFolders();
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.xml"))));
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

TEST_F(InboxTest, MailJobIsSentThroughTheServerItNames)
{
    const QString host = testEnv("QX_SMTP_HOST");
    const QString port = testEnv("QX_SMTP_PORT");
    const QString spool = testEnv("QX_SMTP_SPOOL");
    if (host.isEmpty() || port.isEmpty())
        GTEST_SKIP() << "QX_SMTP_HOST is not set";
    const QString subject = QStringLiteral("Inbox %1").arg(::getpid());
    writeText(QStringLiteral("Mail/job.xml"),
              ("<QuilvexMAILDoc>\r\n<Server>" + host + "</Server>\r\n<SMTP-Port>" + port +
               "</SMTP-Port>\r\n<From>app@example.com</From>\r\n"
               "<To>someone@example.com</To>\r\n<Subject>" +
               subject + "</Subject>\r\n<Body>hello</Body>\r\n</QuilvexMAILDoc>\r\n")
                  .toUtf8());
    Inbox::ProcessInboxFolders();
    EXPECT_TRUE(filesIn("Mail").isEmpty());
    EXPECT_TRUE(runLogText().contains(QStringLiteral("(Message sent to someone@example.com)")))
        << smtpLog().toStdString();
    if (!spool.isEmpty()) {
        bool found = false;
        for (const QString& f : QDir(spool).entryList(QDir::Files)) {
            QFile file(QDir(spool).filePath(f));
            if (file.open(QIODevice::ReadOnly) && file.readAll().contains(subject.toUtf8()))
                found = true;
        }
        EXPECT_TRUE(found) << "the server received the message";
    }
}

TEST_F(InboxTest, AFileThatCannotBeReadIsMovedAsideAndRecordedOnce)
{
    writeText(QStringLiteral("Remote/a.xml"), commandFile("11", "Alpha"));
    if (::geteuid() == 0)
        GTEST_SKIP() << "root reads every file";
    QFile(pathOf(QStringLiteral("Remote/a.xml"))).setPermissions(QFileDevice::WriteOwner);
    Inbox::ProcessInboxFolders();
    Inbox::ProcessInboxFolders();
    EXPECT_EQ(runLogCount(QStringLiteral("Process Remote command file: a.xml")), 1);
    EXPECT_EQ(filesIn("Remote"), QStringList{QStringLiteral("a.xml.bad")});
}

} // namespace
