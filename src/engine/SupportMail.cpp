#include "engine/SupportMail.h"

#include "engine/Connect9.h"
#include "mail/MailGate.h"
#include "mail/clsSendMail.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/clsSchedule.h"

#include "store/XMLCode.h"

#include <QDir>
#include <QHash>
#include <QRegularExpression>
#include <QStringEncoder>

#include <algorithm>
#include <vector>

namespace {

const QString kSettingsSection = QStringLiteral("SMTP");
const QString kMailboxKey = QStringLiteral("SupportMailbox");
const QString kYes = QStringLiteral("Yes");
constexpr int kNoHostValidation = 0;
constexpr int kCheckAddresses = 1;

const QString kCdataStart = QStringLiteral("<![CDATA[");
const QString kCdataEnd = QStringLiteral("]]>");
const QString kCommentStart = QStringLiteral("<!--");
const QString kCommentEnd = QStringLiteral("-->");
const QString kInstructionStart = QStringLiteral("<?");
const QString kInstructionEnd = QStringLiteral("?>");
const QString kMask = QStringLiteral("********");
// Escaped markup inside escaped markup is taken apart this many times; text still holding a
// secret word and a reference past that is not sent.
constexpr int kDeepestEscaping = 4;
constexpr char32_t kHighestSingleByte = 0xFF;

// The text with its character references ("&lt;", "&#61;", "&#x3D;") replaced by what they
// stand for; a reference to no character stays as written.
QString decodeReferences(QStringView text)
{
    if (!text.contains(u'&'))
        return text.toString();
    static const QRegularExpression reference(
        QStringLiteral("&(?:(amp|lt|gt|quot|apos)|#([0-9]{1,7})|#[xX]([0-9a-fA-F]{1,6}));"));
    static const QHash<QString, QChar> named = {{QStringLiteral("amp"), u'&'},
                                                {QStringLiteral("lt"), u'<'},
                                                {QStringLiteral("gt"), u'>'},
                                                {QStringLiteral("quot"), u'"'},
                                                {QStringLiteral("apos"), u'\''}};
    QString out;
    qsizetype from = 0;
    const QString all = text.toString();
    QRegularExpressionMatchIterator it = reference.globalMatch(all);
    while (it.hasNext()) {
        const QRegularExpressionMatch match = it.next();
        out += QStringView(all).mid(from, match.capturedStart() - from);
        from = match.capturedEnd();
        if (match.hasCaptured(1)) {
            out += named.value(match.captured(1));
            continue;
        }
        bool ok = false;
        const uint code =
            match.hasCaptured(2) ? match.captured(2).toUInt(&ok, 10) : match.captured(3).toUInt(&ok, 16);
        if (ok && code > 0 && code <= 0x10FFFF && !QChar::isSurrogate(code))
            out += QString::fromUcs4(reinterpret_cast<const char32_t*>(&code), 1);
        else
            out += match.captured();
    }
    out += QStringView(all).mid(from);
    return out;
}

bool holdsSecretWord(QStringView text)
{
    static const QRegularExpression secret(QLatin1String(Connect9::kSecretWords),
                                           QRegularExpression::CaseInsensitiveOption);
    return secret.match(text).hasMatch();
}

// Takes XML text apart and writes it out with every secret left out: the content of elements
// the secret-name rule names, or whose attribute names one (<Property name="Password">); the
// values of attributes so named; and secret entries of connection texts and address user-info
// in text, CDATA, comments, processing instructions and attribute values. Escaped text is
// decoded first, so "&lt;Password&gt;" and "PWD&#61;" are found too; a part that changes is
// written back escaped. Each step returns false when it cannot be sure nothing secret is left.
class Redactor
{
public:
    // `nested`: the text came out of a comment, a CDATA section, a processing instruction or an
    // escaped value, so a "<" that starts no markup is plain text there.
    bool markup(const QString& text, int depth, bool nested, QString& out);

private:
    bool plainText(const QString& text, int depth, QString& out);
    bool escapedText(QStringView raw, int depth, QString& out);
    bool enclosed(const QString& text, qsizetype& at, const QString& start, const QString& end, int depth,
                  QString& out);
    bool tag(const QString& text, qsizetype& at, int depth, QString& out);
};

// Connection texts and addresses masked; escaped markup taken apart once more.
bool Redactor::plainText(const QString& text, int depth, QString& out)
{
    if (text.contains(u'<') || text.contains(u'&')) {
        if (depth < kDeepestEscaping)
            return markup(text, depth + 1, true, out);
        if (holdsSecretWord(text))
            return false;
        out += text;
        return true;
    }
    bool certain = true;
    out += Connect9::maskConnectionString(text, &certain);
    return certain;
}

// Text as written in the file: decoded, redacted, and written back escaped when it changed.
bool Redactor::escapedText(QStringView raw, int depth, QString& out)
{
    if (raw.isEmpty())
        return true;
    const QString decoded = decodeReferences(raw);
    if (decoded != raw) {
        // A connection text whose values merely hold references ("ab&amp;cd") is masked as
        // written, when masking it once more after decoding it all the way finds nothing new.
        bool certain = true;
        const QString masked = Connect9::maskConnectionString(raw.toString(), &certain);
        QString maskedDecoded = masked;
        for (int level = 0; level < kDeepestEscaping; ++level)
            maskedDecoded = decodeReferences(maskedDecoded);
        bool stillCertain = true;
        if (certain && !maskedDecoded.contains(u'<') && !maskedDecoded.contains(u'&') &&
            Connect9::maskConnectionString(maskedDecoded, &stillCertain) == maskedDecoded && stillCertain) {
            out += masked;
            return true;
        }
    }
    QString redacted;
    if (decoded == raw) {
        // Nothing escaped: only what plain text holds can be secret here.
        bool certain = true;
        redacted = Connect9::maskConnectionString(decoded, &certain);
        if (!certain)
            return false;
    } else if (!plainText(decoded, depth, redacted)) {
        return false;
    }
    out += redacted == decoded ? raw.toString() : XMLCode::XMLEscape(redacted);
    return true;
}

// A comment, CDATA section or processing instruction at `at`: its content redacted as markup.
bool Redactor::enclosed(const QString& text, qsizetype& at, const QString& start, const QString& end,
                        int depth, QString& out)
{
    const qsizetype from = at + start.size();
    const qsizetype close = text.indexOf(end, from);
    if (close < 0)
        return false;
    if (start == kInstructionStart) {
        // An instruction written as a target and attributes is read as a tag is.
        const QString asTag = u'<' + text.mid(from, close - from) + u'>';
        qsizetype read = 0;
        QString redacted;
        if (tag(asTag, read, depth, redacted) && read == asTag.size()) {
            out += start + QStringView(redacted).mid(1, redacted.size() - 2).toString() + end;
            at = close + end.size();
            return true;
        }
    }
    out += start;
    if (depth >= kDeepestEscaping) {
        if (holdsSecretWord(QStringView(text).mid(from, close - from)))
            return false;
        out += QStringView(text).mid(from, close - from);
    } else if (!markup(text.mid(from, close - from), depth + 1, true, out)) {
        return false;
    }
    out += end;
    at = close + end.size();
    return true;
}

// Where the element's closing tag starts, from `from` on, CDATA sections and comments passed
// over; -1 when the element is never closed.
qsizetype closingTagOf(const QString& text, const QString& name, qsizetype from)
{
    const QString closing = QStringLiteral("</") + name + u'>';
    for (;;) {
        const qsizetype close = text.indexOf(closing, from, Qt::CaseInsensitive);
        const qsizetype cdata = text.indexOf(kCdataStart, from);
        const qsizetype comment = text.indexOf(kCommentStart, from);
        qsizetype skip = cdata < 0 ? comment : (comment < 0 ? cdata : std::min(cdata, comment));
        if (skip < 0 || (close >= 0 && close < skip))
            return close;
        const QString& end = skip == cdata ? kCdataEnd : kCommentEnd;
        const qsizetype skipEnd = text.indexOf(end, skip + 2);
        if (skipEnd < 0)
            return -1;
        from = skipEnd + end.size();
    }
}

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':';
}

