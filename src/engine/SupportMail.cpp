#include "engine/SupportMail.h"

#include "engine/Connect9.h"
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

const QString kCdataStart = QStringLiteral("<![CDATA[");
const QString kCdataEnd = QStringLiteral("]]>");

// Text between tags, or a CDATA section's content: connection strings masked.
bool maskInto(QStringView text, QString& out)
{
    bool certain = true;
    out += Connect9::maskConnectionString(text.toString(), &certain);
    return certain;
}

// Where the element's closing tag starts, from `from` on, CDATA sections passed over; -1 when
// the element is never closed.
qsizetype closingTagOf(const QString& text, const QString& name, qsizetype from)
{
    const QString closing = QStringLiteral("</") + name + u'>';
    for (;;) {
        const qsizetype close = text.indexOf(closing, from, Qt::CaseInsensitive);
        const qsizetype cdata = text.indexOf(kCdataStart, from);
        if (cdata < 0 || (close >= 0 && close < cdata))
            return close;
        const qsizetype cdataEnd = text.indexOf(kCdataEnd, cdata + kCdataStart.size());
        if (cdataEnd < 0)
            return -1;
        from = cdataEnd + kCdataEnd.size();
    }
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

std::optional<QString> SupportMail::redactText(const QString& text)
{
    QString out;
    qsizetype at = 0;
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'<', at);
        if (!maskInto(QStringView(text).mid(at, (open < 0 ? text.size() : open) - at), out))
            return std::nullopt;
        if (open < 0)
            break;
        if (QStringView(text).mid(open).startsWith(kCdataStart)) {
            const qsizetype end = text.indexOf(kCdataEnd, open + kCdataStart.size());
            if (end < 0)
                return std::nullopt;
            out += kCdataStart;
            const qsizetype from = open + kCdataStart.size();
            if (!maskInto(QStringView(text).mid(from, end - from), out))
                return std::nullopt;
            out += kCdataEnd;
            at = end + kCdataEnd.size();
            continue;
        }
        const qsizetype close = text.indexOf(u'>', open);
        if (close < 0)
            return std::nullopt;
        const QStringView tag = QStringView(text).mid(open, close + 1 - open);
        out += tag;
        at = close + 1;
        if (tag.startsWith(u"</") || tag.startsWith(u"<?") || tag.startsWith(u"<!") || tag.endsWith(u"/>"))
            continue;
        qsizetype nameEnd = 1;
        while (nameEnd < tag.size() - 1 && !tag.at(nameEnd).isSpace())
            ++nameEnd;
        const QString name = tag.mid(1, nameEnd - 1).toString();
        if (!Connect9::isSecretName(name))
            continue;
        // A secret element's whole value goes, up to its closing tag.
        const qsizetype end = closingTagOf(text, name, at);
        if (end < 0)
            return std::nullopt;
        at = end;
    }
    return out;
}

std::optional<QByteArray> SupportMail::redact(const QByteArray& xml)
{
    // The data files are UTF-8 or plain ASCII with character references; Latin-1 keeps every
    // other byte as it was.
    const bool utf8 = QString::fromUtf8(xml).toUtf8() == xml;
    const QString text = utf8 ? QString::fromUtf8(xml) : QString::fromLatin1(xml);
    const std::optional<QString> out = redactText(text);
    if (!out)
        return std::nullopt;
    return utf8 ? out->toUtf8() : out->toLatin1();
}

SupportMail::Outcome SupportMail::send(const QString& subject, const QString& message,
                                       const QStringList& attachments)
{
    const clsSchedule& schedule = qxShared::Schedule();
    Outcome outcome;
    clsSendMail client;
    const QString recipient = mailbox();
    QObject::connect(&client, &clsSendMail::SendFailed, &client, [&outcome](const QString& explanation) {
        outcome.sent = false;
        outcome.reason = explanation;
        qxShared::AddSmtpLog(QStringLiteral("Send Failed - ") + explanation);
        qxShared::SaveSmtpLog();
    });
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
    if (schedule.SMTPAuthentication() == kYes) {
        client.setUseAuthentication(true);
        client.setUsername(schedule.SMTPUser());
        client.setPassword(schedule.SMTPPassword());
    }
    client.setSubject(subject);
    client.setMessage(message);
    if (!attachments.isEmpty())
        client.setAttachment(attachments.join(u';'));
    {
        MailGate::Hold onTheWire;
        client.Send();
    }
    return outcome;
}
