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

namespace {

// The dynamic-HTML flavour positions the report with a style sheet; the plain one uses none.
const QString kDhtmlStyle = QStringLiteral(
    "<style>\nbody { font-family: sans-serif; }\ntable { border-collapse: collapse; }\n"
    "th, td { border: 1px solid #999; padding: 2px 6px; }\ntd.n { text-align: right; }\n</style>\n");

// A value's text in HTML, appended as UTF-8: a CR as a reference (a parser reads a bare one as
// part of the line break), control characters as U+FFFD (HTML has no place for them).
void appendCellHtml(QByteArray& out, const QString& text)
{
    const QString shown = ReportValue::shownText(text);
    const auto marked = [](QChar c) {
        return c == u'<' || c == u'>' || c == u'&' || c == u'"' || c == u'\r';
    };
    if (std::none_of(shown.cbegin(), shown.cend(), marked))
        out += shown.toUtf8();
    else
        out += shown.toHtmlEscaped().replace(u'\r', QStringLiteral("&#13;")).toUtf8();
}

QString tableHead(const ReportTable& table)
{
    QString out = QStringLiteral("<table>\n<thead>\n<tr>");
    for (const ReportColumn& column : table.columns)
        out += QStringLiteral("<th>") + column.heading.toHtmlEscaped() + QStringLiteral("</th>");
    return out + QStringLiteral("</tr>\n</thead>\n<tbody>\n");
}

const QByteArray kTableTail = QByteArrayLiteral("</tbody>\n</table>\n");

// The rows' markup as UTF-8, appended to out.
void appendRowsHtml(QByteArray& out, const ReportTable& table, const QList<QVariantList>& rows,
                    qsizetype firstRow, qsizetype rowCount)
{
    for (qsizetype r = firstRow; r < firstRow + rowCount; ++r) {
        const QVariantList& row = rows.at(r);
        out += "<tr>";
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            out += ExportText::isNumeric(table.columns.at(c).type) ? "<td class=\"n\">" : "<td>";
            if (c < row.size())
                appendCellHtml(out, ReportValue::toText(row.at(c)));
            out += "</td>";
        }
        out += "</tr>\n";
    }
}

QByteArray subreportsHtml(const ReportTable& table)
{
    QByteArray out;
    for (const ReportTable& subreport : table.subreports) {
        out += (QStringLiteral("<h2>") + subreport.title.toHtmlEscaped() + QStringLiteral("</h2>\n") +
                tableHead(subreport))
                   .toUtf8();
        appendRowsHtml(out, subreport, subreport.rows, 0, subreport.rows.size());
        out += kTableTail;
    }
    return out;
}

QString documentHead(const ReportTable& table, bool dhtml)
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           table.title.toHtmlEscaped() + QStringLiteral("</title>\n") + (dhtml ? kDhtmlStyle : QString()) +
           QStringLiteral("</head>\n<body>\n<h1>") + table.title.toHtmlEscaped() + QStringLiteral("</h1>\n");
}

const QByteArray kDocumentTail = QByteArrayLiteral("</body>\n</html>\n");

// The one-file document: its head and the table's, the rows as they come, then the rest.
class HtmlStream final : public ReportExport::RowStream
{
public:
    HtmlStream(const QString& path, bool dhtml) : m_file(path), m_dhtml(dhtml) {}

    void begin(const ReportTable& table) override
    {
        put((documentHead(table, m_dhtml) + tableHead(table)).toUtf8());
    }
    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        constexpr qsizetype kRowsAtOnce = 256; // a few rows' text at a time
        for (qsizetype first = 0; first < rows.size(); first += kRowsAtOnce) {
            m_rows.resize(0); // keeps the room for the next rows
            appendRowsHtml(m_rows, table, rows, first, std::min(kRowsAtOnce, rows.size() - first));
            put(m_rows);
        }
    }
    void finish(const ReportTable& table) override
    {
        put(kTableTail + subreportsHtml(table) + kDocumentTail);
        m_file.commit();
    }

private:
    void put(const QByteArray& bytes)
    {
        m_file.buffer().append(bytes.constData(), size_t(bytes.size()));
        m_file.flushIfFull();
    }

    ReportExport::PieceFile m_file;
    bool m_dhtml = false;
    QByteArray m_rows;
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

