// Every export writer, read back by the usual reader of its format.
#include "EngineTestSupport.h"

#include "TestSupport.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/ParameterField.h"
#include "platform/report/ReportError.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>

namespace {

// At twenty rows a page (kRowsPerPage), sixty orders make three pages, which is why the page-split
// html test expects three files.
const int kAllOrders = 60; // the sample's orders all fall in the report's default range
const int kRowsPerPage = 20;

// Each test copies the sample into its own temporary folder, so exports and any change to the
// reports stay out of the shared sample.
class ExportTest : public ::testing::Test
{
protected:
    // The pool is closed in both SetUp and TearDown, so a test starts and ends with nothing left
    // in it by another test.
    void SetUp() override
    {
        // A fatal failure here stops SetUp, and gtest then does not run the test body.
        ASSERT_TRUE(m_dir.isValid());
        copyFolder(sampleFolder(), m_dir.path() + QStringLiteral("/sample"));
        OdbcPool::closeAll();
    }
    void TearDown() override { OdbcPool::closeAll(); }

    // The orders of every region: the whole sample, over three pages.
    std::unique_ptr<Report> allOrders()
    {
        auto report = m_app.openReport(m_dir.path() + QStringLiteral("/sample/Reports/OrdersByRegion.rpt"));
        // Field 3 is used as the region parameter, and giving it all four region names as current
        // values selects every order that kAllOrders counts.
        ParameterField& region = report->parameterField(3);
        for (const char* name : {"North", "South", "East", "West"})
            region.addCurrentValue(QString::fromLatin1(name));
        return report;
    }
    // With an empty name this gives the out folder itself, which the tests create with mkpath or
    // list with QDir.
    QString out(const QString& name) const { return m_dir.path() + QStringLiteral("/out/") + name; }

    // A missing or unreadable file gives an empty array, so the checks on its contents fail
    // instead of throwing.
    QByteArray contents(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ReportApplication m_app;
    QTemporaryDir m_dir;
};

// Returns the number of the ReportError the step throws, or 0 when it finishes without one. Other
// exceptions are not caught.
int errorNumberOf(const std::function<void()>& step)
{
    try {
        step();
    } catch (const ReportError& error) {
        return error.number();
    }
    return 0;
}

} // namespace

TEST_F(ExportTest, StandardReadersReadTheRowsBack)
{
    struct Case
    {
        const char* name;
        int formatType;
        QString file;
        QStringList reader; // readback.py kind and extra arguments
        std::function<void(ExportOptions&)> setUp;
    };
    // These formats are written as text and read back by a standard reader, so every one is
    // checked for the same rows, headings and columns.
    const QList<Case> cases = {
        {"csv with the scheduler's delimiters",
         ExportOptions::CharSeparated,
         "orders.csv",
         {"csv", "|", "'"},
         [](ExportOptions& o) {
             // The scheduler's variant keeps the report's number and date formats and uses a pipe
             // and a single quote as delimiters.
             o.useReportNumberFormat = true;
             o.useReportDateFormat = true;
             o.charFieldDelimiter = QStringLiteral("|");
             o.charStringDelimiter = QStringLiteral("'");
         }},
        {"csv with commas and double quotes",
         ExportOptions::CharSeparated,
         "plain.csv",
         {"csv", ",", "\""},
         [](ExportOptions&) {}},
        {"tab-separated values",
         ExportOptions::TabSeparatedValues,
         "values.txt",
         {"tsv-values"},
         [](ExportOptions&) {}},
        {"tab-separated text",
         ExportOptions::TabSeparatedText,
         "text.txt",
         {"tsv-text"},
         [](ExportOptions&) {}},
        {"html in one file", ExportOptions::Html, "orders.html", {"html"}, [](ExportOptions&) {}},
        {"xml", ExportOptions::Xml, "orders.xml", {"xml"}, [](ExportOptions&) {}},
    };
    // Each entry is the reader kind, then the file, then the reader's extra arguments, for example
    // {"csv", ".../out/orders.csv", "|", "'"}.
    QList<QStringList> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = allOrders();
        ExportOptions& options = report->exportOptions();
        options.formatType = c.formatType;
        options.diskFileName = out(c.file);
        c.setUp(options);
        // The writers do not create missing folders (the last case of
        // EachFormatWritesTheFileItsOptionsName fails with ExportFailed), so out/ is made before
        // each export.
        QDir().mkpath(out(QString()));
        report->exportReport(false);
        files << (QStringList{c.reader.first(), options.diskFileName} + c.reader.mid(1));
    }
    // One call reads every file and returns one result per entry in the same order, so result i
    // belongs to cases[i].
    const QJsonArray results = readBackAll(files);
    ASSERT_EQ(results.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).name);
        const QJsonObject read = results.at(i).toObject();
        const QJsonArray rows = read["rows"].toArray();
        ASSERT_EQ(rows.size(), kAllOrders);
        EXPECT_EQ(read["headings"].toArray().at(0).toString(), "Order");
        QStringList customers;
        for (const QJsonValue& row : rows)
            customers << row.toArray().at(2).toString();
        // Quotes, ampersands and delimiters inside texts survive the round trip.
        EXPECT_TRUE(customers.contains(QStringLiteral("O'Brien & Sons")));
        // Each row has five columns, and the second must parse as an ISO date in every format,
        // including the one that keeps the report's date format.
        const QJsonArray first = rows.at(0).toArray();
        EXPECT_EQ(first.size(), 5);
        EXPECT_TRUE(QDate::fromString(first.at(1).toString(), Qt::ISODate).isValid())
            << first.at(1).toString().toStdString();
    }

    // xmllint with --noout only parses the file and exits with 0 when it is well-formed; the wait
    // is capped at thirty seconds.
    QProcess xmllint;
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), out("orders.xml")});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

