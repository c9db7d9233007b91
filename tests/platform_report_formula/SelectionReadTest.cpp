// Selection formulas and alerts over the sample reports, through the exports a job writes.
#include "platform/report/OdbcPool.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>

#include <gtest/gtest.h>

namespace {

// Counted on sample/Data/sample.db.
const int kAllOrders = 60;
const int kAbove2000 = 18;
const int kCancelled = 11;
const int kNorthSouth = 35;
// The North and South orders above 2000, which is what the file's Large order alert counts when
// the report is read with its own region values.
const int kNorthSouthAbove2000 = 8;
// The Large order alert's count over all four regions once the selection keeps only open orders.
const int kOpenAbove2000 = 3;

QString sampleFile(const QString& name)
{
    // QX_SOURCE_DIR must expand to a string literal, because the compiler joins it to "/sample/";
    // name is relative to the sample folder, as in "Reports/OrdersByRegion.rpt".
    return QStringLiteral(QX_SOURCE_DIR "/sample/") + name;
}

QByteArray contents(const QString& path)
{
    QFile file(path);
    // A file that cannot be opened gives an empty array, so an export that never arrives shows up
    // as zero CSV rows or zero PDF pages rather than as an error.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

class SelectionReadTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        // Each test starts and ends with no pooled ODBC connections left over from another test.
        OdbcPool::closeAll();
    }
    void TearDown() override { OdbcPool::closeAll(); }

    // The orders of every region: the whole sample.
    std::unique_ptr<Report> allOrders(const QString& path = sampleFile("Reports/OrdersByRegion.rpt"))
    {
        auto report = m_app.openReport(path);
        // Parameter field 3 holds the regions; adding all four as current values widens the read
        // from the file's own North and South to the whole sample.
        ParameterField& region = report->parameterField(3);
        for (const char* name : {"North", "South", "East", "West"})
            region.addCurrentValue(QString::fromLatin1(name));
        return report;
    }

    // Data lines of a CSV export (the heading line left out).
    QList<QByteArray> csvRows(Report& report)
    {
        const QString path = m_dir.filePath(QStringLiteral("out.csv"));
        report.exportOptions().formatType = ExportOptions::CharSeparated;
        report.exportOptions().diskFileName = path;
        report.exportReport();
        // Each call overwrites the same out.csv. A heading, 18 rows and a final newline split into
        // 20 pieces; trimming the empty tail leaves 19, and mid(1) returns 18.
        QList<QByteArray> lines = contents(path).split('\n');
        while (!lines.isEmpty() && lines.last().trimmed().isEmpty())
            lines.removeLast();
        return lines.mid(1);
    }

    int pdfPages(Report& report)
    {
        const QString path = m_dir.filePath(QStringLiteral("out.pdf"));
        report.exportOptions().formatType = ExportOptions::Pdf;
        report.exportOptions().diskFileName = path;
        report.exportReport();
        // The negative lookahead counts page objects but skips the "/Type /Pages" tree node;
        // Latin-1 keeps binary bytes from breaking the match.
        return int(QString::fromLatin1(contents(path)).count(QRegularExpression("/Type\\s*/Page(?!s)")));
    }

    // A copy of a sample report beside a copy of the sample data, with one line replaced.
    QString editedSample(const QString& name, const QString& before, const QString& after)
    {
        QDir().mkpath(m_dir.filePath("Reports"));
        QDir().mkpath(m_dir.filePath("Data"));
        // The database copy goes into Data beside Reports, mirroring the sample layout.
        QFile::copy(sampleFile("Data/sample.db"), m_dir.filePath("Data/sample.db"));
        QString text = QString::fromUtf8(contents(sampleFile("Reports/" + name)));
        // An anchor that is no longer in the sample fails here, instead of leaving the report
        // silently unedited; replace changes every occurrence.
        EXPECT_TRUE(text.contains(before));
        text.replace(before, after);
        const QString path = m_dir.filePath("Reports/" + name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text.toUtf8());
        return path;
    }

    ReportApplication m_app;
    // QTemporaryDir removes the exports and edited copies when the fixture is destroyed.
    QTemporaryDir m_dir;
};

} // namespace

