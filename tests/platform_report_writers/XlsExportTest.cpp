/*
 * Writes workbooks through writeWorkbook and checks them with outside readers. A Python script
 * using xlrd prints each sheet as a JSON line, and LibreOffice converts a workbook to CSV or HTML.
 * readBack parses those lines into Sheet values, expected maps a table value to the [kind, value]
 * pair the script should report, and cellAt treats cells past a short row's end as empty. The
 * cases cover option combinations, edge values, a second sheet, failures, fractional seconds and
 * the compound-file container alone.
 */
#include "WriterTestSupport.h"

#include "platform/report/CompoundFile.h"
#include "platform/report/XlsExport.h"

#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <limits>

using namespace WriterTest;

namespace {

// The options of an "Excel Worksheet" export of that workbook choice (27 Excel 7.0, 28 7.0
// extended, 30 8.0 extended), as an export sets them.
XlsOptions worksheet(int formatType)
{
    XlsOptions options;
    options.formatType = formatType;
    // Only types 28 and 30 set extended; 27 leaves it false.
    options.extended = formatType == 28 || formatType == 30;
    return options;
}

struct Sheet
{
    QString name;
    QJsonArray rows;
};

// The workbook as python3-xlrd reads it back.
QList<Sheet> readBack(const QString& path)
{
    const QString python = tool(QStringLiteral("python3"));
    bool ok = false;
    QByteArray errors;
    // The script gets the workbook path and prints one JSON object per sheet on its own line,
    // holding the sheet's name and its rows.
    const QByteArray out = run(
        python, {testDataPath(QStringLiteral("platform_report_writers/read_xls.py")), path}, &ok, &errors);
    EXPECT_TRUE(ok) << errors.constData();
    QList<Sheet> sheets;
    for (const QByteArray& line : out.split('\n')) {
        if (line.trimmed().isEmpty())
            continue;
        // Blank lines are skipped; a line that is not a JSON object gives a sheet with an empty
        // name and no rows.
        const QJsonObject o = QJsonDocument::fromJson(line).object();
        sheets.append(
            {o.value(QStringLiteral("name")).toString(), o.value(QStringLiteral("rows")).toArray()});
    }
    return sheets;
}

// What a reader must find for one value: [kind, value].
QJsonArray expected(const QVariant& v)
{
    // An untyped QVariant() and a typed null both count as an empty cell.
    if (!v.isValid() || v.isNull())
        return {QStringLiteral("empty"), QJsonValue()};
    switch (v.typeId()) {
    case QMetaType::QString:
        return {QStringLiteral("text"), v.toString()};
    case QMetaType::Bool:
        return {QStringLiteral("bool"), v.toBool()};
    case QMetaType::QDate:
        if (v.toDate() < QDate(1900, 3, 1)) // kept as text: the workbook cannot count these days
            return {QStringLiteral("text"), v.toDate().toString(QStringLiteral("yyyy-MM-dd"))};
        // Dates come back as date-times at midnight.
        return {QStringLiteral("date"), v.toDate().toString(QStringLiteral("yyyy-MM-dd 00:00:00"))};
    case QMetaType::QDateTime:
        return {QStringLiteral("date"), v.toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss"))};
    default:
        return {QStringLiteral("number"), v.toDouble()};
    }
}

QJsonArray cellAt(const QJsonArray& rows, int r, int c)
{
    const QJsonArray row = rows.at(r).toArray();
    // A column past the end of a short row reads as empty, the same pair expected() gives a null.
    if (c >= row.size())
        return {QStringLiteral("empty"), QJsonValue()};
    return row.at(c).toArray();
}

class XlsExportTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // The base set-up runs first, and a skip in SetUp means the test body never runs.
        ProgramFolderTest::SetUp();
        if (tool(QStringLiteral("python3")).isEmpty())
            GTEST_SKIP() << "python3 with xlrd is not installed";
    }
};

