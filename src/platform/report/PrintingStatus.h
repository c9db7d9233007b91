#pragma once

// The printing status of a report: what its last read and its last print did.
struct PrintingStatus
{
    enum Progress { NotStarted = 1, InProgress = 2, Completed = 3, Failed = 4, Cancelled = 5 };

    int recordCount = 0; // records read; 0 = empty report
    int pageCount = 0;   // pages of the page model of the rows read
    int progress = NotStarted;
};
