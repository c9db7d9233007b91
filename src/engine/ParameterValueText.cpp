/*
 * Converts parameter values between the editor's value texts and typed values. Fixed dates are
 * written as "Date(yyyy,mm,dd)" or "DateTime(...)" literals, dynamic dates as a keyword with a
 * signed day adjustment, Booleans as True/False, and lists joined by the separator. readDate tries
 * DateText, then a keyword expression through the context's evaluate callback, then a literal via
 * readDateLiteral and rolledDate; a failure gives QxDates::unreadableParameterDate(). runValues,
 * multiRunValue and editorDate apply these readers per type code.
 */
#include "engine/ParameterValueText.h"

#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/QxDate.h"
#include "core/QxError.h"

#include <cmath>
#include <optional>

namespace ParameterValueText {

namespace {

// A literal whose rolled year falls below this is unreadable.
constexpr int kMinYear = 100;

// A number of a date literal: the leading number from position pos, as a 16-bit whole number.
// A value outside 16 bits makes the whole literal unreadable.
std::optional<int> literalNumber(const QString& text, qsizetype pos)
{
    // toInt16 signals an out-of-range number with a QxError, which becomes nullopt here.
    try {
        return NumberText::toInt16(NumberText::leadingNumber(text.mid(pos)));
    } catch (const QxError&) {
        return std::nullopt;
    }
}

// The calendar date of year, month and day with months and days rolling over, as the
// classic date construction does (month 13 is January of the next year, day 0 the last day
// of the previous month).
std::optional<QxDate> rolledDate(int year, int month, int day)
{
    // Example rolledDate(2023,13,0): monthIndex = 24288, so y = 2024 and m = 1;
    // QDate(2024,1,1).addDays(-1) gives 2023-12-31. A negative index rounds y downward: -1 gives y
    // = -1 and m = 12.
    int monthIndex = year * 12 + (month - 1);
    int y = monthIndex >= 0 ? monthIndex / 12 : -((-monthIndex + 11) / 12);
    int m = monthIndex - y * 12 + 1;
    if (y < kMinYear || y > QxDates::kLastFourDigitYear)
        return std::nullopt;
    QDate date = QDate(y, m, 1).addDays(day - 1);
    // The year is checked again because the day offset can carry the date across a year bound.
    if (!date.isValid() || date.year() < kMinYear || date.year() > QxDates::kLastFourDigitYear)
        return std::nullopt;
    return QxDate::fromQDate(date);
}

bool startsWithLower(const QString& text, const char* prefix)
{
    // Only the first strlen(prefix) characters are lowercased and compared, so the prefix must be
    // written in lowercase; a shorter text never matches.
    return text.left(qstrlen(prefix)).toLower() == QLatin1String(prefix);
}

int roundedWhole(double value)
{
    // Values beyond int's range are clamped to INT_MAX or INT_MIN before the conversion.
    double r = NumberText::roundHalfEven(value);
    if (r > INT_MAX)
        return INT_MAX;
    if (r < INT_MIN)
        return INT_MIN;
    return int(r);
}

} // namespace

const QStringList& dateKeywords()
{
    // The order matters: editorDate reports a keyword as its index in this list.
    static const QStringList keywords = {
        QStringLiteral("Today"),          QStringLiteral("Week.Start.TY"),
        QStringLiteral("Week.End.TY"),    QStringLiteral("Month.Start.TY"),
        QStringLiteral("Month.End.TY"),   QStringLiteral("LastMth.Start.TY"),
        QStringLiteral("LastMth.End.TY"), QStringLiteral("Period1.End.TY"),
        QStringLiteral("Year.Start.TY"),  QStringLiteral("Year.End.TY"),
        QStringLiteral("Year.Start.LY"),  QStringLiteral("Year.End.LY"),
    };
    return keywords;
}

QString fixedDate(const QDate& date)
{
    // Zero-padded: 2024-03-05 gives "Date(2024,03,05)".
    return QStringLiteral("Date(%1,%2,%3)")
        .arg(date.year(), 4, 10, QLatin1Char('0'))
        .arg(date.month(), 2, 10, QLatin1Char('0'))
        .arg(date.day(), 2, 10, QLatin1Char('0'));
}

QString fixedDateTime(const QDate& date, int hour, int minute)
{
    QString text = fixedDate(date);
    // "Date(2024,03,05)" loses "Date" and its ")" and becomes "DateTime(2024,03,05,14,30,0)" for
    // 14:30. Hour and minute are unpadded, and the seconds are always 0.
    text.remove(0, 4); // "Date"
    return QStringLiteral("DateTime") + text.chopped(1) + QStringLiteral(",%1,%2,0)").arg(hour).arg(minute);
}

QString fixedDateTime(const QDate& date, const QString& hourText, const QString& minuteText)
{
    return fixedDateTime(date, roundedWhole(NumberText::leadingNumber(hourText)),
                         roundedWhole(NumberText::leadingNumber(minuteText)));
}

QString adjustmentText(const QString& boxText)
{
    // A box text "3" gives "+3" and "-2" gives "-2"; zero gives nothing, so the keyword stays
    // bare.
    int n = roundedWhole(NumberText::leadingNumber(boxText));
    if (n == 0)
        return QString();
    return n < 0 ? QString::number(n) : QStringLiteral("+") + QString::number(n);
}

QString dynamicDate(const QString& keyword, const QString& adjustmentBoxText)
{
    return keyword + adjustmentText(adjustmentBoxText);
}

QString booleanText(bool value)
{
    return value ? QStringLiteral("True") : QStringLiteral("False");
}

QString joinList(const QStringList& values)
{
    return values.join(kListSeparator);
}

QString valueTextOf(const QList<QVariant>& values, int typeCode)
{
    QStringList texts;
    for (const QVariant& value : values) {
        // A Bool becomes True/False only for a Boolean field. A QDateTime for kDate drops its
        // time, and a QDate for kDateTime gets 0:00. Every other value uses toString.
        if (typeCode == kBoolean && value.typeId() == QMetaType::Bool)
            texts << booleanText(value.toBool());
        else if ((typeCode == kDate || typeCode == kDateTime) && value.typeId() == QMetaType::QDateTime)
            texts << (typeCode == kDate
                          ? fixedDate(value.toDate())
                          : fixedDateTime(value.toDate(), value.toTime().hour(), value.toTime().minute()));
        else if ((typeCode == kDate || typeCode == kDateTime) && value.typeId() == QMetaType::QDate)
            texts << (typeCode == kDate ? fixedDate(value.toDate()) : fixedDateTime(value.toDate(), 0, 0));
        else
            texts << value.toString();
    }
    return joinList(texts);
}

QxDate readDateLiteral(const QString& text)
{
    const QxDate unreadable = QxDates::unreadableParameterDate();
    // Later commas are searched after the previous one, and a missing comma passes -1 on to the
    // next search.
    const qsizetype open = text.indexOf(u'(');
    const qsizetype c1 = text.indexOf(u',');
    const qsizetype c2 = c1 < 0 ? -1 : text.indexOf(u',', c1 + 1);
    const qsizetype close = text.indexOf(u')');
    const qsizetype c3 = c2 < 0 ? -1 : text.indexOf(u',', c2 + 1);

    int hour = 0;
    int minute = 0;
    qsizetype dayEnd = close;
    // A third comma marks a DateTime literal: for "DateTime(2024,3,5,14,30,0)" the day ends at the
    // comma before 14, and hour and minute follow c3 and c4.
    if (c3 >= 0) {
        // DateTime(y,m,d,h,n,s): the seconds are never read but their comma must be there.
        const qsizetype c4 = text.indexOf(u',', c3 + 1);
        const qsizetype c5 = c4 < 0 ? -1 : text.indexOf(u',', c4 + 1);
        if (c4 < 0 || c5 < 0)
            return unreadable;
        auto h = literalNumber(text, c3 + 1);
        auto n = literalNumber(text, c4 + 1);
        if (!h || !n)
            return unreadable;
        hour = *h;
        minute = *n;
        dayEnd = c3;
    }
    // This is checked after the time branch, so a literal without "(" is rejected here even when
    // its time was read.
    if (open < 0 || c1 < 0 || c2 < 0 || dayEnd < 0)
        return unreadable;
    auto year = literalNumber(text, open + 1);
    auto month = literalNumber(text, c1 + 1);
    auto day = literalNumber(text, c2 + 1);
    if (!year || !month || !day)
        return unreadable;
    auto date = rolledDate(*year, *month, *day);
    if (!date)
        return unreadable;
    // The time is added as minutes: 14:30 adds 870.
    return date->addMinutes(qint64(hour) * 60 + minute);
}

QxDate readDate(const QString& text, const DateContext& context)
{
    QxDate parsed;
    // The order of tries matters. An empty text means today's date without time, but a blank-only
    // text ends as unreadable. Any text starting with "today" or holding a "." goes to evaluate
    // before the "date" prefix is tried, with today shifted by adjToday days.
    if (DateText::parse(text.trimmed(), &parsed))
        return parsed;
    if (text.isEmpty())
        return context.today.dateOnly();
    if (startsWithLower(text, "today") || text.contains(u'.')) {
        if (!context.evaluate)
            return QxDates::unreadableParameterDate();
        return context.evaluate(context.today.dateOnly().addDays(context.adjToday), text);
    }
    if (startsWithLower(text, "date"))
        return readDateLiteral(text);
    return QxDates::unreadableParameterDate();
}

FieldValue FieldValue::ofNumber(double v)
{
    FieldValue f;
    f.kind = Number;
    f.number = v;
    return f;
}

FieldValue FieldValue::ofBoolean(bool v)
{
    FieldValue f;
    f.kind = Boolean;
    f.boolean = v;
    return f;
}

FieldValue FieldValue::ofDate(const QxDate& v)
{
    FieldValue f;
    f.kind = Date;
    f.date = v;
    return f;
}

FieldValue FieldValue::ofText(const QString& v)
{
    FieldValue f;
    f.kind = Text;
    f.text = v;
    return f;
}

RunValues runValues(const QString& text, int typeCode, const DateContext& context)
{
    RunValues result;
    switch (typeCode) {
    case kNumber:
    case kCurrency: {
        double value = 0;
        // A failed whole-number read sets numericError and adds no value.
        if (!NumberText::wholeNumber(text, &value))
            result.numericError = true;
        else
            result.values.append(FieldValue::ofNumber(value));
        break;
    }
    case kBoolean:
        // Only exactly "Yes" or "True" give true; "true" gives false.
        result.values.append(
            FieldValue::ofBoolean(text == QLatin1String("Yes") || text == QLatin1String("True")));
        break;
    case kDate:
    case kDateTime: {
        QxDate date = readDate(text, context);
        // A date whose year is not past kLastNoDateYear adds no value and sets no error.
        if (date.year() > kLastNoDateYear)
            result.values.append(FieldValue::ofDate(date));
        break;
    }
    case kString:
        // "a||b" gives two values, a and b, because empty pieces are dropped; a text without the
        // separator is one value, even when it is empty.
        if (text.contains(kListSeparator)) {
            for (const QString& piece : text.split(kListSeparator))
                if (!piece.isEmpty())
                    result.values.append(FieldValue::ofText(piece));
        } else {
            result.values.append(FieldValue::ofText(text));
        }
        break;
    // Other type codes give no values and no error flag.
    default:
        break;
    }
    return result;
}

FieldValue multiRunValue(const QString& text, int typeCode, const DateContext& context)
{
    // Unlike runValues, nothing is rejected here: a number is the leading number, only "True" is
    // true, and a date is whatever readDate returns, unreadable included.
    switch (typeCode) {
    case kNumber:
    case kCurrency:
        return FieldValue::ofNumber(NumberText::leadingNumber(text));
    case kBoolean:
        return FieldValue::ofBoolean(text == QLatin1String("True"));
    case kDate:
    case kDateTime:
        return FieldValue::ofDate(readDate(text, context));
    case kString:
        return FieldValue::ofText(text);
    default:
        return FieldValue();
    }
}

EditorDate editorDate(const QString& text, const DateContext& context)
{
    EditorDate result;
    // The adjustment runs from the first "+" to the end, else from the first "-". "Month.End.TY-3"
    // gives keyword index 4 and "-3", and "Today" alone gives index 0 and "0". A text that is no
    // keyword only gets its date from readDate on the original text.
    QString word = text.toLower();
    QString adjustment;
    qsizetype plus = word.indexOf(u'+');
    if (plus >= 0) {
        adjustment = word.mid(plus);
        word = word.left(plus);
    }
    qsizetype minus = word.indexOf(u'-');
    if (minus >= 0) {
        // A "+" adjustment, when there is one, wins, as the date reader has it.
        if (adjustment.isEmpty())
            adjustment = word.mid(minus);
        word = word.left(minus);
    }
    const QStringList& keywords = dateKeywords();
    for (int i = 0; i < keywords.size(); ++i) {
        if (keywords[i].compare(word, Qt::CaseInsensitive) == 0) {
            result.keywordIndex = i;
            result.adjustment = adjustment.isEmpty() ? QStringLiteral("0") : adjustment;
            return result;
        }
    }
    result.date = readDate(text, context);
    return result;
}

} // namespace ParameterValueText
