#pragma once

#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <QString>

#include <memory>

// The report as a PDF document: the pages of ReportPageLayout, each with the title, the
// column headings and its page number, in the report's paper orientation.
namespace PdfExport {
bool write(const ReportTable& table, const QString& path, QString* error);
// The same document written as the rows are read (see ReportExport::RowStream); throws
// ReportError (ExportFailed).
std::unique_ptr<ReportExport::RowStream> open(const QString& path);
} // namespace PdfExport
