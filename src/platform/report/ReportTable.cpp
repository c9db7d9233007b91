/*
 * Splits a report's own rows, then each subreport's rows, into numbered pages of rowsPerPage rows
 * each, and counts those pages without building them.
 */
#include "platform/report/ReportTable.h"

#include <algorithm>

namespace {

// Appends the pages of rowCount rows of one table, rowsPerPage on each.
void appendPages(QList<ReportPage>* pages, qsizetype rowCount, int rowsPerPage, int subreport)
{
    // A rowsPerPage of zero or less is read as one row per page.
    const int perPage = std::max(1, rowsPerPage);
    int first = 0;
    // The do-while gives a table with no rows a single page whose rowCount is 0.
    do {
        ReportPage page;
        // Numbering continues across tables, because pages already holds every earlier page.
        page.number = int(pages->size()) + 1;
        page.firstRow = first;
        // The last page takes the remainder: 90 rows at 40 per page give 40, 40 and 10.
        page.rowCount = int(std::min<qsizetype>(perPage, rowCount - first));
        page.subreport = subreport;
        pages->append(page);
        first += perPage;
    } while (first < rowCount);
}

} // namespace

QList<ReportPage> drawnPages(const ReportTable& table)
{
    return drawnPages(table, table.rows.size());
}

QList<ReportPage> drawnPages(const ReportTable& table, qsizetype rowCount)
{
    QList<ReportPage> pages;
    appendPages(&pages, rowCount, table.rowsPerPage, -1);
    for (qsizetype i = 0; i < table.subreports.size(); ++i)
        appendPages(&pages, table.subreports.at(i).rows.size(), table.rowsPerPage, int(i));
    return pages;
}

int pageCount(const ReportTable& table, qsizetype rowCount)
{
    const qsizetype perPage = std::max(1, table.rowsPerPage);
    // Rounds up, with a minimum of one: 0 rows give 1 page, and 81 rows at 40 per page give 3.
    return int(std::max<qsizetype>(1, (rowCount + perPage - 1) / perPage));
}

int drawnPageCount(const ReportTable& table, qsizetype rowCount)
{
    qsizetype pages = pageCount(table, rowCount);
    for (const ReportTable& subreport : table.subreports)
        pages += pageCount(table, subreport.rows.size()); // the report's rows per page
    return int(pages);
}
