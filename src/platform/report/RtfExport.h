#pragma once

#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <QString>

#include <memory>

// The report as a Rich Text document: the title and a table of the rows. "MS Word doc" output
// is the same document (word processors open RTF under a .doc name).
namespace RtfExport {
// The document written as the rows are read.
std::unique_ptr<ReportExport::RowStream> open(const QString& path);
} // namespace RtfExport
