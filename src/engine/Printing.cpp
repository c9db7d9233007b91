/*
 * Prints a report on a named printer and blocks the calling thread until that print ends.
 * PrintReport picks either the default printer, used without selecting it, or an installed printer
 * with the same device name. printAndWait then applies the current job's orientation, starts the
 * print and hands off to WaitForPrint. WaitForPrint polls the report's printing status within the
 * time limit read from the settings. Its pause and poll interval come from one shared Timing
 * reached through timing(). A missing printer is recorded and returns false, while a timeout or a
 * failed or cancelled print throws ReportError.
 */
#include "engine/Printing.h"

#include "core/Clock.h"
#include "engine/RunContext.h"
#include "engine/RunLogRecords.h"
#include "engine/RunningJob.h"
#include "platform/Printers.h"
#include "platform/report/PrintingStatus.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "store/clsSchedule.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"

#include <QElapsedTimer>
#include <QThread>

namespace {

const QString kSettingsSection = QStringLiteral("Printing");
const QString kTimeoutKey = QStringLiteral("PrintTimeoutSeconds");

// Only these three states end the wait; any other progress value keeps WaitForPrint polling.
bool printIsOver(int progress)
{
    return progress == PrintingStatus::Completed || progress == PrintingStatus::Failed ||
           progress == PrintingStatus::Cancelled;
}

void printAndWait(Report& report, int copies)
{
    report.setPaperOrientation(Printing::orientationCode(RunningJob::current().PrinterOrient()));
    report.printOut(false, copies);
    basQuilvex7::WaitForPrint(report);
}

} // namespace

namespace Printing {

int orientationCode(const QString& printerOrient)
{
    if (printerOrient == QLatin1String("Portrait"))
        return Report::Portrait;
    if (printerOrient == QLatin1String("Landscape"))
        return Report::Landscape;
    return Report::DefaultOrientation;
}

int timeoutSeconds()
{
    // At most a day: the wait works in milliseconds.
    constexpr int kMaxTimeoutSeconds = 24 * 60 * 60;
    // Read anew by each WaitForPrint call, so a changed setting applies from the next print on.
    return DTReg::GetAppSettingNumber(kSettingsSection, kTimeoutKey, kDefaultTimeoutSeconds, 1,
                                      kMaxTimeoutSeconds);
}

Timing& timing()
{
    // Function-local static: one Timing for the process, made on first use and changed in place
    // through the returned reference.
    static Timing value;
    return value;
}

} // namespace Printing

namespace basQuilvex7 {

bool PrintReport(Report& report, const QString& deviceName, int copies)
{
    // The default printer prints without one being selected; with no default printer an empty
    // name must not slip through as "the default".
    const PrinterInfo defaultPrinter = Printers::defaultPrinter();
    if (Printers::hasDefault() && deviceName == defaultPrinter.deviceName) {
        printAndWait(report, copies);
        return true;
    }
    const QList<PrinterInfo> printers = Printers::installed();
    if (printers.isEmpty()) {
        // With nothing installed the words differ from the not-found case;
        // ReportJob::missingPrinterText picks the same words by calling Printers::installed()
        // again.
        RecordJobResult(qxNow(), QStringLiteral("ERROR: Could not print to ") + deviceName, 0);
        return false;
    }
    for (const PrinterInfo& printer : printers) {
        // Exact device-name match; the first installed printer that matches is the one selected.
        if (printer.deviceName == deviceName) {
            report.selectPrinter(printer.driverName, printer.deviceName, printer.port);
            printAndWait(report, copies);
            return true;
        }
    }
    RecordJobResult(qxNow(), QStringLiteral("ERROR: Could not find printer=") + deviceName, 0);
    return false;
}

void WaitForPrint(Report& report)
{
    // Window messages are not pumped: no timer tick may start while the report prints.
    const Printing::Timing timing = Printing::timing();
    const qint64 limitMs = qint64(Printing::timeoutSeconds()) * 1000;
    QElapsedTimer elapsed;
    elapsed.start();
    // With the default of 300 seconds, limitMs is 300000.
    while (!printIsOver(report.printingStatus().progress)) {
        if (elapsed.elapsed() >= limitMs)
            throw ReportError(ReportError::PrintFailed,
                              QStringLiteral("Printing timed out after %1 seconds").arg(limitMs / 1000));
        QThread::msleep(timing.pollMs);
    }
    // This pause also comes before a failure is raised.
    QThread::msleep(timing.settleMs);
    // A print the queue failed or cancelled is no successful print.
    const int progress = report.printingStatus().progress;
    if (progress == PrintingStatus::Failed)
        throw ReportError(ReportError::PrintFailed, QStringLiteral("The print failed"));
    if (progress == PrintingStatus::Cancelled)
        throw ReportError(ReportError::PrintFailed, QStringLiteral("The print was cancelled"));
}

} // namespace basQuilvex7
