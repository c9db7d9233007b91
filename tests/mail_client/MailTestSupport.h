#pragma once

#include "TestSupport.h"
#include "mail/clsSendMail.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QTcpServer>
#include <QTcpSocket>

#include <functional>
#include <ostream>

// Everything a send reported, in order.
struct SendRecorder
{
    explicit SendRecorder(clsSendMail& mail);
    QStringList statuses;
    QStringList failures;
    int successes = 0;
    QList<int> progress;
    QStringList events; // "Status: ...", "SendFailed", "SendSuccesful" in order
    int outcomes() const { return successes + int(failures.size()); }

private:
    QObject m_context; // ends the connections with the recorder
};

// Readable failure output for texts.

// An SMTP peer in this process, for what a real server cannot be made to do (silence, replies
// split anywhere, odd prompts). It answers each line the client sends with the script's reply.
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
    // Hangs up once this much of the message text has come in (none when negative).
    qsizetype hangUpAfterDataBytes = -1;

    void write(const QByteArray& bytes);

private:
    void onLine(const QByteArray& line);
    QTcpServer m_server;
    QTcpSocket* m_client = nullptr;
    QByteArray m_greeting;
    QByteArray m_pending;
};

// Waits in the event loop until the condition holds or the time is up.
bool waitUntil(const std::function<bool()>& condition, int timeoutMs);

// Runs the reader script on a message file; the attachments land in outDir.
QJsonObject parseMessage(const QString& emlPath, const QString& outDir);

// The spool file of the message whose text holds the token; empty when none came in time.
QString findSpooled(const QString& spool, const QByteArray& token, int timeoutMs = 10000);

QByteArray fileBytes(const QString& path);

// Where the client's own settings are kept while the tests run.
QString testConfigFolder();
