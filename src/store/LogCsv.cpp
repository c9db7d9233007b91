/*
 * Builds the run-log CSV by walking clsLog with Locate in index order, leaving out entries whose
 * report id is "DEL", and hands the bytes to SaveFiles::write.
 */
#include "store/LogCsv.h"

#include "platform/ProgramFolder.h"
#include "platform/SaveFile.h"
#include "store/clsLog.h"

namespace LogCsv {

namespace {

void quoted(QByteArray& out, const QString& field)
{
    out += '"';
    // Quotes are doubled after UTF-8 encoding: a"b becomes "a""b".
    QByteArray bytes = field.toUtf8();
    bytes.replace("\"", "\"\"");
    out += bytes;
    out += '"';
}

} // namespace

QString fileName()
{
    return ProgramFolder::file(QStringLiteral("QuilvexLog.csv"));
}

QByteArray text(clsLog& log)
{
    QByteArray out = "\"ReportID\",\"Start\",\"Finish\",\"NextRun\",\"Description\",\"Pages\"\r\n";
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        if (log.ReportID() == QLatin1String("DEL"))
            continue;
        for (const QString& field :
             {log.ReportID(), log.LogDateTxt(), log.FinishDateTxt(), log.NextDate(), log.LogText()}) {
            quoted(out, field);
            out += ',';
        }
        // The page count is the last field, unquoted, with no comma after it.
        out += log.PagesText().toUtf8();
        out += "\r\n";
    }
    return out;
}

bool write(clsLog& log, const QString& path, QString* error)
{
    // An empty reason from SaveFiles::write means success.
    const QString reason = SaveFiles::write(path, text(log));
    if (reason.isEmpty())
        return true;
    *error = reason;
    return false;
}

} // namespace LogCsv
