/*
 * Tests printing report tables through a CUPS test server: the printer list the server reports,
 * copies and orientation sent with a job, a job held in a stopped queue and then cancelled, and
 * failures for unknown queues and jobs. SetUp reads the printer from the environment and skips the
 * test when no server, output folder or queue is set. waitForJob polls CupsPrint::progress until
 * it reads a final code or runs out of time. Each printed job is then checked through printedJob
 * against what the server kept of it.
 */
#include "WriterTestSupport.h"

#include "platform/Printers.h"
#include "platform/report/CupsPrint.h"
#include "platform/report/ReportPageLayout.h"

#include "ServerSpools.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QThread>

#include <cups/cups.h>

#include <algorithm>

using namespace WriterTest;

namespace {

// Bounds every wait, so a job that never ends fails the test instead of hanging it; at 200 ms a
// poll that is about 150 reads.
constexpr int kJobTimeoutMs = 30000;
constexpr int kPollIntervalMs = 200;

// True for the progress codes that end a print: completed, failed, cancelled.
bool isOver(int progressCode)
{
    return progressCode == CupsPrint::kProgressCompleted || progressCode == CupsPrint::kProgressFailed ||
           progressCode == CupsPrint::kProgressCancelled;
}

// Polls the job's progress until it is over or timeoutMs passes; the last progress read.
int waitForJob(const QString& printer, int jobId, int timeoutMs)
{
    QElapsedTimer timer;
    timer.start();
    // Read once before the loop, so a job already over returns without sleeping: job 0 with a 10
    // ms limit gives its first read.
    int last = CupsPrint::progress(printer, jobId);
    while (!isOver(last) && timer.elapsed() < timeoutMs) {
        QThread::msleep(kPollIntervalMs);
        last = CupsPrint::progress(printer, jobId);
    }
    return last;
}

class CupsPrintTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_printer = testEnv("QX_TEST_PRINTER");
        if (m_printer.isEmpty() || printOutFolder().isEmpty() || testEnv("CUPS_SERVER").isEmpty())
            GTEST_SKIP() << "no CUPS test server (scripts/services.d/cups.sh)";
        Printers::refresh();
    }

    QString m_printer;
};

TEST_F(CupsPrintTest, InstalledPrintersComeFromTheServer)
{
    const QList<PrinterInfo> printers = Printers::installed();
    const auto found = std::find_if(printers.begin(), printers.end(),
                                    [this](const PrinterInfo& p) { return p.deviceName == m_printer; });
    ASSERT_NE(found, printers.end());
    const PrinterInfo info = *found;
    EXPECT_TRUE(info.port.startsWith(QStringLiteral("qxfile:"))) << qPrintable(info.port);
    EXPECT_FALSE(info.driverName.isEmpty());
    EXPECT_TRUE(Printers::hasDefault());
    EXPECT_EQ(Printers::defaultPrinter().deviceName, m_printer);
}

// Copies and orientation reach the server; the job completes and its document has the pages of
// the page model in the orientation asked for.
TEST_F(CupsPrintTest, PrintsCopiesInTheOrientationAskedFor)
{
    struct Case
    {
        const char* name;
        int copies;
        int orientation;
        bool reportLandscape;
        bool printedLandscape;
        const char* copiesSent;
    };
    // kOrientationDefault keeps the report's own orientation, and zero copies still sends one. In
    // IPP, orientation-requested 3 is portrait and 4 is landscape.
    const Case cases[] = {
        {"two copies landscape", 2, CupsPrint::kOrientationLandscape, false, true, "2"},
        {"portrait over a landscape report", 1, CupsPrint::kOrientationPortrait, true, false, "1"},
        {"the report's own orientation", 1, CupsPrint::kOrientationDefault, true, true, "1"},
        {"no copies prints one", 0, CupsPrint::kOrientationDefault, false, false, "1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportTable table = numberedTable(95, 40, c.reportLandscape);
        CupsPrint::PrintRequest request;
        request.printer = m_printer;
        request.copies = c.copies;
        request.orientation = c.orientation;
        int job = 0;
        QString error;
        ASSERT_TRUE(CupsPrint::print(table, request, &job, &error)) << qPrintable(error);
        ASSERT_GT(job, 0);
        EXPECT_EQ(waitForJob(m_printer, job, kJobTimeoutMs), CupsPrint::kProgressCompleted);

        const PrintedJob printed = printedJob(m_printer, job);
        ASSERT_FALSE(printed.document.isEmpty()) << "job " << job << " not printed";
        EXPECT_EQ(printed.copies, QByteArray(c.copiesSent));
        EXPECT_TRUE(printed.options.contains(c.printedLandscape ? "orientation-requested=4"
                                                                : "orientation-requested=3"))
            << printed.options.constData();

        // Without pdfinfo only the page checks are skipped; the copies and options above are still
        // checked.
        if (tool(QStringLiteral("pdfinfo")).isEmpty())
            continue;
        const PdfInfo info = pdfInfo(printed.document);
        // The printed document must have as many pages as ReportPageLayout gives for the same
        // table.
        EXPECT_EQ(info.pages, ReportPageLayout(table).pageCount());
        EXPECT_EQ(info.width > info.height, c.printedLandscape);
    }
}

// A stopped queue keeps the job waiting; cancelling it ends the print.
TEST_F(CupsPrintTest, WaitingAndCancelledJobs)
{
    const QString held = testEnv("QX_TEST_HELD_PRINTER");
    if (held.isEmpty())
        GTEST_SKIP() << "no stopped test queue";
    CupsPrint::PrintRequest request;
    request.printer = held;
    int job = 0;
    QString error;
    ASSERT_TRUE(CupsPrint::print(numberedTable(3, 40, false), request, &job, &error)) << qPrintable(error);
    // In a stopped queue the job is accepted but never started, so the print call succeeds while
    // progress stays at not started.
    EXPECT_EQ(CupsPrint::progress(held, job), CupsPrint::kProgressNotStarted);
    // A bounded wait on a job that cannot print returns what it read last.
    const int afterWait = waitForJob(held, job, 300);
    EXPECT_EQ(afterWait, CupsPrint::kProgressNotStarted);
    EXPECT_FALSE(isOver(afterWait));
    // The job is cancelled through the CUPS API itself, not through CupsPrint, and progress must
    // then read it as cancelled.
    ASSERT_EQ(cupsCancelJob2(CUPS_HTTP_DEFAULT, held.toUtf8().constData(), job, 0), IPP_STATUS_OK)
        << cupsLastErrorString();
    EXPECT_EQ(CupsPrint::progress(held, job), CupsPrint::kProgressCancelled);
}

TEST_F(CupsPrintTest, UnknownPrinterAndJobFail)
{
    CupsPrint::PrintRequest request;
    request.printer = QStringLiteral("NoSuchQueue");
    int job = -1;
    QString error;
    EXPECT_FALSE(CupsPrint::print(numberedTable(3, 40, false), request, &job, &error));
    // On failure the job id is set to 0, though it held -1 before the call.
    EXPECT_EQ(job, 0);
    EXPECT_FALSE(error.isEmpty());

    // An empty printer name fails too.
    request.printer.clear();
    EXPECT_FALSE(CupsPrint::print(numberedTable(3, 40, false), request, &job, &error));

    // An unknown job id reads as failed, which isOver counts as over, so waitForJob returns on its
    // first read.
    EXPECT_EQ(CupsPrint::progress(m_printer, 987654), CupsPrint::kProgressFailed);
    EXPECT_EQ(waitForJob(m_printer, 0, 10), CupsPrint::kProgressFailed);
}

} // namespace
