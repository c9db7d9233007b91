#include "platform/report/PdfExport.h"

#include "platform/SafeOpen.h"
#include "platform/SaveFile.h"
#include "platform/report/PdfDocument.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPageLayout.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QPainter>

#include <zlib.h>

// Qt's PDF engine compresses every page's content and every font at zlib's default level (6) and
// has no setting for it; for a report's pages of text that is a fifth of the export's time. Its
// one way into zlib is deflateInit(), whose default level is taken here for level 3: on a
// 100,000-row table a PDF written at it took 22% less time for 19% more bytes. The program's
// definition of the function comes before the library's for every caller (the executable's
// symbols are looked up first); a caller naming its own level keeps it.
extern "C" int deflateInit_(z_streamp stream, int level, const char* version, int streamSize)
{
    constexpr int kPageLevel = 3;
    constexpr int kMemoryLevel = 8; // zlib's own default, as deflateInit() uses
    return deflateInit2_(stream, level == Z_DEFAULT_COMPRESSION ? kPageLevel : level, Z_DEFLATED, MAX_WBITS,
                         kMemoryLevel, Z_DEFAULT_STRATEGY, version, streamSize);
}

namespace {

const QString kNoFontSystem = QStringLiteral("PDF output needs the application's font system");

bool hasFontSystem()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The document's resolution, title, creator and pages, the same however it is written.
std::unique_ptr<PdfDocument> document(QIODevice* out, const ReportTable& table,
                                      const ReportPageLayout& layout)
{
    return std::make_unique<PdfDocument>(out, table.title, QStringLiteral("QuilvexMANAGER"),
                                         layout.pageLayout(), ReportPageLayout::kResolutionDpi);
}

// The document written row by row: the page count and the column widths are known only once
// every row is in, so the rows wait in a scratch file, measured as they come, and the pages are
// drawn from it at the end, one page's rows held at a time. The subreports' pages follow, drawn
// from the table as the whole-table export draws them; both write the same document.
class PdfStream final : public ReportExport::RowStream
{
public:
    explicit PdfStream(const QString& path) : m_path(path), m_file(path)
    {
        if (!hasFontSystem())
            throw ReportError(ReportError::ExportFailed, kNoFontSystem);
        if (!m_file.open())
            fail(m_file.errorString());
        if (!m_spool.open())
            failSpool();
        m_out.setDevice(&m_spool);
    }

    void begin(const ReportTable&) override {}

    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        m_measure.add(table, rows);
        for (const QVariantList& row : rows)
            m_out << row;
        if (m_out.status() != QDataStream::Ok)
            failSpool();
        m_rows += rows.size();
    }

    void finish(const ReportTable& table) override
    {
        if (!m_spool.flush() || !m_spool.seek(0))
            failSpool();
        QDataStream in(&m_spool);
        QList<QVariantList> pageRows;
        {
            const ReportPageLayout layout(table, m_rows, m_measure);
            const auto pdf = document(&m_file.device(), table, layout);
            QPainter painter;
            if (!painter.begin(pdf.get()))
                throw ReportError(ReportError::ExportFailed,
                                  QStringLiteral("Cannot start the PDF document %1").arg(m_path));
            for (int number = 1; number <= layout.pageCount(); ++number) {
                if (number > 1)
                    pdf->newPage();
                const ReportPage& page = layout.pages().at(number - 1);
                if (page.subreport >= 0) {
                    layout.drawPage(painter, number);
                    continue;
                }
                pageRows.resize(page.rowCount);
                for (QVariantList& row : pageRows)
                    in >> row;
                if (in.status() != QDataStream::Ok)
                    failSpool();
                layout.drawPage(painter, number, pageRows);
            }
            painter.end();
        }
        if (!m_file.commit())
            fail(m_file.errorString());
    }

private:
    [[noreturn]] void fail(const QString& why) const
    {
        throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(m_path, why));
    }
    [[noreturn]] void failSpool() const
    {
        throw ReportError(
            ReportError::ExportFailed,
            QStringLiteral("Cannot write the pages' scratch file: %1").arg(m_spool.errorString()));
    }

    QString m_path;
    SaveFile m_file;
    SafeOpen::ScratchFile m_spool;
    QDataStream m_out;
    ReportPageLayout::ColumnMeasure m_measure;
    qsizetype m_rows = 0;
};

} // namespace

namespace PdfExport {

std::unique_ptr<ReportExport::RowStream> open(const QString& path)
{
    return std::make_unique<PdfStream>(path);
}

bool write(const ReportTable& table, const QString& path, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    // Fonts need the application's font system; without it Qt would abort the process.
    if (!hasFontSystem())
        return fail(kNoFontSystem);

    SaveFile file(path);
    if (!file.open())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    {
        const ReportPageLayout layout(table);
        const auto pdf = document(&file.device(), table, layout);
        QPainter painter;
        if (!painter.begin(pdf.get()))
            return fail(QStringLiteral("Cannot start the PDF document %1").arg(path));
        for (int number = 1; number <= layout.pageCount(); ++number) {
            if (number > 1)
                pdf->newPage();
            layout.drawPage(painter, number);
        }
        painter.end();
    }
    if (!file.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace PdfExport
