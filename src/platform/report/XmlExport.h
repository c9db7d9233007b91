#pragma once

#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <memory>

#include <QString>

// XML export (type 37): the report's title, its columns with their types, and one element per
// row holding one element per field; subreports follow as nested reports.
namespace XmlExport {
// The document written as the rows are read.
std::unique_ptr<ReportExport::RowStream> open(const QString& path);
} // namespace XmlExport
