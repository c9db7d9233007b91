// What the table mapping dialog keeps of its grid.
#include "engine/TableMapRows.h"

#include <gtest/gtest.h>

namespace {

// Fields are filled in declaration order: the checks below read the third argument back as
// newTable and the second as originalTable.
TableMaps::Row row(const char* id, const char* original, const char* replacement)
{
    return {QString::fromUtf8(id), QString::fromUtf8(original), QString::fromUtf8(replacement)};
}

} // namespace

TEST(TableMapRows, KeepsWholeRowsAndDropsEmptyOnes)
{
    // The all-empty middle row is dropped. The third row names only the table it replaces and is
    // kept, so two rows remain.
    const QList<TableMaps::Row> grid = {row("1", "Sales", "Sales2026"), row("", "", ""),
                                        row("", "Stock", "")};
    QList<TableMaps::Row> rows;
    QString message;
    ASSERT_TRUE(TableMapRows::rowsToStore(grid, {}, &rows, &message));
    ASSERT_EQ(rows.size(), 2);
    EXPECT_EQ(rows[0].newTable, "Sales2026");
    EXPECT_EQ(rows[1].originalTable, "Stock");
    EXPECT_TRUE(message.isEmpty());
}

TEST(TableMapRows, RefusesANewTableWithoutTheOneItReplacesUnlessItWasLoaded)
{
    const TableMaps::Row halfRow = row("2", "", "Orders2026");
    QList<TableMaps::Row> rows;
    QString message;
    // The refused row has a new table but no original. The message quotes the row's "2" and its
    // replacement name.
    EXPECT_FALSE(TableMapRows::rowsToStore({row("1", "A", "B"), halfRow}, {}, &rows, &message));
    EXPECT_EQ(message, "Row 2 maps to \"Orders2026\" but names no Database to replace. "
                       "Please enter the Database or clear the row.");

    // A row as it was loaded is stored as it stands, once for each loaded copy.
    message.clear();
    // The second argument lists rows as they were loaded. Each loaded copy lets one identical
    // incomplete row through, so one copy passes and two fail.
    ASSERT_TRUE(TableMapRows::rowsToStore({halfRow}, {halfRow}, &rows, &message));
    EXPECT_EQ(rows.size(), 1);
    EXPECT_FALSE(TableMapRows::rowsToStore({halfRow, halfRow}, {halfRow}, &rows, &message));
}

TEST(TableMapRows, RefusesMoreRowsThanTheStoreHolds)
{
    // Rows may share an id; only their number is checked here.
    QList<TableMaps::Row> grid;
    for (int i = 0; i < TableMapRows::kCapacity; ++i)
        grid.append(row("1", "A", "B"));
    QList<TableMaps::Row> rows;
    QString message;
    EXPECT_TRUE(TableMapRows::rowsToStore(grid, {}, &rows, &message));
    grid.append(row("1", "A", "B"));
    grid.append(row("1", "A", "B"));
    // Going by the message, kCapacity is 101: 101 + 2 = 103 rows, and 103 - 101 asks to delete 2.
    EXPECT_FALSE(TableMapRows::rowsToStore(grid, {}, &rows, &message));
    EXPECT_EQ(message, "The table map holds at most 101 rows; please delete 2 of them.");
}
