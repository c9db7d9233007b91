#pragma once

#include <QDate>
#include <QList>
#include <QMetaType>
#include <QString>
#include <QVariant>

// The rows a report produced, as every export writer and the printer receive them.
struct ReportColumn
{
    QString name;                              // field name
    QString heading;                           // text shown above the column
    QMetaType::Type type = QMetaType::QString; // QString, Int/LongLong, Double, QDate, QDateTime, Bool
    int width = 12;                            // characters, for fixed-width layouts
};

struct ReportTable
{
    QString title;
    bool landscape = false;
    QDate printDate;      // the report's print date at its read
    int rowsPerPage = 40; // page layout of the report file; fixes the page count
    QList<ReportColumn> columns;
    QList<QVariantList> rows;
    QList<ReportTable> subreports; // rows of the report's subreports, in section order
};

// One page of a report: which rows it shows and its number.
struct ReportPage
{
    int number = 1; // 1-based
    int firstRow = 0;
    int rowCount = 0;
    int subreport = -1; // the rows' table: -1 the report's own, else its place in subreports
};

// The page model of a report, shared by every paged output (PDF, paginated text, HTML pages,
// printing and the viewer): rows per page, and an empty report still has one page.
//
// The pages every drawn output shows (the PDF document, printing, the viewer): the report's own
// pages, then for each subreport in order its pages of the same number of rows under its own
// title and headings (one page when it has no rows), numbered on from the report's.
QList<ReportPage> drawnPages(const ReportTable& table);
// The same for rowCount rows of the report's own, its rows not held (the subreports' are).
QList<ReportPage> drawnPages(const ReportTable& table, qsizetype rowCount);
// The number of pages drawnPages() makes for rowCount rows of the report's own (its rows not held),
// counted without listing them.
int drawnPageCount(const ReportTable& table, qsizetype rowCount);
// The number of pages of rowCount rows of the report's own in the table's layout.
int pageCount(const ReportTable& table, qsizetype rowCount);
