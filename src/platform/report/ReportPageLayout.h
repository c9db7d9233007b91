#pragma once

#include "platform/report/ReportTable.h"

#include <QFont>
#include <QList>
#include <QPageLayout>
#include <QRectF>

#include <memory>

class QPainter;

// The pages of a report as every drawn output shows them (the PDF document, the printer through
// it, the report viewer): A4 in the report's orientation, the pages of drawnPages() (the report's
// own, then each subreport's), each with its table's title, column headings and rows, and
// "Page n of m" over them all.
//
// Column widths come from the widest text of each column (heading and values) over the whole
// report, measured when the layout is made or as the rows arrive (ColumnMeasure); spare width is shared out
// between the columns, and when the texts do not fit, the widest columns give way and their long texts are
// cut with an ellipsis inside the column; a number, date or time never is: one too wide for its column
// fills it with "#", as spreadsheets show it. Texts give way first: a column keeps the width its widest
// number, date or time needs while any column is wider than its heading needs. Headings keep their
// whole width whenever all of them fit.
//
// Lengths are dots of kResolutionDpi with the origin at the top left of the printable area
// (inside the margins). A painter on another device scales by its own resolution first; one
// drawing a whole page translates by printableArea().topLeft() as well.
class ReportPageLayout
{
public:
    static constexpr int kResolutionDpi = 300;

    // A column's place on every page.
    struct Column
    {
        double left = 0;
        double width = 0;
        bool alignRight = false;
    };

    // The widest text of each column, measured a share of rows at a time while a report is
    // read, so that the layout made after its last row has nothing left to measure.
    class ColumnMeasure
    {
    public:
        ColumnMeasure();
        ~ColumnMeasure();
        // Forgets every row measured: the next update measures the table from its first row.
        void reset();
        // Measures the rows the table gained since the last update (all of them when the page or
        // the columns changed).
        void update(const ReportTable& table);
        // Measures rows of the table that it does not hold (a writer that passes its rows on);
        // not to be mixed with update().
        void add(const ReportTable& table, const QList<QVariantList>& rows);

    private:
        friend class ReportPageLayout;
        struct Private;
        std::unique_ptr<Private> d;
    };

    // Needs the application's font system (a QGuiApplication). The table must outlive the layout.
    // With `measured`, the widths come from it, brought up to the table's rows first.
    explicit ReportPageLayout(const ReportTable& table, ColumnMeasure* measured = nullptr);
    // The layout of rowCount rows of the report's own that the table does not hold, measured by
    // add(); each of their pages is drawn from its rows (the subreports' from the table).
    ReportPageLayout(const ReportTable& table, qsizetype rowCount, ColumnMeasure& measured);
    ~ReportPageLayout();
    ReportPageLayout(const ReportPageLayout&) = delete;
    ReportPageLayout& operator=(const ReportPageLayout&) = delete;

    // A4 with the report's margins, in the report's orientation.
    static QPageLayout pageLayout(bool landscape);
    QPageLayout pageLayout() const;
    QSizeF pageSize() const;      // the whole page, dots
    QRectF printableArea() const; // inside the margins, dots from the page's top left

    int pageCount() const;
    const QList<ReportPage>& pages() const;

    // Draws page `number` (from 1); other numbers draw nothing.
    void drawPage(QPainter& painter, int number) const;
    // The same for a page of the report's own rows drawn from `rows`, the page's rows alone.
    void drawPage(QPainter& painter, int number, const QList<QVariantList>& rows) const;

private:
    static double lineHeight(const ReportTable& table, const QRectF& area);
    void setUp(const ReportTable& table);
    void draw(QPainter& painter, int number, const QList<QVariantList>* ownRows) const;

    struct Private;
    std::unique_ptr<Private> d;
};
