#include "core/DateText.h"

#include <QRegularExpression>

#include <array>

namespace DateText {

namespace {
const QString kMonths = QStringLiteral("JanFebMarAprMayJunJulAugSepOctNovDec");

QString twoDigits(int n)
{
    return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0'));
}

bool makeDate(int y, int m, int d, int hh, int mm, int ss, QxDate* out)
{
    if (!QDate::isValid(y, m, d) || hh < 0 || hh > 23 || mm < 0 || mm > 59 || ss < 0 || ss > 59)
        return false;
    *out = QxDate::fromParts(y, m, d, hh, mm, ss);
    return true;
}
} // namespace

QString monthAbbreviation(int month)
{
    return kMonths.mid(3 * (month - 1), 3);
}

int monthFromAbbreviation(const QString& text)
{
    if (text.size() != 3)
        return 0;
    int i = kMonths.indexOf(text, 0, Qt::CaseInsensitive);
    return (i >= 0 && i % 3 == 0) ? i / 3 + 1 : 0;
}

QString format(const QxDate& date)
{
    QDate d = date.date();
    return twoDigits(d.day()) + u'-' + monthAbbreviation(d.month()) + u'-' +
           QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString formatDateTime(const QxDate& date)
{
    return format(date) + u' ' + twoDigits(date.hour()) + u':' + twoDigits(date.minute());
}

namespace {

constexpr qsizetype kDateTimeTextLength = 17; // "05-Mar-2007 09:30"

int asciiDigit(QChar c)
{
    return c >= u'0' && c <= u'9' ? c.unicode() - u'0' : -1;
}

// The whole number of the ASCII digits at from; -1 when one of them is no digit.
int digitsAt(QStringView text, qsizetype from, qsizetype count)
{
    int value = 0;
    for (qsizetype i = from; i < from + count; ++i) {
        const int digit = asciiDigit(text[i]);
        if (digit < 0)
            return -1;
        value = value * 10 + digit;
    }
    return value;
}

// The parts of a text in exactly the form formatDateTime writes, when it has that shape (ASCII
// digits, the month in any letter case); the values are not checked yet.
struct DateTimeParts
{
    int year = 0, month = 0, day = 0, hour = 0, minute = 0;
    bool exactMonth = false; // the month as formatDateTime writes it
};

bool splitDateTimeText(QStringView text, DateTimeParts* parts)
{
    if (text.size() != kDateTimeTextLength || text[2] != u'-' || text[6] != u'-' || text[11] != u' ' ||
        text[14] != u':')
        return false;
    parts->day = digitsAt(text, 0, 2);
    parts->year = digitsAt(text, 7, 4);
    parts->hour = digitsAt(text, 12, 2);
    parts->minute = digitsAt(text, 15, 2);
    if (parts->day < 0 || parts->year < 0 || parts->hour < 0 || parts->minute < 0)
        return false;
    // Letters that only fold to an ASCII one are no month; ASCII letters are folded here, as
    // a case-blind comparison folds them, without a library call per month (a full run log
    // reads twenty thousand of these on every record it takes).
    std::array<char16_t, 3> folded{};
    for (int i = 0; i < 3; ++i) {
        const char16_t c = text[3 + i].unicode();
        if (c > 127)
            return false;
        folded[i] = c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c;
    }
    for (int m = 0; m < 12; ++m) {
        const QStringView name = QStringView(kMonths).mid(3 * m, 3);
        bool same = true;
        for (int i = 0; i < 3 && same; ++i) {
            const char16_t n = name[i].unicode();
            same = folded[i] == (n >= u'A' && n <= u'Z' ? char16_t(n - u'A' + u'a') : n);
        }
        if (same) {
            parts->month = m + 1;
            parts->exactMonth = text.mid(3, 3) == name;
            return true;
        }
    }
    return false;
}

} // namespace

bool isDateTimeText(QStringView text)
{
    DateTimeParts parts;
    QxDate date;
    return splitDateTimeText(text, &parts) && parts.exactMonth &&
           makeDate(parts.year, parts.month, parts.day, parts.hour, parts.minute, 0, &date);
}

bool parse(const QString& text, QxDate* date)
{
    // The form every stored date-and-time is written in, read without the patterns below:
    // the run log and the schedule hold thousands of them.
    DateTimeParts parts;
    if (splitDateTimeText(text, &parts))
        return makeDate(parts.year, parts.month, parts.day, parts.hour, parts.minute, 0, date);
    static const QRegularExpression program(
        QStringLiteral("^(\\d{1,2})-([A-Za-z]{3})-(\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    QString t = text.trimmed();
    auto num = [](const QRegularExpressionMatch& m, int i) {
        return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt();
    };
    QRegularExpressionMatch m = program.match(t);
    if (m.hasMatch()) {
        int month = monthFromAbbreviation(m.captured(2));
        if (month == 0)
            return false;
        return makeDate(num(m, 3), month, num(m, 1), num(m, 4), num(m, 5), num(m, 6), date);
    }
    m = iso.match(t);
    if (m.hasMatch())
        return makeDate(num(m, 1), num(m, 2), num(m, 3), num(m, 4), num(m, 5), num(m, 6), date);
    return false;
}

} // namespace DateText
