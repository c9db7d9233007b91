#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>

// An SMTP peer in this process, for what a real server cannot be made to do (silence, replies
// split anywhere or late, odd prompts, a hang-up mid-session). It answers each line the client
// sends with the script's reply; an empty reply sends nothing.
class ScriptedSmtpPeer : public QObject
{
public:
    using Script = std::function<QByteArray(ScriptedSmtpPeer& peer, const QByteArray& line)>;

    explicit ScriptedSmtpPeer(QByteArray greeting = "220 scripted ESMTP\r\n");
    int port() const { return m_server.serverPort(); }

    // A script that accepts everything: EHLO offers AUTH LOGIN, logins succeed, messages are kept.
    static QByteArray standardReply(ScriptedSmtpPeer& peer, const QByteArray& line);

    Script script = &ScriptedSmtpPeer::standardReply;
    QByteArray received;    // every byte the client sent
    QByteArray messageData; // the DATA text, up to the final dot, as sent (still dot-stuffed)
    QStringList commands;   // lines outside DATA
    bool inData = false;
    int connections = 0;
    // Reply bytes are written in pieces of this size, each in its own event-loop turn.
    int splitSize = 0;
    // Hangs up as soon as a client connects, before the greeting.
    bool hangUpAtConnect = false;
    // Hangs up once this much of the message text has come in (none when negative).
    qsizetype hangUpAfterDataBytes = -1;

    // Writes to the client connected last.
    void write(const QByteArray& bytes);
    // Closes the connection to the client connected last; the lines it sent after are not read.
    void hangUp();

private:
    void onLine(const QByteArray& line);
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    QByteArray m_greeting;
    QByteArray m_pending;
};
