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
// report, measured once when the layout is made; spare width is shared out between the columns,
// and when the texts do not fit, the widest columns give way and their long texts are cut with
// an ellipsis inside the column. Headings keep their whole width whenever all of them fit.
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

    // Needs the application's font system (a QGuiApplication). The table must outlive the layout.
    explicit ReportPageLayout(const ReportTable& table);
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
    const QList<Column>& columns() const; // of the report's own pages
    double lineHeight() const;

    // Draws page `number` (from 1); other numbers draw nothing.
    void drawPage(QPainter& painter, int number) const;

private:
    struct Private;
    std::unique_ptr<Private> d;
};
