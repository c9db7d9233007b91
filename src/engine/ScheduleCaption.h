#pragma once

#include <QString>

class clsSchedule;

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

} // namespace ScheduleCaption
