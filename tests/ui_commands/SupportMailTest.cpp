/*
 * Tests of the support-mail commands. Each test drives a main-window menu entry against a live
 * SMTP test server, then checks what arrives in a per-test mailbox and which messages the user
 * sees. The fixture points the shared schedule's SMTP settings at the server named by environment
 * variables and saves a unique support mailbox, so each test reads only its own mail. The cases
 * are: XML files sent with passwords masked, a file that cannot be masked stopping the send, a
 * failed send being reported, and a report's connection details being sent.
 */
#include "Mailbox.h"
#include "CommandsFixture.h"

#include "store/DTReg.h"
#include "engine/SupportMail.h"
#include "store/XMLCode.h"

#include <QUuid>

namespace {

class SupportMailTest : public CommandsTest
{
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        // Without a server host every test here is skipped rather than failed.
        if (testEnv("QX_SMTP_HOST").isEmpty())
            GTEST_SKIP() << "no test SMTP server (scripts/services.sh starts one)";
        // Eight characters of a fresh UUID make the plus-address unique, so receivedCount and
        // receivedMail see no mail left by other tests or earlier runs.
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        m_mailbox = QStringLiteral("support+%1@example.com").arg(m_token);
        DTReg::SaveAppSetting("SMTP", "SupportMailbox", m_mailbox);
        clsSchedule& s = qxShared::Schedule();
        s.setSSMTPServer(testEnv("QX_SMTP_HOST"));
        s.setSMTPPort(testEnv("QX_SMTP_PORT").toInt());
        s.setSSMTPFrom(QStringLiteral("scheduler@example.com"));
        s.setSMTPDelay(0);
        // Authentication is on, with the user and password from the environment; the last test
        // checks that the mail arrived authenticated.
        s.setSMTPAuthentication(QStringLiteral("Yes"));
        s.setSMTPUser(testEnv("QX_SMTP_USER"));
        s.setSMTPPassword(testEnv("QX_SMTP_PASSWORD"));
    }
    QString m_token;
    QString m_mailbox;
};

} // namespace

TEST_F(SupportMailTest, XmlFilesGoWithoutTheirPasswordsAfterTheUserConfirmsTheList)
{
    windowWith({"1"});
    qxShared::Schedule().Save(pathOf(QStringLiteral("Quilvex.XML")));
    writeText(
        QStringLiteral("Connect.xml"),
        "<ConnectionDoc><Connect><ConnectPassword>dbsecret</ConnectPassword><ConnectServer>DSN=a;PWD=pw2</"
        "ConnectServer></Connect></ConnectionDoc>");
    writeText(QStringLiteral("Form.XML"),
              "<ViewerSettingsDoc><ViewerSettings><Viewer-State>Normal</Viewer-State></ViewerSettings>"
              "</ViewerSettingsDoc>");
    writeText(QStringLiteral("notes.txt"), "not xml");

    // The first pass answers No to the confirmation that lists the files. The question must name
    // the three XML files, whichever case their extension has, and leave out notes.txt, and no
    // mail may arrive.
    answer({MessageService::AnswerNo});
    choose("mnuSendXML");
    ASSERT_EQ(m_messages.shown.size(), 1);
    const QString question = m_messages.shown[0].text;
    for (const char* name : {"Quilvex.XML", "Connect.xml", "Form.XML"})
        EXPECT_TRUE(question.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(question.contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(receivedCount(m_mailbox.toUtf8()), 0) << "No sends nothing";

    m_messages.shown.clear();
    answer({MessageService::AnswerYes});
    choose("mnuSendXML");
    // Each shown() entry reads "title|text". The first is the confirmation question, whose text
    // was checked above, so only the second, the success message, is compared exactly.
    EXPECT_EQ(shown(),
              (QStringList{shown().value(0), "Send XML files|XML files sent to Dornwick Technologies"}));
    const ReceivedMail mail = receivedMail(m_mailbox.toUtf8());
    ASSERT_TRUE(mail.found);
    EXPECT_EQ(mail.subject, QStringLiteral("QuilvexMANAGER XML Files"));
    EXPECT_EQ(mail.text.trimmed(), QStringLiteral("Here are the XML Files"));
    EXPECT_EQ(mail.envelopeRecipients, QStringList{m_mailbox});
    ASSERT_EQ(mail.attachments.size(), 3);
    const QByteArray connect = mail.attachments.value(QStringLiteral("Connect.xml"));
    // Both the password element and the server string holding PWD are replaced whole by eight
    // asterisks.
    EXPECT_EQ(
        connect,
        QByteArray(
            "<ConnectionDoc><Connect><ConnectPassword>********</ConnectPassword><ConnectServer>********</"
            "ConnectServer></Connect></ConnectionDoc>"));
    const QByteArray schedule = mail.attachments.value(QStringLiteral("Quilvex.XML"));
    EXPECT_TRUE(schedule.contains("<SMTPPassword>********</SMTPPassword>"));
    EXPECT_TRUE(schedule.contains("<ReportID>1</ReportID>"));
    // Masking applies only to the attachments; the files on disk keep their secrets.
    EXPECT_EQ(readFile(QStringLiteral("Connect.xml")).contains("dbsecret"), true)
        << "the files themselves stay";
    EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("SMTP.Log")))
                    .contains(QStringLiteral("Sending XML Files")));
}

