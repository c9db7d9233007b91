#include "platform/report/ReportPrint.h"

#include "platform/report/ReportError.h"

void ReportPrint::start(const ReportTable& table, const QString& printer, int copies, int orientation)
{
    m_printer = printer;
    m_jobId = 0;
    throw ReportError(ReportError::PrintFailed, QStringLiteral("Printing is not available yet"));
}

int ReportPrint::progress() const
{
    return PrintingStatus::NotStarted;
}
