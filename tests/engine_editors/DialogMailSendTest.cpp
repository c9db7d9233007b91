// A dialog's one message: the outcome in one box and in the SMTP log.
#include "engine/DialogMailSend.h"

#include "mail/clsSendMail.h"
#include "store/SmtpLog.h"

#include "SavedSmtpLog.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

class DialogMailSendTest : public ProgramFolderTest
{
};

// A send to a recipient with no usable address must fail with exactly one message box. Its
// explanation, after the Send Failed header, must also be written to the SMTP log, and the save
// callback given to DialogMailSend must run once.
TEST_F(DialogMailSendTest, AFailedSendShowsOneBoxAndIsLogged)
{
    // Starts the SMTP log that savedSmtpLog() reads back later.
    qxShared::StartSmtpLog(QString());
    int saves = 0;
    DialogMailSend mail([&saves] { ++saves; });
    mail.client().setSMTPHost("127.0.0.1");
    mail.client().setFrom("sender@example.com");
    mail.client().setRecipient("no address");
    mail.send();
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, "SMTP Message");
    EXPECT_TRUE(m_messages.shown[0].text.startsWith("Send Failed\r\n"))
        << m_messages.shown[0].text.toStdString();
    const QString explanation = m_messages.shown[0].text.mid(QStringLiteral("Send Failed\r\n").size());
    EXPECT_TRUE(savedSmtpLog().contains("Send Failed - " + explanation)) << savedSmtpLog().toStdString();
    EXPECT_EQ(saves, 1) << "the window saves the SMTP log once, after the outcome";
}
