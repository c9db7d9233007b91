/*
 * Stands in for an SMTP server on a loopback port. For each connection it makes that socket the
 * last client, buffers what it sends and cuts it into newline-ended lines for onLine. Outside
 * DATA, onLine records each line in commands, asks the script for a reply and enters DATA when
 * that reply starts with 354. Inside DATA it keeps the text until the lone dot. Replies go out
 * through write, whole or in timed pieces. received, messageData, commands and connections keep
 * growing across connections.
 */
#include "ScriptedSmtpPeer.h"

#include <QTimer>

ScriptedSmtpPeer::ScriptedSmtpPeer(QByteArray greeting) : m_greeting(std::move(greeting))
{
    // Port 0 lets the system choose a free port, which port() reads back.
    m_server.listen(QHostAddress::LocalHost, 0);
    QObject::connect(&m_server, &QTcpServer::newConnection, this, [this] {
        QTcpSocket* socket = m_server.nextPendingConnection();
        if (!socket)
            return;
        ++connections;
        m_client = socket;
        // A half line left by an earlier client must not be joined to the new client's first line.
        m_pending.clear();
        if (hangUpAtConnect) {
            socket->close();
            return;
        }
        QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            QByteArray data = socket->readAll();
            received += data;
            m_pending += data;
            qsizetype end;
            // Checking the state stops the splitting once a reply has hung up, so the lines after
            // the hang-up stay unread.
            while (socket->state() == QAbstractSocket::ConnectedState &&
                   (end = m_pending.indexOf('\n')) >= 0) {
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
    // Piece n is sent 20·n ms later, in the client's event loop: with splitSize 4, a 10-byte reply
    // goes as 4 bytes at 0 ms, 4 at 20 ms and 2 at 40 ms, each flushed.
    for (qsizetype at = 0, n = 0; at < bytes.size(); at += splitSize, ++n) {
        QByteArray piece = bytes.mid(at, splitSize);
        QTimer::singleShot(int(n) * 20, client, [client, piece] {
            client->write(piece);
            client->flush();
        });
    }
}

void ScriptedSmtpPeer::hangUp()
{
    if (m_client)
        m_client->disconnectFromHost();
}

// Only the final dot of DATA reaches the script, and DATA lines never enter commands.
void ScriptedSmtpPeer::onLine(const QByteArray& line)
{
    if (inData) {
        if (line == ".\r\n") {
            inData = false;
            write(script(*this, ".\r\n"));
        } else {
            messageData += line;
            if (hangUpAfterDataBytes >= 0 && messageData.size() >= hangUpAfterDataBytes)
                hangUp();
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
    // commands already ends with the current line, so AUTH LOGIN two back means this line is the
    // user name, and three back means it is the password.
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
