#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QMap>
#include <QString>
#include <QStringList>

// A message the test SMTP server received, read back with Python's email package.
struct ReceivedMail
{
    bool found = false;
    QString subject;
    QString from;
    QStringList to;
    QStringList cc;
    QStringList envelopeRecipients;        // every RCPT TO, Bcc included
    QString text;                          // the first text part
    QString textType;                      // "text/plain" or "text/html"
    QMap<QString, QByteArray> attachments; // file name -> bytes
    bool authenticated = false;            // the session logged in
    QByteArray raw;                        // the message as it arrived
};

// The message whose text holds the token; waits for it up to the time given.
ReceivedMail receivedMail(const QByteArray& token, int timeoutMs = 10000);
// How many messages holding the token have arrived by now.
int receivedCount(const QByteArray& token);
