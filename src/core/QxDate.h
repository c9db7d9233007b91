#pragma once

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <cstdint>

// The program's one date type: a moment of local wall-clock time counted from 30 December 1899
// 00:00 (the zero date). It is kept as whole seconds so that adding hours and minutes never
// drifts; serial() gives the classic day count with the time of day as the fraction.
class QxDate
{
public:
    QxDate() = default; // the zero date, 30 December 1899 00:00
    static QxDate fromParts(int year, int month, int day, int hour = 0, int minute = 0, int second = 0);
    static QxDate fromQDate(const QDate& date, const QTime& time = QTime(0, 0));
    static QxDate fromQDateTime(const QDateTime& dateTime); // its local wall-clock time

    double serial() const;
    qint64 totalSeconds() const { return m_seconds; }
    bool isZero() const { return m_seconds == 0; }

    QDate date() const;
    QTime time() const;
    QDateTime toQDateTime() const; // local time
    int year() const { return date().year(); }
    int month() const { return date().month(); }
    int day() const { return date().day(); }
    int hour() const;
    int minute() const;
    int second() const;
    int dayOfWeek() const; // 1 = Sunday .. 7 = Saturday

    QxDate dateOnly() const;
    QxDate addDays(double days) const;
    QxDate addHours(qint64 hours) const { return addSeconds(hours * 3600); }
    QxDate addMinutes(qint64 minutes) const { return addSeconds(minutes * 60); }
    QxDate addSeconds(qint64 seconds) const;
    // Calendar months, the day clamped to the target month's last day.
    QxDate addMonths(int months) const;

    auto operator<=>(const QxDate&) const = default;

private:
    explicit QxDate(qint64 seconds) : m_seconds(seconds) {}
    qint64 m_seconds = 0;
};

// Sentinel years that callers test for.
namespace QxDates {
// The last year that means no date: a date of it or before is none (the schedule writes it
// empty, a date box takes none), and an unknown keyword or an empty custom calendar gives 1
// January of it.
inline constexpr int kLastYearWithoutDate = 1900;
// The years a date text writes in four digits: a date box, a parameter date, a next run and an
// export's date text stay inside them.
inline constexpr int kFirstFourDigitYear = 1000;
inline constexpr int kLastFourDigitYear = 9999;
inline constexpr int kUnreadableParameterYear = 1200; // unreadable parameter date text
QxDate unreadableParameterDate();                     // 1 January 1200
} // namespace QxDates
