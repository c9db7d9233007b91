#include "store/DynDates.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/QxError.h"
#include "store/clsSchedule.h"
#include "store/ListFile.h"
#include "store/RunLogFile.h"
#include "store/SharedStores.h"

#include <QFileInfo>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

namespace DynDates {

namespace {

constexpr int kPeriodLong = 35;  // days of the first period after Period1, then every other one
constexpr int kPeriodShort = 28; // days of the periods in between
constexpr int kPeriodCycle = kPeriodLong + kPeriodShort;
constexpr int kMonthsPerYear = 12;
constexpr int kDaysPerWeek = 7;
constexpr int kLastMonthLength = 2;  // 0 calendar months, 1 four weeks, 2 four-four-five weeks
constexpr int kLastDayLookAhead = 3; // "Last Day" on a month end looks at the next month
constexpr int kMonthsAhead = 1200;   // the months FirstBusinessMonthAfter looks at
constexpr int kDefaultBusinessStep = 60;
constexpr qint64 kSecondsPerMinute = 60;

const QString kBusinessWeekFive = QStringLiteral("Monday-Friday");
const QString kBusinessWeekSix = QStringLiteral("Monday-Saturday");
const QString kLastDay = QStringLiteral("Last Day");

// Holidays loaded by the last business-day step; shared, refilled at every step.
std::vector<QxDate>& holidays()
{
    static std::vector<QxDate> table;
    return table;
}

QxDate unknownDate()
{
    return QxDate::fromParts(QxDates::kLastYearWithoutDate, 1, 1);
}

QxDate firstOfMonth(const QxDate& date)
{
    return QxDate::fromParts(date.year(), date.month(), 1);
}

// The date part of a with the time of day of b.
QxDate withTimeOf(const QxDate& a, const QxDate& b)
{
    return a.dateOnly().addSeconds(b.totalSeconds() - b.dateOnly().totalSeconds());
}

qint64 dayNumber(const QxDate& date)
{
    return date.dateOnly().totalSeconds() / 86400;
}

// The period (start or end) holding base, for month lengths above 0: the first period ends at
// Period1, then they alternate 35 and 28 days without end.
QxDate periodBound(const Calendar& calendar, const QxDate& base, bool wantEnd)
{
    const QxDate& p = calendar.period1;
    qint64 diff = dayNumber(base) - dayNumber(p);
    if (diff <= 0)
        return wantEnd ? p : calendar.yearStart;
    qint64 cycles = diff / kPeriodCycle;
    qint64 rest = diff % kPeriodCycle;
    qint64 end = 0;      // days from Period1 to the end of the period holding base
    qint64 previous = 0; // days from Period1 to the end of the period before it
    if (rest == 0) {
        end = cycles * kPeriodCycle;
        previous = end - kPeriodShort;
    } else if (rest <= kPeriodLong) {
        end = cycles * kPeriodCycle + kPeriodLong;
        previous = cycles * kPeriodCycle;
    } else {
        end = (cycles + 1) * kPeriodCycle;
        previous = cycles * kPeriodCycle + kPeriodLong;
    }
    return wantEnd ? p.addDays(double(end)) : p.addDays(double(previous + 1));
}

qint64 businessStepSeconds(const Calendar& calendar)
{
    const qint64 minutes = calendar.businessSchedule < 1 ? kDefaultBusinessStep : calendar.businessSchedule;
    return minutes * kSecondsPerMinute;
}

// t plus one step, plus as many more whole steps as it takes to pass the moment.
QxDate firstStepAfter(const Calendar& calendar, const QxDate& t, const QxDate& moment)
{
    const qint64 step = businessStepSeconds(calendar);
    QxDate next = t.addSeconds(step);
    if (next <= moment) {
        // Without walking the steps one by one.
        const qint64 behind = moment.totalSeconds() - next.totalSeconds();
        next = next.addSeconds((behind / step + 1) * step);
    }
    return next;
}

QxDate businessStart(const Calendar& calendar, const QxDate& day)
{
    return day.addHours(calendar.businessStartHr).addMinutes(calendar.businessStartMin);
}

} // namespace

QxDate EvalDateExpression(Calendar& calendar, const QxDate& base, const QString& expression)
{
    const QxDate zero;
    int weekday = base.dayOfWeek();
    QxDate weekStart = base.addDays(calendar.weekStart - weekday);
    if (weekStart > base)
        weekStart = weekStart.addDays(-kDaysPerWeek);

    // The "-" part is split off first; a "+" anywhere then takes precedence.
    QString keyword = expression;
    double offset = 0;
    int minus = expression.indexOf(u'-');
    if (minus >= 0) {
        keyword = expression.left(minus);
        offset = NumberText::leadingNumber(expression.mid(minus));
    }
    int plus = expression.indexOf(u'+');
    if (plus >= 0) {
        keyword = expression.left(plus);
        offset = NumberText::leadingNumber(expression.mid(plus + 1));
    }
    int days = 0;
    try {
        days = NumberText::toInt16(offset);
    } catch (const QxError&) {
        return zero; // an offset beyond the 16-bit range is no usable date
    }

    keyword = keyword.toLower();
    QxDate result;
    if (keyword == u"today") {
        result = base;
    } else if (keyword == u"week.start.ty") {
        result = weekStart;
    } else if (keyword == u"week.end.ty") {
        result = weekStart.addDays(kDaysPerWeek - 1);
    } else if (keyword == u"month.start.ty") {
        if (calendar.monthLen < 0)
            return zero;
        result = calendar.monthLen == 0 ? firstOfMonth(base) : periodBound(calendar, base, false);
    } else if (keyword == u"month.end.ty") {
        if (calendar.monthLen < 0)
            return zero;
        result = calendar.monthLen == 0 ? firstOfMonth(base).addMonths(1).addDays(-1)
                                        : periodBound(calendar, base, true);
    } else if (keyword == u"lastmth.start.ty") {
        if (calendar.monthLen != 0)
            return zero;
        result = firstOfMonth(base.addMonths(-1));
    } else if (keyword == u"lastmth.end.ty") {
        if (calendar.monthLen != 0)
            return zero;
        result = firstOfMonth(base).addDays(-1);
    } else if (keyword == u"period1.end.ty") {
        if (calendar.monthLen == 0)
            calendar.period1 = calendar.yearStart.addMonths(1).addDays(-1);
        result = calendar.period1;
    } else if (keyword == u"year.end.ty") {
        result = calendar.yearStart.addMonths(kMonthsPerYear).addDays(-1);
    } else if (keyword == u"year.start.ty") {
        result = calendar.yearStart;
    } else if (keyword == u"year.start.ly") {
        result = calendar.yearStart.addMonths(-kMonthsPerYear);
    } else if (keyword == u"year.end.ly") {
        result = calendar.yearStart.addDays(-1);
    } else {
        result = unknownDate();
    }
    return result.addDays(days);
}

QString DateExpressionText(Calendar& calendar, const QxDate& base, const QString& expression)
{
    QxDate date = EvalDateExpression(calendar, base, expression);
    if (date.year() < QxDates::kLastYearWithoutDate)
        return QString();
    return DateText::format(date);
}

namespace {

QxDate monthEnd(Calendar& calendar, const QxDate& day)
{
    return EvalDateExpression(calendar, day, QStringLiteral("month.end.ty"));
}

// The business-month day counted from a month's (or period's) end: a number of days after it,
// the end itself ("Last Day") or the day after it ("First Day" and any other text).
double businessMonthDays(const Calendar& calendar)
{
    if (NumberText::isWholeNumber(calendar.businessMonth))
        return NumberText::roundHalfEven(NumberText::leadingNumber(calendar.businessMonth));
    return calendar.businessMonth == kLastDay ? 0 : 1;
}

QxDate businessMonthDay(const Calendar& calendar, const QxDate& end)
{
    return end.addDays(businessMonthDays(calendar));
}

} // namespace

QxDate BusinessEndToday(const Calendar& calendar)
{
    return qxToday().addMinutes(calendar.businessEndMin).addHours(calendar.businessEndHr);
}

QxDate NextBusinessHour(Calendar& calendar, const QxDate& t, const QxDate& now)
{
    const QxDate next = firstStepAfter(calendar, t, now);
    if (next > BusinessEndToday(calendar)) {
        QxDate day = NextBusinessDay(calendar, next, now).dateOnly();
        return businessStart(calendar, day);
    }
    return next;
}

QxDate FirstBusinessHourAfter(Calendar& calendar, const QxDate& t, const QxDate& point)
{
    const QxDate next = firstStepAfter(calendar, t, point);
    const QxDate day = next.dateOnly();
    const bool businessDay = NextBusinessDay(calendar, day, day) == day;
    if (businessDay && next <= day.addHours(calendar.businessEndHr).addMinutes(calendar.businessEndMin))
        return next < businessStart(calendar, day) ? businessStart(calendar, day) : next;
    const QxDate from = businessDay ? day.addDays(1) : day;
    return businessStart(calendar, NextBusinessDay(calendar, from, from).dateOnly());
}

void LoadHolidayList(Calendar& calendar)
{
    std::vector<QxDate>& table = holidays();
    table.clear();
    if (calendar.holList.isEmpty())
        return;
    const QString path = ListFile::completeName(calendar.holList);
    if (ListFile::isRelativeName(calendar.holList))
        calendar.holList = path; // kept with the schedule from now on
    if (!QFileInfo(path).isFile())
        return;
    QStringList lines;
    QString reason;
    if (!ListFile::readLines(path, &lines, &reason)) {
        // An unreadable holiday list is no list without holidays: the run log says so.
        RunLogFile::AppendForJobInProgress(QStringLiteral("ERROR: Cannot read holiday list ") + path +
                                           QStringLiteral(" (") + reason + u')');
        return;
    }
    for (const QString& item : ListFile::readItems(path)) {
        QxDate date;
        if (!DateText::parse(item, &date))
            continue;
        if (int(table.size()) >= kMaxHolidays)
            break; // the table holds no more; later dates are not holidays
        table.push_back(date);
    }
}

bool IsHoliday(const QxDate& date)
{
    const QxDate day = date.dateOnly();
    for (const QxDate& holiday : holidays()) {
        if (holiday.dateOnly() == day)
            return true;
    }
    return false;
}

QxDate NextBusinessDay(Calendar& calendar, const QxDate& t, const QxDate& m)
{
    QxDate d = t.dateOnly();
    if (d < m)
        d = m.dateOnly() == m ? m : m.dateOnly().addDays(1); // the first midnight on or after m
    LoadHolidayList(calendar);
    const bool fiveDays = calendar.businessWeek.isEmpty() || calendar.businessWeek == kBusinessWeekFive;
    const bool sixDays = calendar.businessWeek == kBusinessWeekSix;
    // Ends: each pass either stops or moves past a holiday, and the table is finite.
    for (;;) {
        int weekday = d.dayOfWeek();
        if ((fiveDays || sixDays) && weekday == 1)
            d = d.addDays(1);
        else if (fiveDays && weekday == kDaysPerWeek)
            d = d.addDays(2);
        if (!IsHoliday(d))
            break;
        d = d.addDays(1);
    }
    return withTimeOf(d, t);
}

QxDate NextBusinessMonth(Calendar& calendar, const QxDate& t)
{
    const QxDate today = qxToday();
    const QxDate end = monthEnd(calendar, today);
    if (calendar.businessMonth == kLastDay && end.dateOnly() == today)
        return withTimeOf(monthEnd(calendar, today.addDays(kLastDayLookAhead)), t);
    return withTimeOf(businessMonthDay(calendar, end), t);
}

QxDate FirstBusinessMonthAfter(Calendar& calendar, const QxDate& t, const QxDate& point)
{
    // A day counted after the month end may fall after the point for the month before the
    // point's: the months are walked from one whose day lies on or before the point.
    const double after = std::max(0.0, businessMonthDays(calendar));
    QxDate end = monthEnd(calendar, point.dateOnly().addDays(-(after + kPeriodLong)));
    QxDate result = withTimeOf(businessMonthDay(calendar, end), t);
    // Each month moves the day on by four weeks or more; a day count far out of range stops.
    for (int month = 0; result <= point && month < kMonthsAhead; ++month) {
        end = monthEnd(calendar, end.dateOnly().addDays(1));
        result = withTimeOf(businessMonthDay(calendar, end), t);
    }
    return result;
}

QString NextWeekdayDate(const QString& text, const QString& name, int code, const QxDate& a)
{
    QString lower = text.toLower();
    int at = lower.indexOf(name);
    if (at < 0)
        return lower;
    QxDate day = a.dateOnly().addDays(code - a.dayOfWeek());
    if (day < a.dateOnly())
        day = day.addDays(kDaysPerWeek);
    return lower.replace(at, name.size(), DateText::format(day));
}

QxDate ResolveWeekdayNames(const QString& item, const QxDate& a)
{
    static const std::array<std::pair<const char16_t*, int>, kDaysPerWeek> names = {{
        {u"sunday", 1},
        {u"monday", 2},
        {u"tuesday", 3},
        {u"wednesday", 4},
        {u"thursday", 5},
        {u"friday", 6},
        {u"saturday", 0},
    }};
    QString text = item.toLower();
    for (const auto& [name, code] : names)
        text = NextWeekdayDate(text, QString::fromUtf16(name), code, a);
    QxDate date;
    if (DateText::parse(text, &date))
        return date;
    return unknownDate();
}

QxDate NextCustomCalendarDate(QString& fileName, const QxDate& a)
{
    if (fileName.isEmpty())
        return QxDate();
    const QString path = ListFile::completeName(fileName);
    if (ListFile::isRelativeName(fileName))
        fileName = path; // the job keeps the full path
    if (!QFileInfo(path).isFile())
        return unknownDate();
    QStringList lines;
    QString reason;
    if (!ListFile::readLines(path, &lines, &reason)) {
        RunLogFile::AppendForJobInProgress(QStringLiteral("ERROR: Cannot read calendar file ") + path +
                                           QStringLiteral(" (") + reason + u')');
        return unknownDate();
    }

    std::vector<QxDate> items;
    for (const QString& item : ListFile::readItems(path)) {
        if (int(items.size()) >= kMaxCalendarItems)
            break;
        QxDate date;
        if (DateText::parse(item, &date)) {
            items.push_back(date);
            continue;
        }
        date = ResolveWeekdayNames(item, a);
        if (date.year() <= QxDates::kLastYearWithoutDate)
            continue;
        // A weekday item stands for every such weekday: one that is already due today (or
        // earlier in the day) means the same day next week.
        if (date <= a)
            date = date.addDays(kDaysPerWeek);
        items.push_back(date);
    }
    if (items.empty())
        return unknownDate();

    const QxDate limit = QxDate::fromParts(qxToday().year() + kCalendarYearsAhead, 12, 31);
    QxDate best = limit;
    for (const QxDate& date : items) {
        if (date > a && date < best)
            best = date;
    }
    return best;
}

} // namespace DynDates

