#include "platform/report/PdfExport.h"

#include "platform/report/ExportText.h"

#include <QFont>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>

#include <algorithm>

namespace {

constexpr int kResolutionDpi = 300;
constexpr double kMarginMm = 12.0;
constexpr double kMaxLinePoints = 14.0; // a short page keeps ordinary line spacing
constexpr double kFontToLine = 0.72;    // font size as a share of the line height
constexpr double kTitleScale = 1.5;     // title line height against a row line
constexpr double kCellPadding = 0.25;   // share of a line height left free between columns
constexpr int kFooterLines = 2;

// Where each column starts and how wide it is, shared out by the columns' character widths.
struct ColumnBox
{
    double left = 0;
    double width = 0;
    bool alignRight = false;
};

QList<ColumnBox> layoutColumns(const ReportTable& table, double left, double width)
{
    int total = 0;
    for (const ReportColumn& c : table.columns)
        total += std::max(1, c.width);
    QList<ColumnBox> boxes;
    double x = left;
    for (const ReportColumn& c : table.columns) {
        ColumnBox box;
        box.left = x;
        box.width = width * std::max(1, c.width) / std::max(1, total);
        box.alignRight = ExportText::isNumeric(c.type);
        x += box.width;
        boxes.append(box);
    }
    return boxes;
}

class PageRenderer
{
public:
    PageRenderer(QPainter& painter, const ReportTable& table, const QRectF& area)
        : m_painter(painter), m_table(table), m_area(area)
    {
        const int lines = std::max(1, table.rowsPerPage) + kFooterLines;
        const double maxLine = kMaxLinePoints * kResolutionDpi / 72.0;
        // Title and heading take their own lines above the rows.
        m_line = std::min(maxLine, area.height() / (lines + kTitleScale + 1.5));
        m_rowFont = QFont(QStringLiteral("DejaVu Sans"));
        m_rowFont.setStyleHint(QFont::SansSerif);
        m_rowFont.setPixelSize(std::max(1, int(m_line * kFontToLine)));
        m_boldFont = m_rowFont;
        m_boldFont.setBold(true);
        m_titleFont = m_boldFont;
        m_titleFont.setPixelSize(std::max(1, int(m_line * kTitleScale * kFontToLine)));
        m_boxes = layoutColumns(table, area.left(), area.width());
    }

    // Metrics of the painter's fonts: the device's resolution decides the sizes.
    void measureFonts()
    {
        m_rowMetrics = QFontMetricsF(m_rowFont, m_painter.device());
        m_boldMetrics = QFontMetricsF(m_boldFont, m_painter.device());
        m_titleMetrics = QFontMetricsF(m_titleFont, m_painter.device());
    }

    void draw(const ReportPage& page, int pageCount)
    {
        double y = m_area.top();
        const double titleLine = m_line * kTitleScale;
        m_painter.setFont(m_titleFont);
        const double saved = m_line;
        m_line = titleLine;
        drawLine(m_titleMetrics, m_area.left(), m_area.width(), y, m_table.title, Qt::AlignLeft);
        m_line = saved;
        y += titleLine + m_line * 0.25;

        m_painter.setFont(m_boldFont);
        for (int c = 0; c < m_boxes.size(); ++c) {
            const ReportColumn& col = m_table.columns.at(c);
            drawCell(m_boldMetrics, m_boxes.at(c), y, col.heading.isEmpty() ? col.name : col.heading);
        }
        y += m_line;
        m_painter.drawLine(QPointF(m_area.left(), y), QPointF(m_area.right(), y));
        y += m_line * 0.25;

        m_painter.setFont(m_rowFont);
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r) {
            const QVariantList& row = m_table.rows.at(r);
            for (int c = 0; c < m_boxes.size() && c < row.size(); ++c)
                drawCell(m_rowMetrics, m_boxes.at(c), y, ExportText::cellText(row.at(c)));
            y += m_line;
        }

        const QString footer = QStringLiteral("Page %1 of %2").arg(page.number).arg(pageCount);
        drawLine(m_rowMetrics, m_area.left(), m_area.width(), m_area.bottom() - m_line, footer,
                 Qt::AlignHCenter);
    }

private:
    // Simple positioned text: a laid-out rectangle per cell costs far more on long reports.
    void drawLine(const QFontMetricsF& metrics, double left, double width, double y, const QString& text,
                  Qt::Alignment align)
    {
        QString shown = text;
        double advance = metrics.horizontalAdvance(shown);
        if (advance > width) {
            shown = metrics.elidedText(text, Qt::ElideRight, width);
            advance = metrics.horizontalAdvance(shown);
        }
        double x = left;
        if (align & Qt::AlignRight)
            x = left + width - advance;
        else if (align & Qt::AlignHCenter)
            x = left + (width - advance) / 2;
        const double baseline = y + (m_line + metrics.ascent() - metrics.descent()) / 2;
        m_painter.drawText(QPointF(x, baseline), shown);
    }

    void drawCell(const QFontMetricsF& metrics, const ColumnBox& box, double y, const QString& text)
    {
        if (text.isEmpty())
            return;
        const double pad = m_line * kCellPadding;
        drawLine(metrics, box.left + pad / 2, std::max(0.0, box.width - pad), y, text,
                 box.alignRight ? Qt::AlignRight : Qt::AlignLeft);
    }

    QPainter& m_painter;
    const ReportTable& m_table;
    QRectF m_area;
    double m_line = 0;
    QFont m_rowFont;
    QFont m_boldFont;
    QFont m_titleFont;
    QList<ColumnBox> m_boxes;
    QFontMetricsF m_rowMetrics{QFont()};
    QFontMetricsF m_boldMetrics{QFont()};
    QFontMetricsF m_titleMetrics{QFont()};
};

} // namespace

namespace PdfExport {

bool write(const ReportTable& table, const QString& path, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Fonts need the application's font system; without it Qt would abort the process.
    if (!qobject_cast<QGuiApplication*>(QCoreApplication::instance()))
        return fail(QStringLiteral("PDF output needs the application's font system"));

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    {
        QPdfWriter writer(&file);
        writer.setResolution(kResolutionDpi);
        writer.setTitle(table.title);
        writer.setCreator(QStringLiteral("QuilvexMANAGER"));
        writer.setPageLayout(QPageLayout(
            QPageSize(QPageSize::A4), table.landscape ? QPageLayout::Landscape : QPageLayout::Portrait,
            QMarginsF(kMarginMm, kMarginMm, kMarginMm, kMarginMm), QPageLayout::Millimeter));
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("Cannot start the PDF document %1").arg(path));
        const QRectF area(QPointF(0, 0), QSizeF(writer.width(), writer.height()));
        PageRenderer renderer(painter, table, area);
        renderer.measureFonts();
        const QList<ReportPage> pages = paginate(table);
        for (const ReportPage& page : pages) {
            if (page.number > 1)
                writer.newPage();
            renderer.draw(page, int(pages.size()));
        }
        painter.end();
    }
    if (!file.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace PdfExport
