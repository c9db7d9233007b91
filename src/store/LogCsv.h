#pragma once

#include <QString>

class clsLog;

// The run-log export "QuilvexLog.csv": a header line, then one line per entry not marked "DEL",
// in log order: report id, start, finish, next run and message quoted, the page count bare.
// UTF-8, lines ended by CR LF; a double quote inside a field is doubled, so line breaks and
// commas stay inside their field for every CSV reader.
namespace LogCsv {

QString fileName(); // the export file in the program folder

QByteArray text(clsLog& log);
// Writes the export through a temporary file that replaces the old one only when complete;
// false with the reason when it could not be written (an earlier export is then unchanged).
bool write(clsLog& log, const QString& path, QString* error);

} // namespace LogCsv
