#pragma once

#include "core/QxDate.h"

#include <QString>

class clsSchedule;

// Date expressions ("month.end.ty+1") and the business-calendar steps of the scheduler. The
// settings come from the schedule store; an operation works on a Calendar value (for callers that
// work with settings not yet stored), and most also have a form that reads (and writes back) the
// schedule's settings.
namespace DynDates {

// The schedule's settings that date expressions and calendar steps read.
struct Calendar
{
    int weekStart = 1;     // first day of the week, 1 = Sunday .. 7 = Saturday
    int monthLen = 0;      // 0 calendar months, above 0 periods of 35 and 28 days, below 0 none
    QxDate period1;        // last day of the first period of the financial year
    QxDate yearStart;      // first day of the financial year
    QString businessWeek;  // "Monday-Friday" (also empty), "Monday-Saturday", other: no weekend
    QString businessMonth; // a number of days after the month end, "First Day" or "Last Day"
    QString holList;       // holiday list file; completed to a full path when read
    int businessStartHr = 0;
    int businessStartMin = 0;
    int businessEndHr = 0;
    int businessEndMin = 0;
    int businessSchedule = 0; // minutes between business-hour runs; 60 when below 1

    // The schedule's settings as runs and the Dynamic Dates dialog both read them: a week start
    // outside 1..7 is 1, a month length outside 0..2 is 0, a year start never set (1900 or
    // earlier) is 1 January of the current year.
    static Calendar of(const clsSchedule& schedule);
    // Writes back what the calendar operations may change: Period1 and the holiday list name.
    void storeChanges(clsSchedule& schedule) const;
};

inline constexpr int kMaxHolidays = 101;
inline constexpr int kMaxCalendarItems = 3001;
inline constexpr int kCalendarYearsAhead = 20;

// The date of an expression: a keyword (today, week.start.ty, week.end.ty, month.start.ty,
// month.end.ty, lastmth.start.ty, lastmth.end.ty, period1.end.ty, year.end.ty, year.start.ty,
// year.start.ly, year.end.ly; any letter case, not trimmed) optionally followed by "+n" or "-n"
// days. An unknown keyword gives 1 January 1900 plus the days; keywords that do not apply to
// the month length give the zero date, as does an offset outside -32768..32767.
// With month length 0, "period1.end.ty" also sets Period1.
QxDate EvalDateExpression(Calendar& calendar, const QxDate& base, const QString& expression);
QxDate EvalDateExpression(clsSchedule& schedule, const QxDate& base, const QString& expression);

// The expression's date as date text (05-Mar-2007); empty when its year is before 1900.
QString DateExpressionText(Calendar& calendar, const QxDate& base, const QString& expression);

// The business day's end today: today plus the end hour and minute.
QxDate BusinessEndToday(const Calendar& calendar);

// The next business-hour run after now, stepping from the job's next run t; past the end of
// today's business day, the next business day at the business day's start.
QxDate NextBusinessHour(Calendar& calendar, const QxDate& t, const QxDate& now);
// A business-hour job's first run after a point (the Advance command): the first of its slots
// (t plus whole steps) after the point that lies on a business day within the business hours,
// else the start of the next business day.
QxDate FirstBusinessHourAfter(Calendar& calendar, const QxDate& t, const QxDate& point);
QxDate NextBusinessHour(clsSchedule& schedule, const QxDate& t, const QxDate& now);

// The first day on or after t's date and on or after m (a midnight) that is neither a weekend
// day of the business week nor a holiday, at t's time of day. Reloads the holiday list.
QxDate NextBusinessDay(Calendar& calendar, const QxDate& t, const QxDate& m);
QxDate NextBusinessDay(clsSchedule& schedule, const QxDate& t, const QxDate& m);

// The holiday table: refilled from the holiday list file (at most kMaxHolidays dates).
void LoadHolidayList(Calendar& calendar);
bool IsHoliday(const QxDate& date);

// The business-month day counted from today's month end, at t's time of day.
QxDate NextBusinessMonth(Calendar& calendar, const QxDate& t);
// A business-month job's first run after a point (the Advance command): of the business-month
// days of the point's month and the months after it, at t's time of day, the first after the
// point.
QxDate FirstBusinessMonthAfter(Calendar& calendar, const QxDate& t, const QxDate& point);
QxDate NextBusinessMonth(clsSchedule& schedule, const QxDate& t);

// The same operations on the program's one schedule (qxShared::Schedule()), for the engine,
// the editors and the report viewer.
QxDate NextBusinessHour(const QxDate& t, const QxDate& now);
QxDate NextBusinessDay(const QxDate& t, const QxDate& m);
QxDate NextBusinessMonth(const QxDate& t);

// The earliest date of a custom calendar file that is after a: the zero date for an empty name,
// 1 January 1900 for a missing file or one without a usable item, 31 December twenty years
// ahead when no item is after a. A name without a folder is completed in the program folder
// and written back into fileName.
QxDate NextCustomCalendarDate(QString& fileName, const QxDate& a);

// A weekday item ("monday 09:00") as a date: each weekday name replaced by the date text of the
// first such day on or after a's date; 1 January 1900 when the result is not a date.
QxDate ResolveWeekdayNames(const QString& item, const QxDate& a);
// The lower-cased text with the first occurrence of the weekday name replaced by the date text
// of the first day on or after a's date whose weekday is code (0 = Saturday, 1 = Sunday .. 6).
QString NextWeekdayDate(const QString& text, const QString& name, int code, const QxDate& a);

} // namespace DynDates
