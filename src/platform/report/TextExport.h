#pragma once

#include "platform/report/ExportOptions.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <QString>

#include <memory>

// Fixed-width text exports. Columns take their report widths; numbers stand right-aligned.
namespace TextExport {

// Record format (type 3): one fixed-width record per row, no headings, no separators.
std::unique_ptr<ReportExport::RowStream> openRecords(const QString& path);
// Text (type 8): title and headings, then the rows; the lines are as wide as the characters per
// inch allow on the page's printable width, and the headings repeat every lines-per-page lines.
std::unique_ptr<ReportExport::RowStream> openText(const QString& path, const ExportOptions& options);
// Paginated text (type 10): the pages of the page model, each with the title, its page number
// and the headings, separated by form feeds.
std::unique_ptr<ReportExport::RowStream> openPaginated(const QString& path, const ExportOptions& options);

// Characters on one line for these options and the table's orientation.
int lineWidth(const ReportTable& table, const ExportOptions& options);

} // namespace TextExport