// An element's tag at `at` ("<" then a name): its attributes redacted, and the whole content of
// a secret element left out. False when the tag cannot be read for certain.
bool Redactor::tag(const QString& text, qsizetype& at, int depth, QString& out)
{
    struct Attribute
    {
        QString before; // the space, name, "=" and opening quote as written
        QString name;
        QStringView value;
        QChar quote;
    };
    qsizetype i = at + 1;
    while (i < text.size() && isNameChar(text.at(i)))
        ++i;
    const QString name = text.mid(at + 1, i - at - 1);
    std::vector<Attribute> attributes;
    bool namesSecret = false;
    bool selfClosing = false;
    for (;;) {
        const qsizetype spaceStart = i;
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        if (i >= text.size())
            return false;
        if (text.at(i) == u'>' || (text.at(i) == u'/' && i + 1 < text.size() && text.at(i + 1) == u'>')) {
            selfClosing = text.at(i) == u'/';
            i += selfClosing ? 2 : 1;
            break;
        }
        if (i == spaceStart)
            return false; // no space before an attribute
        const qsizetype nameStart = i;
        while (i < text.size() && isNameChar(text.at(i)))
            ++i;
        Attribute attribute;
        attribute.name = text.mid(nameStart, i - nameStart);
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        if (attribute.name.isEmpty() || i >= text.size() || text.at(i) != u'=')
            return false;
        ++i;
        while (i < text.size() && text.at(i).isSpace())
            ++i;
        if (i >= text.size() || (text.at(i) != u'"' && text.at(i) != u'\''))
            return false;
        attribute.quote = text.at(i);
        const qsizetype valueEnd = text.indexOf(attribute.quote, i + 1);
        if (valueEnd < 0)
            return false;
        attribute.before = text.mid(spaceStart, i + 1 - spaceStart);
        attribute.value = QStringView(text).mid(i + 1, valueEnd - i - 1);
        const QString value = decodeReferences(attribute.value).trimmed();
        if (!value.isEmpty() && Connect9::isSecretName(value) && !value.contains(u'='))
            namesSecret = true;
        attributes.push_back(attribute);
        i = valueEnd + 1;
    }
    const bool secretElement = Connect9::isSecretName(name) || namesSecret;
    out += u'<' + name;
    for (const Attribute& attribute : attributes) {
        out += attribute.before;
        const QString value = decodeReferences(attribute.value).trimmed();
        const bool naming = namesSecret && Connect9::isSecretName(value) && !value.contains(u'=');
        if (attribute.value.isEmpty() || naming) {
            out += attribute.value;
        } else if (Connect9::isSecretName(attribute.name) || secretElement) {
            out += kMask;
        } else if (!escapedText(attribute.value, depth, out)) {
            return false;
        }
        out += attribute.quote;
    }
    out += text.mid(i - (selfClosing ? 2 : 1), selfClosing ? 2 : 1);
    at = i;
    if (!secretElement || selfClosing)
        return true;
    // A secret element's whole value goes, up to its closing tag.
    const qsizetype end = closingTagOf(text, name, at);
    if (end < 0)
        return false;
    at = end;
    return true;
}

