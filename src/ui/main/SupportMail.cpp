/*
 * Sends mail to the support mailbox read from the settings, and strips password values out of XML
 * before it goes out. send builds a clsSendMail client from the shared schedule's SMTP settings
 * and wires its signals to a local Outcome and to the SMTP log. It then calls Send while a
 * MailGate::Hold exists. redact works out the byte encoding, and redactText blanks password
 * elements and PWD or Password assignments with two patterns compiled once.
 */
#include "ui/main/SupportMail.h"

#include "mail/MailGate.h"
#include "mail/clsSendMail.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/clsSchedule.h"

#include <QDir>
#include <QRegularExpression>

namespace {

const QString kSettingsSection = QStringLiteral("SMTP");
const QString kMailboxKey = QStringLiteral("SupportMailbox");
const QString kYes = QStringLiteral("Yes");
constexpr int kNoHostValidation = 0;
constexpr int kCheckAddresses = 1;

// Matches an element whose tag name contains Password, together with its text content. The
// backreference requires the closing tag to be the same name. The pattern is built on the first
// call only.
const QRegularExpression& passwordElement()
{
    static const QRegularExpression re(
        QStringLiteral("<([A-Za-z0-9_.:-]*Password[A-Za-z0-9_.:-]*)>([^<]*)</\\1>"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

// Matches PWD or Password, the equals sign with any spaces around it, and the value. The value is
// either a braced part up to its closing brace or text up to a semicolon, angle bracket, quote or
// line end.
const QRegularExpression& passwordValue()
{
    static const QRegularExpression re(
        QStringLiteral("\\b(PWD|Password)(\\s*=\\s*)(\\{[^}]*\\}|[^;<\"\\r\\n]*)"),
        QRegularExpression::CaseInsensitiveOption);
    return re;
}

} // namespace

QString SupportMail::mailbox()
{
    return DTReg::GetAppSetting(kSettingsSection, kMailboxKey, QString());
}

QString SupportMail::noMailboxText()
{
    return QStringLiteral("No support mailbox address is set (setting SupportMailbox in section SMTP), "
                          "so nothing can be sent.");
}

QStringList SupportMail::xmlFiles(const QString& folder)
{
    return QDir(folder).entryList({QStringLiteral("*.xml")}, QDir::Files, QDir::Unsorted);
}

QString SupportMail::redactText(const QString& text)
{
    QString out = text;
    // Keeps the element's tags and empties it, e.g. <DbPassword>abc</DbPassword> becomes
    // <DbPassword></DbPassword>.
    out.replace(passwordElement(), QStringLiteral("<\\1></\\1>"));
    // Keeps the key and the equals part and drops the value, e.g. "Password = x;User=y" becomes
    // "Password = ;User=y".
    out.replace(passwordValue(), QStringLiteral("\\1\\2"));
    return out;
}

QByteArray SupportMail::redact(const QByteArray& xml)
{
    // The data files are UTF-8 or plain ASCII with character references; Latin-1 keeps every
    // other byte as it was.
    const bool utf8 = QString::fromUtf8(xml).toUtf8() == xml;
    const QString text = utf8 ? QString::fromUtf8(xml) : QString::fromLatin1(xml);
    const QString out = redactText(text);
    // The text is written back in the encoding it was read in, so the bytes outside the matched
    // spans come back as they were.
    return utf8 ? out.toUtf8() : out.toLatin1();
}

SupportMail::Outcome SupportMail::send(const QString& subject, const QString& message,
                                       const QStringList& attachments)
{
    const clsSchedule& schedule = qxShared::Schedule();
    Outcome outcome;
    clsSendMail client;
    const QString recipient = mailbox();
    // The handlers write into the local outcome by reference. The client is their context object,
    // so they are disconnected when it goes out of scope at return.
    QObject::connect(&client, &clsSendMail::SendFailed, &client, [&outcome](const QString& explanation) {
        outcome.sent = false;
        outcome.reason = explanation;
        qxShared::AddSmtpLog(QStringLiteral("Send Failed - ") + explanation);
        qxShared::SaveSmtpLog();
    });
    // recipient is captured by value for the log line.
    QObject::connect(&client, &clsSendMail::SendSuccesful, &client, [&outcome, recipient] {
        outcome.sent = true;
        qxShared::AddSmtpLog(QStringLiteral("Message sent to ") + recipient);
        qxShared::SaveSmtpLog();
    });
    QObject::connect(&client, &clsSendMail::Status, &client,
                     [](const QString& status) { qxShared::AddSmtpLog(status); });
    client.setSMTPHostValidation(kNoHostValidation);
    client.setEmailAddressValidation(kCheckAddresses);
    client.setDelimiter(QStringLiteral(";"));
    client.setSMTPHost(schedule.sSMTPServer());
    client.setFrom(schedule.sSMTPFrom());
    client.setSMTPPort(schedule.SMTPPort());
    client.setRecipient(recipient);
    // Credentials are set only when the authentication setting is exactly "Yes". Any other text
    // sends without them.
    if (schedule.SMTPAuthentication() == kYes) {
        client.setUseAuthentication(true);
        client.setUsername(schedule.SMTPUser());
        client.setPassword(schedule.SMTPPassword());
    }
    client.setSubject(subject);
    client.setMessage(message);
    // Several attachments go as one string joined by semicolons, the delimiter set on the client
    // above.
    if (!attachments.isEmpty())
        client.setAttachment(attachments.join(u';'));
    {
        // The hold exists only for the Send call, and the inner scope ends it before outcome is
        // returned.
        MailGate::Hold onTheWire;
        client.Send();
    }
    // If neither result signal fired during Send, outcome is returned as it was constructed.
    return outcome;
}
