#pragma once

#include <QString>

#include <functional>

class Report;

// The steps of a run that talk to databases and printers, replaceable so the run can use the
// program's logon and printing modules. The defaults: no stored logons (the report's own
// connection properties are used), log-off of the run's logons, table rules applied to the
// table locations, printing through CUPS.
namespace JobSteps {

struct Hooks
{
    // Logs the report on; the logon error text, empty when none.
    std::function<QString(Report& report, const QString& reportId)> logon;
    // Logs off what the run logged on.
    std::function<void()> logoff;
    // Applies one table rule "old=new" to the report's table locations.
    std::function<void(Report& report, const QString& rule)> applyTableMap;
    // Prints on one printer; the failure's description, empty when the print went out.
    std::function<QString(Report& report, const QString& printer, int copies)> print;
};

Hooks& hooks();
// Puts the default steps back.
void resetHooks();

} // namespace JobSteps

namespace basQuilvex7 {

// Runs the current job as a report job: open, logon, parameters, read, export to disk, mail or
// printers, run-log records and notices, log-off, LastRun and the schedule saved. The caller
// made the job current and set it in progress. Nothing escapes: failures become records.
void RunReportJob();

} // namespace basQuilvex7

namespace ReportJob {

// The notice texts a run sends when the job has none of its own.
QString errorNoticeText(const QString& reportId, const QString& name, const QString& failure);
QString diskNoticeText(const QString& reportId, const QString& name);
QString deliveryNoticeText(const QString& reportId, const QString& name);

// "(" + number + ") " + description.
QString errorText(int number, const QString& description);

} // namespace ReportJob
