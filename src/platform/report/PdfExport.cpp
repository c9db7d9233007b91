#include "platform/report/PdfExport.h"

#include "platform/SafeOpen.h"
#include "platform/SaveFile.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPageLayout.h"

#include <QDataStream>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>

namespace {

const QString kNoFontSystem = QStringLiteral("PDF output needs the application's font system");

bool hasFontSystem()
{
    return qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr;
}

// The document's resolution, title, creator and pages, the same however it is written.
void setUp(QPdfWriter& writer, const ReportTable& table, const ReportPageLayout& layout)
{
    writer.setResolution(ReportPageLayout::kResolutionDpi);
    writer.setTitle(table.title);
    writer.setCreator(QStringLiteral("QuilvexMANAGER"));
    writer.setPageLayout(layout.pageLayout());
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
        if (!m_spool.create())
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
            QPdfWriter writer(&m_file.device());
            setUp(writer, table, layout);
            QPainter painter;
            if (!painter.begin(&writer))
                throw ReportError(ReportError::ExportFailed,
                                  QStringLiteral("Cannot start the PDF document %1").arg(m_path));
            for (int number = 1; number <= layout.pageCount(); ++number) {
                if (number > 1)
                    writer.newPage();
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
        QPdfWriter writer(&file.device());
        setUp(writer, table, layout);
        QPainter painter;
        if (!painter.begin(&writer))
            return fail(QStringLiteral("Cannot start the PDF document %1").arg(path));
        for (int number = 1; number <= layout.pageCount(); ++number) {
            if (number > 1)
                writer.newPage();
            layout.drawPage(painter, number);
        }
        painter.end();
    }
    if (!file.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, file.errorString()));
    return true;
}

} // namespace PdfExport
