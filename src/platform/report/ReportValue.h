#pragma once

#include <QDate>
#include <QMetaType>
#include <QString>
#include <QVariant>
#include <QXmlStreamWriter>

#include <string>
#include <string_view>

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
// The same for an Integer (Int, LongLong) or Number (Double) field's ASCII text, read as it is
// (a driver's narrow text, without a QString made of it); an invalid QVariant where fromText()
// would give the text back.
QVariant numberFromAscii(std::string_view text, QMetaType::Type type);
// The same number without a QVariant, for a reader that makes the value in its place.
struct AsciiNumber
{
    enum Kind { None, Whole, Real };
    Kind kind = None;
    qint64 whole = 0;
    double real = 0;
    static AsciiNumber wholeNumber(qint64 value) { return {Whole, value, 0}; }
    static AsciiNumber realNumber(double value) { return {Real, 0, value}; }
};
AsciiNumber readAsciiNumber(std::string_view text, QMetaType::Type type);
QVariant fromVariant(const QVariant& value, QMetaType::Type type);
// The value as files and exports write it: the same forms; numbers with "." and no grouping;
// times and date-times with ".zzz" when they have milliseconds.
QString toText(const QVariant& value);

// The text toText() gives a double: the shortest digits that read back as the same double,
// plain from 0.0001 up to below 10^15 ("0.1", "1000000", "3.0000000000000004"), else with an
// exponent ("1.2345678901234568e+17", "1e-05"); "inf", "-inf" and "nan" for the values that are
// no number. writeDoubleText writes it at first, which has room for kDoubleTextMax characters,
// and returns its end.
constexpr int kDoubleTextMax = 32;
char* writeDoubleText(char* first, double value);
void appendDoubleText(std::string& out, double value);
// The text toText() gives a date, appended without the general formatter. A date outside the
// years 1000-9999 appends nothing and gives false.
bool appendDateText(std::string& out, const QDate& date);

// The text without the control characters XML 1.0 cannot hold (tab and line breaks stay).
QString xmlSafe(const QString& text);

// Control characters other than tab, LF and CR: U+0000-U+001F, U+007F and U+0080-U+009F.
inline bool isControl(char16_t c)
{
    return (c < 0x20 && c != u'\t' && c != u'\n' && c != u'\r') || (c >= 0x7F && c <= 0x9F);
}
// The text for outputs that show it: each control character (isControl) becomes U+FFFD.
QString shownText(const QString& text);
// The text on one line, for fixed-width outputs: a tab and a line break (CR LF, CR or LF) become
// a blank, each other control character U+FFFD.
QString oneLine(const QString& text);

// A value's text in XML: when it holds a character XML 1.0 cannot carry (a control character
// below U+0020 other than tab, LF and CR, a lone surrogate, U+FFFE or U+FFFF), xmlNeedsEscape is
// true and xmlEscaped writes each backslash doubled and each such character as "\u" and four
// hexadecimal digits; xmlUnescaped reads that form back. Other texts are written as they are.
bool xmlNeedsEscape(QStringView text);
QString xmlEscaped(QStringView text);
QString xmlUnescaped(QStringView text);
// Writes element text keeping every character a reader must see: CR (which a reader would
// otherwise fold into the line break), DEL and the controls U+0080-U+009F as character references.
void writeXmlText(QXmlStreamWriter& xml, QStringView text);
// Writes a value's text into the element just started: escaped, with the attribute
// escaped="Yes", when xmlNeedsEscape, and through writeXmlText.
inline const QString kEscapedAttribute = QStringLiteral("escaped");
void writeXmlValue(QXmlStreamWriter& xml, const QString& text);

// A parameter default or value text for a parameter value type (7, 8, 9, 10, 11, 12, 16).
QVariant parameterValue(const QString& text, int valueType);

} // namespace ReportValue
