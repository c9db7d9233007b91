#pragma once

#include <QList>
#include <QString>

class DatabaseTable;

// The table map applied to the tables of a report while it is logged on, and the rows a report
// file gives the table mapping dialog.
namespace qxShared {

// Applies every row of the shared map whose report id is this one (exactly) or empty, in map
// order, to the table's location and to the server and database names the logon gathered:
// each applying row replaces the first occurrence of its old name by its new name.
void ApplyTableMaps(DatabaseTable& table, const QString& reportId, QString& server, QString& database);

} // namespace qxShared

namespace TableMaps {

struct Row
{
    QString reportId;
    QString originalTable;
    QString newTable;
};

// One row per database table of the report file, in the engine's table order, under the report
// id, both names the table's location. An empty path or a missing file gives none; a file the
// engine cannot open raises its failure. Changes no map.
QList<Row> reportTables(const QString& reportId, const QString& reportPath);

// The shared map's rows in order.
QList<Row> sharedRows();

// The map rules on plain texts, for the shared map's rows or any other.
void apply(const QList<Row>& rows, const QString& reportId, QString& location, QString& server,
           QString& database);

} // namespace TableMaps
