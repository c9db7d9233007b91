#pragma once

#include "platform/report/ReportTable.h"

#include <QString>

// The report as a PDF document: the pages of ReportPageLayout, each with the title, the
// column headings and its page number, in the report's paper orientation.
namespace PdfExport {
bool write(const ReportTable& table, const QString& path, QString* error);
} // namespace PdfExport
