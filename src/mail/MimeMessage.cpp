/*
 * Builds the text of one outgoing message as separate byte blocks: headerBlock gives the headers
 * and the text part, attachmentHeader or uuBegin/uuEnd frame each attachment, and closingBoundary
 * ends a multipart message. bodyEncoding, computed from the same body, decides both the
 * Content-Transfer-Encoding header in textPartHeaders and how bodyBytes encodes the body, so the
 * two agree. The static helpers prepare the body (line rules, cid: rewriting) and produce the
 * date, Message-ID and boundary texts that the fields hold before headerBlock runs. sizeEstimate
 * predicts the sent size for progress.
 */
#include "mail/MimeMessage.h"

#include "core/NumberText.h"
#include "mail/MimeCodec.h"

#include <QMimeDatabase>
#include <QRandomGenerator>

#include <cmath>

namespace {
// The line limit of RFC 5322, not counting the CR LF.
constexpr int kMaxLineLength = 998;
constexpr int kMessageIdRandomChars = 20;
constexpr int kMessageIdAlphabetSize = 61;
constexpr double kBoundaryFractionScale = 100000000.0;
const char kCrLf[] = "\r\n";
// Index 0 of both tables is empty, so a 1-based day or month number indexes them directly; the
// week starts on Sunday.
const char* const kDayNames[] = {"", "Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
const char* const kMonthNames[] = {"",    "Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                   "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};

QString quoted(const QString& text)
{
    // Backslashes are escaped before quotes, because the other order would double the backslash
    // put in front of each quote; for example a"b becomes "a\"b".
    QString escaped = text;
    escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
    return u'"' + escaped + u'"';
}

QByteArray line(const QString& text)
{
    return text.toUtf8() + kCrLf;
}

// A header line, folded where it is long.
QByteArray header(const QString& text)
{
    return line(MimeCodec::foldHeader(text));
}

// Whether a line of the text (lines end with CR LF) is longer than a message line may be.
bool hasLongLine(const QString& text)
{
    qsizetype start = 0;
    // Walks the text one line at a time. A CR just before the LF is not counted, so "abc\r\n"
    // measures 3, and a last line without an LF is measured to the end of the text.
    for (qsizetype end = text.indexOf(u'\n'); start < text.size(); end = text.indexOf(u'\n', start)) {
        const qsizetype stop = end < 0 ? text.size() : end;
        const qsizetype length = stop - start - (stop > start && text.at(stop - 1) == u'\r' ? 1 : 0);
        if (length > kMaxLineLength)
            return true;
        if (end < 0)
            break;
        start = end + 1;
    }
    return false;
}

// The lines of a body sent without a transfer encoding, broken to 998 characters: after the
// last blank at or before that length, or at it when there is none.
QString breakLongLines(const QString& text)
{
    if (!hasLongLine(text))
        return text;
    QStringList out;
    for (QString rest : text.split(QStringLiteral("\r\n"))) {
        while (rest.size() > kMaxLineLength) {
            // Searches backward from index 997, so the kept piece includes the blank and is at
            // most 998 characters. For example, a 1200-character line whose last blank in reach is
            // at 900 splits into 901 and 299 characters; with no blank it splits at exactly 998.
            qsizetype blank = rest.lastIndexOf(u' ', kMaxLineLength - 1);
            qsizetype cut = blank >= 0 ? blank + 1 : kMaxLineLength;
            out << rest.left(cut);
            rest = rest.mid(cut);
        }
        out << rest;
    }
    return out.join(QStringLiteral("\r\n"));
}

QString hex8(qint64 value)
{
    // Example: 45000 gives "0000AFC8".
    return QString::number(value, 16).toUpper().rightJustified(8, u'0');
}

bool hasEightBit(const QString& text)
{
    // Any character above 126 (DEL and all non-ASCII) counts as 8-bit; control characters below 32
    // do not.
    for (QChar c : text)
        if (c.unicode() > 126)
            return true;
    return false;
}
} // namespace

bool MimeMessage::isRelated() const
{
    // A multipart message is related once any attachment is referenced from the body (embedded set
    // by rewriteEmbedded); a UU message never is.
    if (!isMultipart())
        return false;
    for (const MailAttachment& a : attachments)
        if (a.embedded)
            return true;
    return false;
}

MimeMessage::BodyEncoding MimeMessage::bodyEncoding() const
{
    // A line too long for a message goes quoted-printable, whose soft line breaks leave the
    // text as it was.
    if (!hasEightBit(body))
        return hasLongLine(body) ? QuotedPrintable : SevenBit;
    // Counts UTF-8 bytes, not characters. Base64 is chosen when more than a third of the bytes are
    // above 126; for example 31 such bytes in 90 gives 93 > 90.
    QByteArray bytes = body.toUtf8();
    qsizetype high = 0;
    for (char c : bytes)
        if (static_cast<unsigned char>(c) > 126)
            ++high;
    // Mostly non-Latin text grows less in Base64 than in quoted-printable.
    return high * 3 > bytes.size() ? Base64 : QuotedPrintable;
}

QString MimeMessage::senderText() const
{
    // A display name of only blanks falls back to the quoted address, so From always has a display
    // part.
    QString display =
        fromDisplayName.trimmed().isEmpty() ? quoted(from) : MimeCodec::headerWords(fromDisplayName, true);
    return display + QStringLiteral(" <") + from + u'>';
}

QString MimeMessage::addressEntry(const QString& displayName, const QString& address)
{
    // Unlike senderText, the name is not trimmed here; the address is trimmed only inside the
    // quoted display part.
    QString display =
        displayName.isEmpty() ? quoted(address.trimmed()) : MimeCodec::headerWords(displayName, true);
    return display + QStringLiteral(" <") + address + u'>';
}

QString MimeMessage::addressList(const QStringList& addresses, const QStringList& names)
{
    QStringList entries;
    // names.value(i) gives an empty name when names is shorter than addresses, so those entries
    // show the quoted address. The ",\r\n\t" separator puts each further address on its own folded
    // line.
    for (qsizetype i = 0; i < addresses.size(); ++i)
        entries << addressEntry(names.value(i), addresses.at(i));
    return entries.join(QStringLiteral(",\r\n\t"));
}

QByteArray MimeMessage::textPartHeaders() const
{
    QByteArray out;
    out += header(asHtml ? QStringLiteral("Content-Type: text/html;")
                         : QStringLiteral("Content-Type: text/plain;"));
    out += header(QStringLiteral("\tcharset=\"utf-8\""));
    // Indexed by BodyEncoding, so this order must stay SevenBit, QuotedPrintable, Base64 as in the
    // enum.
    static const char* const encodings[] = {"7bit", "quoted-printable", "base64"};
    out += header(QStringLiteral("Content-Transfer-Encoding: ") + QLatin1String(encodings[bodyEncoding()]));
    return out;
}

QByteArray MimeMessage::bodyBytes() const
{
    // A UU message gets the body as plain UTF-8 with over-long lines broken, since no transfer
    // encoding is declared for it.
    if (!isMime())
        return breakLongLines(body).toUtf8() + kCrLf;
    QByteArray bytes = body.toUtf8();
    switch (bodyEncoding()) {
    case QuotedPrintable:
        return MimeCodec::quotedPrintable(bytes) + kCrLf;
    case Base64:
        // No CR LF is appended here, unlike the other two cases.
        return MimeCodec::base64Lines(bytes);
    default:
        return bytes + kCrLf;
    }
}

QByteArray MimeMessage::headerBlock() const
{
    QByteArray out;
    out += header(QStringLiteral("Message-ID: <") + messageId + u'>');
    out += header(QStringLiteral("From: ") + senderText());
    out += header(QStringLiteral("To: ") + addressList(to, toNames));
    if (!cc.isEmpty())
        out += header(QStringLiteral("Cc: ") + addressList(cc, ccNames));
    const QString subjectStart = QStringLiteral("Subject: ");
    out += header(subjectStart + MimeCodec::headerWords(subject, false, int(subjectStart.size())));
    out += header(QStringLiteral("Date: ") + dateText);
    if (isMime()) {
        out += header(QStringLiteral("MIME-Version: 1.0"));
        if (isMultipart()) {
            out += header(isRelated() ? QStringLiteral("Content-Type: multipart/related;")
                                      : QStringLiteral("Content-Type: multipart/mixed;"));
            out += header(QStringLiteral("\tboundary=\"") + boundary + u'"');
            out += kCrLf;
            // The preamble after the blank line is text for readers without MIME support; the
            // first boundary then opens the text part, whose headers follow.
            out += line(QStringLiteral("This is a multi-part message in MIME format."));
            out += kCrLf;
            out += line(QStringLiteral("--") + boundary);
        }
        out += textPartHeaders();
    }
    out += kCrLf;
    out += bodyBytes();
    // The extra CR LF separates the body from the first attachment's boundary or UU begin line; a
    // MIME message without attachments adds none.
    if (isMultipart() || (!isMime() && !attachments.isEmpty()))
        out += kCrLf;
    return out;
}

QByteArray MimeMessage::attachmentHeader(int index) const
{
    const MailAttachment& a = attachments.at(index);
    QByteArray out;
    out += line(QStringLiteral("--") + boundary);
    out += header(QStringLiteral("Content-Type: ") +
                  contentType(a.fileName, QStringLiteral("application/octet-stream")) + u';');
    out += header(QStringLiteral("\tname=") + quoted(a.fileName));
    out += header(QStringLiteral("Content-Transfer-Encoding: base64"));
    out += header(QStringLiteral("Content-Disposition: attachment;"));
    out += header(QStringLiteral("\tfilename=") + quoted(a.fileName));
    // isRelated also requires multipart, so a Content-ID appears only in multipart/related
    // messages; it is the file name, matching the cid: references written by rewriteEmbedded.
    if (a.embedded && isRelated())
        out += header(QStringLiteral("Content-ID: <") + a.fileName + u'>');
    out += kCrLf;
    return out;
}

QByteArray MimeMessage::closingBoundary() const
{
    return line(QStringLiteral("--") + boundary + QStringLiteral("--"));
}

QByteArray MimeMessage::uuBegin(int index) const
{
    return line(QStringLiteral("begin 600 ") + attachments.at(index).fileName);
}

QString MimeMessage::applyBodyRules(const QString& text)
{
    if (text.isEmpty())
        return text;
    QString normalized = text;
    // CR LF is collapsed to LF before lone CRs become LF, so a CR LF pair stays one break, not
    // two; then every LF becomes CR LF. For example "a\rb\nc\r\n" ends as "a\r\nb\r\nc\r\n".
    normalized.replace(QStringLiteral("\r\n"), QStringLiteral("\n")).replace(u'\r', u'\n');
    return normalized.replace(u'\n', QStringLiteral("\r\n"));
}

QString MimeMessage::rewriteEmbedded(const QString& body, QList<MailAttachment>& attachments)
{
    QString result = body;
    for (MailAttachment& a : attachments) {
        const QString& name = a.fileName;
        if (name.isEmpty())
            continue;
        qsizetype from = 0;
        while (true) {
            // Matching ignores case. Example: in <img src="logo.png"> the name is found at 10,
            // inside the tag opened at 0 and closed at 19. The '=' is at 8 and the quote after it
            // at 9, so the text from 10 to the name's end is replaced, giving src="cid:logo.png".
            qsizetype at = result.indexOf(name, from, Qt::CaseInsensitive);
            if (at < 0)
                break;
            from = at + name.size();
            qsizetype open = result.lastIndexOf(u'<', at);
            if (open < 0)
                continue;
            qsizetype close = result.indexOf(u'>', open);
            if (close <= at)
                continue; // between tags, not inside one
            qsizetype equals = result.lastIndexOf(u'=', at);
            if (equals < 0)
                continue;
            qsizetype quote = result.indexOf(u'"', equals);
            // When no quote lies between the '=' and the name, the new value starts right after
            // the '='.
            qsizetype cut = (quote >= 0 && quote < at) ? quote : equals;
            QString inserted = QStringLiteral("cid:") + name;
            result = result.left(cut + 1) + inserted + result.mid(at + name.size());
            a.embedded = true;
            // Searching resumes after the inserted text, so the name inside "cid:name" is not
            // matched again.
            from = cut + 1 + inserted.size();
        }
    }
    return result;
}

QString MimeMessage::timeZoneSuffix(int biasMinutes)
{
    // East of UTC the bias is negative and the suffix positive.
    QChar sign = biasMinutes > 0 ? u'-' : u'+';
    // Example: a bias of -330 (UTC+5:30) gives "+0530", and 300 gives "-0500".
    int magnitude = std::abs(biasMinutes);
    return sign + QString::number(magnitude / 60).rightJustified(2, u'0') +
           QString::number(magnitude % 60).rightJustified(2, u'0');
}

int MimeMessage::systemBiasMinutes(const QxDate& localTime)
{
    // offsetFromUtc is in seconds and positive east of UTC; negating and dividing gives the bias,
    // so UTC+2 gives -120.
    return -localTime.toQDateTime().offsetFromUtc() / 60;
}

QString MimeMessage::formatDate(const QxDate& t, const QString& zoneSuffix)
{
    auto two = [](int v) { return QString::number(v).rightJustified(2, u'0'); };
    return QLatin1String(kDayNames[t.dayOfWeek()]) + QStringLiteral(", ") + QString::number(t.day()) + u' ' +
           QLatin1String(kMonthNames[t.month()]) + u' ' + QString::number(t.year()) + u' ' + two(t.hour()) +
           u':' + two(t.minute()) + u':' + two(t.second()) + u' ' + zoneSuffix;
}

QString MimeMessage::formatMessageId(const QDateTime& utc, const QString& host)
{
    static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
    // A UTC timestamp down to milliseconds, a dot, 20 random letters or digits, then the host.
    QString id = utc.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + u'.';
    for (int i = 0; i < kMessageIdRandomChars; ++i)
        id += QLatin1Char(alphabet[QRandomGenerator::global()->bounded(kMessageIdAlphabetSize)]);
    return id + u'@' + host;
}

QString MimeMessage::formatBoundary(const QxDate& localTime)
{
    // Whole days of the serial and its fraction scaled by 10^8 and rounded half to even, each as
    // eight hex digits; a fraction of 0.5 gives 50000000, written "02FAF080".
    double serial = localTime.serial();
    double days = std::floor(serial);
    double fraction = NumberText::roundHalfEven((serial - days) * kBoundaryFractionScale);
    return QStringLiteral("----_=_NextPart_000_") + hex8(qint64(days)) + u'.' + hex8(qint64(fraction));
}

QString MimeMessage::contentType(const QString& fileName, const QString& defaultType)
{
    // A name with no dot gets the default without asking the database, and the database's own
    // default type also yields defaultType.
    if (!fileName.contains(u'.'))
        return defaultType;
    static const QMimeDatabase database;
    const QList<QMimeType> types = database.mimeTypesForFileName(fileName);
    if (types.isEmpty() || types.first().isDefault())
        return defaultType;
    return types.first().name();
}

qint64 MimeMessage::sizeEstimate(const EstimateInput& extra) const
{
    // Fixed per-item amounts are added to the field lengths; credentials are scaled by 4/3, the
    // Base64 growth.
    qint64 size = from.size() + 93;
    if (extra.useAuthentication) {
        size += 25 + from.size();
        if (!extra.username.isEmpty())
            size += extra.username.size() * 4 / 3;
        if (!extra.password.isEmpty())
            size += extra.password.size() * 4 / 3;
    }
    auto addresses = [&size](const QStringList& list, const QStringList& names) {
        for (qsizetype i = 0; i < list.size(); ++i)
            size += 15 + 2 * list.at(i).size() + (i > 0 ? 6 : 0);
        for (const QString& n : names)
            size += n.size() + 11;
    };
    addresses(to, toNames);
    addresses(cc, ccNames);
    for (qsizetype i = 0; i < extra.bcc.size(); ++i)
        size += 15 + extra.bcc.at(i).size() + (i > 0 ? 6 : 0);
    if (!fromDisplayName.isEmpty())
        size += fromDisplayName.size() + 3;
    size += from.size();
    size += subject.size() + body.size();
    if (isMime())
        size += 64;
    if (attachments.isEmpty())
        return size;
    qint64 b = extra.attachmentBytes;
    qint64 n = extra.attachmentNameLength;
    if (isMime())
        size += b * 4 / 3 + (b / 57) * 2 + 42 + 2 * n + 182 * attachments.size() + 290;
    else
        size += b * 4 / 3 + (b / 45) * 3 + n + 20 * attachments.size();
    return size;
}
