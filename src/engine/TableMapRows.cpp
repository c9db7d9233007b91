/*
 * Works out which grid rows the table mapping dialog stores. Each grid row is first matched
 * against a working copy of the loaded rows, and a match is stored unchecked. Any other row is
 * dropped when wholly empty, and refused when it names a new table but no original. The capacity
 * is checked last, on the rows that remain.
 */
#include "engine/TableMapRows.h"

#include <algorithm>

namespace TableMapRows {

namespace {

bool sameRow(const TableMaps::Row& a, const TableMaps::Row& b)
{
    return a.reportId == b.reportId && a.originalTable == b.originalTable && a.newTable == b.newTable;
}

} // namespace

bool rowsToStore(const QList<TableMaps::Row>& gridRows, const QList<TableMaps::Row>& loadedRows,
                 QList<TableMaps::Row>* rows, QString* message)
{
    rows->clear();
    QList<TableMaps::Row> unmatched = loadedRows;
    for (int i = 0; i < gridRows.size(); ++i) {
        const TableMaps::Row& row = gridRows[i];
        const auto loaded = std::find_if(unmatched.begin(), unmatched.end(),
                                         [&row](const TableMaps::Row& l) { return sameRow(l, row); });
        if (loaded != unmatched.end()) {
            // Erasing the match lets each loaded row vouch only once: with one loaded row R and
            // two grid rows equal to R, the second grid row is checked like a new row.
            unmatched.erase(loaded);
            rows->append(row);
            continue;
        }
        if (row.reportId.isEmpty() && row.originalTable.isEmpty() && row.newTable.isEmpty())
            continue;
        if (row.originalTable.isEmpty() && !row.newTable.isEmpty()) {
            *message = QStringLiteral("Row %1 maps to \"%2\" but names no Database to replace. "
                                      "Please enter the Database or clear the row.")
                           .arg(i + 1)
                           .arg(row.newTable);
            return false;
        }
        rows->append(row);
    }
    // Checked after empty rows are dropped, so 103 grid rows with 2 empty ones still fit within
    // kCapacity 101.
    if (rows->size() > kCapacity) {
        *message = QStringLiteral("The table map holds at most %1 rows; please delete %2 of them.")
                       .arg(kCapacity)
                       .arg(rows->size() - kCapacity);
        return false;
    }
    return true;
}

} // namespace TableMapRows
