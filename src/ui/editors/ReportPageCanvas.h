#pragma once

#include <QWidget>

class Report;

// One page of a report drawn as the PDF export draws it, at a zoom, on a white sheet.
class ReportPageCanvas : public QWidget
{
    Q_OBJECT

public:
    explicit ReportPageCanvas(QWidget* parent = nullptr);

    void setReport(Report* report);
    void setPage(int number);
    int page() const { return m_page; }
    void setZoom(int percent);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QSizeF pageSizeMm() const;

    Report* m_report = nullptr;
    int m_page = 1;
    int m_zoom = 100;
};
