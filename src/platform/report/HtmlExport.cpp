#include "platform/report/HtmlExport.h"

#include "platform/report/ExportText.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

#include <QFileInfo>

namespace {

// The dynamic-HTML flavour positions the report with a style sheet; the plain one uses none.
const QString kDhtmlStyle = QStringLiteral(
    "<style>\nbody { font-family: sans-serif; }\ntable { border-collapse: collapse; }\n"
    "th, td { border: 1px solid #999; padding: 2px 6px; }\ntd.n { text-align: right; }\n</style>\n");

// A value's text in HTML: a CR as a reference (a parser reads a bare one as part of the line
// break), control characters as U+FFFD (HTML has no place for them).
QString cellHtml(const QString& text)
{
    return ReportValue::shownText(text).toHtmlEscaped().replace(u'\r', QStringLiteral("&#13;"));
}

QString tableHead(const ReportTable& table)
{
    QString out = QStringLiteral("<table>\n<thead>\n<tr>");
    for (const ReportColumn& column : table.columns)
        out += QStringLiteral("<th>") + column.heading.toHtmlEscaped() + QStringLiteral("</th>");
    return out + QStringLiteral("</tr>\n</thead>\n<tbody>\n");
}

const QString kTableTail = QStringLiteral("</tbody>\n</table>\n");

QString rowsHtml(const ReportTable& table, const QList<QVariantList>& rows, qsizetype firstRow,
                 qsizetype rowCount)
{
    QString out;
    for (qsizetype r = firstRow; r < firstRow + rowCount; ++r) {
        const QVariantList& row = rows.at(r);
        out += QStringLiteral("<tr>");
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            const QString text = c < row.size() ? ReportValue::toText(row.at(c)) : QString();
            out += (ExportText::isNumeric(table.columns.at(c).type) ? QStringLiteral("<td class=\"n\">")
                                                                    : QStringLiteral("<td>")) +
                   cellHtml(text) + QStringLiteral("</td>");
        }
        out += QStringLiteral("</tr>\n");
    }
    return out;
}

QString tableHtml(const ReportTable& table, int firstRow, int rowCount)
{
    return tableHead(table) + rowsHtml(table, table.rows, firstRow, rowCount) + kTableTail;
}

QString subreportsHtml(const ReportTable& table)
{
    QString out;
    for (const ReportTable& subreport : table.subreports)
        out += QStringLiteral("<h2>") + subreport.title.toHtmlEscaped() + QStringLiteral("</h2>\n") +
               tableHtml(subreport, 0, int(subreport.rows.size()));
    return out;
}

QString documentHead(const ReportTable& table, bool dhtml)
{
    return QStringLiteral("<!DOCTYPE html>\n<html>\n<head>\n<meta charset=\"utf-8\">\n<title>") +
           table.title.toHtmlEscaped() + QStringLiteral("</title>\n") + (dhtml ? kDhtmlStyle : QString()) +
           QStringLiteral("</head>\n<body>\n<h1>") + table.title.toHtmlEscaped() + QStringLiteral("</h1>\n");
}

const QString kDocumentTail = QStringLiteral("</body>\n</html>\n");

QString document(const ReportTable& table, const QString& body, bool dhtml)
{
    return documentHead(table, dhtml) + body + kDocumentTail;
}

// The one-file document: its head and the table's, the rows as they come, then the rest.
class HtmlStream final : public ReportExport::RowStream
{
public:
    HtmlStream(const QString& path, bool dhtml) : m_file(path), m_dhtml(dhtml) {}

    void begin(const ReportTable& table) override { put(documentHead(table, m_dhtml) + tableHead(table)); }
    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        constexpr qsizetype kRowsAtOnce = 256; // a few rows' text at a time
        for (qsizetype first = 0; first < rows.size(); first += kRowsAtOnce)
            put(rowsHtml(table, rows, first, std::min(kRowsAtOnce, rows.size() - first)));
    }
    void finish(const ReportTable& table) override
    {
        put(kTableTail + subreportsHtml(table) + kDocumentTail);
        m_file.commit();
    }

private:
    void put(const QString& text)
    {
        m_file.buffer() += text.toStdString();
        m_file.flushIfFull();
    }

    ReportExport::PieceFile m_file;
    bool m_dhtml = false;
};

QString link(const QString& file, const QString& text)
{
    return QStringLiteral("<a href=\"") + QFileInfo(file).fileName().toHtmlEscaped() + QStringLiteral("\">") +
           text + QStringLiteral("</a>");
}

} // namespace

namespace HtmlExport {

QStringList pageFiles(const ReportTable& table, const QString& path, const ExportOptions& options)
{
    if (!options.htmlEnableSeparatedPages)
        return {path};
    const QFileInfo info(path);
    const QString suffix = info.suffix().isEmpty() ? QString() : u'.' + info.suffix();
    const QString stem = info.path() + u'/' + info.completeBaseName();
    QStringList files;
    for (const ReportPage& page : paginate(table))
        files << (page.number == 1 ? path : stem + u'-' + QString::number(page.number) + suffix);
    return files;
}

std::unique_ptr<ReportExport::RowStream> open(const QString& path, bool dhtml)
{
    return std::make_unique<HtmlStream>(path, dhtml);
}

bool write(const ReportTable& table, const QString& path, const ExportOptions& options, QString* error)
{
    const bool dhtml = options.formatType == ExportOptions::DHtml;
    if (!options.htmlEnableSeparatedPages)
        return ReportExport::saveFile(
            path,
            document(table, tableHtml(table, 0, int(table.rows.size())) + subreportsHtml(table), dhtml)
                .toUtf8(),
            error);
    const QList<ReportPage> pages = paginate(table);
    const QStringList files = pageFiles(table, path, options);
    for (const ReportPage& page : pages) {
        const int i = page.number - 1;
        QString body = QStringLiteral("<p>Page %1 of %2</p>\n").arg(page.number).arg(pages.size());
        body += tableHtml(table, page.firstRow, page.rowCount);
        if (page.number == pages.size())
            body += subreportsHtml(table);
        if (options.htmlHasPageNavigator && pages.size() > 1) {
            QStringList links;
            links << link(files.first(), QStringLiteral("First"));
            if (i > 0)
                links << link(files.at(i - 1), QStringLiteral("Previous"));
            if (i + 1 < files.size())
                links << link(files.at(i + 1), QStringLiteral("Next"));
            links << link(files.last(), QStringLiteral("Last"));
            body += QStringLiteral("<p>") + links.join(QStringLiteral(" | ")) + QStringLiteral("</p>\n");
        }
        if (!ReportExport::saveFile(files.at(i), document(table, body, dhtml).toUtf8(), error))
            return false;
    }
    return true;
}

} // namespace HtmlExport
