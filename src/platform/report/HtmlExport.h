#pragma once

#include "platform/report/ExportOptions.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <QString>
#include <QStringList>

// HTML exports (types 24 and 32). With separated pages off, the whole report is one file; on,
// each page of the page model is a file of its own: the first at the path, page n beside it as
// base name + "-" + n, with links between the pages when the page navigator option is on.
namespace HtmlExport {

bool write(const ReportTable& table, const QString& path, const ExportOptions& options, QString* error);
// The files an export to path writes, in page order.
QStringList pageFiles(const ReportTable& table, const QString& path, const ExportOptions& options);
// The same export written as the rows are read. With separated pages the rows wait in a scratch
// file and the pages are written at finish(), once their count is known.
std::unique_ptr<ReportExport::RowStream> open(const QString& path, const ExportOptions& options);

} // namespace HtmlExport
