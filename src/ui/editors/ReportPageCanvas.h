#pragma once

#include "platform/report/ReportPageLayout.h"

#include <QWidget>

#include <memory>

class Report;
class ReportRowSpool;

// One page of a report drawn by the layout the PDF export draws with, at a zoom, on a white
// sheet. The layout is made again only when asked (the first rows of a read, its end, a page
// beyond the rows it knows); the column widths it needs are measured as the rows arrive. The
// report's own rows are kept in a spool: only the rows of the page shown are held.
class ReportPageCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPageCanvas(QWidget* parent = nullptr);
    ~ReportPageCanvas() override;

    // The report and the spool of its own rows; neither owned.
    void setReport(Report* report, ReportRowSpool* rows);
    // Lays the rows in the spool out again; false when the page's rows cannot be read back.
    bool relayout();
    // Forgets the layout and the measured rows before the report's rows are replaced.
    void clearLayout();
    // Measures rows on their way into the spool, for the next layout.
    void measureRows(const QList<QVariantList>& rows);
    // The pages the present layout holds (0 without one).
    int layoutPageCount() const;

    // False when the page's rows cannot be read back from the spool (it shows without them).
    bool setPage(int number);
    int page() const { return m_page; }
    void setZoom(int percent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale() const; // widget pixels per layout dot
    QSizeF pageDots() const;
    bool loadPageRows();

    Report* m_report = nullptr;
    ReportRowSpool* m_rows = nullptr;
    QList<QVariantList> m_pageRows; // the rows of the page shown
    std::unique_ptr<ReportPageLayout> m_layout;
    ReportPageLayout::ColumnMeasure m_measure;
    int m_page = 1;
    int m_zoom = 100;
};
