#include "WriterTestSupport.h"

#include "platform/report/ExportText.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportFile.h"
#include "platform/report/ReportValue.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QTemporaryDir>

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

using namespace WriterTest;

namespace {

using MarkupStreamTest = ProgramFolderTest;

// Every file under a folder by its name, with its bytes.
QMap<QString, QByteArray> filesIn(const QString& folder)
{
    QMap<QString, QByteArray> files;
    for (const QString& name : QDir(folder).entryList(QDir::Files)) {
        QFile file(folder + u'/' + name);
        EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(name);
        files.insert(name, file.readAll());
    }
    return files;
}

// The report file of a table: the definition of its columns, with a subreport that keeps rows of
// its own, and the table's rows as its saved data.
ReportDefinition definitionOf(const ReportTable& table)
{
    ReportDefinition definition;
    definition.title = table.title;
    definition.rowsPerPage = table.rowsPerPage;
    definition.tables.append({QStringLiteral("Sales"),
                              QStringLiteral("odbc"),
                              QStringLiteral("dbo.Sales"),
                              {{QStringLiteral("DSN"), QStringLiteral("Shop & <Co>")}}});
    for (const ReportColumn& column : table.columns)
        definition.fields.append(
            {column.name, column.heading, QStringLiteral("Sales.") + column.name, column.type, column.width});
    auto subreport = std::make_shared<ReportDefinition>();
    subreport->title = QStringLiteral("Inner");
    subreport->fields.append(
        {QStringLiteral("Name"), QString(), QStringLiteral("Sales.Name"), QMetaType::QString, 10});
    subreport->hasSavedData = true;
    subreport->savedRows = {{QStringLiteral("kept\r\nrow")}, {QVariant()}};
    definition.sections.append({QStringLiteral("Details"), {{QStringLiteral("Inner"), 5, subreport}}});
    definition.hasSavedData = true;
    definition.savedRows = table.rows;
    return definition;
}

// Writes the same file into folder as a stream given the rows `share` at a time.
void writeStreamed(const ReportTable& table, ExportOptions options, const QString& folder, qsizetype share)
{
    options.diskFileName = folder + QStringLiteral("/out.file");
    ReportTable shown = table;
    shown.rows.clear();
    ASSERT_TRUE(ReportExport::streams(options));
    const std::unique_ptr<ReportExport::RowStream> stream =
        options.formatType == ExportOptions::ReportFile
            ? ReportFile::open(definitionOf(shown), options.diskFileName)
            : ReportExport::openStream(options);
    stream->begin(shown);
    for (qsizetype r = 0; r < table.rows.size(); r += share)
        stream->write(shown, table.rows.mid(r, share));
    stream->finish(shown);
}

// Writes the table's file of the options into folder whole, as from rows already held.
void writeWhole(const ReportTable& table, const ExportOptions& options, const QString& folder)
{
    if (options.formatType == ExportOptions::ReportFile) {
        QString error;
        ASSERT_TRUE(ReportFile::write(definitionOf(table), folder + QStringLiteral("/out.file"), &error))
            << qPrintable(error);
        return;
    }
    writeStreamed(table, options, folder, std::max<qsizetype>(1, table.rows.size()));
}

// The rows each file of an export holds, as the markup counts them (a value's own markup is
// escaped): the table's rows with a heading row per table, for HTML pages the rows of the page
// the page model gives each file, the subreports on the last. Rich Text shows no subreports.
QList<qsizetype> rowsIn(const ReportTable& table, const ExportOptions& options)
{
    qsizetype subreportRows = 0;
    for (const ReportTable& subreport : table.subreports)
        subreportRows += subreport.rows.size() + (options.formatType == ExportOptions::Xml ? 0 : 1);
    switch (options.formatType) {
    case ExportOptions::Xml:
        return {table.rows.size() + subreportRows};
    case ExportOptions::RichText:
    case ExportOptions::WordDocument:
        return {table.rows.size() + (table.columns.isEmpty() ? 0 : 1)};
    default:
        break;
    }
    if (!options.htmlEnableSeparatedPages)
        return {table.rows.size() + 1 + subreportRows};
    QList<ReportPage> pages = drawnPages(table);
    pages.removeIf([](const ReportPage& page) { return page.subreport >= 0; }); // the report's own
    QList<qsizetype> rows;
    for (const ReportPage& page : pages)
        rows << page.rowCount + 1 + (page.number == pages.size() ? subreportRows : 0);
    return rows;
}

// The HTML of rows, each cell's text as a reader must find it: escaped, a CR as a reference,
// control characters as U+FFFD.
QByteArray rowsHtml(const ReportTable& table, qsizetype first, qsizetype count)
{
    QByteArray out;
    for (const QVariantList& row : table.rows.mid(first, count)) {
        out += "<tr>";
        for (qsizetype c = 0; c < table.columns.size(); ++c) {
            out += ExportText::isNumeric(table.columns.at(c).type) ? "<td class=\"n\">" : "<td>";
            if (c < row.size())
                out += ReportValue::shownText(ReportValue::toText(row.at(c)))
                           .toHtmlEscaped()
                           .replace(u'\r', QStringLiteral("&#13;"))
                           .toUtf8();
            out += "</td>";
        }
        out += "</tr>\n";
    }
    return out;
}

// The rows a file holds, counted by their markup.
qsizetype rowsOf(const QByteArray& file, int formatType)
{
    switch (formatType) {
    case ExportOptions::Xml:
        return file.count("<Row>") + file.count("<Row/>");
    case ExportOptions::RichText:
    case ExportOptions::WordDocument:
        return file.count("\\row\n");
    default:
        return file.count("<tr>");
    }
}

// Every markup export written in shares as the rows are read makes the bytes, and for separated
// HTML pages the very files, that the whole table makes, each row in the file the page model
// gives it: values of every kind, line breaks and control characters in texts, nulls, long
// texts, subreports after the rows, no rows, pages that end inside a share and at its end, and
// files past a piece.
TEST_F(MarkupStreamTest, StreamedRowsMakeTheWholeTablesFiles)
{
    ReportTable withSubreports = numberedTable(95, 40, false);
    withSubreports.subreports << numberedTable(3, 40, false) << awkwardTable();
    ReportTable awkwardPages = awkwardTable();
    awkwardPages.rowsPerPage = 3;
    ReportTable onePerPage = numberedTable(5, 1, false);
    onePerPage.subreports << mixedTable();
    const ReportTable tables[] = {mixedTable(),
                                  awkwardTable(),
                                  awkwardPages,
                                  withSubreports,
                                  onePerPage,
                                  numberedTable(0, 40, false),
                                  numberedTable(80, 40, true),
                                  numberedTable(3000, 40, false)};
    struct Format
    {
        const char* name;
        int type;
        bool separated;
        bool navigator;
    };
    const Format formats[] = {
        {"XML", ExportOptions::Xml, false, false},
        {"HTML", ExportOptions::Html, false, false},
        {"DHTML", ExportOptions::DHtml, false, false},
        {"HTML pages", ExportOptions::Html, true, false},
        {"HTML pages with links", ExportOptions::Html, true, true},
        {"DHTML pages with links", ExportOptions::DHtml, true, true},
        {"Rich Text", ExportOptions::RichText, false, false},
        {"MS Word doc", ExportOptions::WordDocument, false, false},
        {"report file", ExportOptions::ReportFile, false, false},
    };
    const qsizetype shares[] = {7, 1, 4096};
    int tableNumber = 0;
    for (const ReportTable& table : tables) {
        ++tableNumber;
        for (const Format& format : formats) {
            ExportOptions options;
            options.formatType = format.type;
            options.htmlEnableSeparatedPages = format.separated;
            options.htmlHasPageNavigator = format.navigator;
            const QString whole = pathOf(QStringLiteral("whole-%1-%2").arg(tableNumber).arg(format.type));
            ASSERT_TRUE(QDir().mkpath(whole));
            writeWhole(table, options, whole);
            const QMap<QString, QByteArray> expected = filesIn(whole);
            if (format.type != ExportOptions::ReportFile) {
                SCOPED_TRACE(testing::Message() << format.name << ", table " << tableNumber << " whole");
                const QList<qsizetype> rows = rowsIn(table, options);
                ASSERT_EQ(expected.size(), rows.size());
                for (int n = 1; n <= rows.size(); ++n) {
                    const QString name =
                        n == 1 ? QStringLiteral("out.file") : QStringLiteral("out-%1.file").arg(n);
                    EXPECT_EQ(rowsOf(expected.value(name), format.type), rows.at(n - 1)) << qPrintable(name);
                    if (format.type == ExportOptions::Html || format.type == ExportOptions::DHtml) {
                        const qsizetype perPage = options.htmlEnableSeparatedPages
                                                      ? std::max(1, table.rowsPerPage)
                                                      : table.rows.size();
                        EXPECT_TRUE(
                            expected.value(name).contains(rowsHtml(table, (n - 1) * perPage, perPage)))
                            << qPrintable(name);
                    }
                }
            }
            for (qsizetype share : shares) {
                if (share == 1 && table.rows.size() > 100)
                    continue; // a row at a time is slow and shows nothing more on long tables
                SCOPED_TRACE(testing::Message() << format.name << ", table " << tableNumber << ", "
                                                << table.rows.size() << " rows in shares of " << share);
                const QString streamed = pathOf(QStringLiteral("streamed-%1").arg(share));
                QDir(streamed).removeRecursively();
                ASSERT_TRUE(QDir().mkpath(streamed));
                writeStreamed(table, options, streamed, share);
                const QMap<QString, QByteArray> written = filesIn(streamed);
                EXPECT_EQ(written.keys(), expected.keys());
                for (auto file = expected.begin(); file != expected.end(); ++file)
                    EXPECT_TRUE(written.value(file.key()) == file.value()) << qPrintable(file.key());
            }
        }
    }
}

// Each value's cell holds its text as a reader must find it, whether the value is written
// straight as bytes or through its text: each character HTML marks or shows otherwise on its own
// in an ASCII text, dates outside the four-digit years, values of the other types, texts longer
// than the blocks the separated pages keep their rows' cells in.
TEST_F(MarkupStreamTest, EachValueIsWrittenAsItsEscapedText)
{
    ReportTable table;
    table.title = QStringLiteral("Values");
    table.rowsPerPage = 3;
    table.columns = {{QStringLiteral("Value"), QStringLiteral("Value"), QMetaType::QString, 20}};
    const QVariant values[] = {QStringLiteral("plain ASCII, tab\tand LF\n"),
                               QStringLiteral("a<b"),
                               QStringLiteral("a>b"),
                               QStringLiteral("a&b"),
                               QStringLiteral("a\"b"),
                               QStringLiteral("a\rb"),
                               QStringLiteral("a\x1f b"),
                               QStringLiteral("del\x7f"),
                               QString(QChar(0)),
                               QStringLiteral("caf\u00e9"),
                               QString(QChar(0x85)),
                               QString(),
                               QDate(999, 12, 31),
                               QDate(-44, 3, 15),
                               QDate(10000, 1, 1),
                               QDate(1000, 1, 1),
                               QDate(),
                               int(-2147483647 - 1),
                               qlonglong(-1),
                               uint(4000000000U),
                               qulonglong(18446744073709551615ULL),
                               0.1f,
                               -0.0,
                               1e-5,
                               1e15,
                               true,
                               false,
                               QTime(1, 2, 3, 4),
                               QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5)),
                               QVariant(QMetaType(QMetaType::Int)),
                               QVariant(QMetaType(QMetaType::Double)),
                               QVariant(),
                               QStringLiteral("long text ").repeated(20000),
                               QStringLiteral("<\u00e9>\r").repeated(30000),
                               QStringLiteral("after the long texts")};
    for (const QVariant& value : values)
        table.rows.append({value});
    for (bool separated : {false, true}) {
        SCOPED_TRACE(separated ? "separated pages" : "one file");
        ExportOptions options;
        options.formatType = ExportOptions::Html;
        options.htmlEnableSeparatedPages = separated;
        const QString folder = pathOf(separated ? QStringLiteral("pages") : QStringLiteral("one"));
        ASSERT_TRUE(QDir().mkpath(folder));
        writeWhole(table, options, folder);
        QByteArray written;
        for (const QByteArray& file : filesIn(folder))
            written += file;
        for (qsizetype r = 0; r < table.rows.size(); ++r)
            EXPECT_TRUE(written.contains(rowsHtml(table, r, 1)))
                << "value " << r << ": " << rowsHtml(table, r, 1).left(200).constData();
    }
}

