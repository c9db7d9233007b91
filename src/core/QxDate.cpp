/*
 * Converts between the second count a QxDate holds and Qt's date and time types, and does its
 * arithmetic. Each conversion goes through the Julian day of the zero date. The count is split
 * with floored division, so a moment before the zero date still gets a time of day counted forward
 * from its own midnight.
 */
#include "core/QxDate.h"

#include <cmath>

namespace {
constexpr qint64 kSecondsPerDay = 86400;
const qint64 kEpochJulianDay = QDate(1899, 12, 30).toJulianDay();
} // namespace

QxDate QxDate::fromParts(int year, int month, int day, int hour, int minute, int second)
{
    return fromQDate(QDate(year, month, day), QTime(0, 0))
        .addSeconds(qint64(hour) * 3600 + minute * 60 + second);
}

QxDate QxDate::fromQDate(const QDate& date, const QTime& time)
{
    qint64 days = date.toJulianDay() - kEpochJulianDay;
    // An invalid time counts as midnight, and milliseconds are dropped, so 10:00:00.900 gives
    // 36000 seconds.
    qint64 secs = time.isValid() ? time.msecsSinceStartOfDay() / 1000 : 0;
    return QxDate(days * kSecondsPerDay + secs);
}

QxDate QxDate::fromQDateTime(const QDateTime& dateTime)
{
    QDateTime local = dateTime.toLocalTime();
    return fromQDate(local.date(), local.time());
}

double QxDate::serial() const
{
    // Floored division: -43200 seconds (noon, 29 December 1899) gives days -1 and secs 43200. The
    // fraction is then taken away from a negative day count, so the serial is -1.5, not -0.5.
    qint64 days =
        m_seconds >= 0 ? m_seconds / kSecondsPerDay : -((-m_seconds + kSecondsPerDay - 1) / kSecondsPerDay);
    qint64 secs = m_seconds - days * kSecondsPerDay;
    double fraction = double(secs) / kSecondsPerDay;
    return days >= 0 ? double(days) + fraction : double(days) - fraction;
}

static qint64 floorDays(qint64 seconds)
{
    return seconds >= 0 ? seconds / kSecondsPerDay : -((-seconds + kSecondsPerDay - 1) / kSecondsPerDay);
}

QDate QxDate::date() const
{
    return QDate::fromJulianDay(kEpochJulianDay + floorDays(m_seconds));
}

QTime QxDate::time() const
{
    qint64 secs = m_seconds - floorDays(m_seconds) * kSecondsPerDay;
    return QTime(0, 0).addSecs(int(secs));
}

QDateTime QxDate::toQDateTime() const
{
    return QDateTime(date(), time());
}

int QxDate::hour() const
{
    return time().hour();
}
int QxDate::minute() const
{
    return time().minute();
}
int QxDate::second() const
{
    return time().second();
}

int QxDate::dayOfWeek() const
{
    // Shifts Qt's numbering: Sunday 7 % 7 + 1 = 1, Monday 1 % 7 + 1 = 2, Saturday 6 % 7 + 1 = 7.
    return date().dayOfWeek() % 7 + 1; // Qt: Monday 1 .. Sunday 7
}

QxDate QxDate::dateOnly() const
{
    return QxDate(floorDays(m_seconds) * kSecondsPerDay);
}

QxDate QxDate::addDays(double days) const
{
    // Rounded to the nearest second: 0.25 days adds 21600.
    return QxDate(m_seconds + std::llround(days * kSecondsPerDay));
}

QxDate QxDate::addSeconds(qint64 seconds) const
{
    return QxDate(m_seconds + seconds);
}

QxDate QxDate::addMonths(int months) const
{
    return fromQDate(date().addMonths(months), time()); // QDate clamps to the month's last day
}

QxDate QxDates::unreadableParameterDate()
{
    return QxDate::fromParts(kUnreadableParameterYear, 1, 1);
}
