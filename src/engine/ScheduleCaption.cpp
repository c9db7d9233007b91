/*
 * Builds the main window's caption state from the schedule's running flag. The flag decides which
 * command is enabled and whether the timed stop or the timed start is shown, and the clock note is
 * always appended last. StartSchedule and StopSchedule set the flag through chooseRunning and then
 * rebuild the state through DisplayCaption, so the returned caption always matches the flag just
 * set.
 */
#include "engine/ScheduleCaption.h"

#include "core/DateText.h"
#include "core/QxDate.h"
#include "store/clsSchedule.h"

namespace ScheduleCaption {

ScheduleCaptionState DisplayCaption(const clsSchedule& schedule, const QString& clockNote)
{
    ScheduleCaptionState state;
    const QString prefix = QString::fromLatin1(kCaptionPrefix);
    if (schedule.bRunning()) {
        state.caption = prefix + QStringLiteral(" (active: %1)").arg(schedule.ActiveCount());
        state.startEnabled = false;
        state.stopEnabled = true;
        // The timer note is added only for a non-empty StopTime, giving for example "... (active:
        // 3) (Will stop on timer at <time>)".
        if (!schedule.StopTime().isEmpty())
            state.caption += QStringLiteral(" (Will stop on timer at ") + schedule.StopTime() + u')';
    } else {
        state.caption = prefix + QStringLiteral(" (stopped)");
        state.startEnabled = true;
        state.stopEnabled = false;
        if (!schedule.StartTime().isEmpty())
            state.caption += QStringLiteral(" (Will start on timer at ") + schedule.StartTime() + u')';
    }
    // Appended after either branch; an empty note leaves the caption unchanged.
    state.caption += clockNote;
    return state;
}

ScheduleCaptionState StartSchedule(clsSchedule& schedule, const QString& clockNote)
{
    schedule.chooseRunning(true);
    return DisplayCaption(schedule, clockNote);
}

ScheduleCaptionState StopSchedule(clsSchedule& schedule, const QString& clockNote)
{
    schedule.chooseRunning(false);
    return DisplayCaption(schedule, clockNote);
}

QString clockWentBackNote(const QxDate& from, const QxDate& to)
{
    return QStringLiteral(" (clock went back from %1 to %2)")
        .arg(DateText::formatDateTime(from), DateText::formatDateTime(to));
}

} // namespace ScheduleCaption
