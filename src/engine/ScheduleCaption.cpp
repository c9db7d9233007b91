#include "engine/ScheduleCaption.h"

#include "store/clsSchedule.h"

namespace ScheduleCaption {

ScheduleCaptionState DisplayCaption(const clsSchedule& schedule)
{
    ScheduleCaptionState state;
    const QString prefix = QString::fromLatin1(kCaptionPrefix);
    if (schedule.bRunning()) {
        state.caption = prefix + QStringLiteral(" (active: %1)").arg(schedule.ActiveCount());
        state.startEnabled = false;
        state.stopEnabled = true;
        if (!schedule.StopTime().isEmpty())
            state.caption += QStringLiteral(" (Will stop on timer at ") + schedule.StopTime() + u')';
    } else {
        state.caption = prefix + QStringLiteral(" (stopped)");
        state.startEnabled = true;
        state.stopEnabled = false;
        if (!schedule.StartTime().isEmpty())
            state.caption += QStringLiteral(" (Will start on timer at ") + schedule.StartTime() + u')';
    }
    return state;
}

ScheduleCaptionState StartSchedule(clsSchedule& schedule)
{
    schedule.chooseRunning(true);
    return DisplayCaption(schedule);
}

ScheduleCaptionState StopSchedule(clsSchedule& schedule)
{
    schedule.chooseRunning(false);
    return DisplayCaption(schedule);
}

} // namespace ScheduleCaption
