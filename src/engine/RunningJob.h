#pragma once

#include "store/ScheduleJob.h"

#include <QString>

// The job a run works on, named by its report id from the start of the run to its end. A run
// makes one on its stack (a collection one for each member it runs); every step of the run reads
// and writes its job through current(), so a window or a nested tick that moves the schedule's
// current position during a wait that pumps events changes nothing the run uses.
class RunningJob
{
public:
    explicit RunningJob(const QString& reportId);
    ~RunningJob();
    RunningJob(const RunningJob&) = delete;
    RunningJob& operator=(const RunningJob&) = delete;

    // The job of the innermost run. Outside every run, the schedule's current job: a caller that
    // runs one step by itself makes its job current first.
    static ScheduleJob current();
};
