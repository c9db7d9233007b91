#pragma once

#include "core/QxDate.h"

#include <QString>

#include <cstdint>

// Writes run-log records. Each record rewrites the whole run-log file (and with it the log status
// page) with the records the file holds, so records written by a nested timer tick are kept; the
// running program holds none of them between records (clsLog::AppendRecord).
namespace RunLogFile {

// One record: start and finish stored to the minute, the text on one line (oneLine).
void Append(const QString& reportId, const QxDate& start, const QxDate& finish, const QString& nextRun,
            const QString& text, int32_t pages);

// A text as one record line: the lines of a text that has several (a server's reply ends in CR LF)
// joined by "; ", each without the spaces around it, empty lines left out.
QString oneLine(const QString& text);

// A record in the name of the job in progress (empty report id when none), started and
// finished now; the in-progress mark stays.
void AppendForJobInProgress(const QString& text);

// The last record that could not be written (the run log could not be read or saved), with
// the reason; empty once a record is written again. It goes to standard error and the live
// status page, since the run log cannot hold it.
QString lastFailure();

} // namespace RunLogFile
