#pragma once

#include "platform/report/ReportTable.h"

#include <QString>

// XML export (type 37): the report's title, its columns with their types, and one element per
// row holding one element per field; subreports follow as nested reports.
namespace XmlExport {
bool write(const ReportTable& table, const QString& path, QString* error);
QByteArray document(const ReportTable& table);
} // namespace XmlExport
