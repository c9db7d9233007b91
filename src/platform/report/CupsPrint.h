#pragma once

#include "platform/report/ReportTable.h"

#include <QString>

// Printing a report through CUPS: the pages of the page model are rendered to PDF and the file
// is submitted to a queue by name through libcups (never through a shell).
namespace CupsPrint {

// Paper orientation codes of a print: the report's own, portrait or landscape.
enum Orientation { kOrientationDefault = 0, kOrientationPortrait = 1, kOrientationLandscape = 2 };

// Printing progress of a job.
enum Progress {
    kProgressNotStarted = 1, // held or waiting in the queue
    kProgressInProgress = 2,
    kProgressCompleted = 3,
    kProgressFailed = 4, // aborted, or the job is unknown to the server
    kProgressCancelled = 5,
};

struct PrintRequest
{
    QString printer; // queue name, exactly as CUPS knows it
    int copies = 1;
    int orientation = kOrientationDefault;
};

// Submits the report; on success *jobId holds the CUPS job id.
bool print(const ReportTable& table, const PrintRequest& request, int* jobId, QString* error);
// The progress of a job submitted to that printer.
int progress(const QString& printer, int jobId);

} // namespace CupsPrint
