#pragma once

#include "core/QxDate.h"

#include <QString>

// The text under the job editor's first-run date: the weekday of the chosen date or, for the
// frequencies that follow a calendar, where that calendar puts the run. Display only: the stored
// next run is the chosen date and time.
namespace FirstRunPreview {

inline constexpr auto kNoCalendarFile = "No Filename specified";

// day: the chosen date; hour and minute: the chosen time; calendarFile: the job's custom
// calendar file. "Now" is the program's clock; the business steps read the schedule's settings.
QString text(const QString& frequency, const QxDate& day, int hour, int minute, const QString& calendarFile);

} // namespace FirstRunPreview
