#include "Mailbox.h"
#include "CommandsFixture.h"

#include "store/DTReg.h"
#include "engine/SupportMail.h"

#include <QUuid>

namespace {

class SupportMailTest : public CommandsTest
{
protected:
    void SetUp() override
    {
        CommandsTest::SetUp();
        if (testEnv("QX_SMTP_HOST").isEmpty())
            GTEST_SKIP() << "no test SMTP server (scripts/services.sh starts one)";
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces).left(8);
        m_mailbox = QStringLiteral("support+%1@example.com").arg(m_token);
        DTReg::SaveAppSetting("SMTP", "SupportMailbox", m_mailbox);
        clsSchedule& s = qxShared::Schedule();
        s.setSSMTPServer(testEnv("QX_SMTP_HOST"));
        s.setSMTPPort(testEnv("QX_SMTP_PORT").toInt());
        s.setSSMTPFrom(QStringLiteral("scheduler@example.com"));
        s.setSMTPDelay(0);
        s.setSMTPAuthentication(QStringLiteral("Yes"));
        s.setSMTPUser(testEnv("QX_SMTP_USER"));
        s.setSMTPPassword(testEnv("QX_SMTP_PASSWORD"));
    }
    QString m_token;
    QString m_mailbox;
};

} // namespace

TEST(SupportMailText, PasswordsAreLeftOut)
{
    const struct
    {
        const char* name;
        const char* in;
        const char* out; // nullptr: the text is refused
    } cases[] = {
        {"password element", "<SMTPPassword>x#y!</SMTPPassword>", "<SMTPPassword></SMTPPassword>"},
        {"next element kept", "<ConnectPassword>abc</ConnectPassword><User>sa</User>",
         "<ConnectPassword></ConnectPassword><User>sa</User>"},
        {"underscore name", "<Connection_Password>k</Connection_Password>",
         "<Connection_Password></Connection_Password>"},
        {"Pwd element", "<DbPwd>k</DbPwd><dbpwdhint>h</dbpwdhint>", "<DbPwd></DbPwd><dbpwdhint></dbpwdhint>"},
        {"element over lines", "<SMTPPassword>a\r\nb\r\n</SMTPPassword>\r\n<X>1</X>",
         "<SMTPPassword></SMTPPassword>\r\n<X>1</X>"},
        {"CDATA password element", "<SMTPPassword><![CDATA[a</SMTPPassword>b]]></SMTPPassword><X/>",
         "<SMTPPassword></SMTPPassword><X/>"},
        {"CDATA connection string", "<Note><![CDATA[DSN=a;PWD=zz;UID=u]]></Note>",
         "<Note><![CDATA[DSN=a;PWD=********;UID=u]]></Note>"},
        {"connection string", "Value=DSN=x;UID=sa;PWD=topsecret;Server=a", "Value=DSN=x;UID=sa;PWD=********;Server=a"},
        {"braced value with ;", "Driver={x};pwd = {se;cret};", "Driver={x};pwd = ********;"},
        {"braced value with }}", "<C>DSN=a;PWD={ab}}c;d}};x}</C>", "<C>DSN=a;PWD=********</C>"},
        {"escaped ampersand", "<C>DSN=a;Password=ab&amp;cd;UID=u</C>", "<C>DSN=a;Password=********;UID=u</C>"},
        {"whole line value", "Password=hunter2\r\nNext", "Password=********"},
        {"nothing secret", "<SMTPUser>me</SMTPUser>", "<SMTPUser>me</SMTPUser>"},
        {"password element never closed", "<SMTPPassword>secret\r\n<X>1</X>", nullptr},
        {"CDATA never closed", "<Note><![CDATA[PWD=zz", nullptr},
        {"brace never closed", "<C>DSN=a;PWD={ab;cd</C>", nullptr},
        {"key inside a word run", "<Note>use PWD=zz here</Note>", nullptr},
        {"tag never closed", "<Note>a</Note><SMTPPassword", nullptr},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> out = SupportMail::redact(QByteArray(c.in));
        if (!c.out) {
            EXPECT_FALSE(out.has_value()) << out.value_or(QByteArray()).constData();
            continue;
        }
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, QByteArray(c.out));
    }
}

