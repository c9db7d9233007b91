#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariant>

#include <string>

// Conversions between the values of a report's rows and their texts in files and exports.
namespace ReportValue {

// "Text", "Integer", "Number", "Date", "DateTime", "Time", "Boolean" in report files.
QString typeName(QMetaType::Type type);
QMetaType::Type
typeFromName(const QString& name); // empty: UnknownType (taken from the database); unknown names: texts

// A value read from the database or a file (a text, or null) in the column's type, read only in
// the forms docs/report-format.md names: a whole number of 64 bits ("-12") for Integer; that or a
// decimal number with an optional fraction and exponent ("3.25", "1.0e+20") for Number, a whole
// one staying a qlonglong; "yyyy-MM-dd" for Date; "yyyy-MM-dd HH:mm:ss" (or with "T") for
// DateTime and "HH:mm:ss" for Time, both with an optional fraction of up to three digits; "1",
// "0", "True", "False" for Boolean. No blanks, signs, words or other forms: any other text is
// given back as it is, a value not of the column's kind.
QVariant fromText(const QString& text, QMetaType::Type type);
QVariant fromVariant(const QVariant& value, QMetaType::Type type);
// The value as files and exports write it: the same forms; numbers with "." and no grouping.
QString toText(const QVariant& value);

// The texts toText() gives a double and a date, appended to bytes without the general
// formatters where they can be. A date outside the years 1000-9999 appends nothing and gives
// false.
void appendDoubleText(std::string& out, double value);
bool appendDateText(std::string& out, const QDate& date);

// The text without the control characters XML 1.0 cannot hold (tab and line breaks stay).
QString xmlSafe(const QString& text);

// A parameter default or value text for a parameter value type (7, 8, 9, 10, 11, 12, 16).
QVariant parameterValue(const QString& text, int valueType);

} // namespace ReportValue
