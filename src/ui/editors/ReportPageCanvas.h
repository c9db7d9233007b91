#pragma once

#include "platform/report/ReportPageLayout.h"

#include <QWidget>

#include <memory>

class Report;

// One page of a report drawn by the layout the PDF export draws with, at a zoom, on a white
// sheet. The layout is made again only when asked (the first rows of a read, its end, a page
// beyond the rows it knows); the column widths it needs are measured as the rows arrive.
class ReportPageCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPageCanvas(QWidget* parent = nullptr);
    ~ReportPageCanvas() override;

    void setReport(Report* report);
    // Lays the report's present rows out again.
    void relayout();
    // Forgets the layout and the measured rows before the report's rows are replaced.
    void clearLayout();
    // Measures the rows read since the last call, for the next layout.
    void measureNewRows();
    // The pages the present layout holds (0 without one).
    int layoutPageCount() const;

    void setPage(int number);
    int page() const { return m_page; }
    void setZoom(int percent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    double scale() const; // widget pixels per layout dot
    QSizeF pageDots() const;

    Report* m_report = nullptr;
    std::unique_ptr<ReportPageLayout> m_layout;
    ReportPageLayout::ColumnMeasure m_measure;
    int m_page = 1;
    int m_zoom = 100;
};
