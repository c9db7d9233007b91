#include "store/LogFilter.h"

#include "store/clsLog.h"

namespace {
const QString kDeletedMark = QStringLiteral("DEL");
} // namespace

LogFilter::LogFilter(int16_t number, const QxDate& now, const QString& currentReportId)
    : m_number(number), m_today(now.dateOnly()), m_start(m_today), m_reportId(currentReportId)
{
    switch (number) {
    case kYesterday:
        m_start = m_today.addDays(-1);
        break;
    case kThisWeek:
        // Today less its weekday number (Sunday 1): the Saturday before this week's Sunday.
        m_start = m_today.addDays(-m_today.dayOfWeek());
        break;
    case kPrior7Days:
        m_start = m_today.addDays(-7);
        break;
    default:
        break;
    }
}

bool LogFilter::accepts(const clsLog& log) const
{
    if (log.ReportID() == kDeletedMark)
        return false;
    switch (m_number) {
    case kCurrent:
        return log.ReportID() == m_reportId;
    case kToday:
    case kYesterday: {
        // A start that is no date (the zero date) falls on no day a filter names.
        const QxDate start = log.LogDate();
        return !start.isZero() && start.dateOnly() == m_start;
    }
    case kThisWeek:
    case kPrior7Days: {
        const QxDate start = log.LogDate();
        return !start.isZero() && start >= m_start;
    }
    default:
        return true;
    }
}
