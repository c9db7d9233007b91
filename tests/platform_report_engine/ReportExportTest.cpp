// Every export writer, read back by the usual reader of its format.
#include "EngineTestSupport.h"

#include "TestSupport.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/ParameterField.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportValue.h"

#include <QDate>
#include <QFileInfo>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QProcess>
#include <QTemporaryDir>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iomanip>
#include <limits>
#include <random>

namespace {

const int kAllOrders = 60; // the sample's orders all fall in the report's default range
const int kRowsPerPage = 20;

// Fixture for the export tests. Each test copies the sample folder into its own temporary
// directory, so reports read and write there and never in the shared sample; the ODBC pool is
// closed before and after each test.
class ExportTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        copyTree(sampleFolder(), m_dir.path() + QStringLiteral("/sample"));
        // Closing the pool here means a test starts without any pooled connection left over from
        // an earlier test, whose sample copy lay at another path.
        OdbcPool::closeAll();
    }
    void TearDown() override { OdbcPool::closeAll(); }

    // The orders of every region: the whole sample, over three pages.
    std::unique_ptr<Report> allOrders()
    {
        // Index 3 is the parameter that holds the region. All four names are added as current
        // values, so the selection covers every order and a full export gives kAllOrders rows over
        // three pages of kRowsPerPage.
        auto report = m_app.openReport(m_dir.path() + QStringLiteral("/sample/Reports/OrdersByRegion.rpt"));
        ParameterField& region = report->parameterField(3);
        for (const char* name : {"North", "South", "East", "West"})
            region.addCurrentValue(QString::fromLatin1(name));
        return report;
    }
    // Builds paths under out/ but does not create that folder. Tests call mkpath first, except
    // where a missing folder is the point of the test.
    QString out(const QString& name) const { return m_dir.path() + QStringLiteral("/out/") + name; }

    // Gives an empty array when the file cannot be opened. A missing file then fails the following
    // comparison instead of stopping the test.
    QByteArray contents(const QString& path) const
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    ReportApplication m_app;
    QTemporaryDir m_dir;
};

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
    const QList<Case> cases = {
        {"csv with the scheduler's delimiters",
         ExportOptions::CharSeparated,
         "orders.csv",
         {"csv", "|", "'"},
         [](ExportOptions& o) {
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
    // The exports are gathered first and read back in a single readBackAll call. Results come back
    // in the same order, so results.at(i) belongs to cases.at(i).
    QList<QStringList> files;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = allOrders();
        ExportOptions& options = report->exportOptions();
        options.formatType = c.formatType;
        options.diskFileName = out(c.file);
        c.setUp(options);
        QDir().mkpath(out(QString()));
        report->exportReport(false);
        // For the first case, {"csv", "|", "'"} becomes {"csv", ".../out/orders.csv", "|", "'"}.
        files << (QStringList{c.reader.first(), options.diskFileName} + c.reader.mid(1));
    }
    const QJsonArray results = readBackAll(files);
    ASSERT_EQ(results.size(), cases.size());
    for (qsizetype i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases.at(i).name);
        const QJsonObject read = results.at(i).toObject();
        const QJsonArray rows = read["rows"].toArray();
        // Every format, delimited or document, must give back all 60 rows and the same heading.
        ASSERT_EQ(rows.size(), kAllOrders);
        EXPECT_EQ(read["headings"].toArray().at(0).toString(), "Order");
        QStringList customers;
        for (const QJsonValue& row : rows)
            customers << row.toArray().at(2).toString();
        // Quotes, ampersands and delimiters inside texts survive the round trip.
        EXPECT_TRUE(customers.contains(QStringLiteral("O'Brien & Sons")));
        const QJsonArray first = rows.at(0).toArray();
        EXPECT_EQ(first.size(), 5);
        EXPECT_TRUE(QDate::fromString(first.at(1).toString(), Qt::ISODate).isValid())
            << first.at(1).toString().toStdString();
    }

    QProcess xmllint;
    // With --noout, xmllint only parses the file and prints nothing. Exit code 0 means the XML is
    // well formed; the wait gives up after 30 seconds.
    xmllint.start(QStringLiteral("xmllint"), {QStringLiteral("--noout"), out("orders.xml")});
    ASSERT_TRUE(xmllint.waitForFinished(30000));
    EXPECT_EQ(xmllint.exitCode(), 0) << xmllint.readAllStandardError().toStdString();
}

