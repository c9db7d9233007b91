#pragma once

#include <QString>

#include <functional>

class Report;

// The logon step of a run, replaceable so a test can act while a run is in progress. The
// default is Connect9::LogonReport into the run's logon list.
namespace JobSteps {

struct Hooks
{
    // Logs the report on; the logon error text, empty when none.
    std::function<QString(Report& report, const QString& reportId)> logon;
};

// Test hook: a test replaces a step through hooks(); the run calls the steps through it too.
Hooks& hooks();
// Test hook: puts the default steps back.
void resetHooks();

} // namespace JobSteps

namespace basQuilvex7 {

// Runs the running job (RunningJob::current()) as a report job: open, logon, parameters, read,
// export to disk, mail or printers, run-log records and notices, log-off, LastRun and the
// schedule saved. The caller set the job in progress. Nothing escapes: failures become records.
void RunReportJob();

} // namespace basQuilvex7

namespace ReportJob {

// The notice texts a run sends when the job has none of its own.
QString errorNoticeText(const QString& reportId, const QString& name, const QString& failure);
QString diskNoticeText(const QString& reportId, const QString& name);
QString deliveryNoticeText(const QString& reportId, const QString& name);

// Why a print found no printer ("Could not find printer=" or, with none installed, "Could not
// print to " + name): the failure text of the error notice after such a print.
QString missingPrinterText(const QString& printer);

// "(" + number + ") " + description.
QString errorText(int number, const QString& description);

// Whether an error number is a failure of writing the export file, as against reading the rows.
bool isWriteFailure(int number);

// "Mail could not be sent to " + the recipients as the job names them, then " - " + why, when
// known.
QString mailFailureText(const QString& recipients, const QString& reason);

} // namespace ReportJob
