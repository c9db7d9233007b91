#pragma once

#include "core/QxDate.h"

#include <QString>

// The locale-free date texts every stored date is written in, and the one date parser the
// program uses wherever it needs "a valid date" from a text.
namespace DateText {

QString format(const QxDate& date);         // 05-Mar-2007
QString formatDateTime(const QxDate& date); // 05-Mar-2007 09:30 (seconds dropped)

// Accepts, with blanks around:
//   dd-Mmm-yyyy, dd-Mmm-yyyy hh:mm, dd-Mmm-yyyy hh:mm:ss (month in any letter case, day 1 or 2 digits)
//   yyyy-mm-dd, yyyy-mm-dd hh:mm[:ss], yyyy-mm-ddThh:mm[:ss] (ISO)
// Returns false and leaves *date alone for anything else, or for a day that does not exist.
bool parse(const QString& text, QxDate* date);
// Whether the text is exactly what formatDateTime writes for some moment, so that parsing and
// formatting it again would give the same text.
bool isDateTimeText(QStringView text);

// Month number 1..12 of a three-letter English abbreviation in any case; 0 when not one.
int monthFromAbbreviation(const QString& text);
QString monthAbbreviation(int month);

} // namespace DateText
