#pragma once

#include "core/QxDate.h"

#include <QString>

// The texts the list editor writes into an entry in its date modes, and how it reads an entry
// back into its pickers: holiday dates ("05-Mar-2006") and custom calendar times
// ("05-Mar-2006 09:30").
namespace ListEntryText {

constexpr int kHours = 24;
constexpr int kMinutes = 60;

// What the date pickers start from when a cell is clicked.
struct PickerStart
{
    bool isDate = false; // the cell holds a date; otherwise the pickers show now
    QxDate date;
    int hour = 0;
    int minute = 0;
};

// The cell's date, and its hour and minute when the text holds a ":"; hour and minute 0 otherwise
// (also when the cell is no date: the pickers then start from `now`).
PickerStart pickerStart(const QString& cellText, const QxDate& now);

// "05-Mar-2006" and "05-Mar-2006 07:05".
QString dateEntry(const QxDate& date);
QString dateTimeEntry(const QxDate& date, int hour, int minute);

} // namespace ListEntryText
