#include "platform/report/ReportValue.h"

#include "core/QxDate.h"
#include "platform/report/ParameterField.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>
#include <string_view>
#include <type_traits>

using ReportValue::AsciiNumber;

namespace {

const QString kDateFormat = QStringLiteral("yyyy-MM-dd");
const QString kDateTimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss");
const QString kTimeFormat = QStringLiteral("HH:mm:ss");
// The same with the milliseconds, for a value that has them.
const QString kDateTimeMsecFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString kTimeMsecFormat = QStringLiteral("HH:mm:ss.zzz");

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
const int kFastDigits = 15; // with a minus and a dot, texts of at most 17 characters
const double kPowersOfTen[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                               1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14, 1e15};

// A character of a text as a UTF-16 unit: the parsers below read the driver's narrow (ASCII)
// texts and QString's UTF-16 alike.
char16_t unitAt(QStringView text, qsizetype i)
{
    return text[i].unicode();
}
char16_t unitAt(std::string_view text, qsizetype i)
{
    return char16_t(static_cast<unsigned char>(text[size_t(i)]));
}
qsizetype sizeOf(QStringView text)
{
    return text.size();
}
qsizetype sizeOf(std::string_view text)
{
    return qsizetype(text.size());
}

// The text's characters as the bytes std::from_chars reads: a narrow text's own, a UTF-16 text's
// copied into buffer (which has room for them; the caller checked they are ASCII).
const char* asciiBytes(std::string_view text, char*)
{
    return text.data();
}
const char* asciiBytes(QStringView text, char* buffer)
{
    for (qsizetype k = 0; k < text.size(); ++k)
        buffer[k] = char(text[k].unicode());
    return buffer;
}

// Reads an optional minus, digits and an optional dot with digits; false for any other text or
// too many digits. The mantissa stays below 2^53 and the divisor is an exact power of ten, so the
// quotient is the correctly rounded value the general parser gives too.
template <typename Text> bool plainDecimal(Text text, bool* negative, qint64* mantissa, int* decimals)
{
    const qsizetype size = sizeOf(text);
    qsizetype i = 0;
    *negative = size > 0 && unitAt(text, 0) == u'-';
    if (*negative)
        ++i;
    qint64 value = 0;
    int count = 0, afterDot = -1;
    for (; i < size; ++i) {
        const char16_t c = unitAt(text, i);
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

constexpr qsizetype kMaxChars = 1024; // of a number's text, far beyond any double's

// The decimal number forms a value of a Number field is read in: an optional minus, digits, an
// optional dot with digits and an optional exponent ("-12", "3.25", "1.0e+20"), as the databases
// write their numbers. No blanks, plus signs, words ("inf", "nan"), hexadecimal or locale forms.
// A whole number within 64 bits gives *whole; any other gives *real, correctly rounded, and
// infinite when it is beyond the largest double. False for every other text.
template <typename Text> bool strictNumber(Text text, qint64* whole, double* real, bool* isWhole)
{
    const qsizetype size = sizeOf(text);
    if (size == 0 || size > kMaxChars)
        return false;
    char bytes[kMaxChars];
    qsizetype i = 0;
    auto digitsFrom = [&](qsizetype from) {
        qsizetype end = from;
        while (end < size && unitAt(text, end) >= u'0' && unitAt(text, end) <= u'9')
            ++end;
        return end;
    };
    if (unitAt(text, 0) == u'-')
        ++i;
    const qsizetype integerStart = i;
    i = digitsFrom(i);
    if (i == integerStart)
        return false;
    const qsizetype integerEnd = i;
    bool fraction = false, exponent = false;
    if (i < size && unitAt(text, i) == u'.') {
        const qsizetype start = i + 1;
        i = digitsFrom(start);
        if (i == start)
            return false;
        fraction = true;
    }
    qsizetype exponentStart = -1;
    if (i < size && (unitAt(text, i) == u'e' || unitAt(text, i) == u'E')) {
        ++i;
        if (i < size && (unitAt(text, i) == u'-' || unitAt(text, i) == u'+'))
            ++i;
        exponentStart = i;
        i = digitsFrom(i);
        if (i == exponentStart)
            return false;
        exponent = true;
    }
    if (i != size)
        return false;
    const char* const begin = asciiBytes(text, bytes);
    *isWhole = !fraction && !exponent;
    if (*isWhole) {
        const auto result = std::from_chars(begin, begin + size, *whole);
        if (result.ec == std::errc() && result.ptr == begin + size)
            return true;
        *isWhole = false; // beyond 64 bits: read as a double below
    }
    const auto result = std::from_chars(begin, begin + size, *real);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity when the number is large, zero when it is tiny.
        qsizetype first = integerStart;
        while (first < integerEnd && unitAt(text, first) == u'0')
            ++first;
        qint64 magnitude = integerEnd - first; // digits before the dot
        if (magnitude == 0) {
            qsizetype k = integerEnd + 1;
            while (k < size && unitAt(text, k) == u'0')
                ++k;
            magnitude = -(k - integerEnd - 1);
        }
        if (exponent) {
            qint64 power = 0;
            for (qsizetype k = exponentStart; k < size && power < kMaxChars * 1000; ++k)
                power = power * 10 + (unitAt(text, k) - u'0');
            magnitude += unitAt(text, exponentStart - 1) == u'-' ? -power : power;
        }
        const bool negative = unitAt(text, 0) == u'-';
        *real = magnitude > 0 ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
        return true;
    }
    return result.ec == std::errc() && result.ptr == begin + size;
}

// "HH:mm:ss" with an optional fraction of one to three digits (milliseconds), from position
// from to the end of the text.
QTime strictTime(QStringView text, qsizetype from)
{
    const qsizetype rest = text.size() - from;
    if (rest < 8 || text[from + 2] != u':' || text[from + 5] != u':')
        return QTime();
    const int hour = digits(text, from, 2), minute = digits(text, from + 3, 2),
              second = digits(text, from + 6, 2);
    if (hour < 0 || minute < 0 || second < 0)
        return QTime();
    int msec = 0;
    if (rest > 8) {
        const qsizetype fraction = rest - 9;
        if (text[from + 8] != u'.' || fraction < 1 || fraction > 3)
            return QTime();
        msec = digits(text, from + 9, fraction);
        if (msec < 0)
            return QTime();
        for (qsizetype k = fraction; k < 3; ++k)
            msec *= 10;
    }
    return QTime(hour, minute, second, msec);
}

bool isAsciiDigit(char c)
{
    return c >= '0' && c <= '9';
}

// The value of an Integer (Int, LongLong) or Number (Double) field's text, as fromText() reads
// it; AsciiNumber::None for a text that is no such number.
template <typename Text> AsciiNumber numberOf(Text text, QMetaType::Type type)
{
    bool negative = false;
    qint64 mantissa = 0;
    int decimals = 0;
    // A longer text has more digits than the fast path reads (a REAL's 18 digits, say).
    if (sizeOf(text) <= kFastDigits + 2 && plainDecimal(text, &negative, &mantissa, &decimals)) {
        if (decimals == 0)
            return AsciiNumber::wholeNumber(negative ? -mantissa : mantissa);
        if (type != QMetaType::Double)
            return AsciiNumber();
        const double number = double(mantissa) / kPowersOfTen[decimals];
        return AsciiNumber::realNumber(negative ? -number : number);
    }
    if constexpr (std::is_same_v<Text, std::string_view>) {
        // A driver's text of a REAL ("23.2899999999999991"): read at once. A text that starts
        // with a digit after its minus and has a digit after its dot, and that the reader takes
        // whole, has the form strictNumber() reads, and the value it gives.
        const char* const begin = text.data();
        const char* const end = begin + text.size();
        const char* const first = begin + (text.size() > 1 && *begin == '-');
        const auto* dot = static_cast<const char*>(std::memchr(begin, '.', text.size()));
        double real = 0;
        if (type == QMetaType::Double && qsizetype(text.size()) <= kMaxChars && dot && dot + 1 < end &&
            isAsciiDigit(dot[1]) && isAsciiDigit(*first)) {
            const auto result = std::from_chars(begin, end, real);
            if (result.ec == std::errc() && result.ptr == end)
                return AsciiNumber::realNumber(real);
        }
    }
    qint64 whole = 0;
    double real = 0;
    bool isWhole = false;
    if (!strictNumber(text, &whole, &real, &isWhole))
        return AsciiNumber();
    if (isWhole)
        return AsciiNumber::wholeNumber(whole);
    return type == QMetaType::Double ? AsciiNumber::realNumber(real) : AsciiNumber();
}

QVariant variantOf(const AsciiNumber& number)
{
    switch (number.kind) {
    case AsciiNumber::Whole:
        return QVariant(qlonglong(number.whole));
    case AsciiNumber::Real:
        return QVariant(number.real);
    case AsciiNumber::None:
        break;
    }
    return QVariant();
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
    switch (type) {
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::Double: {
        const AsciiNumber number = numberOf(QStringView(text), type);
        return number.kind != AsciiNumber::None ? variantOf(number) : QVariant(text);
    }
    case QMetaType::QDate: {
        const QDate date = text.size() == 10 ? quickDate(text) : QDate();
        return date.isValid() ? QVariant(date) : QVariant(text);
    }
    case QMetaType::QDateTime: {
        const QDate date = text.size() >= 19 ? quickDate(QStringView(text).left(10)) : QDate();
        const QTime time =
            date.isValid() && (text[10] == u' ' || text[10] == u'T') ? strictTime(text, 11) : QTime();
        return time.isValid() ? QVariant(QDateTime(date, time)) : QVariant(text);
    }
    case QMetaType::QTime: {
        const QTime time = strictTime(text, 0);
        return time.isValid() ? QVariant(time) : QVariant(text);
    }
    case QMetaType::Bool: {
        if (text == QLatin1String("1") || text == QLatin1String("True"))
            return true;
        if (text == QLatin1String("0") || text == QLatin1String("False"))
            return false;
        return text;
    }
    default:
        return text;
    }
}

AsciiNumber readAsciiNumber(std::string_view text, QMetaType::Type type)
{
    return numberOf(text, type);
}

QVariant numberFromAscii(std::string_view text, QMetaType::Type type)
{
    return variantOf(numberOf(text, type));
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

// Four digits, a dash, two digits, a dash, two digits: the text of every date of a four-digit
// year, written without the general date formatter.
bool appendDateText(std::string& out, const QDate& date)
{
    int year = 0, month = 0, day = 0;
    date.getDate(&year, &month, &day);
    if (year < QxDates::kFirstFourDigitYear || year > QxDates::kLastFourDigitYear)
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
    case QMetaType::QDateTime: {
        const QDateTime dateTime = value.toDateTime();
        return dateTime.toString(dateTime.time().msec() == 0 ? kDateTimeFormat : kDateTimeMsecFormat);
    }
    case QMetaType::QTime: {
        const QTime time = value.toTime();
        return time.toString(time.msec() == 0 ? kTimeFormat : kTimeMsecFormat);
    }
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
