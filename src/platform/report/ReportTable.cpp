#include "platform/report/ReportTable.h"

#include <algorithm>

QList<ReportPage> paginate(const ReportTable& table)
{
    const int perPage = std::max(1, table.rowsPerPage);
    QList<ReportPage> pages;
    int first = 0;
    do {
        ReportPage page;
        page.number = int(pages.size()) + 1;
        page.firstRow = first;
        page.rowCount = std::min(perPage, int(table.rows.size()) - first);
        pages.append(page);
        first += perPage;
    } while (first < table.rows.size());
    return pages;
}

int pageCount(const ReportTable& table, qsizetype rowCount)
{
    const qsizetype perPage = std::max(1, table.rowsPerPage);
    return int(std::max<qsizetype>(1, (rowCount + perPage - 1) / perPage));
}
