#pragma once

#include "core/QxDate.h"

#include <QString>

#include <cstdint>
#include <functional>

// The run-log records of the scheduler. Each record rewrites the whole run-log file (and with it
// the log status page) with the records the file holds, so records written by a nested timer
// tick are kept (RunLogFile::Append).
namespace basQuilvex7 {

// Why no job may run and no inbox file be taken now, with the mend; empty when they may. Nothing
// runs while the program folder is not the program's own (DataFile::folderProblem), nor while the
// run log is there but cannot be read as the program's own (another user's file, say): a run's
// records would reach no file.
QString NothingRunsReason();
inline constexpr auto kRunLogRefusedText = "the run log cannot take the records of a run: ";

// One record: start and finish stored to the minute.
void WriteLogEntry(const QString& reportId, const QxDate& start, const QxDate& finish, const QString& nextRun,
                   const QString& text, int32_t pages);

// The outcome record of the job in progress ("name: text", finished now), which becomes the
// live status page's most recent report; ends the job's in-progress mark and rewrites the page.
// Once an earlier record has ended the mark, the later records of the same run keep its report
// id and name: every record a run writes names its job.
void RecordJobResult(const QxDate& start, const QString& text, int32_t pages);
// Any other record of the job in progress ("name: text", finished now), under the report id and
// name the outcome record has; the in-progress mark stays as it is.
void RecordForJob(const QxDate& start, const QString& text, int32_t pages = 0, const QString& nextRun = {});

// A save the scheduler makes: a file that cannot be written becomes a run-log record under
// reportId ("ERROR: " and the file with the system's reason) instead of an exception. Returns
// whether the file was written.
bool SaveOrRecord(const QString& reportId, const std::function<void()>& save);
// The schedule file saved through qxShared::SaveSchedule, a failure recorded as SaveOrRecord does.
bool SaveSchedule(const QString& reportId);
// The SMTP log saved (qxShared::SaveSmtpLog), a failure recorded under the job in progress.
bool SaveSmtpLog();

} // namespace basQuilvex7

namespace basQXMgr {

// A record in the name of the job in progress (empty report id when none), started and
// finished now; the in-progress mark stays.
void LogCurrentItem(const QString& text);

} // namespace basQXMgr
