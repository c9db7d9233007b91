#pragma once

// The full schedule the benches load, save and tick over: 2001 jobs of a daily mailed report,
// due at the minutes of 09:00 to 09:59 on 15 December 2026, and every parameter row the store
// holds.

#include "store/ScheduleJob.h"
#include "store/clsSchedule.h"

#include <QString>

#include <functional>

namespace Bench {

// Fills the schedule (jobs: how many, all the store holds by default); more, when given, sets
// further fields of each job (by its position) as it is added.
inline void buildFullSchedule(clsSchedule& s, const std::function<void(clsSchedule&, int)>& more = {},
                              int jobs = clsSchedule::kMaxJobs)
{
    for (int i = 0; i < jobs; ++i) {
        s.AddNew();
        s.setName(QStringLiteral("Monthly sales by region %1").arg(i));
        s.setFile(QStringLiteral("/srv/reports/sales%1.rpt").arg(i));
        s.setSchedule(QStringLiteral("Y"));
        s.setFrequency(QStringLiteral("Day(s)"));
        s.setFreqTimes(QStringLiteral("1"));
        s.setNextRun(QStringLiteral("15-Dec-2026 09:%1").arg(i % 60, 2, 10, QLatin1Char('0')));
        ScheduleJob job(s, s.ReportID());
        job.setDest(QStringLiteral("E"));
        job.setOutputFormat(QStringLiteral("Acrobat File"));
        job.setEmail(QStringLiteral("sales@example.com;boss@example.com"));
        job.setLastRun(QStringLiteral("14-Dec-2026 09:30"));
        job.setReportDescription(QStringLiteral("Sales of the previous day"));
        if (more)
            more(s, i);
    }
    for (int i = 0; i < clsSchedule::kMaxParameters; ++i)
        s.ParmUpdate(QString::number(i % jobs + 1), QStringLiteral("Parameter%1").arg(i),
                     QStringLiteral("String"), QStringLiteral("North|South"), QString());
}

} // namespace Bench