TEST_F(ExportTest, HtmlPagesAreFilesOfTheirOwnWhenAsked)
{
    auto report = allOrders();
    ExportOptions& options = report->exportOptions();
    // With separated pages the html file name is used, and the disk name is not written at all.
    options.formatType = ExportOptions::DHtml;
    options.htmlEnableSeparatedPages = true;
    options.htmlHasPageNavigator = true;
    options.diskFileName = out("ignored.txt");
    options.htmlFileName = out("pages.html");
    QDir().mkpath(out(QString()));
    report->exportReport(false);
    EXPECT_FALSE(QFile::exists(out("ignored.txt")));
    // The first page keeps the given name, and pages 2 and 3 take the suffixes -2 and -3: 60 rows
    // / 20 = 3 files.
    const QStringList pages = {out("pages.html"), out("pages-2.html"), out("pages-3.html")};
    QList<QStringList> files;
    for (const QString& page : pages)
        files << QStringList{QStringLiteral("html"), page};
    const QJsonArray results = readBackAll(files);
    ASSERT_EQ(results.size(), 3);
    for (const QJsonValue& page : results)
        EXPECT_EQ(page.toObject()["rows"].toArray().size(), kRowsPerPage);
    // The first page links to the second through the page navigator.
    EXPECT_TRUE(contents(out("pages.html")).contains("href=\"pages-2.html\""));
}

TEST_F(ExportTest, FixedWidthTextsKeepTheirLayout)
{
    QDir().mkpath(out(QString()));
    auto records = allOrders();
    records->exportOptions().formatType = ExportOptions::RecordFormat;
    records->exportOptions().diskFileName = out("records.txt");
    records->exportReport();
    const QList<QByteArray> lines = contents(out("records.txt")).split('\n');
    // Splitting text that ends in '\n' leaves one empty part, so 60 records give 61 parts.
    ASSERT_EQ(lines.size(), kAllOrders + 1); // a final line break
    // The field widths add up to 53 characters. Lines are measured as QString so that a non-ASCII
    // character counts once, not as its UTF-8 bytes.
    const int recordWidth = 7 + 10 + 20 + 6 + 10;
    for (int i = 0; i < kAllOrders; ++i)
        EXPECT_EQ(QString::fromUtf8(lines.at(i)).size(), recordWidth) << i;

    auto paginated = allOrders();
    paginated->exportOptions().formatType = ExportOptions::PaginatedText;
    paginated->exportOptions().diskFileName = out("pages.txt");
    paginated->exportReport();
    const QByteArray pages = contents(out("pages.txt"));
    // Three pages are separated by two form feeds.
    EXPECT_EQ(pages.count('\f'), 2);
    EXPECT_TRUE(pages.contains("Page 3 of 3"));

    auto text = allOrders();
    ExportOptions& options = text->exportOptions();
    options.formatType = ExportOptions::Text;
    options.textUseDefaultCharactersPerInch = false;
    options.textCharactersPerInch = 5; // 40 characters on a portrait line
    options.textLinesPerPage = 14;     // headings and ten rows
    options.diskFileName = out("text.txt");
    text->exportReport();
    const QString written = QString::fromUtf8(contents(out("text.txt")));
    int rowLines = 0;
    for (const QString& line : written.split(u'\n')) {
        EXPECT_LE(line.size(), 40);
        // A row line starts with blank space, and its first visible character is a digit, the
        // order number.
        if (!line.isEmpty() && line.at(0).isSpace() && line.trimmed().at(0).isDigit())
            ++rowLines;
    }
    EXPECT_EQ(rowLines, kAllOrders);
    // With ten rows a page, the title appears 60 / 10 = 6 times, once on each page.
    EXPECT_EQ(written.count(QStringLiteral("Orders by region")), kAllOrders / 10);
}

