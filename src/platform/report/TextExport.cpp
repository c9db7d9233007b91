#include "platform/report/TextExport.h"

#include "platform/SafeOpen.h"
#include "platform/report/ExportText.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

#include <algorithm>

namespace {

const int kDefaultCharactersPerInch = 12;
const double kPortraitInches = 8.0; // printable width of a letter or A4 page
const double kLandscapeInches = 10.5;
const int kHeaderLines = 4; // title, blank, headings, rule
const QChar kFormFeed = u'\f';
const QChar kNoRoom = u'#';

// Widths count characters: a surrogate pair is one, and is never cut in two.
qsizetype characterCount(QStringView text)
{
    return text.size() - std::count_if(text.begin(), text.end(), [](QChar c) { return c.isLowSurrogate(); });
}

// The first `count` characters of the text.
QString leftCharacters(const QString& text, qsizetype count)
{
    qsizetype end = 0;
    for (; end < text.size() && count > 0; ++end, --count)
        if (text.at(end).isHighSurrogate() && end + 1 < text.size() && text.at(end + 1).isLowSurrogate())
            ++end;
    return text.left(end);
}

// A cell `width` characters wide; a text too long for it is cut, a `whole` value (ExportText::
// showsWhole) fills it with "#" instead.
QString cell(const QString& text, int width, bool right, bool whole = false)
{
    const QString flat = ReportValue::oneLine(text);
    const qsizetype count = characterCount(flat);
    if (count > width)
        return whole ? QString(width, kNoRoom) : leftCharacters(flat, width);
    const QString padding(width - count, u' ');
    return right ? padding + flat : flat + padding;
}

// A row's cells side by side. With a line width, a whole value the line's end would cut fills
// what shows of its cell with "#".
QString record(const ReportTable& table, const QVariantList& row, const QString& separator,
               int lineWidth = -1)
{
    QStringList cells;
    qsizetype at = 0;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const ReportColumn& column = table.columns.at(c);
        const QVariant value = row.value(c);
        const int width = std::max(1, column.width);
        const bool whole = ExportText::showsWhole(value);
        QString text = cell(c < row.size() ? ReportValue::toText(value) : QString(), width,
                            ExportText::isNumeric(column.type), whole);
        if (c > 0)
            at += separator.size();
        if (whole && lineWidth >= 0 && at < lineWidth && at + width > lineWidth && !text.trimmed().isEmpty())
            text = QString(width, kNoRoom);
        at += width;
        cells << text;
    }
    return cells.join(separator);
}

QString headings(const ReportTable& table)
{
    QStringList cells;
    for (const ReportColumn& column : table.columns)
        cells << cell(column.heading, std::max(1, column.width), ExportText::isNumeric(column.type));
    return cells.join(u' ');
}

QString clip(const QString& line, int width)
{
    QString out = leftCharacters(line, width);
    while (out.endsWith(u' '))
        out.chop(1);
    return out;
}

QStringList header(const ReportTable& table, const QString& pageText, int width)
{
    const QString heading = headings(table);
    QString title = table.title;
    if (!pageText.isEmpty())
        title = title.isEmpty() ? pageText : title + QStringLiteral("    ") + pageText;
    return {clip(title, width), QString(), clip(heading, width),
            clip(QString(characterCount(heading), u'-'), width)};
}

// Subreports follow the main rows, each under its own title and headings.
QStringList subreportLines(const ReportTable& table, int width)
{
    QStringList lines;
    for (const ReportTable& subreport : table.subreports) {
        lines << QString() << header(subreport, QString(), width);
        for (const QVariantList& row : subreport.rows)
            lines << clip(record(subreport, row, QStringLiteral(" "), width), width);
    }
    return lines;
}

// Appends each line and its line end to the file.
void putLines(ReportExport::PieceFile& file, const QStringList& lines)
{
    for (const QString& line : lines) {
        const QByteArray bytes = line.toUtf8();
        file.buffer().append(bytes.constData(), size_t(bytes.size()));
        file.buffer() += '\n';
        file.flushIfFull();
    }
}

// Record format: one line per row, nothing before or after.
class RecordStream final : public ReportExport::RowStream
{
public:
    explicit RecordStream(const QString& path) : m_file(path) {}
    void begin(const ReportTable&) override {}
    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        for (const QVariantList& row : rows)
            putLines(m_file, {record(table, row, QString())});
    }
    void finish(const ReportTable&) override { m_file.commit(); }

