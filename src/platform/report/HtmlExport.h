#pragma once

#include "platform/report/ExportOptions.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <QString>

#include <memory>

// HTML exports (types 24 and 32), written as the rows are read. With separated pages off, the
// whole report is one file; on, each page of the page model is a file of its own: the first at
// the path, page n beside it as base name + "-" + n, with links between the pages when the page
// navigator option is on. With separated pages the rows wait in a scratch file and the pages are
// written at finish(), once their count is known.
namespace HtmlExport {

std::unique_ptr<ReportExport::RowStream> open(const QString& path, const ExportOptions& options);

} // namespace HtmlExport