TEST_F(SupportMailTest, AFileThatCannotBeRedactedForCertainStopsTheSend)
{
    windowWith({"1"});
    // The password element is never closed, so the masking cannot be sure of catching every
    // secret. The send stops after the confirmation, with a second message naming the file.
    writeText(QStringLiteral("Connect.xml"), "<Connect>\r\n<ConnectPassword>dbsecret\r\n</Connect>\r\n");
    answer({MessageService::AnswerYes});
    choose("mnuSendXML");
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_TRUE(m_messages.shown[1].text.startsWith(QStringLiteral("Connect.xml cannot be sent")))
        << m_messages.shown[1].text.toStdString();
    EXPECT_EQ(receivedCount(m_mailbox.toUtf8()), 0) << "nothing is sent";
}

TEST_F(SupportMailTest, AFailedSendSaysWhyInsteadOfSent)
{
    // The support mailbox becomes the address from QX_SMTP_REJECT, so the send is expected to
    // fail.
    DTReg::SaveAppSetting("SMTP", "SupportMailbox", testEnv("QX_SMTP_REJECT"));
    windowWith({"1"});
    answer({MessageService::AnswerYes});
    choose("mnuSendXML");
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_EQ(m_messages.shown[1].title, QStringLiteral("Send XML files"));
    EXPECT_TRUE(m_messages.shown[1].text.startsWith(QStringLiteral("Send Failed\r\n")));
    // "Send Failed\r\n" is 13 characters long, so a longer text must carry the client's reason
    // after it.
    EXPECT_GT(m_messages.shown[1].text.size(), 13) << "with the client's reason";
    EXPECT_TRUE(
        QString::fromUtf8(readFile(QStringLiteral("SMTP.Log"))).contains(QStringLiteral("Send Failed - ")));
}

TEST_F(SupportMailTest, ConnectionDetailsOfALowerCaseRptJob)
{
    // The two copies of one sample report differ only in the case of the .rpt extension.
    QDir(folder()).mkdir(QStringLiteral("Reports"));
    QFile::copy(QStringLiteral(QX_SOURCE_DIR "/sample/Reports/CustomerOrders.rpt"),
                pathOf(QStringLiteral("Reports/co.rpt")));
    QFile::copy(QStringLiteral(QX_SOURCE_DIR "/sample/Reports/CustomerOrders.rpt"),
                pathOf(QStringLiteral("Reports/UP.RPT")));
    frmMain& w = windowWith({"1", "2"});
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Find(QStringLiteral("1"));
    schedule.setFile(QStringLiteral("Reports/UP.RPT"));
    schedule.Find(QStringLiteral("2"));
    schedule.setFile(QStringLiteral("Reports/co.rpt"));
    w.ViewTable();

    w.setGridRow(1);
    choose("mnuSendConnectDB");
    // The job whose file is UP.RPT must produce no message at all.
    EXPECT_TRUE(m_messages.shown.isEmpty()) << "upper-case RPT does nothing";

    w.setGridRow(2);
    choose("mnuSendConnectDB");
    EXPECT_EQ(
        shown(),
        QStringList{"Database Connection|Database Connection information sent to Dornwick Technologies"});
    const ReceivedMail mail = receivedMail(m_mailbox.toUtf8());
    ASSERT_TRUE(mail.found);
    // The subject carries the file as stored in the job, a relative path. The body names the
    // table, and nothing is attached.
    EXPECT_EQ(mail.subject, QStringLiteral("Connection information for Reports/co.rpt"));
    EXPECT_TRUE(mail.text.contains(QStringLiteral("New Database Table=Customers")));
    EXPECT_TRUE(mail.attachments.isEmpty());
    EXPECT_TRUE(mail.authenticated);
}
