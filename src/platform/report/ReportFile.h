#pragma once

#include "platform/report/ReportDefinition.h"

#include <QString>

#include <memory>

// Reads and writes report files (docs/report-format.md).
namespace ReportFile {

// Throws ReportError (FileNotFound, BadReportFile).
std::shared_ptr<ReportDefinition> read(const QString& path);
std::shared_ptr<ReportDefinition> parse(const QByteArray& xml);

QByteArray serialize(const ReportDefinition& definition);
// Writes through a temporary file; false and *error on failure.
bool write(const ReportDefinition& definition, const QString& path, QString* error);

} // namespace ReportFile
