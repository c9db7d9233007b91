#pragma once

#include <QString>

#include <cstdint>
#include <optional>

// The two ways the program reads a text as a number.
namespace NumberText {

// The leading number: blanks skipped, reading stops at the first character that cannot continue
// a number, 0 when there is none ("12abc" -> 12, " 2.5" -> 2.5, "abc" -> 0).
double leadingNumber(const QString& text);

// The whole-text conversion: the whole text (blanks around it allowed) must be a number.
// Returns false and leaves *value alone when it is not.
bool wholeNumber(const QString& text, double* value);
bool isWholeNumber(const QString& text);

// A whole number in a range, as every dialog box that asks for a count, a port or a number of
// days reads it: digits with an optional sign, blanks around allowed, nothing else ("12.5",
// "2.5e1", "12abc" and the empty text are refused, not rounded or cut). The value when it lies
// from lowest to highest, nothing otherwise.
std::optional<int64_t> wholeNumberIn(const QString& text, int64_t lowest, int64_t highest);

// Halves to even: 2.5 -> 2, 3.5 -> 4, -2.5 -> -2.
double roundHalfEven(double value);

// Rounded halves to even; QxError::overflow() when the result does not fit.
int16_t toInt16(double value);
int32_t toInt32(double value);

// A port number as the program reads one wherever it is written (mail job files, settings,
// dialogs): the leading number, which must be a whole number from 1 to 65535; QxError naming
// the value otherwise.
inline constexpr int32_t kLowestPort = 1;
inline constexpr int32_t kHighestPort = 65535;
int32_t toPort(const QString& text);
bool isPort(double value);

// The language-neutral number text: one leading blank before zero and positive numbers.
QString signedText(int64_t value);

} // namespace NumberText