// With separated pages, the first page takes htmlFileName, later pages add -2, -3 before the
// extension, and diskFileName is not written. Sixty rows at 20 a page give three files, and the
// first one links to the second.
TEST_F(ExportTest, HtmlPagesAreFilesOfTheirOwnWhenAsked)
{
    auto report = allOrders();
    ExportOptions& options = report->exportOptions();
    options.formatType = ExportOptions::DHtml;
    options.htmlEnableSeparatedPages = true;
    options.htmlHasPageNavigator = true;
    // Set on purpose, to show that this format never writes to the disk name.
    options.diskFileName = out("ignored.txt");
    options.htmlFileName = out("pages.html");
    QDir().mkpath(out(QString()));
    report->exportReport(false);
    EXPECT_FALSE(QFile::exists(out("ignored.txt")));
    const QStringList pages = {out("pages.html"), out("pages-2.html"), out("pages-3.html")};
    QList<QStringList> files;
    for (const QString& page : pages)
        files << QStringList{QStringLiteral("html"), page};
    const QJsonArray results = readBackAll(files);
    ASSERT_EQ(results.size(), 3);
    for (const QJsonValue& page : results)
        EXPECT_EQ(page.toObject()["rows"].toArray().size(), kRowsPerPage);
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
    // Splitting on '\n' leaves one empty element after the final line break, so 60 records give 61
    // parts.
    ASSERT_EQ(lines.size(), kAllOrders + 1); // a final line break
    // Each record is its five fields at fixed widths, so every line is exactly 53 characters. The
    // length is counted after UTF-8 decoding, so a character of several bytes counts as one.
    const int recordWidth = 7 + 10 + 20 + 6 + 10;
    for (int i = 0; i < kAllOrders; ++i)
        EXPECT_EQ(QString::fromUtf8(lines.at(i)).size(), recordWidth) << i;

    auto paginated = allOrders();
    paginated->exportOptions().formatType = ExportOptions::PaginatedText;
    paginated->exportOptions().diskFileName = out("pages.txt");
    paginated->exportReport();
    const QByteArray pages = contents(out("pages.txt"));
    // Three pages are separated by two form feeds, and the last footer counts all three.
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
        // A row line begins with a space and then a digit, the order number, so heading lines and
        // blank lines are not counted.
        if (!line.isEmpty() && line.at(0).isSpace() && line.trimmed().at(0).isDigit())
            ++rowLines;
    }
    EXPECT_EQ(rowLines, kAllOrders);
    // Fourteen lines hold ten rows, so 60 rows give six pages, and each page repeats the title
    // once.
    EXPECT_EQ(written.count(QStringLiteral("Orders by region")), kAllOrders / 10);
}

