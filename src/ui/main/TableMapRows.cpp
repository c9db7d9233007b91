/*
 * Turns the rows of a table-map grid into the list to store. Blank rows are dropped. A row naming
 * a new table but no original stops the check with a message. The rows kept must fit within
 * kCapacity.
 */
#include "ui/main/TableMapRows.h"

namespace TableMapRows {

bool rowsToStore(const QList<TableMaps::Row>& gridRows, QList<TableMaps::Row>* rows, QString* message)
{
    rows->clear();
    for (int i = 0; i < gridRows.size(); ++i) {
        const TableMaps::Row& row = gridRows[i];
        // Rows with all three cells empty are skipped, so gaps in the grid neither fail nor count
        // toward the capacity.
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
    // Counted after blanks are left out, e.g. 3 more kept rows than kCapacity asks to delete 3. On
    // a false return, rows holds what was appended so far.
    if (rows->size() > kCapacity) {
        *message = QStringLiteral("The table map holds at most %1 rows; please delete %2 of them.")
                       .arg(kCapacity)
                       .arg(rows->size() - kCapacity);
        return false;
    }
    return true;
}

} // namespace TableMapRows
