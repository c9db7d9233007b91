#pragma once

#include "store/ScheduleJob.h"
#include "store/clsSchedule.h"

#include <QString>

#include <map>

// The field values of the job "Sales": scheduled weekly from nextRun, its report written as an
// Acrobat file to the disk file Output/sales.pdf. The extra values are added, or replace these.
inline std::map<int, QString> scheduledSalesDiskJob(const QString& reportFile, const QString& nextRun,
                                                    const std::map<int, QString>& extra = {})
{
    std::map<int, QString> fields = {{clsSchedule::kName, QStringLiteral("Sales")},
                                     {clsSchedule::kFile, reportFile},
                                     {clsSchedule::kSchedule, QStringLiteral("Y")},
                                     {clsSchedule::kNextRun, nextRun},
                                     {clsSchedule::kFrequency, QStringLiteral("Week(s)")},
                                     {clsSchedule::kFreqTimes, QStringLiteral("1")},
                                     {clsSchedule::kDest, QStringLiteral("D")},
                                     {clsSchedule::kLocation, QStringLiteral("Output/sales.pdf")},
                                     {clsSchedule::kOutputFormat, QStringLiteral("Acrobat File")}};
    for (const auto& [field, value] : extra)
        fields[field] = value;
    return fields;
}

// Empties the jobs and collections of a store the way the program removes them, one by one, and
// leaves no current job or collection row: what a test starts from on the process-wide store.
inline void emptySchedule(clsSchedule& schedule)
{
    while (schedule.Count() > 0)
        schedule.Delete(schedule.rowField(0, clsSchedule::kReportID));
    while (schedule.CollectionCount() > 0)
        schedule.CollectionDeleteRow(0);
    schedule.setPosition(-1);
    schedule.CollectionPosition(-1);
}

// The store's current job as a handle, to read and write its fields the way a run does.
inline ScheduleJob currentJob(clsSchedule& schedule)
{
    return ScheduleJob(schedule, schedule.ReportID());
}
