#pragma once

#include "core/QxDate.h"

#include <QDate>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>

// The value texts of report parameters: how the parameter editor writes them and how the run
// engine, the multi-run lines, the report viewer and the editor read them back.
//   Date(2026,03,05)             a fixed date
//   DateTime(2026,03,05,9,5,0)   a fixed date and time (the seconds field is always 0)
//   Month.End.TY, Today+7        a date keyword with an optional day adjustment
//   True / False                 a Boolean
//   North|South                  several values of one parameter
namespace ParameterValueText {

// Report engine type codes of parameter fields.
enum TypeCode {
    kNumber = 7,
    kCurrency = 8,
    kBoolean = 9,
    kDate = 10,
    kTime = 11,
    kString = 12,
    kDateTime = 16,
};

inline constexpr QChar kListSeparator = u'|';
// A run gives a parameter no date of this year or before (the unreadable mark is 1200).
inline constexpr int kLastNoDateYear = 1500;

// The keywords the editor offers, in its order (the editor puts a blank entry first).
const QStringList& dateKeywords();

// --- Writing ---
QString fixedDate(const QDate& date);
QString fixedDateTime(const QDate& date, int hour, int minute);
// Hour and minute as the editor's lists hold them: each read as its leading number.
QString fixedDateTime(const QDate& date, const QString& hourText, const QString& minuteText);
// The adjustment box's text as written after a keyword: "" for 0, "-3", "+12".
QString adjustmentText(const QString& boxText);
QString dynamicDate(const QString& keyword, const QString& adjustmentBoxText);
QString booleanText(bool value);
QString joinList(const QStringList& values);
// The value text of values a report holds itself (its defaults), in the form the editor writes
// for the type: several values joined by "|", dates as Date(...) or DateTime(...). Empty for no
// values.
QString valueTextOf(const QList<QVariant>& values, int typeCode);

// --- Reading ---
// What a date reader needs besides the text: today's date, the program-wide today adjustment
// (days, for keywords only) and the date-expression evaluator of the caller's settings.
struct DateContext
{
    QxDate today;
    int adjToday = 0;
    std::function<QxDate(const QxDate& base, const QString& expression)> evaluate;
};

// The date a value text means. An unreadable text gives 1 January 1200
// (QxDates::unreadableParameterDate()); an unknown keyword what the evaluator gives it
// (1 January 1900 plus its adjustment).
QxDate readDate(const QString& text, const DateContext& context);
// The Date(...) / DateTime(...) literal alone.
QxDate readDateLiteral(const QString& text);

// A value given to a report parameter field.
struct FieldValue
{
    enum Kind { None, Number, Boolean, Date, Text };
    Kind kind = None;
    double number = 0;
    bool boolean = false;
    QxDate date;
    QString text;

    static FieldValue ofNumber(double v);
    static FieldValue ofBoolean(bool v);
    static FieldValue ofDate(const QxDate& v);
    static FieldValue ofText(const QString& v);
    bool operator==(const FieldValue&) const = default;
};

// What a scheduled run gives a field of that type: the values in order, or numericError when a
// number or currency field gets a text that is not a number.
struct RunValues
{
    QList<FieldValue> values;
    bool numericError = false;
};
RunValues runValues(const QString& text, int typeCode, const DateContext& context);

// What a multi-run line gives a field of that type (FieldValue::None for unsupported types).
FieldValue multiRunValue(const QString& text, int typeCode, const DateContext& context);

// How the parameter editor shows a stored date value again.
struct EditorDate
{
    int keywordIndex = -1; // into dateKeywords(); -1: the blank entry, a fixed date
    QString adjustment;    // "0" when there is none
    QxDate date;           // the date reader's date, for the picker when no keyword matched
};
EditorDate editorDate(const QString& text, const DateContext& context);

} // namespace ParameterValueText
