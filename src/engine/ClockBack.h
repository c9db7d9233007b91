#pragma once

#include "core/QxDate.h"

#include <QString>

#include <optional>

// A clock set back after it ran ahead: while it was ahead, jobs ran and moved their next runs,
// the next backup and the run log's next clean-up to match it. Found by the heartbeat (a tick
// earlier than the one before) and at start-up (dates the schedule and the run log hold that lie
// after now).
namespace ClockBack {

// A time this much earlier than one seen before means the clock was set back.
inline constexpr int kClockBackMinutes = 5;

// The run log's last record (the jobs' latest last run when the log holds none), when it lies
// after now by more than the limit: the clock went back from there while the program was not
// running.
std::optional<QxDate> aheadAtStart(const QxDate& now);

// The clock went back from `from` to `now`: the plain repeats, the next backup and the run log's
// next clean-up are brought back to their first time after now, the run log records it under
// SCHEDULER. Returns the note the main window's captions end with from then on.
QString wentBack(const QxDate& from, const QxDate& now);

} // namespace ClockBack