// What a page shows above its rows: "Page n of m" and the table's head.
QString pageHead(const ReportTable& table, int number, int count)
{
    return QStringLiteral("<p>Page %1 of %2</p>\n").arg(number).arg(count) + tableHead(table);
}

// What a page shows below its rows: the subreports on the last page, then the links between the
// pages when the navigator is on and there is more than one page.
QByteArray pageTail(const ReportTable& table, const QString& path, const ExportOptions& options, int number,
                    int count)
{
    QByteArray body = kTableTail;
    if (number == count)
        body += subreportsHtml(table);
    if (options.htmlHasPageNavigator && count > 1) {
        QStringList links;
        links << link(pageFile(path, 1), QStringLiteral("First"));
        if (number > 1)
            links << link(pageFile(path, number - 1), QStringLiteral("Previous"));
        if (number < count)
            links << link(pageFile(path, number + 1), QStringLiteral("Next"));
        links << link(pageFile(path, count), QStringLiteral("Last"));
        body +=
            (QStringLiteral("<p>") + links.join(QStringLiteral(" | ")) + QStringLiteral("</p>\n")).toUtf8();
    }
    return body;
}

// Separated pages written as the rows are read. Every page names the page count, known only
// after the last row, so the rows' markup waits in a scratch file with the place where each page
// ends, and the pages are written from it at the end, a block at a time, as one set: the old
// pages stay as they were until every new one is written, and the old set's pages past the new
// set's last are then removed. The first page's file is made at the start, so a target that
// cannot be written fails before any row is read.
class HtmlPagesStream final : public ReportExport::RowStream
{
public:
    HtmlPagesStream(const QString& path, const ExportOptions& options)
        : m_path(path), m_options(options), m_pages([path](int number) { return pageFile(path, number); })
    {
        m_pages.add();
        if (!m_spool.open())
            failSpool();
    }

    void begin(const ReportTable&) override {}

    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        constexpr qsizetype kRowsAtOnce = 256; // a few rows' text at a time
        const qsizetype perPage = std::max(1, table.rowsPerPage);
        for (qsizetype first = 0; first < rows.size();) {
            const qsizetype count = std::min({kRowsAtOnce, perPage - m_rowsOnPage, rows.size() - first});
            m_rows.resize(0); // keeps the room for the next rows
            appendRowsHtml(m_rows, table, rows, first, count);
            if (!m_spool.write(m_rows))
                failSpool();
            first += count;
            m_rowsOnPage += count;
            if (m_rowsOnPage == perPage)
                endPage();
        }
    }

    void finish(const ReportTable& table) override
    {
        if (m_rowsOnPage > 0 || m_pageEnds.isEmpty())
            endPage(); // the last page's rows, or the one page of no rows
        if (!m_spool.flush() || !m_spool.seek(0))
            failSpool();
        const QByteArray head = documentHead(table, m_options.formatType == ExportOptions::DHtml).toUtf8();
        const int count = int(m_pageEnds.size());
        qint64 start = 0;
        for (int number = 1; number <= count; ++number) {
            const qint64 end = m_pageEnds.at(number - 1);
            if (number > 1)
                m_pages.add();
            m_pages.write(head);
            m_pages.write(pageHead(table, number, count).toUtf8());
            copySpool(end - start);
            m_pages.write(pageTail(table, m_path, m_options, number, count) + kDocumentTail);
            start = end;
        }
        // The scratch file goes first: the pages' one sync would also write out its bytes.
        m_spool.close(); // an unnamed file: gone when closed
        m_pages.commit();
    }

private:
    void endPage()
    {
        m_pageEnds.append(m_spool.pos());
        m_rowsOnPage = 0;
    }

    // The next `size` bytes of the scratch file, a block at a time.
    void copySpool(qint64 size)
    {
        constexpr qint64 kBlockBytes = 1 << 16;
        while (size > 0) {
            const QByteArray block = m_spool.read(std::min(size, kBlockBytes));
            if (block.isEmpty())
                failSpool();
            m_pages.write(block);
            size -= block.size();
        }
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
    QByteArray m_rows;        // the rows' markup on its way to the scratch file
    QList<qint64> m_pageEnds; // where each page's rows end in the scratch file
    qsizetype m_rowsOnPage = 0;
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