TEST_F(XlsExportTest, EveryCellReadsBackAsWritten)
{
    struct Case
    {
        const char* name;
        XlsOptions options;
        bool title;    // title row, a blank row, then headings
        bool headings; // a headings row before the data
    };
    XlsOptions noHeadings = worksheet(30);
    noHeadings.tabHasColumnHeadings = false;
    XlsOptions wholeReportExtended = worksheet(28);
    wholeReportExtended.areaType = XlsOptions::kAreaWholeReport;
    // The default options and type 27 both give a title and headings; the extended detail area
    // drops the title; Excel Data keeps headings but no title.
    const Case cases[] = {
        {"Excel 8.0 is the whole report", XlsOptions(), true, true},
        {"Excel 7.0 writes the same workbook", worksheet(27), true, true},
        {"extended is the detail area with headings", worksheet(30), false, true},
        {"extended without headings", noHeadings, false, false},
        {"extended whole report area", wholeReportExtended, true, true},
        {"Excel Data", XlsOptions::forExcelData(), false, true},
    };
    const ReportTable table = mixedTable();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QStringLiteral("out.xls"));
        QString error;
        ASSERT_TRUE(writeWorkbook(table, path, c.options, &error)) << qPrintable(error);
        const QList<Sheet> sheets = readBack(path);
        ASSERT_EQ(sheets.size(), 1);
        const QJsonArray& rows = sheets.first().rows;
        int r = 0;
        // With a title, row 0 holds it and row 1 is blank, so headings are at row 2. Data then
        // starts at row 3, or at row 1 with headings alone, or at row 0 with neither.
        if (c.title) {
            EXPECT_EQ(cellAt(rows, 0, 0), QJsonArray({QStringLiteral("text"), table.title}));
            r = 2;
        }
        if (c.headings) {
            for (int col = 0; col < table.columns.size(); ++col)
                EXPECT_EQ(cellAt(rows, r, col),
                          QJsonArray({QStringLiteral("text"), table.columns.at(col).heading}));
            ++r;
        }
        // The row count must match exactly: with a title and headings, mixedTable's four rows give
        // 3 + 4 = 7.
        ASSERT_EQ(rows.size(), r + table.rows.size());
        // value() returns an invalid QVariant past a short row's end, which expected() turns into
        // empty.
        for (int i = 0; i < table.rows.size(); ++i)
            for (int col = 0; col < table.columns.size(); ++col)
                EXPECT_EQ(cellAt(rows, r + i, col), expected(table.rows.at(i).value(col)))
                    << "row " << i << " column " << col;
    }
}

// Values a workbook cell cannot hold as numbers, and a title longer than a page header allows.
TEST_F(XlsExportTest, EdgeValuesStayReadable)
{
    ReportTable table;
    // A 300-character title; the test needs only that the export succeeds and the three lead rows
    // stay in place.
    table.title = QString(300, u'&');
    table.columns = {{QStringLiteral("X"), QStringLiteral("X"), QMetaType::Double, 10}};
    table.rows = {{std::numeric_limits<double>::infinity()},
                  {std::numeric_limits<double>::quiet_NaN()},
                  {QString(40000, u'x')},
                  {QDate(1900, 2, 28)},
                  {QDate(1900, 3, 1)}};
    const QString path = pathOf(QStringLiteral("edge.xls"));
    QString error;
    ASSERT_TRUE(writeWorkbook(table, path, XlsOptions(), &error)) << qPrintable(error);
    const QList<Sheet> sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 1);
    const QJsonArray& rows = sheets.first().rows;
    // Title, blank and headings rows come first, then the five values from row 3.
    ASSERT_EQ(rows.size(), 3 + 5);
    // Infinity and not-a-number become texts, and the 40000-character text is cut to 32767. The
    // date before the cutoff in expected() stays text, while the cutoff day itself becomes a date.
    EXPECT_EQ(cellAt(rows, 3, 0), QJsonArray({QStringLiteral("text"), QStringLiteral("inf")}));
    EXPECT_EQ(cellAt(rows, 4, 0), QJsonArray({QStringLiteral("text"), QStringLiteral("nan")}));
    EXPECT_EQ(cellAt(rows, 5, 0), QJsonArray({QStringLiteral("text"), QString(32767, u'x')}));
    EXPECT_EQ(cellAt(rows, 6, 0), QJsonArray({QStringLiteral("text"), QStringLiteral("1900-02-28")}));
    EXPECT_EQ(cellAt(rows, 7, 0),
              QJsonArray({QStringLiteral("date"), QStringLiteral("1900-03-01 00:00:00")}));
}

