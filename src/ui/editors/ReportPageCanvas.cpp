#include "ui/editors/ReportPageCanvas.h"

#include "platform/report/Report.h"
#include "platform/report/ReportPageLayout.h"

#include <QPainter>

namespace {
constexpr int kSheetMargin = 12; // pixels of grey around the sheet
} // namespace

ReportPageCanvas::ReportPageCanvas(QWidget* parent) : QWidget(parent)
{
    resize(sizeHint());
}

ReportPageCanvas::~ReportPageCanvas() = default;

void ReportPageCanvas::setReport(Report* report)
{
    m_layout.reset();
    m_measure.reset();
    m_report = report;
    m_page = 1;
    resize(sizeHint());
    update();
}

void ReportPageCanvas::relayout()
{
    m_layout.reset();
    if (m_report)
        m_layout = std::make_unique<ReportPageLayout>(m_report->data(), &m_measure);
    resize(sizeHint());
    update();
}

void ReportPageCanvas::clearLayout()
{
    m_layout.reset();
    m_measure.reset();
    update();
}

void ReportPageCanvas::measureNewRows()
{
    if (m_report)
        m_measure.update(m_report->data());
}

int ReportPageCanvas::layoutPageCount() const
{
    return m_layout ? m_layout->pageCount() : 0;
}

void ReportPageCanvas::setPage(int number)
{
    m_page = number;
    update();
}

void ReportPageCanvas::setZoom(int percent)
{
    m_zoom = percent;
    resize(sizeHint());
    update();
}

double ReportPageCanvas::scale() const
{
    return logicalDpiX() / double(ReportPageLayout::kResolutionDpi) * m_zoom / 100.0;
}

QSizeF ReportPageCanvas::pageDots() const
{
    if (m_layout)
        return m_layout->pageSize();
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
    painter.translate(sheet.topLeft());
    painter.scale(scale(), scale());
    painter.translate(m_layout->printableArea().topLeft());
    m_layout->drawPage(painter, m_page);
}
