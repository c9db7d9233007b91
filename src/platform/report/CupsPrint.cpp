#include "platform/report/CupsPrint.h"

namespace CupsPrint {

bool print(const ReportTable& table, const PrintRequest& request, int* jobId, QString* error)
{
    Q_UNUSED(table);
    Q_UNUSED(request);
    if (jobId)
        *jobId = 0;
    if (error)
        *error = QStringLiteral("not yet");
    return false;
}

int progress(const QString& printer, int jobId)
{
    Q_UNUSED(printer);
    Q_UNUSED(jobId);
    return kProgressFailed;
}

int waitForJob(const QString& printer, int jobId, int timeoutMs)
{
    Q_UNUSED(timeoutMs);
    return progress(printer, jobId);
}

int pageCount(const ReportTable& table)
{
    return int(paginate(table).size());
}

} // namespace CupsPrint
