#include "HardeningSupport.h"

#include "mail/clsSendMail.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

namespace {

// An SMTP peer in this process that answers the session and, once the message text begins,
// hangs up or keeps silent.
class DroppingSmtpPeer : public QObject
{
public:
    std::function<void(QTcpSocket*, const QByteArray&)> onLine;

    DroppingSmtpPeer()
    {
        m_server.listen(QHostAddress::LocalHost);
        connect(&m_server, &QTcpServer::newConnection, this, [this] {
            QTcpSocket* client = m_server.nextPendingConnection();
            client->write("220 scripted\r\n");
            connect(client, &QTcpSocket::readyRead, this, [this, client] {
                m_pending += client->readAll();
                qsizetype end;
                while ((end = m_pending.indexOf('\n')) >= 0) {
                    const QByteArray line = m_pending.left(end + 1).trimmed();
                    m_pending.remove(0, end + 1);
                    onLine(client, line);
                    if (client->state() != QAbstractSocket::ConnectedState)
                        return;
                }
            });
        });
    }
    int port() const { return m_server.serverPort(); }

    // The usual replies up to the go-ahead for the message text.
    static bool answerEnvelope(QTcpSocket* client, const QByteArray& line)
    {
        if (line.startsWith("HELO") || line.startsWith("EHLO") || line.startsWith("MAIL") ||
            line.startsWith("RCPT")) {
            client->write("250 OK\r\n");
            return true;
        }
        if (line == "DATA") {
            client->write("354 go ahead\r\n");
            return true;
        }
        return false;
    }

private:
    QTcpServer m_server;
    QByteArray m_pending;
};

class SmtpDropTest : public HardeningTest
{
protected:
    QString sendThrough(DroppingSmtpPeer& peer)
    {
        clsSendMail client;
        client.setSMTPHostValidation(0);
        client.setSMTPHost(QStringLiteral("127.0.0.1"));
        client.setSMTPPort(peer.port());
        client.setMessageTimeout(60);
        client.setConnectTimeout(20);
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
        DroppingSmtpPeer peer;
        const QByteArray hangUpAt(c.hangUpAt);
        peer.onLine = [hangUpAt](QTcpSocket* client, const QByteArray& line) {
            if (line.startsWith(hangUpAt)) {
                client->disconnectFromHost();
                return;
            }
            DroppingSmtpPeer::answerEnvelope(client, line);
        };
        const QString failure = sendThrough(peer);
        EXPECT_TRUE(failure.contains(QStringLiteral("closed the connection"))) << failure.toStdString();
        EXPECT_FALSE(failure.contains(QStringLiteral("did not respond"))) << failure.toStdString();
    }
}

} // namespace
