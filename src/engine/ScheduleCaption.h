#pragma once

#include <QString>

class clsSchedule;
class QxDate;

// What the main window shows of the schedule's state: its caption and which of Start Schedule
// and Stop Schedule is enabled. The window only applies it.
struct ScheduleCaptionState
{
    QString caption;
    bool startEnabled = false;
    bool stopEnabled = false;
};

namespace ScheduleCaption {

inline constexpr const char* kCaptionPrefix = "QuilvexMANAGER - File and Report Manager";

// Active: "... (active: n)" plus the timed stop; stopped: "... (stopped)" plus the timed start.
ScheduleCaptionState DisplayCaption(const clsSchedule& schedule);
// The Start Schedule and Stop Schedule commands: switch the schedule (it is not saved here) and
// give the new caption state.
ScheduleCaptionState StartSchedule(clsSchedule& schedule);
ScheduleCaptionState StopSchedule(clsSchedule& schedule);

// Once a tick found the clock gone back, every caption ends with " (clock went back from <from>
// to <to>)" for the rest of the session, the latest jump shown.
void noteClockWentBack(const QxDate& from, const QxDate& to);
void clearClockNote();

} // namespace ScheduleCaption