// More rows than one worksheet holds, and more shared text than one record: the rows go on in a
// second sheet, long wide texts are split over continuation records.
TEST_F(XlsExportTest, LongReportSpillsIntoFurtherSheets)
{
    // 66000 rows do not fit in one sheet of 65536 rows, three of which are lead rows.
    constexpr int kRows = 66000;
    ReportTable table = numberedTable(kRows, 40, false);
    // Every 997th row, starting at row 0, gets 3000 to 3006 copies of one character outside
    // Latin-1 followed by its index; row 997 gets 3003 copies and then "997".
    for (int i = 0; i < kRows; i += 997)
        table.rows[i][0] = QString(3000 + i % 7, QChar(0x0416)) + QString::number(i);
    const QString path = pathOf(QStringLiteral("long.xls"));
    QString error;
    ASSERT_TRUE(writeWorkbook(table, path, XlsOptions(), &error)) << qPrintable(error);
    const QList<Sheet> sheets = readBack(path);
    ASSERT_EQ(sheets.size(), 2);
    EXPECT_EQ(sheets.at(0).name, QStringLiteral("Sheet1"));
    EXPECT_EQ(sheets.at(1).name, QStringLiteral("Sheet2"));
    // The first sheet is full, with 3 lead rows and 65533 data rows, which leaves 467 data rows
    // for the second.
    EXPECT_EQ(sheets.at(0).rows.size(), 65536);
    int next = 0;
    for (const Sheet& s : sheets) {
        EXPECT_EQ(cellAt(s.rows, 0, 0), QJsonArray({QStringLiteral("text"), table.title}));
        // next runs across both sheets, and each sheet's data starts at row 3, so sheet two must
        // continue exactly where sheet one stopped.
        for (int r = 3; r < s.rows.size(); ++r, ++next) {
            ASSERT_LT(next, kRows);
            ASSERT_EQ(cellAt(s.rows, r, 0), expected(table.rows.at(next).at(0))) << "row " << next;
            ASSERT_EQ(cellAt(s.rows, r, 1), expected(table.rows.at(next).at(1))) << "row " << next;
        }
    }
    EXPECT_EQ(next, kRows);
}

TEST_F(XlsExportTest, ConstantColumnWidthAndFailures)
{
    ReportTable wide;
    // 257 columns, one more than the 256 a sheet holds, must fail with a message.
    for (int i = 0; i < 257; ++i)
        wide.columns.append({QStringLiteral("C%1").arg(i), QString(), QMetaType::QString, 4});
    QString error;
    EXPECT_FALSE(writeWorkbook(wide, pathOf(QStringLiteral("wide.xls")), XlsOptions(), &error));
    EXPECT_FALSE(error.isEmpty());

    error.clear();
    // A folder that does not exist makes the write fail too.
    EXPECT_FALSE(
        writeWorkbook(mixedTable(), pathOf(QStringLiteral("missing/folder/out.xls")), XlsOptions(), &error));
    EXPECT_FALSE(error.isEmpty());

    XlsOptions constant = worksheet(30);
    constant.constantColumnWidth = 30;
    // An empty table with a constant column width still writes one sheet, and the reader finds no
    // rows in it.
    ASSERT_TRUE(writeWorkbook(ReportTable(), pathOf(QStringLiteral("empty.xls")), constant, &error));
    const QList<Sheet> sheets = readBack(pathOf(QStringLiteral("empty.xls")));
    ASSERT_EQ(sheets.size(), 1);
    EXPECT_TRUE(sheets.first().rows.isEmpty());
}

// The second usual reader: LibreOffice opens the workbook and writes the values as shown. Its
// profile is kept between runs, as making one takes most of the time.
TEST_F(XlsExportTest, LibreOfficeReadsTheWorkbook)
{
    const QString office = tool(QStringLiteral("soffice"));
    // Unlike the xlrd tests, a missing LibreOffice fails this test instead of skipping it.
    ASSERT_FALSE(office.isEmpty()) << "LibreOffice is not installed (scripts/packages.d/office.txt)";
    const QString path = pathOf(QStringLiteral("mixed.xls"));
    QString error;
    ASSERT_TRUE(writeWorkbook(mixedTable(), path, XlsOptions::forExcelData(), &error)) << qPrintable(error);
    bool ok = false;
    QByteArray errors;
    // The profile folder under the temp directory is passed as a file URL. The CSV goes to the csv
    // folder and is named after the workbook and its sheet.
    run(office,
        {QStringLiteral("-env:UserInstallation=file://") + QDir::tempPath() +
             QStringLiteral("/quilvex-test-office"),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):44,34,76,1,,0,false,true,false,false,false,-1"),
         QStringLiteral("--outdir"), pathOf(QStringLiteral("csv")), path},
        &ok, &errors);
    ASSERT_TRUE(ok) << errors.constData();
    const QStringList lines = QString::fromUtf8(readFile(QStringLiteral("csv/mixed-Sheet1.csv")))
                                  .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // Excel Data writes no title, so the headings come first. Nulls are empty fields, -7.75e10
    // shows as -77500000000, and the booleans show as 1 and 0.
    const QStringList expectedLines = {
        QStringLiteral("Region,Units,Amount,Day,Stamp,Paid"),
        QStringLiteral("North,12,1234.5,2026-03-05,2026-03-05 09:30:15,1"),
        QStringLiteral("Zürich {x} \\ y,-3,0.125,1999-12-31,2000-01-01 00:00:00,0"),
        QStringLiteral("日本語 Ωmega,4000000000,-77500000000,,,"),
        QStringLiteral(",0,0,1900-01-15,2099-12-31 23:59:59,1"),
    };
    EXPECT_EQ(lines, expectedLines);
}

