/*
 * Builds the report tables shared by the writer tests and wraps the outside programs that read
 * exports back. exportTable and writeWorkbook both go through writeThrough, which opens a row
 * stream and calls begin, write with every row, then finish, turning a thrown ReportError into
 * false plus its description. The table builders return fresh tables of fixed content. tool finds
 * a reader program, run starts it and collects its output, and pdfInfo and pdfText parse what the
 * PDF tools print.
 */
#include "WriterTestSupport.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"

#include <QDate>
#include <QDateTime>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>

#include <functional>
#include <limits>
#include <memory>

namespace WriterTest {

namespace {

// The callback opens the stream inside the try, so a ReportError thrown while opening becomes
// false just like one from begin, write or finish; any other exception leaves the function.
bool writeThrough(const std::function<std::unique_ptr<ReportExport::RowStream>()>& open,
                  const ReportTable& table, QString* error)
{
    try {
        const std::unique_ptr<ReportExport::RowStream> stream = open();
        stream->begin(table);
        // All rows go in a single write call, with begin before it and finish after it.
        stream->write(table, table.rows);
        stream->finish(table);
    } catch (const ReportError& e) {
        *error = e.description();
        return false;
    }
    return true;
}

} // namespace

bool exportTable(const ReportTable& table, int formatType, const QString& path, QString* error)
{
    // Only the format type and file name are set; every other export option keeps its default.
    ExportOptions options;
    options.formatType = formatType;
    options.diskFileName = path;
    // The lambda holds options by reference, which stays valid because writeThrough calls it
    // before this function returns.
    return writeThrough([&] { return ReportExport::openStream(options); }, table, error);
}

bool writeWorkbook(const ReportTable& table, const QString& path, const XlsOptions& options, QString* error)
{
    return writeThrough([&] { return XlsExport::open(path, options); }, table, error);
}

ReportTable mixedTable()
{
    ReportTable t;
    t.title = QStringLiteral("Sales & Returns");
    t.columns = {
        {QStringLiteral("Region"), QStringLiteral("Region"), QMetaType::QString, 18},
        {QStringLiteral("Units"), QStringLiteral("Units"), QMetaType::LongLong, 12},
        {QStringLiteral("Amount"), QStringLiteral("Amount"), QMetaType::Double, 12},
        {QStringLiteral("Day"), QStringLiteral("Day"), QMetaType::QDate, 11},
        {QStringLiteral("Stamp"), QStringLiteral("Stamp"), QMetaType::QDateTime, 17},
        {QStringLiteral("Paid"), QStringLiteral("Paid"), QMetaType::Bool, 5},
    };
    // Braces and a backslash sit in the second row; the third has a count beyond the 32-bit range
    // and three nulls; the fourth has an empty text and zeros.
    t.rows = {
        {QStringLiteral("North"), 12, 1234.5, QDate(2026, 3, 5),
         QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15)), true},
        {QStringLiteral("Zürich {x} \\ y"), -3, 0.125, QDate(1999, 12, 31),
         QDateTime(QDate(2000, 1, 1), QTime(0, 0)), false},
        {QStringLiteral("日本語 Ωmega"), qlonglong(4000000000LL), -7.75e10, QVariant(), QVariant(),
         QVariant()},
        {QString(), 0, 0.0, QDate(1900, 1, 15), QDateTime(QDate(2099, 12, 31), QTime(23, 59, 59)), true},
    };
    return t;
}