// Binary and word-processor formats are only checked by the signature at the start of each file.
// The three Excel formats share one signature, and the Word document is expected to start as RTF.
TEST_F(ExportTest, BinaryAndWordProcessorFormatsAreWritten)
{
    struct Case
    {
        const char* name;
        int formatType;
        const char* file;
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

// Which option names the file depends on the format. HTML takes htmlFileName, or diskFileName when
// that is empty. XML takes xmlFileName, or diskFileName when that is empty. Character-separated
// output only ever takes diskFileName.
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
    // An empty name leaves that option as a null QString. An error of 0 means exportReport must
    // not fail, and an empty written value means the folder must stay empty.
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
        // The out folder is emptied and made again for each case, so entryList shows only what
        // this case wrote.
        QDir(out(QString())).removeRecursively();
        QDir().mkpath(out(QString()));
        auto report = allOrders();
        ExportOptions& options = report->exportOptions();
        options.formatType = c.formatType;
        options.diskFileName = c.disk.isEmpty() ? QString() : out(c.disk);
        options.htmlFileName = c.html.isEmpty() ? QString() : out(c.html);
        options.xmlFileName = c.xml.isEmpty() ? QString() : out(c.xml);
        EXPECT_EQ(errorNumberOf([&] { report->exportReport(); }), c.error);
        const QStringList written = QDir(out(QString())).entryList(QDir::Files);
        EXPECT_EQ(written, c.written.isEmpty() ? QStringList() : QStringList{c.written});
    }
    auto report = allOrders();
    report->exportOptions().formatType = ExportOptions::CharSeparated;
    // The folder is missing, not the name, so this fails with ExportFailed rather than NoFileName.
    report->exportOptions().diskFileName = out("no/such/folder/x.csv");
    EXPECT_EQ(errorNumberOf([&] { report->exportReport(); }), ReportError::ExportFailed);
}

TEST_F(ExportTest, SubreportRowsFollowInTheDocumentFormats)
{
    // Sets no parameters; the XML reader must find two tables and 12 rows in total.
    auto report = m_app.openReport(m_dir.path() + QStringLiteral("/sample/Reports/CustomerOrders.rpt"));
    report->exportOptions().formatType = ExportOptions::Xml;
    report->exportOptions().diskFileName = out("customers.xml");
    QDir().mkpath(out(QString()));
    report->exportReport();
    const QJsonObject read = readBack({"xml", out("customers.xml")});
    EXPECT_EQ(read["tables"].toInt(), 2);
    EXPECT_EQ(read["rows"].toArray().size(), 12);
}

TEST_F(ExportTest, AStreamedExportWithoutRowsIsWrittenOnlyWhenAsked)
{
    QDir().mkpath(out(QString()));
    const QString target = out("none.csv");
    // Seeds the target with older content, so the test can tell "left alone" apart from
    // "rewritten".
    QFile old(target);
    ASSERT_TRUE(old.open(QIODevice::WriteOnly) && old.write("earlier run\n") > 0);
    old.close();
    // The order matters. The false pass must see the seeded text; only after it does the true pass
    // replace it with the heading line.
    for (bool writeWhenEmpty : {false, true}) {
        SCOPED_TRACE(writeWhenEmpty ? "written when empty" : "left alone when empty");
        auto report = allOrders();
        // No order has a negative amount, so nothing is selected.
        report->setRecordSelectionFormula(QStringLiteral("{Orders.Amount} < 0"));
        report->exportOptions().formatType = ExportOptions::CharSeparated;
        report->exportOptions().diskFileName = target;
        int opened = 0;
        // The callback counts how many times the export opened its output. It must run once when
        // writing is asked for and never otherwise.
        report->readAndExport(writeWhenEmpty, [&] { ++opened; });
        EXPECT_EQ(opened, writeWhenEmpty ? 1 : 0);
        EXPECT_EQ(report->printingStatus().recordCount, 0);
        // Even with no records, the status reports one page.
        EXPECT_EQ(report->printingStatus().pageCount, 1);
        // When the export is written empty, it holds only the quoted heading ended by CR LF.
        EXPECT_EQ(contents(target),
                  writeWhenEmpty ? QByteArray("\"Order\",\"Date\",\"Customer\",\"Region\",\"Amount\"\r\n")
                                 : QByteArray("earlier run\n"));
    }
    // After both passes, only the target is left in the folder.
    EXPECT_EQ(QDir(out(QString())).entryList(QDir::Files), QStringList{"none.csv"}); // no temporary file left

    // A format that needs the whole result is read whole and exported under the same rule.
    auto pdf = allOrders();
    pdf->setRecordSelectionFormula(QStringLiteral("{Orders.Amount} < 0"));
    pdf->exportOptions().formatType = ExportOptions::Pdf;
    pdf->exportOptions().diskFileName = out("none.pdf");
    // Without the callback, and with writeWhenEmpty false, no PDF may appear.
    pdf->readAndExport(false);
    EXPECT_FALSE(QFileInfo::exists(out("none.pdf")));
}

