#include "platform/report/ReportValue.h"

#include "platform/report/ParameterField.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");

int digits(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const char16_t c = text[i].unicode();
        if (c < u'0' || c > u'9')
            return -1;
        value = value * 10 + (c - u'0');
    }
    return value;
}

// "yyyy-MM-dd" read digit by digit: the common case of every date column, and far cheaper than
// the general parser.
QDate quickDate(QStringView text)
{
    if (text.size() < 10 || text[4] != u'-' || text[7] != u'-')
        return QDate();
    const int year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    if (year < 0 || month < 0 || day < 0)
        return QDate();
    return QDate(year, month, day);
}

// Plain decimal texts ("-12", "1234.56") of at most this many digits are read exactly by the
// fast paths below; anything else goes to the general parser.
const int kFastDigits = 15;
const double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// Reads an optional minus, digits and an optional dot with digits; false for any other text or
// too many digits. The mantissa stays below 2^53 and the divisor is an exact power of ten, so the
// quotient is the correctly rounded value the general parser gives too.
bool plainDecimal(QStringView text, bool* negative, qint64* mantissa, int* decimals)
{
    qsizetype i = 0;
    *negative = !text.isEmpty() && text[0] == u'-';
    if (*negative)
        ++i;
    qint64 value = 0;
    int count = 0, afterDot = -1;
    for (; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        if (c == u'.' && afterDot < 0 && count > 0) {
            afterDot = 0;
            continue;
        }
        if (c < u'0' || c > u'9' || ++count > kFastDigits)
            return false;
        value = value * 10 + (c - u'0');
        if (afterDot >= 0)
            ++afterDot;
    }
    if (count == 0 || afterDot == 0)
        return false;
    *mantissa = value;
    *decimals = afterDot < 0 ? 0 : afterDot;
    return true;
}

// Numbers of these decimal exponents are written without one, as "%.15g" writes them.
constexpr int kPlainLowestExponent = -4;
constexpr int kPlainExponentLimit = 15;
constexpr double kPlainLowest = 1e-4;
constexpr double kPlainLimit = 1e15;

QDateTime parseDateTime(QString text)
{
    text = text.trimmed();
    text.replace(u'T', u' ');
    QDateTime value = QDateTime::fromString(text.left(19), kDateTimeFormat);
    if (!value.isValid())
        value = QDateTime::fromString(text.left(16), QStringLiteral("yyyy-MM-dd HH:mm"));
    if (!value.isValid()) {
        const QDate date = QDate::fromString(text.left(10), kDateFormat);
        if (date.isValid())
            value = QDateTime(date, QTime(0, 0));
    }
    return value;
}

} // namespace

namespace ReportValue {

QString typeName(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
        return QStringLiteral("Integer");
    case QMetaType::Double:
        return QStringLiteral("Number");
    case QMetaType::QDate:
        return QStringLiteral("Date");
    case QMetaType::QDateTime:
        return QStringLiteral("DateTime");
    case QMetaType::QTime:
        return QStringLiteral("Time");
    case QMetaType::Bool:
        return QStringLiteral("Boolean");
    default:
        return QStringLiteral("Text");
    }
}

QMetaType::Type typeFromName(const QString& name)
{
    const QString lower = name.trimmed().toLower();
    if (lower.isEmpty())
        return QMetaType::UnknownType;
    if (lower == QLatin1String("integer"))
        return QMetaType::LongLong;
    if (lower == QLatin1String("number"))
        return QMetaType::Double;
    if (lower == QLatin1String("date"))
        return QMetaType::QDate;
    if (lower == QLatin1String("datetime"))
        return QMetaType::QDateTime;
    if (lower == QLatin1String("time"))
        return QMetaType::QTime;
    if (lower == QLatin1String("boolean"))
        return QMetaType::Bool;
    return QMetaType::QString;
}

