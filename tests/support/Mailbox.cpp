/*
 * Reads back messages the test SMTP server spooled. receivedMail takes the first spooled .eml
 * holding the token and has a Python script print its parts as JSON. It then adds the envelope
 * from the .json file beside it, and the raw bytes.
 */
#include "Mailbox.h"

#include "ServerSpools.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>

namespace {

const QString kReader = QStringLiteral(QX_SOURCE_DIR "/tests/support/read_mail.py");

QStringList texts(const QJsonValue& value)
{
    QStringList list;
    for (const QJsonValue& v : value.toArray())
        list << v.toString();
    return list;
}

} // namespace

int receivedCount(const QByteArray& token)
{
    return int(spooledMails(token).size());
}

ReceivedMail receivedMail(const QByteArray& token, int timeoutMs)
{
    ReceivedMail mail;
    const QStringList found = waitForSpooledMails(token, 1, timeoutMs);
    // If nothing arrives in time, found stays false and every field stays empty.
    if (found.isEmpty())
        return mail;
    const QString eml = found.first();
    QProcess reader;
    reader.start(QStringLiteral("/usr/bin/python3"), {kReader, eml});
    reader.waitForFinished(30000);
    // Output is parsed even if the reader ran past 30 seconds; unparsable output gives empty
    // fields while found is still true.
    const QJsonObject parsed = QJsonDocument::fromJson(reader.readAllStandardOutput()).object();
    mail.found = true;
    mail.subject = parsed[QStringLiteral("subject")].toString();
    mail.from = parsed[QStringLiteral("from")].toString();
    mail.to = texts(parsed[QStringLiteral("to")]);
    mail.cc = texts(parsed[QStringLiteral("cc")]);
    mail.text = parsed[QStringLiteral("text")].toString();
    mail.textType = parsed[QStringLiteral("text_type")].toString();
    for (const QJsonValue& a : parsed[QStringLiteral("attachments")].toArray()) {
        const QJsonObject o = a.toObject();
        mail.attachments.insert(o[QStringLiteral("filename")].toString(),
                                QByteArray::fromHex(o[QStringLiteral("data")].toString().toLatin1()));
    }
    // The envelope sits in the file of the same name ending in .json.
    QFile envelope(QString(eml).replace(QStringLiteral(".eml"), QStringLiteral(".json")));
    if (envelope.open(QIODevice::ReadOnly)) {
        const QJsonObject o = QJsonDocument::fromJson(envelope.readAll()).object();
        mail.envelopeRecipients = texts(o[QStringLiteral("rcpt_tos")]);
        mail.authenticated = o[QStringLiteral("auth")].toBool();
    }
    QFile message(eml);
    if (message.open(QIODevice::ReadOnly))
        mail.raw = message.readAll();
    return mail;
}
