#include "MailTestSupport.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>
#include <QTimer>

namespace {
// The client's own settings go to a private folder for the whole test program, set before any
// settings code runs.
struct PrivateConfigFolder
{
    PrivateConfigFolder() { qputenv("XDG_CONFIG_HOME", dir.path().toUtf8()); }
    QTemporaryDir dir;
};
PrivateConfigFolder g_configFolder;
} // namespace

QString testConfigFolder()
{
    return g_configFolder.dir.path();
}

SendRecorder::SendRecorder(clsSendMail& mail)
{
    QObject::connect(&mail, &clsSendMail::Status, &m_context, [this](const QString& s) {
        statuses << s;
        events << QStringLiteral("Status: ") + s;
    });
    QObject::connect(&mail, &clsSendMail::SendFailed, &m_context, [this](const QString& e) {
        failures << e;
        events << QStringLiteral("SendFailed");
    });
    QObject::connect(&mail, &clsSendMail::SendSuccesful, &m_context, [this] {
        ++successes;
        events << QStringLiteral("SendSuccesful");
    });
    QObject::connect(&mail, &clsSendMail::Progress, &m_context, [this](int p) { progress << p; });
}

ScriptedSmtpPeer::ScriptedSmtpPeer(QByteArray greeting) : m_greeting(std::move(greeting))
{
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* socket = m_server.nextPendingConnection();
        if (!socket)
            return;
        ++connections;
        m_client = socket;
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray data = socket->readAll();
            received += data;
            m_pending += data;
            qsizetype end;
            while ((end = m_pending.indexOf('\n')) >= 0) {
                QByteArray line = m_pending.left(end + 1);
                m_pending.remove(0, end + 1);
                onLine(line);
            }
        });
        if (!m_greeting.isEmpty())
            write(m_greeting);
    });
}

void ScriptedSmtpPeer::write(const QByteArray& bytes)
{
    if (!m_client || bytes.isEmpty())
        return;
    if (splitSize <= 0) {
        m_client->write(bytes);
        return;
    }
    QTcpSocket* client = m_client;
    for (qsizetype at = 0, n = 0; at < bytes.size(); at += splitSize, ++n) {
        QByteArray piece = bytes.mid(at, splitSize);
        QTimer::singleShot(int(n) * 20, client, [client, piece] {
            client->write(piece);
            client->flush();
        });
    }
}

void ScriptedSmtpPeer::onLine(const QByteArray& line)
{
    if (inData) {
        if (line == ".\r\n") {
            inData = false;
            write(script(*this, ".\r\n"));
        } else {
            messageData += line;
            if (hangUpAfterDataBytes >= 0 && messageData.size() >= hangUpAfterDataBytes && m_client)
                m_client->disconnectFromHost();
        }
        return;
    }
    commands << QString::fromUtf8(line).trimmed();
    QByteArray reply = script(*this, line);
    if (reply.startsWith("354"))
        inData = true;
    write(reply);
}

QByteArray ScriptedSmtpPeer::standardReply(ScriptedSmtpPeer& peer, const QByteArray& line)
{
    QByteArray upper = line.trimmed().toUpper();
    if (upper.startsWith("EHLO"))
        return "250-scripted\r\n250-SIZE 100000000\r\n250 AUTH LOGIN PLAIN\r\n";
    if (upper.startsWith("HELO"))
        return "250 scripted\r\n";
    if (upper == "AUTH LOGIN")
        return "334 VXNlcm5hbWU6\r\n";
    if (peer.commands.size() >= 2 && peer.commands.at(peer.commands.size() - 2).toUpper() == "AUTH LOGIN")
        return "334 UGFzc3dvcmQ6\r\n";
    if (peer.commands.size() >= 3 && peer.commands.at(peer.commands.size() - 3).toUpper() == "AUTH LOGIN")
        return "235 2.7.0 Authentication successful\r\n";
    if (upper.startsWith("MAIL FROM") || upper.startsWith("RCPT TO"))
        return "250 OK\r\n";
    if (upper == "DATA")
        return "354 End data with <CR><LF>.<CR><LF>\r\n";
    if (line == ".\r\n")
        return "250 Queued\r\n";
    if (upper == "QUIT")
        return "221 Bye\r\n";
    return "500 Unknown command\r\n";
}

bool waitUntil(const std::function<bool()>& condition, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() > timeoutMs)
            return false;
        QCoreApplication::processEvents();
        QThread::msleep(5);
    }
    return true;
}

QJsonObject parseMessage(const QString& emlPath, const QString& outDir)
{
    QProcess process;
    process.start(QStringLiteral("/usr/bin/python3"),
                  {QStringLiteral(QX_SOURCE_DIR "/tests/mail_client/parse_mail.py"), emlPath, outDir});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) {
        qWarning("%s", process.readAllStandardError().constData());
        return {};
    }
    return QJsonDocument::fromJson(process.readAllStandardOutput()).object();
}

QString findSpooled(const QString& spool, const QByteArray& token, int timeoutMs)
{
    QString found;
    waitUntil(
        [&] {
            const QStringList files = QDir(spool).entryList({QStringLiteral("*.eml")}, QDir::Files);
            for (const QString& name : files) {
                QFile f(spool + u'/' + name);
                if (!f.open(QIODevice::ReadOnly))
                    continue;
                // The token sits in the headers; reading the start of each file is enough.
                if (f.read(64 * 1024).contains(token)) {
                    found = f.fileName();
                    return true;
                }
            }
            return false;
        },
        timeoutMs);
    return found;
}

QByteArray fileBytes(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}
