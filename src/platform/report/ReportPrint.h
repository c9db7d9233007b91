#pragma once

#include "platform/report/PrintingStatus.h"
#include "platform/report/ReportTable.h"

#include <QString>

// The print of one report: submits the rows to a CUPS queue and follows the job.
class ReportPrint
{
public:
    // Throws ReportError (PrintFailed) when the queue refuses the job.
    void start(const ReportTable& table, const QString& printer, int copies, int orientation);
    // PrintingStatus::Progress of the last job; NotStarted before any.
    int progress() const;

private:
    QString m_printer;
    int m_jobId = 0;
};
