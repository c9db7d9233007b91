#pragma once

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
