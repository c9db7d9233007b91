#include "platform/report/HtmlExport.h"

#include "platform/SafeOpen.h"
#include "platform/report/ExportText.h"
#include "platform/report/FileSet.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

#include <QFileInfo>
#include <QStringList>

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The dynamic-HTML flavour positions the report with a style sheet; the plain one uses none.
const QString kDhtmlStyle = QStringLiteral(
    "<style>\nbody { font-family: sans-serif; }\ntable { border-collapse: collapse; }\n"
    "th, td { border: 1px solid #999; padding: 2px 6px; }\ntd.n { text-align: right; }\n</style>\n");

// A value's text in HTML, appended as UTF-8: a CR as a reference (a parser reads a bare one as
// part of the line break), control characters as U+FFFD (HTML has no place for them).
void appendCellHtml(std::string& out, const QString& text)
{
    const QString shown = ReportValue::shownText(text);
    const auto marked = [](QChar c) {
        return c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\r';
    };
    if (std::none_of(shown.cbegin(), shown.cend(), marked))
        ExportText::appendUtf8(out, shown);
    else
        ExportText::appendUtf8(out, shown.toHtmlEscaped().replace(u'\r', QStringLiteral("&#13;")));
}

// The common text of ASCII characters that appendCellHtml() writes as they are (no markup
// character, CR or control character), copied in one pass; false, with nothing written, for any
// other text.
bool appendPlainAscii(std::string& out, QStringView text)
{
    const char16_t* data = text.utf16();
    const qsizetype size = text.size();
    const size_t at = out.size();
    out.resize(at + size_t(size));
    char* target = out.data() + at;
    for (qsizetype i = 0; i < size; ++i) {
        const char16_t c = data[i];
        if (c >= 0x80 || c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\r' ||
            ReportValue::isControl(c)) {
            out.resize(at);
            return false;
        }
        target[i] = char(c);
    }
    return true;
}

// A value's cell: whole numbers, doubles, dates, truth values and plain texts written straight as
// the bytes of their text, every other value through its QString; the same bytes either way.
void appendValueHtml(std::string& out, const QVariant& value)
{
    if (value.isNull())
        return; // no text, as toText() gives none
    const void* data = value.constData();
    switch (value.typeId()) {
    case QMetaType::LongLong:
        ExportText::appendInteger(out, *static_cast<const qlonglong*>(data));
        return;
    case QMetaType::Int:
        ExportText::appendInteger(out, *static_cast<const int*>(data));
        return;
    case QMetaType::Double: // digits, a dot, signs and letters: nothing to escape
        ReportValue::appendDoubleText(out, *static_cast<const double*>(data));
        return;
    case QMetaType::QDate:
        if (ReportValue::appendDateText(out, *static_cast<const QDate*>(data)))
            return;
        break; // a year without four digits
    case QMetaType::Bool:
        out += *static_cast<const bool*>(data) ? "True" : "False";
        return;
    case QMetaType::QString:
        if (appendPlainAscii(out, *static_cast<const QString*>(data)))
            return;
        break;
    default:
        break;
    }
    appendCellHtml(out, ReportValue::toText(value));
}

QString tableHead(const ReportTable& table)
{
    QString out = QStringLiteral("<table>\n<thead>\n<tr>");
    for (const ReportColumn& column : table.columns)
        out += QStringLiteral("<th>") + column.heading.toHtmlEscaped() + QStringLiteral("</th>");
    return out + QStringLiteral("</tr>\n</thead>\n<tbody>\n");
}

constexpr std::string_view kTableTail = "</tbody>\n</table>\n";

// A row's markup: kRowStart, each column's cell as its start, its value's text and kCellEnd,
// then kRowEnd.
constexpr std::string_view kRowStart = "<tr>";
constexpr std::string_view kCellEnd = "</td>";
constexpr std::string_view kRowEnd = "</tr>\n";

std::string_view cellStart(const ReportColumn& column)
{
    return ExportText::isNumeric(column.type) ? "<td class=\"n\">" : "<td>";
}

// The rows' markup as UTF-8, appended to out.
void appendRowsHtml(std::string& out, const ReportTable& table, const QList<QVariantList>& rows,
                    qsizetype firstRow, qsizetype rowCount)
{
    for (qsizetype r = firstRow; r < firstRow + rowCount; ++r) {
        const QVariantList& row = rows.at(r);
        out += kRowStart;
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            out += cellStart(table.columns.at(c));
            if (c < row.size())
                appendValueHtml(out, row.at(c));
            out += kCellEnd;
        }
        out += kRowEnd;
    }
}

// Ends each cell's text where the separated pages keep only the texts of the rows' cells: no
// cell's text holds it, as a control character is shown as U+FFFD.
constexpr char kCellMark = '\x01';

