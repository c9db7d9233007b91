/*
 * Draws one report page. paintEvent fills a dark background, places a white sheet inset by
 * kSheetMargin, and lets a ReportPageLayout draw the page scaled by scale(). measureRows collects
 * column widths as rows arrive. relayout builds a new layout over the spool's row count. setPage
 * and loadPageRows read only the shown page's rows back from the spool.
 */
#include "ui/editors/ReportPageCanvas.h"

#include "platform/report/Report.h"
#include "platform/report/ReportPageLayout.h"
#include "platform/report/ReportRowSpool.h"

#include <QPainter>

namespace {
constexpr int kSheetMargin = 12; // pixels of grey around the sheet
} // namespace

ReportPageCanvas::ReportPageCanvas(QWidget* parent) : QWidget(parent)
{
    resize(sizeHint());
}

ReportPageCanvas::~ReportPageCanvas() = default;

void ReportPageCanvas::setReport(Report* report, ReportRowSpool* rows)
{
    m_layout.reset();
    m_measure.reset();
    m_pageRows.clear();
    m_report = report;
    m_rows = rows;
    m_page = 1;
    resize(sizeHint());
    update();
}

bool ReportPageCanvas::relayout()
{
    m_layout.reset();
    // Without both a report and a spool there is no layout, and only a blank sheet is drawn.
    if (m_report && m_rows)
        m_layout = std::make_unique<ReportPageLayout>(m_report->data(), m_rows->rowCount(), m_measure);
    resize(sizeHint());
    update();
    return loadPageRows();
}

void ReportPageCanvas::clearLayout()
{
    m_layout.reset();
    m_measure.reset();
    m_pageRows.clear();
    update();
}

void ReportPageCanvas::measureRows(const QList<QVariantList>& rows)
{
    if (m_report)
        m_measure.add(m_report->data(), rows);
}

int ReportPageCanvas::layoutPageCount() const
{
    return m_layout ? m_layout->pageCount() : 0;
}

bool ReportPageCanvas::setPage(int number)
{
    m_page = number;
    update();
    return loadPageRows();
}

bool ReportPageCanvas::loadPageRows()
{
    m_pageRows.clear();
    // Nothing to read counts as success: no layout, no spool, or a page outside the layout's
    // range.
    if (!m_layout || !m_rows || m_page < 1 || m_page > m_layout->pageCount())
        return true;
    const ReportPage& page = m_layout->pages().at(m_page - 1);
    if (page.subreport >= 0)
        return true; // drawn from the report's table
    // Asks the spool for the page's rowCount rows from firstRow; for example, firstRow 80 and
    // rowCount 40 asks for 40 rows starting at row 80.
    return m_rows->read(page.firstRow, page.rowCount, &m_pageRows);
}

void ReportPageCanvas::setZoom(int percent)
{
    m_zoom = percent;
    resize(sizeHint());
    update();
}

double ReportPageCanvas::scale() const
{
    // Example: at 96 logical dpi and 150% zoom, the factor is 96 / kResolutionDpi × 1.5.
    return logicalDpiX() / double(ReportPageLayout::kResolutionDpi) * m_zoom / 100.0;
}

QSizeF ReportPageCanvas::pageDots() const
{
    if (m_layout)
        return m_layout->pageSize();
    // Without a layout, the sheet still takes the paper size for the report's orientation, and
    // portrait when there is no report.
    const bool landscape = m_report && m_report->paperOrientation() == Report::Landscape;
    return ReportPageLayout::pageLayout(landscape)
        .fullRectPixels(ReportPageLayout::kResolutionDpi)
        .size()
        .toSizeF();
}

QSize ReportPageCanvas::sizeHint() const
{
    const QSizeF page = pageDots() * scale();
    return QSize(int(page.width()) + 2 * kSheetMargin, int(page.height()) + 2 * kSheetMargin);
}

void ReportPageCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QSizeF page = pageDots() * scale();
    const QRectF sheet(kSheetMargin, kSheetMargin, page.width(), page.height());
    painter.fillRect(sheet, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(sheet);
    if (!m_layout)
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    // The order matters. The first move is in widget pixels, the scale then turns dots into
    // pixels, and the move to the printable area is in layout dots.
    painter.translate(sheet.topLeft());
    painter.scale(scale(), scale());
    painter.translate(m_layout->printableArea().topLeft());
    m_layout->drawPage(painter, m_page, m_pageRows);
}
