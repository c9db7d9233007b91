#include "engine/RunContext.h"

#include "platform/ProgramFolder.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"

#include <QList>

namespace {
// Runs nest only while one pumps messages and another operation starts; they need not end in
// the order they began, so each removes itself wherever it stands.
QList<RunContext*>& runsInProgress()
{
    static QList<RunContext*> runs;
    return runs;
}
} // namespace

RunContext::RunContext() : m_application(std::make_unique<ReportApplication>())
{
    runsInProgress().append(this);
}

RunContext::~RunContext()
{
    runsInProgress().removeOne(this);
    m_logons.logOffAll(*m_application);
    m_report.reset();
    m_application.reset();
}

Report& RunContext::openReport(const QString& path)
{
    m_report.reset();
    // The report file of a job, a collection member or a multi-run line, as the user wrote it.
    m_report = m_application->openReport(ProgramFolder::locate(path));
    return *m_report;
}

RunContext* RunContext::current()
{
    return runsInProgress().isEmpty() ? nullptr : runsInProgress().last();
}

namespace qxShared {

ReportApplication* CrystalApp()
{
    RunContext* run = RunContext::current();
    return run ? &run->application() : nullptr;
}

Report* CrystalReport()
{
    RunContext* run = RunContext::current();
    return run ? run->report() : nullptr;
}

} // namespace qxShared

namespace basQuilvex7 {
QString CollectionName;
} // namespace basQuilvex7