// The texts of the rows' cells, each followed by kCellMark, appended to out.
void appendRowCells(std::string& out, const ReportTable& table, const QList<QVariantList>& rows,
                    qsizetype firstRow, qsizetype rowCount)
{
    for (qsizetype r = firstRow; r < firstRow + rowCount; ++r) {
        const QVariantList& row = rows.at(r);
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            if (c < row.size())
                appendValueHtml(out, row.at(c));
            out += kCellMark;
        }
    }
}

// The subreports' titles and tables, appended to out.
void appendSubreportsHtml(std::string& out, const ReportTable& table)
{
    for (const ReportTable& subreport : table.subreports) {
        ExportText::appendUtf8(out, QStringLiteral("<h2>") + subreport.title.toHtmlEscaped() +
                                        QStringLiteral("</h2>\n") + tableHead(subreport));
        appendRowsHtml(out, subreport, subreport.rows, 0, subreport.rows.size());
        out += kTableTail;
    }
}

QString documentHead(const ReportTable& table, bool dhtml)
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           table.title.toHtmlEscaped() + QStringLiteral("</title>\n") + (dhtml ? kDhtmlStyle : QString()) +
           QStringLiteral("</head>\n<body>\n<h1>") + table.title.toHtmlEscaped() + QStringLiteral("</h1>\n");
}

constexpr std::string_view kDocumentTail = "</body>\n</html>\n";

// The one-file document: its head and the table's, the rows as they come, then the rest.
class HtmlStream final : public ReportExport::RowStream
{
public:
    HtmlStream(const QString& path, bool dhtml) : m_file(path), m_dhtml(dhtml) {}

    void begin(const ReportTable& table) override
    {
        ExportText::appendUtf8(m_file.buffer(), documentHead(table, m_dhtml) + tableHead(table));
        m_file.flushIfFull();
    }
    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        constexpr qsizetype kRowsAtOnce = 256; // a few rows' text at a time
        for (qsizetype first = 0; first < rows.size(); first += kRowsAtOnce) {
            appendRowsHtml(m_file.buffer(), table, rows, first, std::min(kRowsAtOnce, rows.size() - first));
            m_file.flushIfFull();
        }
    }
    void finish(const ReportTable& table) override
    {
        std::string& out = m_file.buffer();
        out += kTableTail;
        appendSubreportsHtml(out, table);
        out += kDocumentTail;
        m_file.commit();
    }

private:
    ReportExport::PieceFile m_file;
    bool m_dhtml = false;
};

QString link(const QString& file, const QString& text)
{
    return QStringLiteral("<a href=\"") + QFileInfo(file).fileName().toHtmlEscaped() + QStringLiteral("\">") +
           text + QStringLiteral("</a>");
}

// The file of page `number` (from 1) of an export to path: the first at the path, page n beside
// it as base name + "-" + n.
QString pageFile(const QString& path, int number)
{
    if (number == 1)
        return path;
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    return info.path() + u'/' + info.completeBaseName() + u'-' + QString::number(number) + suffix;
}

// What a page shows above the table's head: "Page n of m".
QString pageNumberLine(int number, int count)
{
    return QStringLiteral("<p>Page %1 of %2</p>\n").arg(number).arg(count);
}

// What a page shows below its rows, appended to out: the subreports on the last page, then the
// links between the pages when the navigator is on and there is more than one page.
void appendPageTail(std::string& out, const ReportTable& table, const QString& path,
                    const ExportOptions& options, int number, int count)
{
    out += kTableTail;
    if (number == count)
        appendSubreportsHtml(out, table);
    if (options.htmlHasPageNavigator && count > 1) {
        QStringList links;
        links << link(pageFile(path, 1), QStringLiteral("First"));
        if (number > 1)
            links << link(pageFile(path, number - 1), QStringLiteral("Previous"));
        if (number < count)
            links << link(pageFile(path, number + 1), QStringLiteral("Next"));
        links << link(pageFile(path, count), QStringLiteral("Last"));
        ExportText::appendUtf8(out, QStringLiteral("<p>") + links.join(QStringLiteral(" | ")) +
                                        QStringLiteral("</p>\n"));
    }
}

// Separated pages written as the rows are read. Every page names the page count, known only
// after the last row, so the texts of the rows' cells wait in a scratch file (the markup around
// them is the same for every row) with the count of each page's rows, and the pages are written
// from it at the end, a block at a time, as one set: the old pages stay as they were until every
// new one is written, and the old set's pages past the new set's last are then removed. The first
// page's file is made at the start, so a target that cannot be written fails before any row is
// read.
class HtmlPagesStream final : public ReportExport::RowStream
{
public:
    HtmlPagesStream(const QString& path, const ExportOptions& options)
        : m_path(path), m_options(options), m_pages([path](int number) { return pageFile(path, number); })
    {
        m_pages.add();
        if (!m_spool.create())
            failSpool();
    }

