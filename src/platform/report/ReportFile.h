#pragma once

#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportExport.h"

#include <QString>

#include <memory>

// Reads and writes report files (docs/report-format.md).
namespace ReportFile {

// A report file larger than this is not read (BadReportFile, naming the size and the limit).
inline constexpr qint64 kMaxReportBytes = qint64(256) << 20;

// A report a job runs, or one the program reads for a job: read only as a data file is
// (DataFile::open: the program's own, in folders only the program's user and root can change),
// since its connection string chooses what the driver manager loads. Throws ReportError:
// FileNotFound "File not found: <path>" when nothing is there, FileNotFound with the reason (the
// file or folder refused, its owner or mode and the mend, or the system's reason) when it is
// there but cannot be used, BadReportFile (also for a file past kMaxReportBytes).
std::shared_ptr<ReportDefinition> read(const QString& path);
// A report the user picked by hand to view: read by its name, the user's own choice. Throws as
// read().
std::shared_ptr<ReportDefinition> readChosen(const QString& path);
std::shared_ptr<ReportDefinition> parse(const QByteArray& xml);

QByteArray serialize(const ReportDefinition& definition);
// Writes through a temporary file; false and *error on failure.
bool write(const ReportDefinition& definition, const QString& path, QString* error);
// The definition with saved rows written as the rows are read: each share of rows the stream is
// given becomes saved rows, in order. The file takes its place at finish(); throws ReportError
// (ExportFailed) as ReportExport's streams do.
std::unique_ptr<ReportExport::RowStream> open(const ReportDefinition& definition, const QString& path);

} // namespace ReportFile
