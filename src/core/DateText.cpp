#include "core/DateText.h"

#include <QRegularExpression>

namespace DateText {

namespace {
const QString kMonths = QStringLiteral("JanFebMarAprMayJunJulAugSepOctNovDec");

QString twoDigits(int n) { return QStringLiteral("%1").arg(n, 2, 10, QLatin1Char('0')); }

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
    return twoDigits(d.day()) + u'-' + monthAbbreviation(d.month()) + u'-'
           + QStringLiteral("%1").arg(d.year(), 4, 10, QLatin1Char('0'));
}

QString formatDateTime(const QxDate& date)
{
    return format(date) + u' ' + twoDigits(date.hour()) + u':' + twoDigits(date.minute());
}

bool parse(const QString& text, QxDate* date)
{
    static const QRegularExpression program(
        QStringLiteral("^(\\d{1,2})-([A-Za-z]{3})-(\\d{4})(?:\\s+(\\d{1,2}):(\\d{1,2})(?::(\\d{1,2}))?)?$"));
    static const QRegularExpression iso(
        QStringLiteral("^(\\d{4})-(\\d{2})-(\\d{2})(?:[T ](\\d{1,2}):(\\d{2})(?::(\\d{2}))?)?$"));
    QString t = text.trimmed();
    auto num = [](const QRegularExpressionMatch& m, int i) { return m.captured(i).isEmpty() ? 0 : m.captured(i).toInt(); };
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

bool isDate(const QString& text)
{
    QxDate d;
    return parse(text, &d);
}

} // namespace DateText