bool Redactor::markup(const QString& text, int depth, bool nested, QString& out)
{
    if (text.contains(QChar(u'\0')))
        return false; // not text this program can read: UTF-16 without its mark
    qsizetype at = 0;
    qsizetype textStart = 0;
    qsizetype looseFrom = -1; // where markup that could not be read was taken as text
    while (at < text.size()) {
        const qsizetype open = text.indexOf(u'<', at);
        const qsizetype textEnd = open < 0 ? text.size() : open;
        if (open < 0 || open + 1 >= text.size()) {
            at = text.size();
            break;
        }
        const QStringView rest = QStringView(text).mid(open);
        const QChar next = rest.at(1);
        const bool markupStart = rest.startsWith(kCommentStart) || rest.startsWith(kCdataStart) ||
                                 rest.startsWith(kInstructionStart) || rest.startsWith(u"<!") ||
                                 next == u'/' || next.isLetter() || next == u'_' || next == u':';
        if (!markupStart) {
            at = open + 1; // a "<" of plain text ("a < b")
            continue;
        }
        if (!escapedText(QStringView(text).mid(textStart, textEnd - textStart), depth, out))
            return false;
        const qsizetype written = out.size();
        qsizetype after = open;
        bool read = true;
        if (rest.startsWith(kCommentStart)) {
            read = enclosed(text, after, kCommentStart, kCommentEnd, depth, out);
        } else if (rest.startsWith(kCdataStart)) {
            read = enclosed(text, after, kCdataStart, kCdataEnd, depth, out);
        } else if (rest.startsWith(kInstructionStart)) {
            read = enclosed(text, after, kInstructionStart, kInstructionEnd, depth, out);
        } else if (rest.startsWith(u"<!")) {
            // A document type: one holding declarations ("[") could define entities whose text
            // cannot be checked here.
            const qsizetype close = text.indexOf(u'>', open);
            read = close >= 0 && !rest.mid(0, close - open).contains(u'[');
            if (read) {
                out += rest.mid(0, close + 1 - open);
                after = close + 1;
            }
        } else if (next == u'/') {
            const qsizetype close = text.indexOf(u'>', open);
            read = close >= 0;
            if (read) {
                out += rest.mid(0, close + 1 - open);
                after = close + 1;
            }
        } else {
            read = tag(text, after, depth, out);
        }
        if (!read) {
            if (!nested)
                return false;
            // Inside a comment or an escaped value a "<" that starts nothing readable is text,
            // which then may hold no secret word at all.
            out.truncate(written);
            if (looseFrom < 0)
                looseFrom = open;
            at = open + 1;
            textStart = open;
            continue;
        }
        at = after;
        textStart = after;
    }
    if (looseFrom >= 0 && holdsSecretWord(QStringView(text).mid(looseFrom)))
        return false;
    return escapedText(QStringView(text).mid(textStart), depth, out);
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
    Redactor redactor;
    if (!redactor.markup(text, 0, false, out))
        return std::nullopt;
    return out;
}

