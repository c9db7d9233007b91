#pragma once

#include "engine/LogonList.h"

#include <QString>

#include <memory>

class Report;
class ReportApplication;

// The report engine objects of one run: its application object, the report it opened and the
// database logons made for it. A run creates one on its stack; while it lives it is the run in
// progress that qxShared::CrystalApp() and qxShared::CrystalReport() name. When it ends, however
// it ends, it logs off every server it logged on and releases the report, then the application.
//
// Windows and menu commands that open reports keep objects of their own and never become the
// run in progress, so nothing they do replaces or releases a run's report.
class RunContext
{
public:
    RunContext();
    ~RunContext();
    RunContext(const RunContext&) = delete;
    RunContext& operator=(const RunContext&) = delete;

    ReportApplication& application() { return *m_application; }
    Report* report() const { return m_report.get(); }
    // Opens a report file as this run's report, replacing the one it had. Engine failures are
    // raised to the caller (and leave the run without a report).
    Report& openReport(const QString& path);
    LogonList& logons() { return m_logons; }

    // The innermost run in progress; nullptr outside every run.
    static RunContext* current();

private:
    std::unique_ptr<ReportApplication> m_application;
    std::unique_ptr<Report> m_report;
    LogonList m_logons;
};

namespace qxShared {
// The objects of the run in progress; nullptr outside a run or before it opened its report.
ReportApplication* CrystalApp();
Report* CrystalReport();
} // namespace qxShared

namespace basQuilvex7 {
// The name of the report collection being run; empty outside a collection run.
extern QString CollectionName;
} // namespace basQuilvex7