TEST_F(ExportTest, AStreamedExportThatCannotBeWrittenLeavesNothing)
{
    auto report = allOrders();
    report->exportOptions().formatType = ExportOptions::CharSeparated;
    report->exportOptions().diskFileName = out("missing-folder/orders.csv");
    // The export must fail without creating the missing folder on its way.
    EXPECT_EQ(errorNumberOf([&] { report->readAndExport(true); }), ReportError::ExportFailed);
    EXPECT_FALSE(QFileInfo::exists(out("missing-folder")));
    // The report reads again afterwards.
    report->readRecords();
    EXPECT_EQ(report->printingStatus().recordCount, kAllOrders);
}

namespace {

// Significant digits of a number's text ("-0.00120" has 3, "1.5e+300" 2).
int significantDigits(const std::string& text)
{
    // Only the part before any exponent is counted. "1.5e+300" keeps "1.5", which gives the digits
    // 15 and so 2.
    const std::string mantissa = text.substr(0, text.find('e'));
    std::string digits;
    for (char c : mantissa)
        if (c >= '0' && c <= '9')
            digits += c;
    // Leading and trailing zeros are dropped. "100" has the digits 100, and first equals last,
    // which gives 1. A text of zeros only, such as "0" or "-0", counts as 1.
    const size_t first = digits.find_first_not_of('0');
    if (first == std::string::npos)
        return 1;
    const size_t last = digits.find_last_not_of('0');
    return int(last - first + 1);
}

// The fewest significant digits with which printf's "%g" gives a text that reads back as value.
int shortestDigits(double value)
{
    // Tries precisions from 1 upward. For any finite double, 17 significant digits always read
    // back exactly, so the loop ends. 100 stops at 1, because "%.1g" gives "1e+02".
    for (int precision = 1;; ++precision) {
        char text[64];
        std::snprintf(text, sizeof(text), "%.*g", precision, value);
        if (std::strtod(text, nullptr) == value)
            return precision;
    }
}

} // namespace