ReportTable awkwardTable()
{
    ReportTable t;
    // Line breaks, markup, RTF braces, a tab and a control character go into the title, and only
    // this table sets printDate.
    t.title = QStringLiteral("Lines\r\nand <tags> & {braces}\t\x01");
    t.printDate = QDate(2026, 12, 14);
    t.columns = {
        {QStringLiteral("Text"), QStringLiteral("Text <&>"), QMetaType::QString, 30},
        {QStringLiteral("Count"), QString(), QMetaType::LongLong, 8},
        {QStringLiteral("Value"), QStringLiteral("Value"), QMetaType::Double, 14},
        {QStringLiteral("At"), QStringLiteral("At"), QMetaType::QTime, 8},
        {QStringLiteral("Stamp"), QStringLiteral("Stamp"), QMetaType::QDateTime, 17},
        {QStringLiteral("Day"), QStringLiteral("Day"), QMetaType::QDate, 10},
        {QStringLiteral("Flag"), QStringLiteral("Flag"), QMetaType::Bool, 4},
    };
    // Ten characters repeated 900 times, plus "end", give a text of 9003 characters.
    const QString longText = QStringLiteral("long text ").repeated(900) + QStringLiteral("end");
    const double inf = std::numeric_limits<double>::infinity();
    // QVariant() has no type, while QVariant(QMetaType(...)) has a type but a null value. The
    // int64 minimum is written as the negated maximum minus one because its positive literal does
    // not fit. The fifth row has three of seven values and the last row has none.
    t.rows = {
        {QStringLiteral("CR LF\r\nCR\rLF\nend\r"), qlonglong(9223372036854775807LL), 1e308,
         QTime(23, 59, 59, 999), QDateTime(QDate(1, 1, 1), QTime(0, 0)), QDate(9999, 12, 31), false},
        {QStringLiteral("tab\tbell\x07nul") + QChar(0) + QStringLiteral("esc\x1b del\x7f"),
         qlonglong(-9223372036854775807LL - 1), 5e-324, QTime(0, 0), QVariant(), QVariant(), QVariant()},
        {QStringLiteral("lone ") + QChar(0xD800) +
             QString::fromUtf16(u" surrogate, \uFFFE, \U0001F600, \u00A0\u00FF\u0100"),
         0, -0.0, QVariant(QMetaType(QMetaType::QTime)), QVariant(QMetaType(QMetaType::QDateTime)),
         QVariant(QMetaType(QMetaType::QDate)), true},
        {QStringLiteral("<td>&amp;</td> \\par {\\b x} ]]> \"quoted\" 'apos'"), 1, inf, QVariant(), QVariant(),
         QDate(2000, 2, 29), QVariant(QMetaType(QMetaType::Bool))},
        {longText, QVariant(QMetaType(QMetaType::LongLong)), -inf},
        {QVariant(QMetaType(QMetaType::QString)), 42, std::numeric_limits<double>::quiet_NaN(),
         QTime(12, 0, 1), QDateTime(QDate(2026, 3, 29), QTime(2, 30)), QDate(1900, 1, 1), true},
        {},
    };
    return t;
}

ReportTable numberedTable(int rows, int rowsPerPage, bool landscape)
{
    ReportTable t;
    t.title = QStringLiteral("Numbered rows");
    t.landscape = landscape;
    t.rowsPerPage = rowsPerPage;
    t.columns = {
        {QStringLiteral("Name"), QStringLiteral("Name"), QMetaType::QString, 14},
        {QStringLiteral("Amount"), QStringLiteral("Amount"), QMetaType::Double, 10},
    };
    // Names are zero-padded to five digits, so row 7 is "Row 00007" with amount 10.5; from row
    // 100000 on, the names grow wider.
    for (int i = 1; i <= rows; ++i)
        t.rows.append({QStringLiteral("Row %1").arg(i, 5, 10, QLatin1Char('0')), i * 1.5});
    return t;
}

QString tool(const QString& name)
{
    // The system's own interpreter carries the distribution's reader modules.
    if (name == QLatin1String("python3")) {
        const QString system = QStandardPaths::findExecutable(name, {QStringLiteral("/usr/bin")});
        if (!system.isEmpty())
            return system;
    }
    // Empty when the program is not on the search path; tests use this to skip or to fail.
    return QStandardPaths::findExecutable(name);
}

QByteArray run(const QString& program, const QStringList& args, bool* ok, QByteArray* errors)
{
    QProcess p;
    p.start(program, args);
    // Waits up to 120000 ms. A program that does not start, times out, crashes or exits nonzero
    // leaves *ok false, and whatever output was read is still returned.
    const bool finished = p.waitForFinished(120000);
    *ok = finished && p.exitStatus() == QProcess::NormalExit && p.exitCode() == 0;
    if (errors)
        *errors = p.readAllStandardError();
    return p.readAllStandardOutput();
}

PdfInfo pdfInfo(const QString& path)
{
    PdfInfo info;
    bool ok = false;
    const QString out = QString::fromUtf8(run(tool(QStringLiteral("pdfinfo")), {path}, &ok));
    if (!ok)
        return info;
    // MultilineOption lets ^ match at the start of each line, so "Page size:   612 x 792 pts"
    // yields a width of 612 and a height of 792.
    const QRegularExpression pages(QStringLiteral("^Pages:\\s+(\\d+)"), QRegularExpression::MultilineOption);
    const QRegularExpression size(QStringLiteral("^Page size:\\s+([\\d.]+) x ([\\d.]+)"),
                                  QRegularExpression::MultilineOption);
    if (auto m = pages.match(out); m.hasMatch())
        info.pages = m.captured(1).toInt();
    if (auto m = size.match(out); m.hasMatch()) {
        info.width = m.captured(1).toDouble();
        info.height = m.captured(2).toDouble();
    }
    return info;
}

QString pdfText(const QString& path)
{
    // -layout keeps the page's column positions and "-" sends the text to standard output; a
    // failed run goes unreported and gives empty or partial text.
    bool ok = false;
    return QString::fromUtf8(
        run(tool(QStringLiteral("pdftotext")), {QStringLiteral("-layout"), path, QStringLiteral("-")}, &ok));
}

} // namespace WriterTest
