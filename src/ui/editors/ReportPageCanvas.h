#pragma once

#include <QWidget>

#include <memory>

class Report;
class ReportPageLayout;

// One page of a report drawn by the layout the PDF export draws with, at a zoom, on a white
// sheet. The layout measures the rows it is made over, so it is made again only when asked
// (the first rows of a read, its end, a page beyond the rows it knows).
class ReportPageCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPageCanvas(QWidget* parent = nullptr);
    ~ReportPageCanvas() override;

    void setReport(Report* report);
    // Lays the report's present rows out again.
    void relayout();
    // Forgets the layout before the report's rows are replaced.
    void clearLayout();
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
    int m_page = 1;
    int m_zoom = 100;
};