TEST_F(ExportTest, BinaryAndWordProcessorFormatsAreWritten)
{
    struct Case
    {
        const char* name;
        int formatType;
        const char* file;
        // The file must start with this prefix. The three Excel kinds share one header, and the
        // word document case checks for the same rich text header.
        QByteArray magic;
    };
    const Case cases[] = {
        {"pdf", ExportOptions::Pdf, "orders.pdf", "%PDF-"},
        {"excel 8.0", ExportOptions::Excel80, "orders.xls", QByteArray::fromHex("D0CF11E0A1B11AE1")},
        {"excel 7.0 extended", ExportOptions::Excel70Extended, "ext.xls",
         QByteArray::fromHex("D0CF11E0A1B11AE1")},
        {"excel data", ExportOptions::ExcelData, "data.xls", QByteArray::fromHex("D0CF11E0A1B11AE1")},
        {"rich text", ExportOptions::RichText, "orders.rtf", "{\\rtf1"},
        {"word document", ExportOptions::WordDocument, "orders.doc", "{\\rtf1"},
    };
    QDir().mkpath(out(QString()));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = allOrders();
        report->exportOptions().formatType = c.formatType;
        report->exportOptions().diskFileName = out(QString::fromLatin1(c.file));
        report->exportReport();
        EXPECT_TRUE(contents(out(QString::fromLatin1(c.file))).startsWith(c.magic));
    }
}

TEST_F(ExportTest, EachFormatWritesTheFileItsOptionsName)
{
    struct Case
    {
        const char* name;
        int formatType;
        QString disk;
        QString html;
        QString xml;
        QString written;
        int error;
    };
    const QString d = QStringLiteral("disk.out"), h = QStringLiteral("page.html"),
                  x = QStringLiteral("data.xml");
    const Case cases[] = {
        {"html takes the html name", ExportOptions::Html, d, h, "", h, 0},
        {"html without one takes the disk name", ExportOptions::Html, d, "", "", d, 0},
        {"xml takes the xml name", ExportOptions::Xml, d, h, x, x, 0},
        {"xml without one takes the disk name", ExportOptions::Xml, d, h, "", d, 0},
        {"csv takes the disk name only", ExportOptions::CharSeparated, d, h, x, d, 0},
        {"csv without a disk name fails", ExportOptions::CharSeparated, "", h, x, "",
         ReportError::NoFileName},
        {"html without any name fails", ExportOptions::Html, "", "", x, "", ReportError::NoFileName},
        {"an unknown format fails", 99, d, "", "", "", ReportError::UnknownFormat},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Clearing out/ first makes the listing below show only this case's output.
        QDir(out(QString())).removeRecursively();
        QDir().mkpath(out(QString()));
        auto report = allOrders();
        ExportOptions& options = report->exportOptions();
        options.formatType = c.formatType;
        // An empty name in the table becomes a null QString, leaving that option unset.
        options.diskFileName = c.disk.isEmpty() ? QString() : out(c.disk);
        options.htmlFileName = c.html.isEmpty() ? QString() : out(c.html);
        options.xmlFileName = c.xml.isEmpty() ? QString() : out(c.xml);
        EXPECT_EQ(errorNumberOf([&] { report->exportReport(); }), c.error);
        const QStringList written = QDir(out(QString())).entryList(QDir::Files);
        // A successful export leaves exactly one file, and a failed one leaves none.
        EXPECT_EQ(written, c.written.isEmpty() ? QStringList() : QStringList{c.written});
    }
    // A path through folders that do not exist makes the export fail with ExportFailed.
    auto report = allOrders();
    report->exportOptions().formatType = ExportOptions::CharSeparated;
    report->exportOptions().diskFileName = out("no/such/folder/x.csv");
    EXPECT_EQ(errorNumberOf([&] { report->exportReport(); }), ReportError::ExportFailed);
}

TEST_F(ExportTest, SubreportRowsFollowInTheDocumentFormats)
{
    auto report = m_app.openReport(m_dir.path() + QStringLiteral("/sample/Reports/CustomerOrders.rpt"));
    report->exportOptions().formatType = ExportOptions::Xml;
    report->exportOptions().diskFileName = out("customers.xml");
    QDir().mkpath(out(QString()));
    report->exportReport();
    const QJsonObject read = readBack({"xml", out("customers.xml")});
    // One XML file holds both the main report's table and the subreport's table, 12 rows between
    // them.
    EXPECT_EQ(read["tables"].toInt(), 2);
    EXPECT_EQ(read["rows"].toArray().size(), 12);
}
