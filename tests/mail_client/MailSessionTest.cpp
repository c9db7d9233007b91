#include "ScriptedSmtpPeer.h"
#include "TestSupport.h"

#include "mail/clsSendMail.h"

namespace {

class SmtpDropTest : public ProgramFolderTest
{
protected:
    QString sendThrough(ScriptedSmtpPeer& peer)
    {
        clsSendMail client;
        client.setSMTPHostValidation(clsSendMail::HostValidation::None);
        client.setSMTPHost(QStringLiteral("127.0.0.1"));
        client.setSMTPPort(peer.port());
        client.setFrom(QStringLiteral("scheduler@example.com"));
        client.setRecipient(QStringLiteral("someone@example.com"));
        client.setSubject(QStringLiteral("Report"));
        client.setMessage(QStringLiteral("Body"));
        QString failure = QStringLiteral("<none>");
        QObject::connect(&client, &clsSendMail::SendFailed, &client,
                         [&failure](const QString& e) { failure = e; });
        client.Send();
        return failure;
    }
};

// A server that hangs up in the middle of a session: the send fails at once and says that the
// connection was closed, instead of waiting out the reply timeout.
TEST_F(SmtpDropTest, AServerThatHangsUpEndsTheSendAtOnce)
{
    struct Case
    {
        const char* name;
        const char* hangUpAt; // the client's line after which the server closes
    };
    const Case cases[] = {{"during the message text", "."}, {"instead of the MAIL reply", "MAIL"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpPeer peer;
        const QByteArray hangUpAt(c.hangUpAt);
        peer.script = [hangUpAt](ScriptedSmtpPeer& scripted, const QByteArray& line) {
            if (line.startsWith(hangUpAt)) {
                scripted.hangUp();
                return QByteArray();
            }
            return ScriptedSmtpPeer::standardReply(scripted, line);
        };
        const QString failure = sendThrough(peer);
        EXPECT_TRUE(failure.contains(QStringLiteral("closed the connection"))) << failure.toStdString();
        EXPECT_FALSE(failure.contains(QStringLiteral("did not respond"))) << failure.toStdString();
    }
}

} // namespace