TEST_F(SupportMailTest, XmlFilesGoWithoutTheirPasswordsAfterTheUserConfirmsTheList)
{
    windowWith({"1"});
    qxShared::Schedule().Save(pathOf(QStringLiteral("Quilvex.XML")));
    writeText(QStringLiteral("Connect.xml"),
              "<Connect><ConnectPassword>dbsecret</ConnectPassword><ConnectString>DSN=a;PWD=pw2</"
              "ConnectString></Connect>");
    writeText(QStringLiteral("Form.XML"), "<Viewer><Viewer-State>Normal</Viewer-State></Viewer>");
    writeText(QStringLiteral("notes.txt"), "not xml");

    answer({MessageService::AnswerNo});
    action("mnuSendXML")->trigger();
    ASSERT_EQ(m_messages.shown.size(), 1);
    const QString question = m_messages.shown[0].text;
    for (const char* name : {"Quilvex.XML", "Connect.xml", "Form.XML"})
        EXPECT_TRUE(question.contains(QLatin1String(name))) << name;
    EXPECT_FALSE(question.contains(QStringLiteral("notes.txt")));
    EXPECT_EQ(receivedCount(m_mailbox.toUtf8()), 0) << "No sends nothing";

    m_messages.shown.clear();
    answer({MessageService::AnswerYes});
    action("mnuSendXML")->trigger();
    EXPECT_EQ(shown(),
              (QStringList{shown().value(0), "Send XML files|XML files sent to Dornwick Technologies"}));
    const ReceivedMail mail = receivedMail(m_mailbox.toUtf8());
    ASSERT_TRUE(mail.found);
    EXPECT_EQ(mail.subject, QStringLiteral("QuilvexMANAGER XML Files"));
    EXPECT_EQ(mail.text.trimmed(), QStringLiteral("Here are the XML Files"));
    EXPECT_EQ(mail.envelopeRecipients, QStringList{m_mailbox});
    ASSERT_EQ(mail.attachments.size(), 3);
    const QByteArray connect = mail.attachments.value(QStringLiteral("Connect.xml"));
    EXPECT_EQ(connect, QByteArray("<Connect><ConnectPassword></ConnectPassword><ConnectString>DSN=a;PWD=********</"
                                  "ConnectString></Connect>"));
    const QByteArray schedule = mail.attachments.value(QStringLiteral("Quilvex.XML"));
    EXPECT_TRUE(schedule.contains("<SMTPPassword></SMTPPassword>"));
    EXPECT_TRUE(schedule.contains("<ReportID>1</ReportID>"));
    EXPECT_EQ(readFile(QStringLiteral("Connect.xml")).contains("dbsecret"), true)
        << "the files themselves stay";
    EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("SMTP.Log")))
                    .contains(QStringLiteral("Sending XML Files")));
}

TEST_F(SupportMailTest, AFileThatCannotBeRedactedForCertainStopsTheSend)
{
    windowWith({"1"});
    writeText(QStringLiteral("Connect.xml"), "<Connect>\r\n<ConnectPassword>dbsecret\r\n</Connect>\r\n");
    answer({MessageService::AnswerYes});
    action("mnuSendXML")->trigger();
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_TRUE(m_messages.shown[1].text.startsWith(QStringLiteral("Connect.xml cannot be sent")))
        << m_messages.shown[1].text.toStdString();
    EXPECT_EQ(receivedCount(m_mailbox.toUtf8()), 0) << "nothing is sent";
}

TEST_F(SupportMailTest, AFailedSendSaysWhyInsteadOfSent)
{
    DTReg::SaveAppSetting("SMTP", "SupportMailbox", testEnv("QX_SMTP_REJECT"));
    windowWith({"1"});
    answer({MessageService::AnswerYes});
    action("mnuSendXML")->trigger();
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_EQ(m_messages.shown[1].title, QStringLiteral("Send XML files"));
    EXPECT_TRUE(m_messages.shown[1].text.startsWith(QStringLiteral("Send Failed\r\n")));
    EXPECT_GT(m_messages.shown[1].text.size(), 13) << "with the client's reason";
    EXPECT_TRUE(
        QString::fromUtf8(readFile(QStringLiteral("SMTP.Log"))).contains(QStringLiteral("Send Failed - ")));
}

TEST_F(SupportMailTest, ConnectionDetailsOfALowerCaseRptJob)
{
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
    action("mnuSendConnectDB")->trigger();
    EXPECT_TRUE(m_messages.shown.isEmpty()) << "upper-case RPT does nothing";

    w.setGridRow(2);
    action("mnuSendConnectDB")->trigger();
    EXPECT_EQ(
        shown(),
        QStringList{"Database Connection|Database Connection information sent to Dornwick Technologies"});
    const ReceivedMail mail = receivedMail(m_mailbox.toUtf8());
    ASSERT_TRUE(mail.found);
    EXPECT_EQ(mail.subject, QStringLiteral("Connection information for Reports/co.rpt"));
    EXPECT_TRUE(mail.text.contains(QStringLiteral("New Database Table=Customers")));
    EXPECT_TRUE(mail.attachments.isEmpty());
    EXPECT_TRUE(mail.authenticated);
}
