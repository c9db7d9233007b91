// The viewer's rows kept in a scratch file: read back by their place, exactly as they went in.
#include "platform/report/ReportRowSpool.h"

#include <QDate>

#include <gtest/gtest.h>

namespace {

QVariantList rowNumber(qsizetype r)
{
    return {qlonglong(r), r + 0.25, QDate(2026, 1, 1).addDays(r), QStringLiteral("Row %1").arg(r),
            r % 7 == 0 ? QVariant() : QVariant(r % 2 == 0)};
}

QList<QVariantList> rowsFrom(qsizetype first, qsizetype count)
{
    QList<QVariantList> rows;
    for (qsizetype r = first; r < first + count; ++r)
        rows << rowNumber(r);
    return rows;
}

} // namespace

TEST(ReportRowSpool, ReadsBackAnyRunOfRowsExactly)
{
    constexpr qsizetype kRows = 200;
    constexpr qsizetype kShare = 50;
    ReportRowSpool spool;
    struct Case
    {
        const char* name;
        qsizetype first;
        qsizetype count;
        qsizetype expected; // rows there are from first on, at most count
    };
    const Case cases[] = {
        {"the first row", 0, 1, 1},   {"across a step of the index", 63, 2, 2},
        {"a whole step", 64, 64, 64}, {"past the last row", 130, 100, 70},
        {"the last row", 199, 5, 1},  {"after the last row", 200, 1, 0},
        {"nothing", 10, 0, 0},
    };
    // Read between the shares too: the rows after a read go on at the end.
    for (qsizetype first = 0; first < kRows; first += kShare) {
        ASSERT_TRUE(spool.append(rowsFrom(first, kShare))) << spool.error().toStdString();
        QList<QVariantList> rows;
        ASSERT_TRUE(spool.read(first / 2, 3, &rows)) << spool.error().toStdString();
        EXPECT_EQ(rows, rowsFrom(first / 2, 3));
    }
    EXPECT_EQ(spool.rowCount(), kRows);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QList<QVariantList> rows;
        ASSERT_TRUE(spool.read(c.first, c.count, &rows)) << spool.error().toStdString();
        EXPECT_EQ(rows, rowsFrom(c.first, c.expected));
    }

    // Cleared, it holds the next rows alone.
    spool.clear();
    EXPECT_EQ(spool.rowCount(), 0);
    ASSERT_TRUE(spool.append(rowsFrom(500, 3)));
    QList<QVariantList> rows;
    ASSERT_TRUE(spool.read(0, 10, &rows));
    EXPECT_EQ(rows, rowsFrom(500, 3));
}
