#pragma once

#include <QMetaType>
#include <QString>
#include <QVariant>

// Conversions between the values of a report's rows and their texts in files and exports.
namespace ReportValue {

// "Text", "Integer", "Number", "Date", "DateTime", "Time", "Boolean" in report files.
QString typeName(QMetaType::Type type);
QMetaType::Type
typeFromName(const QString& name); // empty: UnknownType (taken from the database); unknown names: texts

// A value read from the database or a file (a text, or null) in the column's type. Dates are
// "yyyy-MM-dd", date-times "yyyy-MM-dd HH:mm:ss" (a "T" is accepted too).
QVariant fromText(const QString& text, QMetaType::Type type);
QVariant fromVariant(const QVariant& value, QMetaType::Type type);
// The value as files and exports write it: the same forms; numbers with "." and no grouping.
QString toText(const QVariant& value);

// The text without the control characters XML 1.0 cannot hold (tab and line breaks stay).
QString xmlSafe(const QString& text);

// A parameter default or value text for a parameter value type (7, 8, 9, 10, 11, 12, 16).
QVariant parameterValue(const QString& text, int valueType);

} // namespace ReportValue