std::optional<QByteArray> SupportMail::redact(const QByteArray& xml)
{
    // Every form the data-file reader reads: UTF-16 with its mark, UTF-8 with or without one, the
    // single-byte code page otherwise. The copy goes in the same form as the file.
    const QByteArrayView view(xml);
    const bool utf16 = view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF");
    const QByteArrayView utf8Mark = view.startsWith("\xEF\xBB\xBF") ? view.first(3) : QByteArrayView();
    const QByteArrayView body = view.sliced(utf8Mark.size());
    const bool utf8 = !utf16 && QString::fromUtf8(body).toUtf8() == body;
    const std::optional<QString> out = redactText(XMLCode::decodeDataFile(xml));
    if (!out)
        return std::nullopt;
    if (utf16) {
        QStringEncoder encoder(view.startsWith("\xFF\xFE") ? QStringEncoder::Utf16LE
                                                           : QStringEncoder::Utf16BE);
        return view.first(2).toByteArray() + QByteArray(encoder(*out));
    }
    if (utf8)
        return utf8Mark.toByteArray() + out->toUtf8();
    // Characters the code page lacks can only come from decoded references: written back as such.
    QByteArray bytes;
    for (const char32_t c : out->toUcs4())
        bytes +=
            c <= kHighestSingleByte ? QByteArray(1, char(c)) : QByteArray("&#") + QByteArray::number(c) + ';';
    return bytes;
}

SupportMail::Outcome SupportMail::send(const QString& subject, const QString& message,
                                       const QStringList& attachments,
                                       const std::function<void()>& saveSmtpLog)
{
    const clsSchedule& schedule = qxShared::Schedule();
    Outcome outcome;
    clsSendMail client;
    const QString recipient = mailbox();
    QObject::connect(&client, &clsSendMail::SendFailed, &client,
                     [&outcome, &saveSmtpLog](const QString& explanation) {
                         outcome.sent = false;
                         outcome.reason = explanation;
                         qxShared::AddSmtpLog(QStringLiteral("Send Failed - ") + explanation);
                         saveSmtpLog();
                     });
    QObject::connect(&client, &clsSendMail::SendSuccesful, &client, [&outcome, &saveSmtpLog, recipient] {
        outcome.sent = true;
        qxShared::AddSmtpLog(QStringLiteral("Message sent to ") + recipient);
        saveSmtpLog();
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
