#include "platform/report/ReportValue.h"

#include "platform/report/ParameterField.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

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

// The decimal number forms a value of a Number field is read in: an optional minus, digits, an
// optional dot with digits and an optional exponent ("-12", "3.25", "1.0e+20"), as the databases
// write their numbers. No blanks, plus signs, words ("inf", "nan"), hexadecimal or locale forms.
// A whole number within 64 bits gives *whole; any other gives *real, correctly rounded, and
// infinite when it is beyond the largest double. False for every other text.
bool strictNumber(QStringView text, qint64* whole, double* real, bool* isWhole)
{
    constexpr qsizetype kMaxChars = 1024; // far beyond any double's text
    const qsizetype size = text.size();
    if (size == 0 || size > kMaxChars)
        return false;
    char bytes[kMaxChars];
    qsizetype i = 0;
    auto digitsFrom = [&](qsizetype from) {
        qsizetype end = from;
        while (end < size && text[end].unicode() >= u'0' && text[end].unicode() <= u'9')
            ++end;
        return end;
    };
    if (text[0] == u'-')
        ++i;
    const qsizetype integerStart = i;
    i = digitsFrom(i);
    if (i == integerStart)
        return false;
    const qsizetype integerEnd = i;
    bool fraction = false, exponent = false;
    if (i < size && text[i] == u'.') {
        const qsizetype start = i + 1;
        i = digitsFrom(start);
        if (i == start)
            return false;
        fraction = true;
    }
    qsizetype exponentStart = -1;
    if (i < size && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        if (i < size && (text[i] == u'-' || text[i] == u'+'))
            ++i;
        exponentStart = i;
        i = digitsFrom(i);
        if (i == exponentStart)
            return false;
        exponent = true;
    }
    if (i != size)
        return false;
    for (qsizetype k = 0; k < size; ++k)
        bytes[k] = char(text[k].unicode());
    *isWhole = !fraction && !exponent;
    if (*isWhole) {
        const auto result = std::from_chars(bytes, bytes + size, *whole);
        if (result.ec == std::errc() && result.ptr == bytes + size)
            return true;
        *isWhole = false; // beyond 64 bits: read as a double below
    }
    const auto result = std::from_chars(bytes, bytes + size, *real);
    if (result.ec == std::errc::result_out_of_range) {
        // Beyond the range of a double: infinity when the number is large, zero when it is tiny.
        qsizetype first = integerStart;
        while (first < integerEnd && text[first] == u'0')
            ++first;
        qint64 magnitude = integerEnd - first; // digits before the dot
        if (magnitude == 0) {
            qsizetype k = integerEnd + 1;
            while (k < size && text[k] == u'0')
                ++k;
            magnitude = -(k - integerEnd - 1);
        }
        if (exponent) {
            qint64 power = 0;
            for (qsizetype k = exponentStart; k < size && power < kMaxChars * 1000; ++k)
                power = power * 10 + (text[k].unicode() - u'0');
            magnitude += text[exponentStart - 1] == u'-' ? -power : power;
        }
        const bool negative = text[0] == u'-';
        *real = magnitude > 0 ? (negative ? -HUGE_VAL : HUGE_VAL) : (negative ? -0.0 : 0.0);
        return true;
    }
    return result.ec == std::errc() && result.ptr == bytes + size;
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
    case QMetaType::LongLong: {
        bool negative = false;
        qint64 mantissa = 0;
        int decimals = 0;
        if (plainDecimal(text, &negative, &mantissa, &decimals))
            return decimals == 0 ? QVariant(qlonglong(negative ? -mantissa : mantissa)) : QVariant(text);
        qint64 whole = 0;
        double real = 0;
        bool isWhole = false;
        return strictNumber(text, &whole, &real, &isWhole) && isWhole ? QVariant(qlonglong(whole))
                                                                      : QVariant(text);
    }
    case QMetaType::Double: {
        bool negative = false;
        qint64 mantissa = 0;
        int decimals = 0;
        if (plainDecimal(text, &negative, &mantissa, &decimals)) {
            if (decimals == 0)
                return qlonglong(negative ? -mantissa : mantissa);
            const double number = double(mantissa) / kPowersOfTen[decimals];
            return negative ? -number : number;
        }
        qint64 whole = 0;
        double real = 0;
        bool isWhole = false;
        if (!strictNumber(text, &whole, &real, &isWhole))
            return text;
        return isWhole ? QVariant(qlonglong(whole)) : QVariant(real);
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

QVariant fromVariant(const QVariant& value, QMetaType::Type type)
{
    if (!value.isValid() || value.isNull())
        return QVariant();
    if (value.typeId() == type)
        return value;
    return fromText(toText(value), type);
}

// The text of a double as QByteArray::number(value, 'g', 15) writes it. Most values of a report
// came from a short decimal text: when value is the nearest double to a decimal of at most 15
// significant digits in the range written without an exponent, rounding value to 15 digits
// gives back that decimal, so its digits are written straight. Any other value goes the long way.
void appendDoubleText(std::string& out, double value)
{
    constexpr int kPrecision = 15;
    constexpr double kLimit = 1e15;
    constexpr double kPowers[] = {1e0, 1e1, 1e2,  1e3,  1e4,  1e5,  1e6, 1e7,
                                  1e8, 1e9, 1e10, 1e11, 1e12, 1e13, 1e14};
    const double magnitude = std::fabs(value);
    if (magnitude >= 1e-4 && magnitude < kLimit) {
        for (int decimals = 0; decimals < kPrecision; ++decimals) {
            const double scaled = magnitude * kPowers[decimals];
            if (scaled >= kLimit)
                break;
            const qint64 whole = qint64(scaled + 0.5); // the nearest whole number
            if (double(whole) / kPowers[decimals] != magnitude)
                continue;
            char digits[24];
            const int count = int(std::to_chars(digits, digits + sizeof(digits), whole).ptr - digits);
            if (value < 0)
                out += '-';
            if (count <= decimals) {
                out += "0.";
                out.append(size_t(decimals - count), '0');
                out.append(digits, size_t(count));
            } else {
                out.append(digits, size_t(count - decimals));
                if (decimals > 0) {
                    out += '.';
                    out.append(digits + count - decimals, size_t(decimals));
                }
            }
            return;
        }
    }
    const QByteArray general = QByteArray::number(value, 'g', kPrecision);
    out.append(general.constData(), size_t(general.size()));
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