private:
    ReportExport::PieceFile m_file;
};

// Text: the headings again at the top of every page of lines, a blank line between pages, and
// the subreports after the rows.
class TextStream final : public ReportExport::RowStream
{
public:
    TextStream(const QString& path, const ExportOptions& options) : m_file(path), m_options(options) {}

    void begin(const ReportTable& table) override
    {
        m_width = TextExport::lineWidth(table, m_options);
        m_perPage = std::max(kHeaderLines + 1, int(m_options.textLinesPerPage));
    }

    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        for (const QVariantList& row : rows) {
            if (m_onPage == 0) {
                if (m_anyRow)
                    putLines(m_file, {QString()});
                putLines(m_file, header(table, QString(), m_width));
                m_onPage = kHeaderLines;
            }
            m_anyRow = true;
            putLines(m_file, {clip(record(table, row, QStringLiteral(" "), m_width), m_width)});
            if (++m_onPage >= m_perPage)
                m_onPage = 0;
        }
    }

    void finish(const ReportTable& table) override
    {
        if (!m_anyRow)
            putLines(m_file, header(table, QString(), m_width));
        putLines(m_file, subreportLines(table, m_width));
        m_file.commit();
    }

private:
    ReportExport::PieceFile m_file;
    ExportOptions m_options;
    int m_width = 1;
    int m_perPage = kHeaderLines + 1;
    int m_onPage = 0;
    bool m_anyRow = false;
};

// Paginated text: each page's header names the page count, known only once every row is in.
// The rows' lines wait in a scratch file meanwhile, and the pages are written from it at the end.
class PaginatedStream final : public ReportExport::RowStream
{
public:
    PaginatedStream(const QString& path, const ExportOptions& options) : m_file(path), m_options(options)
    {
        if (!m_spool.create())
            fail(m_spool);
    }

    void begin(const ReportTable& table) override { m_width = TextExport::lineWidth(table, m_options); }

    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        for (const QVariantList& row : rows) {
            const QByteArray line =
                clip(record(table, row, QStringLiteral(" "), m_width), m_width).toUtf8() + '\n';
            if (m_spool.write(line) != line.size())
                fail(m_spool);
            ++m_rows;
        }
    }

    void finish(const ReportTable& table) override
    {
        if (!m_spool.seek(0))
            fail(m_spool);
        const int pages = pageCount(table, m_rows);
        const qsizetype perPage = std::max(1, table.rowsPerPage);
        qsizetype left = m_rows;
        for (int page = 1; page <= pages; ++page) {
            if (page > 1)
                m_file.buffer() += char(kFormFeed.unicode());
            putLines(m_file, header(table, QStringLiteral("Page %1 of %2").arg(page).arg(pages), m_width));
            for (qsizetype r = 0; r < perPage && left > 0; ++r, --left) {
                const QByteArray line = m_spool.readLine();
                if (line.isEmpty())
                    fail(m_spool);
                m_file.buffer().append(line.constData(), size_t(line.size()));
                m_file.flushIfFull();
            }
            if (page == pages)
                putLines(m_file, subreportLines(table, m_width));
        }
        m_file.commit();
    }

private:
    [[noreturn]] static void fail(const QFile& spool)
    {
        throw ReportError(
            ReportError::ExportFailed,
            QStringLiteral("Cannot write the pages' scratch file: %1").arg(spool.errorString()));
    }

    ReportExport::PieceFile m_file;
    ExportOptions m_options;
    SafeOpen::ScratchFile m_spool;
    int m_width = 1;
    qsizetype m_rows = 0;
};

} // namespace

namespace TextExport {

std::unique_ptr<ReportExport::RowStream> openPaginated(const QString& path, const ExportOptions& options)
{
    return std::make_unique<PaginatedStream>(path, options);
}

std::unique_ptr<ReportExport::RowStream> openRecords(const QString& path)
{
    return std::make_unique<RecordStream>(path);
}

std::unique_ptr<ReportExport::RowStream> openText(const QString& path, const ExportOptions& options)
{
    return std::make_unique<TextStream>(path, options);
}

int lineWidth(const ReportTable& table, const ExportOptions& options)
{
    const int cpi = (options.textUseDefaultCharactersPerInch || options.textCharactersPerInch <= 0)
                        ? kDefaultCharactersPerInch
                        : options.textCharactersPerInch;
    return std::max(1, int(cpi * (table.landscape ? kLandscapeInches : kPortraitInches)));
}

} // namespace TextExport