// A stream that cannot make its file fails when it opens, before any row is read; one dropped
// before its end leaves the old files as they were, every page of them.
TEST_F(MarkupStreamTest, FailedOrDroppedStreamsLeaveTheOldFiles)
{
    const int types[] = {ExportOptions::Xml, ExportOptions::Html, ExportOptions::RichText,
                         ExportOptions::WordDocument};
    for (int type : types) {
        for (bool separated : {false, true}) {
            SCOPED_TRACE(testing::Message() << "type " << type << (separated ? ", separated pages" : ""));
            ExportOptions options;
            options.formatType = type;
            options.htmlEnableSeparatedPages = separated;
            options.diskFileName = pathOf(QStringLiteral("no/such/folder/x.out"));
            EXPECT_THROW(ReportExport::openStream(options), ReportError);
        }
    }
    EXPECT_THROW(ReportFile::open(ReportDefinition(), pathOf(QStringLiteral("no/such/folder/x.rpt"))),
                 ReportError);

    const ReportTable table = numberedTable(95, 40, false);
    ExportOptions pages;
    pages.formatType = ExportOptions::Html;
    pages.htmlEnableSeparatedPages = true;
    pages.htmlHasPageNavigator = true;
    const QString folder = pathOf(QStringLiteral("pages"));
    ASSERT_TRUE(QDir().mkpath(folder));
    writeWhole(numberedTable(200, 40, false), pages, folder);
    const QMap<QString, QByteArray> before = filesIn(folder);
    ASSERT_EQ(before.size(), 5);
    pages.diskFileName = folder + QStringLiteral("/out.file");
    {
        const std::unique_ptr<ReportExport::RowStream> stream = ReportExport::openStream(pages);
        stream->begin(table);
        stream->write(table, table.rows);
    }
    EXPECT_EQ(filesIn(folder), before);
}

