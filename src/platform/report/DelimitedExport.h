#pragma once

#include "platform/report/ExportOptions.h"
#include "platform/report/ReportTable.h"

#include <QString>

// Delimited text exports: a heading line, then one line per row.
namespace DelimitedExport {

// Character-separated values (type 5): fields separated by the field delimiter option, texts
// enclosed in the text delimiter option with that delimiter doubled inside them; numbers and
// empty values are written bare.
bool writeCsv(const ReportTable& table, const QString& path, const ExportOptions& options, QString* error);
// Tab-separated values (type 6): texts in double quotes, doubled inside.
bool writeTabValues(const ReportTable& table, const QString& path, QString* error);
// Tab-separated text (type 9): nothing quoted; tabs and line breaks inside values become blanks.
bool writeTabText(const ReportTable& table, const QString& path, QString* error);

QByteArray csv(const ReportTable& table, const QString& fieldDelimiter, const QString& textDelimiter);

} // namespace DelimitedExport