TEST_F(SelectionReadTest, SelectionFormulaFiltersTheCsvAndPdfExports)
{
    struct Case
    {
        const char* formula;
        int rows;
        int pages; // 20 rows per page
    };
    // Pages are rows divided by 20, rounded up, with at least one: 60 and 49 rows give 3, 18 and
    // 11 give 1, and an empty result still exports one page.
    const Case cases[] = {
        {"", kAllOrders, 3},
        {"{Orders.Amount} > 2000", kAbove2000, 1},
        // A column the report does not show: fetched for the formula, never exported.
        {"{Orders.Status} = \"Cancelled\"", kCancelled, 1},
        {"not ({Orders.Status} = \"Cancelled\")", kAllOrders - kCancelled, 3},
        {"{Customers.Region} = {?Region} and {Orders.Amount} > 1000000", 0, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        auto report = allOrders();
        report->setRecordSelectionFormula(QString::fromUtf8(c.formula));
        const QList<QByteArray> rows = csvRows(*report);
        EXPECT_EQ(rows.size(), c.rows);
        for (const QByteArray& row : rows)
            EXPECT_EQ(row.count(','), 4) << row.constData(); // the report's five fields only
        EXPECT_EQ(pdfPages(*report), c.pages);
        // The count the report prints agrees with the CSV rows.
        EXPECT_EQ(report->printingStatus().recordCount, c.rows);
    }
}

TEST_F(SelectionReadTest, TheReportFilesOwnFormulaFiltersEveryRead)
{
    const QString path =
        editedSample("OrdersByRegion.rpt", "  <Alert ",
                     "  <SelectionFormula>{Orders.Amount} &gt; 2000</SelectionFormula>\n  <Alert ");
    auto report = allOrders(path);
    EXPECT_EQ(report->recordSelectionFormula(), "{Orders.Amount} > 2000");
    EXPECT_EQ(csvRows(*report).size(), kAbove2000);
    for (const QVariantList& row : report->data().rows)
        EXPECT_GT(row.at(4).toDouble(), 2000.0);
}

TEST_F(SelectionReadTest, ABadFormulaInTheFileFailsTheReadAndABadNewOneIsRefused)
{
    const QString path =
        editedSample("OrdersByRegion.rpt", "  <Alert ",
                     "  <SelectionFormula>{Orders.Amount} &gt;</SelectionFormula>\n  <Alert ");
    // Opening accepts the bad formula; only the read raises the error.
    auto report = allOrders(path);
    try {
        report->readRecords();
        FAIL() << "read a bad formula";
    } catch (const ReportError& error) {
        EXPECT_EQ(error.number(), ReportError::BadFormula);
        // "{Orders.Amount} >" is 17 characters, so position 18 is one past its end.
        EXPECT_EQ(error.description(), "A value is expected at position 18");
    }

    auto sample = allOrders();
    sample->setRecordSelectionFormula("{Orders.Amount} > 2000");
    // The four kinds are an unfinished formula, an unknown table, a number compared with text and
    // an unknown parameter. Each is refused and leaves the earlier formula in force.
    for (const char* bad : {"{Orders.Amount} >", "{Nowhere.Amount} > 1", "{Orders.Amount} = \"x\"",
                            "{Orders.Amount} > {?Missing}"}) {
        SCOPED_TRACE(bad);
        EXPECT_THROW(sample->setRecordSelectionFormula(QString::fromUtf8(bad)), ReportError);
        EXPECT_EQ(sample->recordSelectionFormula(), "{Orders.Amount} > 2000");
    }
}

TEST_F(SelectionReadTest, AlertsCountTheSelectedRecordsTheirConditionHoldsFor)
{
    auto report = m_app.openReport(sampleFile("Reports/OrdersByRegion.rpt")); // North and South
    ASSERT_EQ(report->alertCount(), 1);
    EXPECT_EQ(report->alerts().at(0).name, "Large order");
    // Alerts are numbered from 1, and each counts 0 until records are read.
    EXPECT_EQ(report->alertRecordCount(1), 0); // nothing read yet
    report->readRecords();
    EXPECT_EQ(report->printingStatus().recordCount, kNorthSouth);
    EXPECT_EQ(report->alertRecordCount(1), kNorthSouthAbove2000);

    auto all = allOrders();
    all->setRecordSelectionFormula("{Orders.Status} = \"Open\"");
    all->readRecords();
    // The alert counts only the records the selection keeps: open orders above 2000.
    EXPECT_EQ(all->alertRecordCount(1), kOpenAbove2000);
    // With one alert, number 2 is out of range.
    EXPECT_THROW(all->alertRecordCount(2), QxError);
}

TEST_F(SelectionReadTest, AnAlertThatDoesNotReadCountsNothingAndStopsNoRead)
{
    const QString path =
        editedSample("OrdersByRegion.rpt", "  <Alert name=\"Large order\"",
                     "  <Alert name=\"Broken\" condition=\"{Orders.Amount} &gt;\">x</Alert>\n"
                     "  <Alert name=\"Cancelled\" condition=\"{Orders.Status} = 'Cancelled'\">y</Alert>\n"
                     "  <Alert name=\"Large order\"");
    // Alerts are numbered in file order: Broken is 1, Cancelled is 2 and Large order is 3.
    auto report = allOrders(path);
    report->readRecords();
    EXPECT_EQ(report->printingStatus().recordCount, kAllOrders);
    EXPECT_EQ(report->alertRecordCount(1), 0);
    EXPECT_EQ(report->alertRecordCount(2), kCancelled);
    EXPECT_EQ(report->alertRecordCount(3), kAbove2000);
    // The status column read for the Cancelled alert is not added to the report's five data
    // columns.
    EXPECT_EQ(report->data().columns.size(), 5);
}

TEST_F(SelectionReadTest, AFormulaNamingATableTheReportLacksFailsWithTheFormulasNumber)
{
    const QString path =
        editedSample("OrdersByRegion.rpt", "  <Alert name=\"Large order\"",
                     "  <SelectionFormula>{Nowhere.Amount} &gt; 1</SelectionFormula>\n"
                     "  <Alert name=\"Elsewhere\" condition=\"{Nowhere.Amount} &gt; 1\">x</Alert>\n"
                     "  <Alert name=\"Large order\"");
    auto report = allOrders(path);
    try {
        // The selection formula naming an unknown table fails the whole read.
        report->readRecords();
        FAIL() << "read a formula of an unknown table";
    } catch (const ReportError& error) {
        EXPECT_EQ(error.number(), ReportError::BadFormula);
        EXPECT_EQ(error.description(), "The report has no table Nowhere for {Nowhere.Amount}");
    }
    // In an alert it only stops that alert counting.
    report->setRecordSelectionFormula(QString());
    report->readRecords();
    EXPECT_EQ(report->printingStatus().recordCount, kAllOrders);
    EXPECT_EQ(report->alertRecordCount(1), 0);
    // Large order is now second, after Elsewhere.
    EXPECT_EQ(report->alertRecordCount(2), kAbove2000);
}