QVariant fromText(const QString& text, QMetaType::Type type)
{
    bool ok = false;
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong: {
        bool negative = false;
        qint64 mantissa = 0;
        int decimals = 0;
        if (plainDecimal(text, &negative, &mantissa, &decimals) && decimals == 0)
            return qlonglong(negative ? -mantissa : mantissa);
        const qlonglong number = text.trimmed().toLongLong(&ok);
        if (ok)
            return number;
        // A whole number the field cannot hold is no value of its kind: its text is kept.
        constexpr double kBeyondLongLong = 9223372036854775808.0; // 2 to the power 63
        const double real = text.trimmed().toDouble(&ok);
        return ok && real > -kBeyondLongLong && real < kBeyondLongLong ? QVariant(qlonglong(real))
                                                                       : QVariant(text);
    }
    case QMetaType::Double: {
        bool negative = false;
        qint64 mantissa = 0;
        int decimals = 0;
        if (plainDecimal(text, &negative, &mantissa, &decimals)) {
            const double number = double(mantissa) / kPowersOfTen[decimals];
            return negative ? -number : number;
        }
        const double number = text.trimmed().toDouble(&ok);
        return ok ? QVariant(number) : QVariant(text);
    }
    case QMetaType::QDate: {
        const QDate quick = quickDate(QStringView(text).trimmed());
        if (quick.isValid() && text.trimmed().size() == 10)
            return quick;
        const QDateTime value = parseDateTime(text);
        return value.isValid() ? QVariant(value.date()) : QVariant(text);
    }
    case QMetaType::QDateTime: {
        const QDateTime value = parseDateTime(text);
        return value.isValid() ? QVariant(value) : QVariant(text);
    }
    case QMetaType::QTime: {
        const QTime value = QTime::fromString(text.trimmed().left(8), kTimeFormat);
        return value.isValid() ? QVariant(value) : QVariant(text);
    }
    case QMetaType::Bool: {
        const QString lower = text.trimmed().toLower();
        if (lower == QLatin1String("1") || lower == QLatin1String("true") || lower == QLatin1String("t") ||
            lower == QLatin1String("yes"))
            return true;
        if (lower == QLatin1String("0") || lower == QLatin1String("false") || lower == QLatin1String("f") ||
            lower == QLatin1String("no"))
            return false;
        return text;
    }
    default:
        return text;
    }
}

QVariant fromVariant(const QVariant& value, QMetaType::Type type)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (value.typeId() == type)
        return value;
    return fromText(toText(value), type);
}

// The shortest digits that read back as the same double, laid out as "%.15g" lays out numbers:
// plain from 0.0001 up to below 10^15, else with an exponent of at least two digits. The
// digits come from the standard library's shortest round-trip conversion.
char* writeDoubleText(char* first, double value)
{
    if (std::isnan(value))
        return std::copy_n("nan", 3, first);
    if (std::isinf(value))
        return value < 0 ? std::copy_n("-inf", 4, first) : std::copy_n("inf", 3, first);
    const double magnitude = std::fabs(value);
    if (magnitude >= kPlainLowest && magnitude < kPlainLimit) // the common case, in one step
        return std::to_chars(first, first + kDoubleTextMax, value, std::chars_format::fixed).ptr;
    char scientific[kDoubleTextMax];
    const char* end =
        std::to_chars(scientific, scientific + sizeof(scientific), value, std::chars_format::scientific).ptr;
    const char* digits = scientific;
    char* out = first;
    if (*digits == '-')
        *out++ = *digits++;
    const char* exponentMark = std::find(digits, end, 'e');
    int exponent = 0;
    std::from_chars(exponentMark + 1 + (exponentMark[1] == '+'), end, exponent);
    if (exponent < kPlainLowestExponent || exponent >= kPlainExponentLimit)
        return std::copy(digits, end, out); // d[.ddd]e±XX, as printf writes it
    // The significant digits without their dot.
    char significant[kDoubleTextMax];
    char* last = significant;
    for (const char* c = digits; c < exponentMark; ++c)
        if (*c != '.')
            *last++ = *c;
    const int count = int(last - significant);
    if (exponent < 0) {
        out = std::copy_n("0.", 2, out);
        out = std::fill_n(out, -exponent - 1, '0');
        return std::copy(significant, last, out);
    }
    const int whole = exponent + 1; // digits before the dot
    if (count <= whole) {
        out = std::copy(significant, last, out);
        return std::fill_n(out, whole - count, '0');
    }
    out = std::copy_n(significant, whole, out);
    *out++ = '.';
    return std::copy(significant + whole, last, out);
}

void appendDoubleText(std::string& out, double value)
{
    char text[kDoubleTextMax];
    out.append(text, size_t(writeDoubleText(text, value) - text));
}

// Four digits, a dash, two digits, a dash, two digits: the text of every date of the common era
// years 1000-9999, written without the general date formatter.
bool appendDateText(std::string& out, const QDate& date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < 1000 || year > 9999)
        return false;
    const char text[10] = {char('0' + year / 1000),
                           char('0' + year / 100 % 10),
                           char('0' + year / 10 % 10),
                           char('0' + year % 10),
                           '-',
                           char('0' + month / 10),
                           char('0' + month % 10),
                           '-',
                           char('0' + day / 10),
                           char('0' + day % 10)};
    out.append(text, sizeof(text));
    return true;
}

QString toText(const QVariant& value)
{
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float: {
        std::string text;
        appendDoubleText(text, value.toDouble());
        return QString::fromLatin1(text.data(), qsizetype(text.size()));
    }
    case QMetaType::QDate: {
        std::string text;
        if (appendDateText(text, value.toDate()))
            return QString::fromLatin1(text.data(), qsizetype(text.size()));
        return value.toDate().toString(kDateFormat);
    }
    case QMetaType::QDateTime:
        return value.toDateTime().toString(kDateTimeFormat);
    case QMetaType::QTime:
        return value.toTime().toString(kTimeFormat);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

QString xmlSafe(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= 0x20 || u == u'\t' || u == u'\n' || u == u'\r')
            out += c;
    }
    return out;
}

