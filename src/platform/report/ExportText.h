#pragma once

#include <QString>
#include <QVariant>

#include <charconv>
#include <string>

// How the paged and word-processor outputs (PDF, printing, RTF) write one value of a report: the
// texts of every other output (dates yyyy-MM-dd, numbers without grouping), empty for null; and
// the pieces the delimited and HTML writers append those texts with as UTF-8.
namespace ExportText {
QString cellText(const QVariant& value);
// Columns of these types are set flush right, and their values are written bare in delimited text.
bool isNumeric(QMetaType::Type type);
// Values a column too narrow for them never shows in part, as a cut one would read as another
// value: numbers, dates and times. Such a value is shown as "#" over the column's width.
bool showsWhole(const QVariant& value);
// Appends UTF-16 text to UTF-8 output without a temporary byte array when it is ASCII.
void appendUtf8(std::string& out, QStringView text);
// A whole number's text, as toText() writes it, appended to UTF-8 output without a QString.
template <typename Integer> void appendInteger(std::string& out, Integer value)
{
    char text[24];
    out.append(text, size_t(std::to_chars(text, text + sizeof(text), value).ptr - text));
}
} // namespace ExportText
