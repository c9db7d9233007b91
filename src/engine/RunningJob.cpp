#include "engine/RunningJob.h"

#include "store/SharedStores.h"

#include <QStringList>

namespace {
// Runs nest only as a collection runs its members; the innermost is the last.
QStringList& runningIds()
{
    static QStringList ids;
    return ids;
}
} // namespace

RunningJob::RunningJob(const QString& reportId)
{
    runningIds().append(reportId);
}

RunningJob::~RunningJob()
{
    runningIds().removeLast();
}

ScheduleJob RunningJob::current()
{
    clsSchedule& schedule = qxShared::Schedule();
    return ScheduleJob(schedule, runningIds().isEmpty() ? schedule.ReportID() : runningIds().last());
}
