/*
 * These tests drive the SMTP settings dialog, the help-request dialog and the progress window
 * against a test SMTP server named by the environment. Each test then checks the message boxes
 * shown, the mail the server received and the lines written to SMTP.Log. Before each test the
 * fixture writes the shared schedule's SMTP settings, so each test starts from the same stored
 * values. It skips the test when no server host is set. Each test gets a fresh token, and the mail
 * it sends is found on the server by that token.
 */
#include "Mailbox.h"
#include "TestSupport.h"
#include "Controls.h"
#include "UserInput.h"

#include "engine/MailDispatch.h"
#include "engine/SMTPMail.h"
#include "store/clsSchedule.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "ui/main/frmSendMail.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSMTPSendMail.h"

#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QUuid>

namespace {

class MailSendingDialogsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // GTEST_SKIP in SetUp stops the test before its body runs, so nothing below is set up when
        // no server is configured.
        if (testEnv("QX_SMTP_HOST").isEmpty())
            GTEST_SKIP() << "no test SMTP server";
        // The config home points at this test's folder until TearDown restores it, so settings
        // saved by a dialog land in the test folder.
        m_configHome.set(folder());
        // The token has no braces. Its first eight characters go into addresses, so the server's
        // copy of this run's mail can be told apart from mail of other runs.
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces);
        clsSchedule& s = qxShared::Schedule();
        s.setSSMTPServer(testEnv("QX_SMTP_HOST"));
        s.setSMTPPort(testEnv("QX_SMTP_PORT").toInt());
        s.setSSMTPFrom(QStringLiteral("scheduler@example.com"));
        // These stored values are deliberately not what the dialogs are given on screen, so a test
        // can see which set a send used.
        s.setTestMessageTo(QStringLiteral("stored@example.com"));
        s.setSMTPDelay(0);
        s.setSMTPAuthentication(QStringLiteral("No"));
        s.setSMTPUser(QString());
        s.setSMTPPassword(QString());
    }
    void TearDown() override
    {
        m_configHome.restore();
        ProgramFolderTest::TearDown();
    }
    // Each shown box becomes its title and text joined by "|", for example "SMTP Message|Message
    // Sent".
    QStringList shownTexts() const { return ::shownTexts(m_messages, u"|"); }
    QString m_token;
    ConfigHome m_configHome;
};

} // namespace

TEST_F(MailSendingDialogsTest, TestMessageUsesTheValuesOnScreen)
{
    // The stored port is wrong and there is no stored login: only the screen's values can work.
    qxShared::Schedule().setSMTPPort(1);
    auto* dialog = new frmSMTP;
    const QString to = QStringLiteral("tester+%1@example.com").arg(m_token.left(8));
    UserInput::typeInto(child(dialog, "txtPort"), testEnv("QX_SMTP_PORT"));
    UserInput::typeInto(child(dialog, "txtTestTo"), to);
    UserInput::clickButton(dialog, "chkSecure");
    UserInput::typeInto(child(dialog, "txtUser"), testEnv("QX_SMTP_USER"));
    UserInput::typeInto(child(dialog, "txtPassword"), testEnv("QX_SMTP_PASSWORD"));
    // The send finishes inside the click: the message box and the received mail are checked
    // straight after it, with no waiting.
    UserInput::clickButton(dialog, "cmdTest");

    EXPECT_EQ(shownTexts(), QStringList{"SMTP Message|Message Sent"});
    const ReceivedMail mail = receivedMail(to.toUtf8());
    ASSERT_TRUE(mail.found);
    EXPECT_EQ(mail.subject, QStringLiteral("Test message from QuilvexMANAGER"));
    EXPECT_EQ(mail.text.trimmed(), QStringLiteral("Here is a test message from QuilvexMANAGER"));
    // The server must report the mail as sent with a login, so the user and password typed after
    // ticking chkSecure were used.
    EXPECT_TRUE(mail.authenticated);
    // The stored port is still 1 after the test send, so sending a test message writes none of the
    // screen's values back.
    EXPECT_EQ(qxShared::Schedule().SMTPPort(), 1) << "a test stores nothing";
    const QString log = QString::fromUtf8(readFile("SMTP.Log"));
    // The log entry ends with CRLF, so the check matches the whole line.
    EXPECT_TRUE(log.contains(QStringLiteral("Sending Test Message\r\n")));
    EXPECT_TRUE(log.contains(QStringLiteral("Message sent to ") + to));
    delete dialog;
}