// Date-time and time cells holding a fraction of a second show it, as LibreOffice shows the
// cells; whole seconds keep the format without one.
TEST_F(XlsExportTest, CellsShowTheMillisecondsTheyHold)
{
    const QString office = tool(QStringLiteral("soffice"));
    ASSERT_FALSE(office.isEmpty()) << "LibreOffice is not installed (scripts/packages.d/office.txt)";
    ReportTable table;
    table.columns = {{QStringLiteral("Stamp"), QStringLiteral("Stamp"), QMetaType::QDateTime, 24},
                     {QStringLiteral("Clock"), QStringLiteral("Clock"), QMetaType::QTime, 12}};
    // Fractions of 250, 500, 999 and 1 ms, with one row of whole seconds between them.
    table.rows = {{QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15, 250)), QTime(23, 59, 59, 500)},
                  {QDateTime(QDate(2026, 3, 5), QTime(9, 30, 15)), QTime(12, 0)},
                  {QDateTime(QDate(1999, 12, 31), QTime(23, 59, 59, 999)), QTime(0, 0, 0, 1)}};
    const QString path = pathOf(QStringLiteral("stamps.xls"));
    QString error;
    ASSERT_TRUE(writeWorkbook(table, path, XlsOptions::forExcelData(), &error)) << qPrintable(error);
    bool ok = false;
    QByteArray errors;
    run(office,
        {QStringLiteral("-env:UserInstallation=file://") + QDir::tempPath() +
             QStringLiteral("/quilvex-test-office"),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"), QStringLiteral("html:HTML (StarCalc)"),
         QStringLiteral("--outdir"), pathOf(QStringLiteral("html")), path},
        &ok, &errors);
    ASSERT_TRUE(ok) << errors.constData();
    // Its HTML page holds each cell's text as the sheet shows it (its CSV writes a time alone in a
    // format of its own).
    const QString page = QString::fromUtf8(readFile(QStringLiteral("html/stamps.html")));
    QStringList shown;
    // Captures the text after each cell's opening tag, and after any tags nested right after it,
    // up to the next '<'.
    const QRegularExpression cell(QStringLiteral("<td[^>]*>(?:<[^>]+>)*([^<]*)"));
    for (auto m = cell.globalMatch(page); m.hasNext();)
        shown << m.next().captured(1).trimmed();
    // Headings come first, then each row's date-time and time as the sheet shows them.
    EXPECT_EQ(shown,
              (QStringList{"Stamp", "Clock", "2026-03-05 09:30:15.250", "23:59:59.500", "2026-03-05 09:30:15",
                           "12:00:00", "1999-12-31 23:59:59.999", "00:00:00.001"}));
}

// The container alone, read by xlrd's own compound-document reader: small streams padded to the
// mini-stream cutoff, a stream whose FAT needs more sectors than the header lists.
TEST(CompoundFileTest, StreamReadsBackWhole)
{
    struct Case
    {
        const char* name;
        int size;
    };
    // The sizes are below the cutoff, at it, 513 full 512-byte sectors plus 7 bytes, and 9 MiB
    // plus 3 bytes. With four-byte entries, one 512-byte FAT sector maps 128 sectors, so 109 of
    // them map 13952 sectors, while the last stream needs 18433.
    const Case cases[] = {
        {"tiny", 100},
        {"exactly the cutoff", 4096},
        {"odd sector count", 513 * 512 + 7},
        {"beyond 109 FAT sectors", 9 * 1024 * 1024 + 3},
    };
    const QString python = tool(QStringLiteral("python3"));
    if (python.isEmpty())
        GTEST_SKIP() << "python3 with xlrd is not installed";
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray stream(c.size, '\0');
        // Seeded with the size, so each case writes the same bytes on every run.
        QRandomGenerator gen(uint(c.size));
        for (char& b : stream)
            b = char(gen.bounded(256));
        QFile f(dir.filePath(QStringLiteral("doc.bin")));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // The document is the head, then the raw stream bytes, then the tail naming the stream
        // "Workbook"; both ends are given the stream size.
        f.write(CompoundFile::head(c.size) + stream + CompoundFile::tail(QStringLiteral("Workbook"), c.size));
        f.close();
        bool ok = false;
        QByteArray errors;
        // The script gets the file, the stream name and the size, and prints the SHA-256 in hex of
        // the stream it read, which is compared with the hash of the bytes written.
        const QByteArray out = run(python,
                                   {testDataPath(QStringLiteral("platform_report_writers/read_compound.py")),
                                    f.fileName(), QStringLiteral("Workbook"), QString::number(c.size)},
                                   &ok, &errors);
        ASSERT_TRUE(ok) << errors.constData();
        EXPECT_EQ(out.trimmed(), QCryptographicHash::hash(stream, QCryptographicHash::Sha256).toHex());
    }
}

} // namespace
