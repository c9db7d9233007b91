#pragma once

#include "platform/report/ExportOptions.h"
#include "platform/report/ReportTable.h"

#include <QString>

// The export writers for every format type except the report file itself (types 1 and 33,
// which the report writes): picks the file the options name and the writer of the format type.
namespace ReportExport {

// The file a format type writes: the HTML file name (types 24, 32) or the XML file name (37)
// when set, else the disk file name. Empty when the options name none. A relative name is
// taken in the program folder; "\" separates folders like "/".
QString targetPath(const ExportOptions& options);
// The same name as the options hold it.
QString namedPath(const ExportOptions& options);

// Writes the table; throws ReportError (NoFileName, UnknownFormat, ExportFailed).
void write(const ReportTable& table, const ExportOptions& options);

// Writes a whole file through a temporary file; false and *error on failure.
bool saveFile(const QString& path, const QByteArray& content, QString* error);

} // namespace ReportExport