// A page that cannot take its place (another user's old page, in a shared folder where only a
// file's owner may replace it) fails the export and leaves the old set whole: the pages put in
// place before it go back. Root replaces any file, so the export runs in a child process as an
// unprivileged user.
TEST_F(MarkupStreamTest, APageThatCannotTakeItsPlaceLeavesTheOldSet)
{
    ExportOptions pages;
    pages.formatType = ExportOptions::Html;
    pages.htmlEnableSeparatedPages = true;
    const QString child = qEnvironmentVariable("QX_SHARED_PAGES");
    if (!child.isEmpty()) {
        ReportTable newer = numberedTable(120, 40, false);
        newer.title = QStringLiteral("Newer");
        EXPECT_THROW(writeStreamed(newer, pages, child, 7), ReportError);
        return;
    }
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/qx-shared-pages-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    writeWhole(numberedTable(100, 40, false), pages, shared.path());
    const QMap<QString, QByteArray> before = filesIn(shared.path());
    ASSERT_EQ(before.size(), 3);
    // The first two pages are the child's own, the last another user's.
    const passwd* nobody = ::getpwnam("nobody");
    ASSERT_NE(nobody, nullptr);
    for (const char* page : {"/out.file", "/out-2.file"})
        ASSERT_EQ(::chown(QFile::encodeName(shared.path() + QLatin1String(page)).constData(), nobody->pw_uid,
                          nobody->pw_gid),
                  0);
    ASSERT_EQ(::chmod(QFile::encodeName(shared.path()).constData(), 01777), 0);

    runInChild({{QStringLiteral("QX_SHARED_PAGES"), shared.path()}});
    EXPECT_EQ(filesIn(shared.path()), before);
}

} // namespace
