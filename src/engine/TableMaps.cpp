/*
 * Builds and applies table-map rows. reportTables turns a report file's table locations into
 * identity rows for the mapping dialog, and sharedRows copies the shared clsMap in order. apply
 * rewrites a location and the logon's server and database names by plain text replacement.
 * ApplyTableMaps joins these for one table while a report logs on, and writes the location back
 * only when a row changed it.
 */
#include "engine/TableMaps.h"

#include "platform/report/DatabaseTable.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "store/clsMap.h"

#include <QFileInfo>

namespace {

void replaceFirst(QString& text, const QString& from, const QString& to)
{
    const qsizetype at = text.indexOf(from);
    if (at >= 0)
        text.replace(at, from.size(), to);
}

} // namespace

namespace TableMaps {

QList<Row> reportTables(const QString& reportId, const QString& reportPath)
{
    QList<Row> rows;
    if (reportPath.isEmpty() || !QFileInfo::exists(reportPath))
        return rows;
    ReportApplication application;
    std::unique_ptr<Report> report = application.openReport(reportPath);
    // Table indices run from 1 through databaseTableCount(), inclusive.
    for (int i = 1; i <= report->databaseTableCount(); ++i) {
        const QString location = report->databaseTable(i).location();
        // Both names start equal, so a row the user leaves unchanged maps the table to itself.
        rows.append({reportId, location, location});
    }
    return rows;
}

QList<Row> sharedRows()
{
    QList<Row> rows;
    clsMap& map = qxShared::Map();
    for (int i = 0; i < map.Count(); ++i) {
        map.Locate(int16_t(i));
        rows.append(Row{map.ReportID(), map.OriginalTable(), map.NewTable()});
    }
    return rows;
}

void apply(const QList<Row>& rows, const QString& reportId, QString& location, QString& server,
           QString& database)
{
    for (const Row& row : rows) {
        // An empty report id applies to every report; any other id must match exactly, letter case
        // included.
        if (!row.reportId.isEmpty() && row.reportId != reportId)
            continue;
        // Rows apply in map order, each to the text the earlier rows left, so a row can rename
        // what an earlier row wrote.
        replaceFirst(location, row.originalTable, row.newTable);
        replaceFirst(server, row.originalTable, row.newTable);
        replaceFirst(database, row.originalTable, row.newTable);
    }
}

} // namespace TableMaps

namespace qxShared {

void ApplyTableMaps(DatabaseTable& table, const QString& reportId, QString& server, QString& database)
{
    const QList<TableMaps::Row> rows = TableMaps::sharedRows();
    // With no rows, the table's location is neither read nor written.
    if (rows.isEmpty())
        return;
    QString location = table.location();
    TableMaps::apply(rows, reportId, location, server, database);
    // setLocation runs only when some row actually changed the text.
    if (location != table.location())
        table.setLocation(location);
}

} // namespace qxShared
