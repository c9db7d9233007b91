#pragma once

#include "core/QxDate.h"

#include <QString>

#include <cstdint>

class clsLog;

// Which run-log entries the log viewer lists under each filter.
class LogFilter
{
public:
    enum Number : int16_t {
        kAll = 0,
        kCurrent = 1,
        kToday = 2,
        kYesterday = 3,
        kThisWeek = 4,
        kPrior7Days = 5,
    };
    static constexpr int16_t kFilterCount = 6;

    // A filter worked out at `now` for the current report id; a number outside 0..5 lists all.
    LogFilter(int16_t number, const QxDate& now, const QString& currentReportId);

    // Whether the log's current entry is listed (entries marked "DEL" never are).
    bool accepts(const clsLog& log) const;

private:
    int16_t m_number;
    QxDate m_today;
    // The start of the date filters: today, yesterday, the Saturday before this week's Sunday,
    // or seven days ago, at 00:00.
    QxDate m_start;
    QString m_reportId;
};
