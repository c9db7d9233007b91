#pragma once

#include "core/QxDate.h"

#include <QString>
#include <QStringList>

#include <cstdint>

// The checks and texts of the program-wide settings dialogs, apart from their windows.
namespace SettingValues {

// The business calendar's lists.
QStringList businessWeeks();  // "Monday-Friday", "Monday-Saturday"
QStringList businessMonths(); // The day at the hour and minute texts, each a whole number in its range; false
                              // for anything else.
bool moment(const QDate& day, const QString& hour, const QString& minute, QxDate* when);

// "First Day", "Last Day"
QStringList hourEntries();     // "0" .. "23"
QStringList quarterEntries();  // "0", "15", "30", "45"
QStringList minuteEntries();   // "0" .. "59"
QStringList intervalEntries(); // "5" .. "60" by 5, "90", "120", "180", "240", "360"
inline constexpr int kLowestInterval = 1;
inline constexpr int kHighestInterval = 360; // the list's own longest interval
inline constexpr int kDefaultInterval = 60;
inline constexpr int kHighestBusinessMonth = 32767;

// The day at the hour and minute texts, each a whole number in its range; false for anything else.
bool moment(const QDate& day, const QString& hour, const QString& minute, QxDate* when);

// "First Day", "Last Day" or a whole number of days from 1: anything else would make a
// business-month job fall due on every tick.
bool isBusinessMonth(const QString& text);

// The holiday list as the schedule keeps it: the bare file name for a file of the program
// folder (found there by name), the full path for a file anywhere else.
QString holidayListName(const QString& chosenPath);

} // namespace SettingValues
