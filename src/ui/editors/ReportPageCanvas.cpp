#include "ui/editors/ReportPageCanvas.h"

#include "platform/report/Report.h"
#include "platform/report/ReportTable.h"

#include <QPainter>

namespace {
constexpr double kMmPerInch = 25.4;
constexpr int kSheetMargin = 12; // pixels of grey around the sheet

// Stands in for the export's page layout until that is shared.
namespace ReportPageLayout {
void drawPage(QPainter& painter, const ReportTable& table, const QList<ReportPage>& pages, int number,
              const QRectF& sheet)
{
    const ReportPage& page = pages.at(number - 1);
    const QRectF area = sheet.adjusted(sheet.width() * 0.06, sheet.height() * 0.04, -sheet.width() * 0.06,
                                       -sheet.height() * 0.04);
    const double line = area.height() / (table.rowsPerPage + 5);
    QFont font = painter.font();
    font.setPixelSize(std::max(1, int(line * 0.7)));
    painter.setFont(font);
    painter.drawText(QRectF(area.left(), area.top(), area.width(), line * 1.5), table.title);
    double y = area.top() + line * 2;
    const double width = area.width() / std::max<qsizetype>(1, table.columns.size());
    for (qsizetype c = 0; c < table.columns.size(); ++c)
        painter.drawText(QRectF(area.left() + c * width, y, width, line), table.columns.at(c).heading);
    y += line;
    for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r, y += line) {
        const QVariantList& row = table.rows.at(r);
        for (qsizetype c = 0; c < row.size(); ++c)
            painter.drawText(QRectF(area.left() + c * width, y, width, line), row.at(c).toString());
    }
    painter.drawText(QRectF(area.left(), area.bottom() - line, area.width(), line), Qt::AlignHCenter,
                     QStringLiteral("Page %1 of %2").arg(page.number).arg(pages.size()));
}
} // namespace ReportPageLayout
} // namespace

ReportPageCanvas::ReportPageCanvas(QWidget* parent) : QWidget(parent)
{
    setAttribute(Qt::WA_OpaquePaintEvent, false);
    resize(sizeHint());
}

void ReportPageCanvas::setReport(Report* report)
{
    m_report = report;
    m_page = 1;
    resize(sizeHint());
    update();
}

void ReportPageCanvas::setPage(int number)
{
    m_page = number;
    resize(sizeHint());
    update();
}

void ReportPageCanvas::setZoom(int percent)
{
    m_zoom = percent;
    resize(sizeHint());
    update();
}

QSizeF ReportPageCanvas::pageSizeMm() const
{
    const QSizeF a4(210, 297);
    return m_report && m_report->data().landscape ? a4.transposed() : a4;
}

QSize ReportPageCanvas::sizeHint() const
{
    const double dotsPerMm = logicalDpiX() / kMmPerInch * m_zoom / 100.0;
    const QSizeF mm = pageSizeMm();
    return QSize(int(mm.width() * dotsPerMm) + 2 * kSheetMargin, int(mm.height() * dotsPerMm) + 2 * kSheetMargin);
}

void ReportPageCanvas::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.fillRect(rect(), palette().color(QPalette::Dark));
    const QRectF sheet = QRectF(rect()).adjusted(kSheetMargin, kSheetMargin, -kSheetMargin, -kSheetMargin);
    painter.fillRect(sheet, Qt::white);
    painter.setPen(Qt::black);
    painter.drawRect(sheet);
    if (!m_report)
        return;
    const ReportTable& table = m_report->data();
    const QList<ReportPage> pages = paginate(table);
    if (m_page < 1 || m_page > pages.size())
        return;
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setRenderHint(QPainter::TextAntialiasing);
    ReportPageLayout::drawPage(painter, table, pages, m_page, sheet);
}
