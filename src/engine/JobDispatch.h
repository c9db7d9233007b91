#pragma once

#include <QString>

namespace basQuilvex7 {

// Runs the job with this report id by the kind of its file: a collection, a missing file
// (recorded and mailed), a multi-run definition, a report, a command file for QuilvexGLOBAL, or a
// program started without waiting. The run addresses its job by this id throughout
// (RunningJob) and leaves the schedule's current position alone. The whole run, notices
// included, counts as in progress (JobRunActive) until this returns; a call during a run does
// nothing. While the program folder is not the program's own or the run log cannot take records
// (NothingRunsReason) nothing runs and a message says why (kFolderNotOwnRunText and the reason).
void RunScheduleItem(const QString& reportId);
inline constexpr auto kFolderNotOwnRunText = "The job is not run: ";

// Runs the members of the running collection job (RunningJob::current()) in their order, each
// as the running job while it runs; a member whose job is gone is
// skipped with a record.
void RunCollection();

// Starts QuilvexGLOBAL (its path from the shared "QuilvexGLOBAL" value) with the command file as
// its one argument; true when it started.
bool RunGlobalProcess(const QString& commandFile);

// True while RunScheduleItem is running a job, notices included. The heartbeat starts no job
// while it is set.
bool JobRunActive();

} // namespace basQuilvex7