    void begin(const ReportTable&) override {}

    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        constexpr qsizetype kRowsAtOnce = 256; // a few rows' text at a time
        const qsizetype perPage = std::max(1, table.rowsPerPage);
        for (qsizetype first = 0; first < rows.size();) {
            const qsizetype count = std::min({kRowsAtOnce, perPage - m_rowsOnPage, rows.size() - first});
            appendRowCells(m_cells, table, rows, first, count);
            first += count;
            m_rowsOnPage += count;
            if (m_rowsOnPage == perPage)
                endPage();
            if (qsizetype(m_cells.size()) >= kBlockBytes)
                spoolCells();
        }
    }

    void finish(const ReportTable& table) override
    {
        if (m_rowsOnPage > 0 || m_pageRows.isEmpty())
            endPage(); // the last page's rows, or the one page of no rows
        // The cells still held are read from here, those before them from the scratch file.
        if (m_spooled > 0 && (!m_spool.flush() || !m_spool.seek(0)))
            failSpool();
        const QByteArray head = documentHead(table, m_options.formatType == ExportOptions::DHtml).toUtf8();
        const QByteArray headings = tableHead(table).toUtf8();
        const int count = int(m_pageRows.size());
        std::vector<std::string_view> cellStarts;
        for (const ReportColumn& column : table.columns)
            cellStarts.push_back(cellStart(column));
        for (int number = 1; number <= count; ++number) {
            if (number > 1)
                m_pages.add();
            m_pages.write(head);
            m_pages.write(pageNumberLine(number, count).toUtf8());
            m_pages.write(headings);
            std::string& out = m_pages.buffer();
            for (qsizetype r = 0; r < m_pageRows.at(number - 1); ++r) {
                out += kRowStart;
                for (const std::string_view start : cellStarts) {
                    out += start;
                    copyCellText(out);
                    out += kCellEnd;
                }
                out += kRowEnd;
                m_pages.flushIfFull();
            }
            appendPageTail(out, table, m_path, m_options, number, count);
            out += kDocumentTail;
        }
        // The scratch file goes first: the pages' one sync would also write out its bytes.
        m_spool.close(); // an unnamed file: gone when closed
        m_pages.commit();
    }

private:
    // The scratch file is written and read this much at a time.
    static constexpr qsizetype kBlockBytes = 1 << 16;

    void endPage()
    {
        m_pageRows.append(m_rowsOnPage);
        m_rowsOnPage = 0;
    }

    void spoolCells()
    {
        if (m_spool.write(m_cells.data(), qint64(m_cells.size())) != qint64(m_cells.size()))
            failSpool();
        m_spooled += qint64(m_cells.size());
        m_cells.clear(); // keeps the room for the next rows
    }

    // The next cell's text, appended to out: from the scratch file a block at a time, then from
    // the cells still held.
    void copyCellText(std::string& out)
    {
        for (;;) {
            if (m_unread.empty())
                takeMoreCells();
            const size_t mark = m_unread.find(kCellMark);
            if (mark != std::string_view::npos) {
                out += m_unread.substr(0, mark);
                m_unread.remove_prefix(mark + 1);
                return;
            }
            out += m_unread;
            m_unread = {};
            m_pages.flushIfFull();
        }
    }

    void takeMoreCells()
    {
        if (m_read < m_spooled) {
            m_block.resize(size_t(std::min<qint64>(kBlockBytes, m_spooled - m_read)));
            if (m_spool.read(m_block.data(), qint64(m_block.size())) != qint64(m_block.size()))
                failSpool();
            m_read += qint64(m_block.size());
            m_unread = m_block;
        } else if (m_read == m_spooled) {
            m_unread = m_cells;
            m_read += qint64(m_cells.size());
        }
        if (m_unread.empty())
            failSpool(); // fewer cells than the pages' rows: never written so
    }

    [[noreturn]] void failSpool() const
    {
        throw ReportError(
            ReportError::ExportFailed,
            QStringLiteral("Cannot write the pages' scratch file: %1").arg(m_spool.errorString()));
    }

    QString m_path;
    ExportOptions m_options;
    FileSet m_pages;
    SafeOpen::ScratchFile m_spool;
    std::string m_cells;         // the rows' cells not yet in the scratch file
    qint64 m_spooled = 0;        // the bytes in the scratch file
    QList<qsizetype> m_pageRows; // the rows of each page
    qsizetype m_rowsOnPage = 0;
    std::string m_block;       // a block read back from the scratch file
    std::string_view m_unread; // what of the block, or of the cells held, is not yet copied
    qint64 m_read = 0;         // the bytes of the cells taken into m_unread
};

} // namespace

namespace HtmlExport {

std::unique_ptr<ReportExport::RowStream> open(const QString& path, const ExportOptions& options)
{
    if (options.htmlEnableSeparatedPages)
        return std::make_unique<HtmlPagesStream>(path, options);
    return std::make_unique<HtmlStream>(path, options.formatType == ExportOptions::DHtml);
}

} // namespace HtmlExport
