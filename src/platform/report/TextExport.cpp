#include "platform/report/TextExport.h"

#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

#include <algorithm>

namespace {

const int kDefaultCharactersPerInch = 12;
const double kPortraitInches = 8.0; // printable width of a letter or A4 page
const double kLandscapeInches = 10.5;
const int kHeaderLines = 4; // title, blank, headings, rule
const QChar kFormFeed = u'\f';

bool isNumeric(const ReportColumn& column)
{
    return column.type == QMetaType::Int || column.type == QMetaType::LongLong ||
           column.type == QMetaType::Double;
}

QString cell(const QString& text, int width, bool right)
{
    QString flat = text;
    flat.replace(u'\r', u' ').replace(u'\n', u' ').replace(u'\t', u' ');
    if (flat.size() > width)
        return flat.left(width);
    return right ? flat.rightJustified(width) : flat.leftJustified(width);
}

QString record(const ReportTable& table, const QVariantList& row, const QString& separator)
{
    QStringList cells;
    for (qsizetype c = 0; c < table.columns.size(); ++c) {
        const ReportColumn& column = table.columns.at(c);
        const QString text = c < row.size() ? ReportValue::toText(row.at(c)) : QString();
        cells << cell(text, std::max(1, column.width), isNumeric(column));
    }
    return cells.join(separator);
}

QString headings(const ReportTable& table)
{
    QStringList cells;
    for (const ReportColumn& column : table.columns)
        cells << cell(column.heading, std::max(1, column.width), isNumeric(column));
    return cells.join(u' ');
}

QString clip(const QString& line, int width)
{
    QString out = line.left(width);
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
    return {clip(title, width), QString(), clip(heading, width), clip(QString(heading.size(), u'-'), width)};
}

QString joinLines(const QStringList& lines)
{
    return lines.isEmpty() ? QString() : lines.join(u'\n') + u'\n';
}

// Subreports follow the main rows, each under its own title and headings.
QStringList subreportLines(const ReportTable& table, int width)
{
    QStringList lines;
    for (const ReportTable& subreport : table.subreports) {
        lines << QString() << header(subreport, QString(), width);
        for (const QVariantList& row : subreport.rows)
            lines << clip(record(subreport, row, QStringLiteral(" ")), width);
    }
    return lines;
}

} // namespace

namespace TextExport {

int lineWidth(const ReportTable& table, const ExportOptions& options)
{
    const int cpi = (options.textUseDefaultCharactersPerInch || options.textCharactersPerInch <= 0)
                        ? kDefaultCharactersPerInch
                        : options.textCharactersPerInch;
    return std::max(1, int(cpi * (table.landscape ? kLandscapeInches : kPortraitInches)));
}

bool writeRecords(const ReportTable& table, const QString& path, QString* error)
{
    QStringList lines;
    for (const QVariantList& row : table.rows)
        lines << record(table, row, QString());
    return ReportExport::saveFile(path, joinLines(lines).toUtf8(), error);
}

bool writeText(const ReportTable& table, const QString& path, const ExportOptions& options, QString* error)
{
    const int width = lineWidth(table, options);
    const int perPage = std::max(kHeaderLines + 1, int(options.textLinesPerPage));
    QStringList lines;
    int onPage = 0;
    for (const QVariantList& row : table.rows) {
        if (onPage == 0) {
            if (!lines.isEmpty())
                lines << QString();
            lines << header(table, QString(), width);
            onPage = kHeaderLines;
        }
        lines << clip(record(table, row, QStringLiteral(" ")), width);
        if (++onPage >= perPage)
            onPage = 0;
    }
    if (table.rows.isEmpty())
        lines << header(table, QString(), width);
    lines << subreportLines(table, width);
    return ReportExport::saveFile(path, joinLines(lines).toUtf8(), error);
}

bool writePaginated(const ReportTable& table, const QString& path, const ExportOptions& options,
                    QString* error)
{
    const int width = lineWidth(table, options);
    const QList<ReportPage> pages = paginate(table);
    QString out;
    for (const ReportPage& page : pages) {
        if (page.number > 1)
            out += kFormFeed;
        QStringList lines =
            header(table, QStringLiteral("Page %1 of %2").arg(page.number).arg(pages.size()), width);
        for (int r = page.firstRow; r < page.firstRow + page.rowCount; ++r)
            lines << clip(record(table, table.rows.at(r), QStringLiteral(" ")), width);
        if (page.number == pages.size())
            lines << subreportLines(table, width);
        out += joinLines(lines);
    }
    return ReportExport::saveFile(path, out.toUtf8(), error);
}

} // namespace TextExport
