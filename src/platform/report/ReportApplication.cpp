/*
 * Opens report files into top-level Report objects and passes server log-offs to the process-wide
 * connection pool. Both open methods resolve the path against the program folder and differ only
 * in which ReportFile reader they use.
 */
#include "platform/report/ReportApplication.h"

#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/Report.h"
#include "platform/report/ReportFile.h"

#include <QDir>
#include <QFileInfo>

ReportApplication::ReportApplication() = default;
ReportApplication::~ReportApplication() = default;

std::unique_ptr<Report> ReportApplication::openReport(const QString& path)
{
    // Jobs may name their report relative to the program folder, with either separator.
    const QString file = ProgramFolder::locate(path);
    std::shared_ptr<const ReportDefinition> definition = ReportFile::read(file);
    // A null parent makes this a main report, and the absolute path is kept so that filePath()
    // does not depend on the current folder.
    return std::unique_ptr<Report>(new Report(this, definition, QFileInfo(file).absoluteFilePath(), nullptr));
}

std::unique_ptr<Report> ReportApplication::openChosenReport(const QString& path)
{
    const QString file = ProgramFolder::locate(path);
    std::shared_ptr<const ReportDefinition> definition = ReportFile::readChosen(file);
    return std::unique_ptr<Report>(new Report(this, definition, QFileInfo(file).absoluteFilePath(), nullptr));
}

void ReportApplication::logOffServer(const QString& dllName, const QString& server, const QString& database)
{
    OdbcPool::logOff(dllName, server, database);
}
