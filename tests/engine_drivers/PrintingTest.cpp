/*
 * Tests printing: orientation codes, the print-wait time-out, missing printers and a real print
 * job. The fixture points the config home at the test folder and saves the shared timing before
 * shortening the settle time. It also refreshes printers, adds two report parameters and marks the
 * Sales report as being processed, then undoes all of this in TearDown. Tests that need a real
 * printer are skipped unless QX_TEST_PRINTER is set.
 */
#include "ScheduledJobs.h"
#include "DriversFixture.h"
#include "ServerSpools.h"

#include "engine/Printing.h"
#include "engine/ReportParameters.h"
#include "engine/RunContext.h"
#include "platform/Printers.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "store/DTReg.h"

#include <QElapsedTimer>

namespace {

class PrintingTest : public DriversFixture
{
protected:
    void SetUp() override
    {
        DriversFixture::SetUp();
        m_configHome.set(folder()); // the print time limit setting
        // timing() returns shared state changed below, so a copy is kept for TearDown to restore.
        m_timing = Printing::timing();
        // A short settle time keeps tests quick; PrintsOnTheDefaultPrinterAndWaits checks that at
        // least this long passes.
        Printing::timing().settleMs = 200;
        Printers::refresh();
        addParameter(QStringLiteral("Region"), QStringLiteral("North"));
        addParameter(QStringLiteral("MinAmount"), QStringLiteral("0"));
        // The name becomes the "Sales:" prefix of log entries, and the missing-printer test checks
        // that a failure clears the processing mark.
        schedule().setCurrentlyProcessing(QString::fromLatin1(kReportId));
        schedule().setCurrentlyProcessingName(QStringLiteral("Sales"));
    }
    void TearDown() override
    {
        Printing::timing() = m_timing;
        m_configHome.restore();
        schedule().setCurrentlyProcessing(QString());
        schedule().setCurrentlyProcessingName(QString());
        DriversFixture::TearDown();
    }

    ConfigHome m_configHome;
    Printing::Timing m_timing;
};

TEST(PrintOrientationTest, CodesOfThePrinterOrientation)
{
    struct Case
    {
        const char* text;
        int code;
    };
    // Only the exact words "Portrait" and "Landscape" match; any other text, including other
    // letter cases, gives 0.
    const Case cases[] = {{"Portrait", 1}, {"Landscape", 2}, {"", 0}, {"landscape", 0}, {"Landscap", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Printing::orientationCode(QString::fromUtf8(c.text)), c.code);
    }
}

TEST_F(PrintingTest, AWaitThatNeverEndsTimesOut)
{
    // A one-second limit; the test then expects a ReportError saying "timed out" after at least
    // 1000 ms.
    DTReg::SaveAppSettingNumber(QStringLiteral("Printing"), QStringLiteral("PrintTimeoutSeconds"), 1);
    EXPECT_EQ(Printing::timeoutSeconds(), 1);
    RunContext run;
    Report& report = run.openReport(reportPath());
    QElapsedTimer elapsed;
    elapsed.start();
    try {
        basQuilvex7::WaitForPrint(report); // nothing was printed, so the print never ends
        FAIL() << "no time-out";
    } catch (const ReportError& error) {
        EXPECT_TRUE(error.description().contains(QLatin1String("timed out")))
            << error.description().toStdString();
    }
    EXPECT_GE(elapsed.elapsed(), 1000);
}

TEST_F(PrintingTest, AMissingPrinterIsRecordedAndIsNoSuccess)
{
    const QString printer = testEnv("QX_TEST_PRINTER");
    if (printer.isEmpty())
        GTEST_SKIP() << "QX_TEST_PRINTER is not set";
    RunContext run;
    Report& report = run.openReport(reportPath());
    // Letter case counts; an empty name is no printer either. Each is recorded, and no success.
    EXPECT_FALSE(basQuilvex7::PrintReport(report, printer.toLower(), 1));
    EXPECT_FALSE(basQuilvex7::PrintReport(report, QString(), 1));
    const QByteArray log = readFile(QStringLiteral("QuilvexLog.XML"));
    EXPECT_TRUE(log.contains(("Sales: ERROR: Could not find printer=" + printer.toLower()).toUtf8()))
        << log.constData();
    // With an empty name, the logged printer value is empty, so the text runs straight into the
    // closing tag.
    EXPECT_TRUE(log.contains("ERROR: Could not find printer=</")) << log.constData();
    EXPECT_TRUE(schedule().CurrentlyProcessing().isEmpty());
}

TEST_F(PrintingTest, PrintsOnTheDefaultPrinterAndWaits)
{
    const QString printer = testEnv("QX_TEST_PRINTER");
    if (printer.isEmpty() || printOutFolder().isEmpty())
        GTEST_SKIP() << "QX_TEST_PRINTER is not set";
    // PrintReport applies the job's orientation setting to the report, which is checked
    // afterwards.
    currentJob(schedule()).setPrinterOrient(QStringLiteral("Landscape"));
    RunContext run;
    Report& report = run.openReport(reportPath());
    basQuilvex7::ApplyReportParameters(report, QString());
    const qsizetype before = printedJobs().size();

    QElapsedTimer elapsed;
    elapsed.start();
    EXPECT_TRUE(basQuilvex7::PrintReport(report, printer, 2));
    EXPECT_GE(elapsed.elapsed(), Printing::timing().settleMs);
    EXPECT_EQ(report.paperOrientation(), Report::Landscape);
    EXPECT_EQ(report.printingStatus().progress, PrintingStatus::Completed);
    // Exactly one new spooled job is expected, even though two was passed to PrintReport.
    EXPECT_EQ(printedJobs().size(), before + 1);
    EXPECT_FALSE(readFile(QStringLiteral("QuilvexLog.XML")).contains("ERROR"));
}

} // namespace
