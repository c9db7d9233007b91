/*
 * Sends a report table to a printer queue through CupsPrint, then keeps the printer and job id so
 * progress() can ask about that job.
 */
#include "platform/report/ReportPrint.h"

#include "platform/report/CupsPrint.h"
#include "platform/report/ReportError.h"

void ReportPrint::start(const ReportTable& table, const QString& printer, int copies, int orientation)
{
    m_printer = printer;
    // Cleared before printing, so a failed start leaves progress() at NotStarted rather than on an
    // earlier job.
    m_jobId = 0;
    CupsPrint::PrintRequest request;
    request.printer = printer;
    // A count below one, such as 0 or -3, prints one copy.
    request.copies = copies < 1 ? 1 : copies;
    request.orientation = orientation;
    QString error;
    int jobId = 0;
    if (!CupsPrint::print(table, request, &jobId, &error))
        throw ReportError(ReportError::PrintFailed,
                          QStringLiteral("Cannot print on %1: %2").arg(printer, error));
    m_jobId = jobId;
}

int ReportPrint::progress() const
{
    if (m_jobId <= 0)
        return PrintingStatus::NotStarted;
    return CupsPrint::progress(m_printer, m_jobId);
}