TEST_F(MailSendingDialogsTest, RefusedTestMessageTellsWhy)
{
    auto* dialog = new frmSMTP;
    // QX_SMTP_REJECT names an address that the test server refuses.
    UserInput::typeInto(child(dialog, "txtTestTo"), testEnv("QX_SMTP_REJECT"));
    UserInput::clickButton(dialog, "cmdTest");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("SMTP Message"));
    // The box text is "Send Failed" plus CRLF with the reason after it; the log writes the same
    // failure as "Send Failed - " followed by the reason.
    EXPECT_TRUE(m_messages.shown[0].text.startsWith(QStringLiteral("Send Failed\r\n")));
    EXPECT_TRUE(QString::fromUtf8(readFile("SMTP.Log")).contains(QStringLiteral("Send Failed - ")));
    delete dialog;
}

TEST_F(MailSendingDialogsTest, HelpMessageGoesToTheSupportMailbox)
{
    const QString mailbox = QStringLiteral("support+%1@example.com").arg(m_token.left(8));
    // The dialog must read the recipient from the SMTP/SupportMailbox setting, because nothing is
    // typed into an address field.
    DTReg::SaveAppSetting(QStringLiteral("SMTP"), QStringLiteral("SupportMailbox"), mailbox);
    // A QPointer becomes null when the dialog is destroyed, which lets the test see that sending
    // closed it.
    QPointer<frmSendMail> dialog = new frmSendMail;
    UserInput::typeInto(child(dialog, "txtSend"), QStringLiteral("Help me ") + m_token);
    UserInput::clickButton(dialog, "cmdSend");
    // Flushes pending deferred deletes, so a dialog closed with deleteLater is really gone before
    // the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog) << "the dialog closes after sending";
    EXPECT_EQ(shownTexts(), QStringList{"SMTP Message|Message Sent"});
    const ReceivedMail mail = receivedMail(m_token.toUtf8());
    ASSERT_TRUE(mail.found);
    // The envelope must hold only the support mailbox, with no copy to the stored test recipient
    // or the sender.
    EXPECT_EQ(mail.envelopeRecipients, QStringList{mailbox});
    EXPECT_TRUE(mail.raw.contains("Subject: QuilvexMANAGER help request \r\n"))
        << "the subject ends with a blank";
    EXPECT_TRUE(QString::fromUtf8(readFile("SMTP.Log")).contains(QStringLiteral("Sending Help Message")));
}

TEST_F(MailSendingDialogsTest, ProgressWindowShowsTheStatusLinesWhileSending)
{
    // install returns the progress window that the mail code reports to.
    frmSMTPSendMail& window = frmSMTPSendMail::install();
    EXPECT_EQ(window.windowTitle(), QStringLiteral("SMTP Mail Progress"));
    QLabel* status = child<QLabel>(window, "lStatus");
    // What the window shows each time the mail gives it a status line while it sends.
    struct Watch : MailDispatch::View
    {
        frmSMTPSendMail& window;
        QLabel* status;
        QStringList seen;
        // Status lines are recorded only while SendMail runs, so the lines sent during Show and
        // StartMail are not counted.
        bool sending = false;
        Watch(frmSMTPSendMail& w, QLabel* s) : window(w), status(s) {}
        void showProgress() override { window.showProgress(); }
        void setStatusText(const QString& text) override
        {
            window.setStatusText(text);
            if (!sending)
                return;
            // Records the label's text after each update, while the send is still under way, and
            // checks that the window is visible at that moment.
            seen << status->text();
            EXPECT_TRUE(window.isVisible());
        }
        void closeProgress() override { window.closeProgress(); }
    } watch(window, status);
    // MailDispatch sends its show, status and close calls to watch from here on. The view is reset
    // at the end because watch is a local that goes out of scope.
    MailDispatch::setView(&watch);
    const QStringList& seen = watch.seen;
    MailDispatch& mail = MailDispatch::instance();
    mail.Show();
    mail.StartMail();
    mail.setSServer(testEnv("QX_SMTP_HOST"));
    mail.setSFrom(QStringLiteral("scheduler@example.com"));
    mail.setSTo(QStringLiteral("watch@example.com"));
    mail.setSSubject(QStringLiteral("Progress ") + m_token);
    mail.AppendTextMsg(QStringLiteral("body"));
    watch.sending = true;
    EXPECT_TRUE(mail.SendMail());
    watch.sending = false;
    ASSERT_FALSE(seen.isEmpty());
    // At least two CRLFs remain after the send, so each status line is appended to the label
    // rather than replacing the one before it.
    EXPECT_TRUE(status->text().count(QStringLiteral("\r\n")) >= 2) << "one line per status";
    // CloseForm hides the window and empties the status label; both are checked below.
    mail.CloseForm();
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(status->text().isEmpty());
    MailDispatch::setView(nullptr);
}
