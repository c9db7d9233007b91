#include "HardeningSupport.h"

#include "mail/clsSendMail.h"
#include "mail/modMXQuery.h"

#include <QCoreApplication>
#include <QTcpServer>
#include <QTcpSocket>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <functional>
#include <thread>

namespace {

// A DNS peer on its own thread (the query blocks this one): it answers every query with a reply
// to that question that holds no answer.
class EmptyDnsPeer
{
public:
    EmptyDnsPeer()
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        m_thread = std::thread([this] { run(); });
    }
    ~EmptyDnsPeer()
    {
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
    }
    quint16 port() const { return m_port; }
    std::atomic<int> queries{0};

private:
    void run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buffer[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            const ssize_t n =
                recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n < 12)
                continue;
            ++queries;
            buffer[2] = char(buffer[2] | 0x80); // a response, no answers
            sendto(m_fd, buffer, size_t(n), 0, reinterpret_cast<sockaddr*>(&from), size);
        }
    }
    int m_fd = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

// The walk up to the base domain ends however short the base domain is.
TEST(MailSessionTest, TheMxWalkEndsWithASingleLabelBaseDomain)
{
    EmptyDnsPeer peer;
    for (const char* domain : {"hostlan", "mail.hostlan", "a.b.lan"}) {
        SCOPED_TRACE(domain);
        peer.queries = 0;
        modMXQuery::Resolver resolver{QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("lan"), 500};
        EXPECT_EQ(modMXQuery::MXQuery(QLatin1String(domain), resolver), QString());
        EXPECT_LE(peer.queries.load(), 3);
    }
}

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
