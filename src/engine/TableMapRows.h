#pragma once

#include "engine/TableMaps.h"

#include <QList>
#include <QString>

// What the table mapping dialog saves of its grid: entirely empty rows are dropped; a row that
// names a new table without the table it replaces is refused, as is a map longer than the
// store's capacity. A row as it was loaded is stored as it stands: only rows the user added or
// changed are checked and dropped.
namespace TableMapRows {

inline constexpr int kCapacity = 101;

// The rows to store, or false with the message that tells the user why not (rows counted from
// 1 as the grid shows them). Each loaded row vouches for one grid row equal to it.
bool rowsToStore(const QList<TableMaps::Row>& gridRows, const QList<TableMaps::Row>& loadedRows,
                 QList<TableMaps::Row>* rows, QString* message);

} // namespace TableMapRows