TEST(ValueTextTest, NumbersAreWrittenInTheShortestFormThatReadsBackTheSameDouble)
{
    // Short decimals as a database gives them, doubles of any bits and the edges of the forms:
    // each text reads back as the same double, with no digit more than needed.
    QList<double> values = {0.0,
                            -0.0,
                            1.0,
                            -1.0,
                            1.37,
                            0.1,
                            0.0001,
                            0.00012,
                            0.00009999,
                            1e-5,
                            123456789012345.0,
                            999999999999999.0,
                            1e15,
                            1e16,
                            1e21,
                            1.5e300,
                            5e-324,
                            2.5,
                            1234.5678,
                            -98765.4321,
                            0.30000000000000004,
                            1.0 / 3.0,
                            2.0 / 3.0,
                            100.0,
                            1000000.0,
                            12345678.9,
                            std::numeric_limits<double>::max(),
                            std::numeric_limits<double>::min()};
    // The fixed seed makes the 20000 random values the same on every run.
    std::mt19937_64 random(20261215);
    for (int i = 0; i < 20000; ++i) {
        // Short decimals, as read from a database, and doubles of any bits.
        const qint64 mantissa = qint64(random() % 1000000000000000ULL);
        const int decimals = int(random() % 16);
        values << double(mantissa) / std::pow(10.0, decimals) * ((random() & 1) ? -1 : 1);
        const quint64 bits = random();
        double any = 0;
        std::memcpy(&any, &bits, sizeof(any));
        // A random bit pattern can be a NaN or an infinity, and these are left out. Only finite
        // doubles have a round-trip form to check.
        if (std::isfinite(any))
            values << any;
    }
    ReportTable table;
    // The table has a single Double column N, so each CSV line is just the number's text.
    table.columns << ReportColumn{QStringLiteral("N"), QStringLiteral("N"), QMetaType::Double, 12};
    for (double value : values)
        table.rows << QVariantList{value};
    QTemporaryDir dir;
    ExportOptions options;
    options.formatType = ExportOptions::CharSeparated;
    options.diskFileName = dir.filePath(QStringLiteral("numbers.csv"));
    ReportExport::write(table, options);
    QFile file(options.diskFileName);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QList<QByteArray> lines = file.readAll().split('\n');
    // There is one heading line, then one line per value, then an empty element after the final
    // line break.
    ASSERT_EQ(lines.size(), values.size() + 2); // the heading and a final line break
    for (qsizetype i = 0; i < values.size(); ++i) {
        const double value = values.at(i);
        const std::string text = ReportValue::toText(value).toStdString();
        const double read = std::strtod(text.c_str(), nullptr);
        // Plain from 0.0001 up to below 10^15, as before; an exponent beyond.
        const bool plainRange = value == 0 || (std::fabs(value) >= 1e-4 && std::fabs(value) < 1e15);
        const bool plain = text.find('e') == std::string::npos;
        // The bits are compared instead of using ==, so writing -0.0 as "0" would fail, because
        // -0.0 == 0.0.
        if (std::memcmp(&read, &value, sizeof(value)) != 0 ||
            significantDigits(text) != shortestDigits(value) || plain != plainRange) {
            ADD_FAILURE() << "text of " << std::setprecision(17) << value << ": " << text;
            // Stops at the first failing value, so one fault does not report thousands of
            // failures.
            break;
        }
        // Splitting on '\n' leaves the CR of each CR LF line ending, and the CSV writer must write
        // the number unquoted, exactly as toText gives it.
        if (lines.at(i + 1) != QByteArray::fromStdString(text) + '\r') {
            ADD_FAILURE() << "csv line of " << std::setprecision(17) << value << ": "
                          << lines.at(i + 1).toStdString();
            break;
        }
    }
    // The forms a reader may rely on.
    const std::pair<double, const char*> forms[] = {
        {0.0, "0"},
        {-0.0, "-0"},
        {0.1, "0.1"},
        {1000000.0, "1000000"},
        {1e15, "1e+15"},
        {1e-5, "1e-05"},
        {0.0001, "0.0001"},
        {3.0000000000000004, "3.0000000000000004"},
        {3.141592653589793, "3.141592653589793"},
        {123456789012345678.0, "1.2345678901234568e+17"},
        {std::numeric_limits<double>::max(), "1.7976931348623157e+308"},
        {-1e-300, "-1e-300"},
        {std::numeric_limits<double>::infinity(), "inf"},
    };
    // Fixed texts readers may depend on, beyond the round trip. These include the two-digit
    // exponent "1e-05" and "inf" for infinity, which the round-trip list leaves out.
    for (const auto& [value, text] : forms)
        EXPECT_EQ(ReportValue::toText(value), QString::fromLatin1(text));
}

TEST(ValueTextTest, DatesAreWrittenAsTheGeneralFormatterWritesThem)
{
    // Covers years below 1000, above 9999, before year 1 and an invalid date. Each must match
    // QDate::toString with yyyy-MM-dd, and the Julian day identifies any date that fails.
    for (const QDate& date : {QDate(2026, 12, 15), QDate(1000, 1, 1), QDate(9999, 12, 31), QDate(999, 12, 31),
                              QDate(10000, 1, 1), QDate(-44, 3, 15), QDate()})
        EXPECT_EQ(ReportValue::toText(date), date.toString(QStringLiteral("yyyy-MM-dd")))
            << date.toJulianDay();
}
