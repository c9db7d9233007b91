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

// Active: "... (active: n)" plus the timed stop; stopped: "... (stopped)" plus the timed start;
// then the heartbeat's clock note (empty until the clock went back).
ScheduleCaptionState DisplayCaption(const clsSchedule& schedule, const QString& clockNote);
// The Start Schedule and Stop Schedule commands: switch the schedule (it is not saved here) and
// give the new caption state.
ScheduleCaptionState StartSchedule(clsSchedule& schedule, const QString& clockNote);
ScheduleCaptionState StopSchedule(clsSchedule& schedule, const QString& clockNote);

// What every caption ends with once a tick found the clock gone back from one time to another:
// " (clock went back from <from> to <to>)".
QString clockWentBackNote(const QxDate& from, const QxDate& to);

} // namespace ScheduleCaption
