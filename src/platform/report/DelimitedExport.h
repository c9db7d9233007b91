#pragma once

#include "platform/report/ExportOptions.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <QString>

#include <memory>

// Delimited text exports: a heading line, then one line per row.
namespace DelimitedExport {

// Character-separated values (type 5): fields separated by the field delimiter option, texts
// enclosed in the text delimiter option with that delimiter doubled inside them; numbers and
// empty values are written bare.
std::unique_ptr<ReportExport::RowStream> openCsv(const QString& path, const ExportOptions& options);
// Tab-separated values (type 6): texts in double quotes, doubled inside.
std::unique_ptr<ReportExport::RowStream> openTabValues(const QString& path);
// Tab-separated text (type 9): nothing quoted; tabs and line breaks inside values become blanks.
std::unique_ptr<ReportExport::RowStream> openTabText(const QString& path);

} // namespace DelimitedExport
