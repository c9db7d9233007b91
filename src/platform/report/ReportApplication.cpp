#include "platform/report/ReportApplication.h"

#include "platform/report/OdbcPool.h"
#include "platform/report/Report.h"
#include "platform/report/ReportFile.h"

#include <QFileInfo>

ReportApplication::ReportApplication() = default;
ReportApplication::~ReportApplication() = default;

std::unique_ptr<Report> ReportApplication::openReport(const QString& path)
{
    std::shared_ptr<const ReportDefinition> definition = ReportFile::read(path);
    return std::unique_ptr<Report>(new Report(this, definition, QFileInfo(path).absoluteFilePath(), nullptr));
}

void ReportApplication::logOffServer(const QString& dllName, const QString& server, const QString& database)
{
    OdbcPool::logOff(dllName, server, database);
}