bool isControl(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F);
}

QString shownText(const QString& text)
{
    if (std::none_of(text.cbegin(), text.cend(), [](QChar c) { return isControl(c.unicode()); }))
        return text;
    QString out = text;
    for (QChar& c : out)
        if (isControl(c.unicode()))
            c = QChar::ReplacementCharacter;
    return out;
}

QString oneLine(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
            continue; // CR LF is one line break
        if (c == u'\t' || c == u'\r' || c == u'\n')
            out += u' ';
        else if (isControl(c))
            out += QChar::ReplacementCharacter;
        else
            out += QChar(c);
    }
    return out;
}

namespace {

// True for the UTF-16 unit at i when XML 1.0 cannot carry it.
bool xmlCannotHold(QStringView text, qsizetype i)
{
    const char16_t c = text.at(i).unicode();
    if (c < 0x20)
        return c != u'\t' && c != u'\n' && c != u'\r';
    if (c == 0xFFFE || c == 0xFFFF)
        return true;
    if (QChar::isHighSurrogate(c))
        return i + 1 >= text.size() || !QChar::isLowSurrogate(text.at(i + 1).unicode());
    if (QChar::isLowSurrogate(c))
        return i == 0 || !QChar::isHighSurrogate(text.at(i - 1).unicode());
    return false;
}

constexpr int kEscapeDigits = 4;

// The value of an upper-case hexadecimal digit, as xmlEscaped writes them; -1 for anything else.
int hexDigit(char16_t c)
{
    if (c >= u'0' && c <= u'9')
        return c - u'0';
    if (c >= u'A' && c <= u'F')
        return c - u'A' + 10;
    return -1;
}

} // namespace

bool xmlNeedsEscape(QStringView text)
{
    for (qsizetype i = 0; i < text.size(); ++i)
        if (xmlCannotHold(text, i))
            return true;
    return false;
}

QString xmlEscaped(QStringView text)
{
    QString out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\')
            out += QStringLiteral("\\\\");
        else if (xmlCannotHold(text, i))
            out += QStringLiteral("\\u") +
                   QString::number(c.unicode(), 16).rightJustified(kEscapeDigits, u'0').toUpper();
        else
            out += c;
    }
    return out;
}

QString xmlUnescaped(QStringView text)
{
    QString out;
    out.reserve(text.size());
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        if (c == u'\\' && i + 1 < text.size() && text.at(i + 1) == u'\\') {
            out += c;
            ++i;
            continue;
        }
        if (c == u'\\' && i + 2 + kEscapeDigits <= text.size() && text.at(i + 1) == u'u') {
            char16_t code = 0;
            qsizetype k = i + 2;
            for (; k < i + 2 + kEscapeDigits; ++k) {
                const int digit = hexDigit(text.at(k).unicode());
                if (digit < 0)
                    break;
                code = char16_t(code * 16 + digit);
            }
            if (k == i + 2 + kEscapeDigits) {
                out += QChar(code);
                i = k - 1;
                continue;
            }
        }
        out += c; // any other backslash is itself
    }
    return out;
}

void writeXmlText(QXmlStreamWriter& xml, QStringView text)
{
    qsizetype from = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c != u'\r' && !(c >= 0x7F && c <= 0x9F))
            continue;
        if (i > from)
            xml.writeCharacters(text.mid(from, i - from).toString());
        // The writer puts "&", the name and ";" around it: a character reference.
        xml.writeEntityReference(QStringLiteral("#") + QString::number(int(c)));
        from = i + 1;
    }
    if (from == 0)
        xml.writeCharacters(text.toString());
    else if (from < text.size())
        xml.writeCharacters(text.mid(from).toString());
}

void writeXmlValue(QXmlStreamWriter& xml, const QString& text)
{
    if (!xmlNeedsEscape(text)) {
        writeXmlText(xml, text);
        return;
    }
    xml.writeAttribute(kEscapedAttribute, QStringLiteral("Yes"));
    writeXmlText(xml, xmlEscaped(text));
}

QVariant parameterValue(const QString& text, int valueType)
{
    switch (valueType) {
    case ParameterField::Number:
    case ParameterField::Currency:
        return fromText(text, QMetaType::Double);
    case ParameterField::Boolean:
        return fromText(text, QMetaType::Bool);
    case ParameterField::Date:
        return fromText(text, QMetaType::QDate);
    case ParameterField::DateTime:
        return fromText(text, QMetaType::QDateTime);
    case ParameterField::Time:
        return fromText(text, QMetaType::QTime);
    default:
        return text;
    }
}

} // namespace ReportValue