// ---- The schedule's settings ----------------------------------------------------------------

namespace DynDates {

Calendar Calendar::of(const clsSchedule& schedule)
{
    Calendar c;
    // Runs and the Dynamic Dates dialog read a setting the same way: a week start or month length
    // the dialog does not offer means its first entry, a year start never set 1 January of this
    // year.
    const int weekStart = schedule.WeekStart();
    c.weekStart = weekStart >= 1 && weekStart <= kDaysPerWeek ? weekStart : 1;
    const int monthLen = schedule.MonthLen();
    c.monthLen = monthLen >= 0 && monthLen <= kLastMonthLength ? monthLen : 0;
    c.period1 = schedule.Period1();
    c.yearStart = schedule.YearStart();
    if (c.yearStart.year() <= QxDates::kLastYearWithoutDate)
        c.yearStart = QxDate::fromParts(qxToday().year(), 1, 1);
    c.businessWeek = schedule.BusinessWeek();
    c.businessMonth = schedule.BusinessMonth();
    c.holList = schedule.HolList();
    c.businessStartHr = schedule.BusinessStartHr();
    c.businessStartMin = schedule.BusinessStartMin();
    c.businessEndHr = schedule.BusinessEndHr();
    c.businessEndMin = schedule.BusinessEndMin();
    c.businessSchedule = schedule.BusinessSchedule();
    return c;
}

void Calendar::storeChanges(clsSchedule& schedule) const
{
    schedule.setPeriod1(period1);
    schedule.setHolList(holList);
}

QxDate EvalDateExpression(clsSchedule& schedule, const QxDate& base, const QString& expression)
{
    Calendar calendar = Calendar::of(schedule);
    QxDate result = EvalDateExpression(calendar, base, expression);
    calendar.storeChanges(schedule);
    return result;
}

QxDate NextBusinessHour(clsSchedule& schedule, const QxDate& t, const QxDate& now)
{
    Calendar calendar = Calendar::of(schedule);
    QxDate result = NextBusinessHour(calendar, t, now);
    calendar.storeChanges(schedule);
    return result;
}

QxDate NextBusinessDay(clsSchedule& schedule, const QxDate& t, const QxDate& m)
{
    Calendar calendar = Calendar::of(schedule);
    QxDate result = NextBusinessDay(calendar, t, m);
    calendar.storeChanges(schedule);
    return result;
}

QxDate NextBusinessMonth(clsSchedule& schedule, const QxDate& t)
{
    Calendar calendar = Calendar::of(schedule);
    QxDate result = NextBusinessMonth(calendar, t);
    calendar.storeChanges(schedule);
    return result;
}

QxDate NextBusinessHour(const QxDate& t, const QxDate& now)
{
    return NextBusinessHour(qxShared::Schedule(), t, now);
}

QxDate NextBusinessDay(const QxDate& t, const QxDate& m)
{
    return NextBusinessDay(qxShared::Schedule(), t, m);
}

QxDate NextBusinessMonth(const QxDate& t)
{
    return NextBusinessMonth(qxShared::Schedule(), t);
}

} // namespace DynDates
