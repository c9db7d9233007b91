/*
 * Tests the DynDates functions on a Calendar value: expressions of a keyword, a start or end part,
 * a this-year or last-year part and a signed offset, business day, hour and month steps, the
 * holiday list, custom calendar files and weekday names. The fixture builds one Calendar with a
 * Monday week start, a year from 1 July 2006, hours 9 to 17 in 60-minute steps and a bare holiday
 * list name. Cases work on copies, since the functions can write settings such as period1 and
 * holList back into the calendar.
 */
#include "CalendarTestSupport.h"
#include "TestSupport.h"

#include "store/DynDates.h"

namespace {

using DynDates::Calendar;

class DynDatesTest : public ProgramFolderTest
{
protected:
    Calendar m_calendar = makeCalendar();

    static Calendar makeCalendar()
    {
        Calendar c;
        c.weekStart = 2; // Monday
        // With a year from 1 July, year.end.ty seen from March 2007 is 30 June 2007 and
        // year.start.ty is 1 July 2006.
        c.yearStart = at(2006, 7, 1);
        c.period1 = at(2006, 7, 28);
        c.businessStartHr = 9;
        c.businessEndHr = 17;
        c.businessSchedule = 60;
        // A bare name: the business-day tests expect it rewritten to the full path inside the
        // program folder.
        c.holList = QStringLiteral("holiday.lst");
        return c;
    }
};

TEST_F(DynDatesTest, ExpressionKeywordsAndOffsets)
{
    struct Case
    {
        const char* name;
        QxDate base;
        QString expression;
        QxDate expected;
    };
    // today, day offsets and week boundaries keep this 10:30, while month boundaries come out at
    // midnight.
    const QxDate wednesday = at(2007, 3, 14, 10, 30);
    // A blank before the plus makes the keyword "today " unknown, and an unknown word gives 1
    // January 1900, so "today + 3" is 4 January 1900. With both signs only the plus offset is
    // applied. An offset past the 16-bit range gives the zero date. year.start.ly-1 is 1 July 2005
    // less a day, 30 June 2005. lastmth from 31 March still gives 1 February.
    const Case cases[] = {
        {"today keeps the time", wednesday, "today", wednesday},
        {"keyword in any case", wednesday, "Today+3", at(2007, 3, 17, 10, 30)},
        {"plus offset", wednesday, "today+3", at(2007, 3, 17, 10, 30)},
        {"blank before plus belongs to the keyword", wednesday, "today + 3", at(1900, 1, 4)},
        {"minus offset", wednesday, "today-3", at(2007, 3, 11, 10, 30)},
        {"plus overrides minus", wednesday, "today+3-1", at(2007, 3, 17, 10, 30)},
        {"unknown word", wednesday, "nonsense", at(1900, 1, 1)},
        {"unknown word minus one", wednesday, "nonsense-1", at(1899, 12, 31)},
        {"offset beyond 16 bits", wednesday, "today+40000", QxDate()},
        {"week start on a wednesday", wednesday, "week.start.ty", at(2007, 3, 12, 10, 30)},
        {"week end on a wednesday", wednesday, "week.end.ty", at(2007, 3, 18, 10, 30)},
        {"week start on the start day", at(2007, 3, 12, 8, 0), "week.start.ty", at(2007, 3, 12, 8, 0)},
        {"month start", at(2007, 3, 15, 9, 0), "month.start.ty", at(2007, 3, 1)},
        {"month end", at(2007, 3, 15, 9, 0), "month.end.ty", at(2007, 3, 31)},
        {"month end plus one", at(2007, 3, 15), "month.end.ty+1", at(2007, 4, 1)},
        {"month end in a leap february", at(2024, 2, 10), "month.end.ty", at(2024, 2, 29)},
        {"last month start", at(2007, 3, 15), "lastmth.start.ty", at(2007, 2, 1)},
        {"last month start from the 31st", at(2007, 3, 31), "lastmth.start.ty", at(2007, 2, 1)},
        {"last month end", at(2007, 3, 15), "lastmth.end.ty", at(2007, 2, 28)},
        {"last month end in a leap year", at(2024, 3, 15), "lastmth.end.ty", at(2024, 2, 29)},
        {"last month over the year end", at(2007, 1, 15), "lastmth.start.ty", at(2006, 12, 1)},
        {"year end this year", wednesday, "year.end.ty", at(2007, 6, 30)},
        {"year start this year", wednesday, "YEAR.START.TY", at(2006, 7, 1)},
        {"year start last year", wednesday, "year.start.ly-1", at(2005, 6, 30)},
        {"year end last year", wednesday, "year.end.ly", at(2006, 6, 30)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calendar calendar = m_calendar;
        EXPECT_EQ(DynDates::EvalDateExpression(calendar, c.base, c.expression), c.expected);
    }
}

TEST_F(DynDatesTest, WeekStartSettings)
{
    struct Case
    {
        const char* name;
        int weekStart;
        QxDate base;
        QxDate start;
    };
    // weekStart 1 starts weeks on Sunday (Wednesday 14 March gives the 11th) and 7 on Saturday. 0
    // also lands on a Saturday, but always the one strictly before, so a Saturday base goes back
    // to 10 March.
    const Case cases[] = {
        {"sunday start on a wednesday", 1, at(2007, 3, 14), at(2007, 3, 11)},
        {"saturday start on a saturday", 7, at(2007, 3, 17), at(2007, 3, 17)},
        {"zero gives the saturday before", 0, at(2007, 3, 14), at(2007, 3, 10)},
        {"zero on a saturday goes a week back", 0, at(2007, 3, 17), at(2007, 3, 10)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calendar calendar = m_calendar;
        calendar.weekStart = c.weekStart;
        EXPECT_EQ(DynDates::EvalDateExpression(calendar, c.base, "week.start.ty"), c.start);
        EXPECT_EQ(DynDates::EvalDateExpression(calendar, c.base, "week.end.ty"), c.start.addDays(6));
    }
}

TEST_F(DynDatesTest, PeriodsAlternateThirtyFiveAndTwentyEightDays)
{
    struct Case
    {
        const char* name;
        QxDate base;
        QxDate start;
        QxDate end;
    };
    // With period months the first period runs from yearStart to period1, then lengths alternate
    // 35 and 28 days: 29 July to 1 September, 2 to 29 September, 30 September to 3 November, and
    // on past the year end to 2 December-5 January. A base before yearStart maps to the first
    // period.
    const Case cases[] = {
        {"inside the first period", at(2007, 7, 20), at(2007, 7, 1), at(2007, 7, 28)},
        {"on the first period's end", at(2007, 7, 28), at(2007, 7, 1), at(2007, 7, 28)},
        {"before the year start", at(2007, 6, 1), at(2007, 7, 1), at(2007, 7, 28)},
        {"first day of the second period", at(2007, 7, 29), at(2007, 7, 29), at(2007, 9, 1)},
        {"first day of the third period", at(2007, 9, 2), at(2007, 9, 2), at(2007, 9, 29)},
        {"last day of the third period", at(2007, 9, 29), at(2007, 9, 2), at(2007, 9, 29)},
        {"fourth period", at(2007, 9, 30), at(2007, 9, 30), at(2007, 11, 3)},
        {"past the year end", at(2008, 1, 1), at(2007, 12, 2), at(2008, 1, 5)},
    };
    for (int monthLen : {1, 2}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " monthLen " + std::to_string(monthLen));
            Calendar calendar = m_calendar;
            calendar.monthLen = monthLen;
            // The fixture's 2006 year would put these 2007 bases in another year, so both dates
            // are moved a year on.
            calendar.yearStart = at(2007, 7, 1);
            calendar.period1 = at(2007, 7, 28);
            EXPECT_EQ(DynDates::EvalDateExpression(calendar, c.base, "month.start.ty"), c.start);
            EXPECT_EQ(DynDates::EvalDateExpression(calendar, c.base, "month.end.ty"), c.end);
        }
    }
}

TEST_F(DynDatesTest, MonthLengthSettingsThatGiveNoDate)
{
    struct Case
    {
        const char* name;
        int monthLen;
        QString expression;
    };
    // A negative monthLen leaves month and lastmth keywords without a date, and any offset is
    // dropped instead of being added to the zero date. With periods (1 or 2), lastmth keywords
    // have no date either.
    const Case cases[] = {
        {"negative month start", -1, "month.start.ty"},
        {"negative month end, offset dropped", -1, "month.end.ty+5"},
        {"negative last month start", -1, "lastmth.start.ty"},
        {"periods last month start", 1, "lastmth.start.ty"},
        {"periods last month end", 2, "lastmth.end.ty-1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calendar calendar = m_calendar;
        calendar.monthLen = c.monthLen;
        EXPECT_TRUE(DynDates::EvalDateExpression(calendar, at(2007, 3, 15), c.expression).isZero());
        EXPECT_EQ(DynDates::DateExpressionText(calendar, at(2007, 3, 15), c.expression), QString());
    }
}

TEST_F(DynDatesTest, PeriodOneFollowsTheYearStartWithCalendarMonths)
{
    Calendar calendar = m_calendar;
    // Here period1 is derived as one month after yearStart, clamped, less a day, and stored back:
    // 31 January 2007 06:00 gives 28 February less a day, 27 February 06:00, so end+1 is 28
    // February. In leap 2008 it is 28 February.
    calendar.yearStart = at(2007, 1, 31, 6, 0);
    EXPECT_EQ(DynDates::EvalDateExpression(calendar, at(2007, 3, 1), "period1.end.ty+1"),
              at(2007, 2, 28, 6, 0));
    EXPECT_EQ(calendar.period1, at(2007, 2, 27, 6, 0));

    calendar.yearStart = at(2008, 1, 31);
    EXPECT_EQ(DynDates::EvalDateExpression(calendar, at(2008, 3, 1), "period1.end.ty"), at(2008, 2, 28));

    calendar.monthLen = 1;
    // With periods (monthLen 1) the stored period1 is used as it stands and not rewritten.
    calendar.period1 = at(2008, 2, 20);
    EXPECT_EQ(DynDates::EvalDateExpression(calendar, at(2008, 3, 1), "period1.end.ty"), at(2008, 2, 20));
    EXPECT_EQ(calendar.period1, at(2008, 2, 20));

    calendar.yearStart = at(2008, 2, 29); // a leap day: one year on is 28 February
    // A year end is the day before one year on: 28 February 2009 less a day gives 27 February, and
    // a year back from the leap day gives 28 February 2007.
    EXPECT_EQ(DynDates::EvalDateExpression(calendar, at(2008, 3, 1), "year.end.ty"), at(2009, 2, 27));
    EXPECT_EQ(DynDates::EvalDateExpression(calendar, at(2008, 3, 1), "year.start.ly"), at(2007, 2, 28));
}

TEST_F(DynDatesTest, ExpressionTexts)
{
    struct Case
    {
        const char* name;
        QString expression;
        QString text;
    };
    // Texts hold the date alone in dd-Mon-yyyy form with the time dropped; a result before 1900
    // gives an empty text, as a zero date does.
    const Case cases[] = {
        {"today", "today", "14-Mar-2007"},
        {"unknown word", "nonsense", "01-Jan-1900"},
        {"before 1900", "nonsense-1", ""},
        {"month end", "month.end.ty", "31-Mar-2007"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DynDates::DateExpressionText(m_calendar, at(2007, 3, 14, 10, 30), c.expression), c.text);
    }
}

TEST_F(DynDatesTest, NextBusinessDaySkipsWeekendsAndHolidays)
{
    copyData("store_calendar/holiday.lst"); // Mon 5, Fri 9 and Tue 13 March 2007
    struct Case
    {
        const char* name;
        QString businessWeek;
        QxDate t;
        QxDate m;
        QxDate expected;
    };
    // The result keeps t's time of day. An empty or Monday-Friday week skips Saturday and Sunday,
    // Monday-Saturday skips only Sunday, and other texts skip neither. The search starts the day
    // after m, or on m's day when m is at midnight; when t falls on a later day than m, t's day is
    // kept. So m on 7 March 12:00 with t in February gives 8 March at t's 09:15.
    const Case cases[] = {
        {"friday evening, monday holiday", "Monday-Friday", at(2007, 3, 2, 18), at(2007, 3, 2, 18),
         at(2007, 3, 6, 18)},
        {"empty business week is five days", "", at(2007, 3, 2, 18), at(2007, 3, 2, 18), at(2007, 3, 6, 18)},
        {"six-day week keeps saturday", "Monday-Saturday", at(2007, 3, 2, 18), at(2007, 3, 2, 18),
         at(2007, 3, 3, 18)},
        {"other text has no weekend", "All week", at(2007, 3, 2, 18), at(2007, 3, 2, 18), at(2007, 3, 3, 18)},
        {"six-day week skips sunday", "Monday-Saturday", at(2007, 3, 10, 7), at(2007, 3, 10, 8),
         at(2007, 3, 12, 7)},
        {"holiday friday then weekend", "Monday-Friday", at(2007, 3, 8, 10), at(2007, 3, 8, 8),
         at(2007, 3, 12, 10)},
        {"quoted item with comma is no date", "Monday-Friday", at(2007, 3, 11, 9), at(2007, 3, 11, 9),
         at(2007, 3, 12, 9)},
        {"holiday after a business day", "Monday-Friday", at(2007, 3, 12, 9), at(2007, 3, 12, 9),
         at(2007, 3, 14, 9)},
        {"m at midnight keeps that day", "Monday-Friday", at(2007, 3, 14, 7), at(2007, 3, 14),
         at(2007, 3, 14, 7)},
        {"t after m keeps its day", "Monday-Friday", at(2007, 3, 20, 9), at(2007, 3, 1, 12),
         at(2007, 3, 20, 9)},
        {"m days ahead of t", "Monday-Friday", at(2007, 2, 1, 9, 15), at(2007, 3, 7, 12),
         at(2007, 3, 8, 9, 15)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Calendar calendar = m_calendar;
        calendar.businessWeek = c.businessWeek;
        EXPECT_EQ(DynDates::NextBusinessDay(calendar, c.t, c.m), c.expected);
        EXPECT_EQ(calendar.holList, pathOf("holiday.lst"));
    }
}

TEST_F(DynDatesTest, HolidayListFileAndLimit)
{
    Calendar calendar = m_calendar;
    // With no list name nothing is loaded and the name stays empty, so no day is a holiday.
    calendar.holList.clear();
    DynDates::LoadHolidayList(calendar);
    // IsHoliday takes no calendar: it answers from the list the last LoadHolidayList call left.
    EXPECT_FALSE(DynDates::IsHoliday(at(2007, 3, 5)));
    EXPECT_TRUE(calendar.holList.isEmpty());

    calendar.holList = "missing.lst";
    DynDates::LoadHolidayList(calendar);
    // A missing file still gets its name resolved; with no holidays loaded, Monday 5 March is the
    // next business day.
    EXPECT_EQ(calendar.holList, pathOf("missing.lst"));
    EXPECT_EQ(DynDates::NextBusinessDay(calendar, at(2007, 3, 2, 18), at(2007, 3, 2, 18)),
              at(2007, 3, 5, 18));

    calendar.holList = "C:\\Calendar\\holiday.lst"; // a full path is not rewritten
    DynDates::LoadHolidayList(calendar);
    EXPECT_EQ(calendar.holList, "C:\\Calendar\\holiday.lst");

    // 120 consecutive days from 1 January 2007: only the first 101 are held.
    QByteArray many;
    for (int i = 0; i < 120; ++i)
        many += DateText::format(at(2007, 1, 1).addDays(i)).toLatin1() + "\r\n";
    writeText("many.lst", many);
    calendar.holList = pathOf("many.lst");
    DynDates::LoadHolidayList(calendar);
    EXPECT_TRUE(DynDates::IsHoliday(at(2007, 4, 11, 15))); // day 101
    EXPECT_FALSE(DynDates::IsHoliday(at(2007, 4, 12)));    // day 102
    // Day 101 is 11 April, since January to March hold 90 days. Every held day is skipped, so from
    // 1 January the first business day is the first unheld one, 12 April, at t's 09:00.
    EXPECT_EQ(DynDates::NextBusinessDay(calendar, at(2007, 1, 1, 9), at(2007, 1, 1)), at(2007, 4, 12, 9));
}

TEST_F(DynDatesTest, NextBusinessHour)
{
    copyData("store_calendar/holiday.lst");
    struct Case
    {
        const char* name;
        int step;
        QxDate t;
        QxDate now;
        QxDate expected;
    };
    // Steps are added to t until the result is strictly after now, so 10:15 with 15-minute steps
    // gives 10:30. A step below one acts as 60. 17:00, the business end, is still a slot, but a
    // step past it moves to the next business day's start.
    const Case cases[] = {
        {"one step", 60, at(2007, 3, 14, 10), at(2007, 3, 14, 10, 15), at(2007, 3, 14, 11)},
        {"several steps", 60, at(2007, 3, 14, 7), at(2007, 3, 14, 10, 15), at(2007, 3, 14, 11)},
        {"equal moment counts as passed", 15, at(2007, 3, 14, 10), at(2007, 3, 14, 10, 15),
         at(2007, 3, 14, 10, 30)},
        {"step below one is an hour", 0, at(2007, 3, 14, 10), at(2007, 3, 14, 10, 5), at(2007, 3, 14, 11)},
        {"the business day's end is kept", 60, at(2007, 3, 14, 16), at(2007, 3, 14, 16, 10),
         at(2007, 3, 14, 17)},
        {"past the end: next day's start", 60, at(2007, 3, 14, 16, 30), at(2007, 3, 14, 16, 40),
         at(2007, 3, 15, 9)},
        {"far behind", 60, at(2000, 1, 1, 10), at(2007, 3, 14, 10, 15), at(2007, 3, 14, 11)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.set(c.now);
        Calendar calendar = m_calendar;
        calendar.businessSchedule = c.step;
        EXPECT_EQ(DynDates::NextBusinessHour(calendar, c.t, c.now), c.expected);
    }
    // Thursday evening before a holiday Friday: Monday's start.
    setNow(2007, 3, 8, 16, 40);
    Calendar calendar = m_calendar;
    // A 30-minute start moves the next-day slot to 09:30; Friday 9 is a holiday and the weekend
    // follows, so the slot falls on Monday 12.
    calendar.businessStartMin = 30;
    EXPECT_EQ(DynDates::NextBusinessHour(calendar, at(2007, 3, 8, 16, 30), at(2007, 3, 8, 16, 40)),
              at(2007, 3, 12, 9, 30));
    EXPECT_EQ(DynDates::BusinessEndToday(calendar), at(2007, 3, 8, 17));
}

TEST_F(DynDatesTest, NextBusinessMonthFromToday)
{
    struct Case
    {
        const char* name;
        QxDate today;
        QString rule;
        int monthLen;
        QxDate expected;
    };
    // The date comes from the clock; the argument supplies only the 08:00 time. The rule counts
    // from the month end: First Day and any other text give the day after it, a positive number
    // gives that many days after (31 March + 3 = 3 April), and a negative one that many days
    // before. Last Day gives the month end unless today is already that day. With periods, 10
    // August lies in 29 July-1 September, so First Day is 2 September.
    const Case cases[] = {
        {"first day", at(2007, 3, 14, 12), "First Day", 0, at(2007, 4, 1, 8)},
        {"other text is the first day", at(2007, 3, 14, 12), "", 0, at(2007, 4, 1, 8)},
        {"days after the month end", at(2007, 3, 14, 12), "3", 0, at(2007, 4, 3, 8)},
        {"days before the month end", at(2007, 3, 14, 12), "-2", 0, at(2007, 3, 29, 8)},
        {"last day", at(2007, 3, 14, 12), "Last Day", 0, at(2007, 3, 31, 8)},
        {"last day on the month end", at(2007, 3, 31, 12), "Last Day", 0, at(2007, 4, 30, 8)},
        {"last day of a leap february", at(2024, 2, 10), "Last Day", 0, at(2024, 2, 29, 8)},
        {"on a leap day", at(2024, 2, 29), "Last Day", 0, at(2024, 3, 31, 8)},
        {"periods", at(2007, 8, 10), "First Day", 1, at(2007, 9, 2, 8)},
        {"negative month length gives no month end", at(2007, 3, 14), "First Day", -1, at(1899, 12, 31, 8)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.set(c.today);
        Calendar calendar = m_calendar;
        calendar.businessMonth = c.rule;
        calendar.monthLen = c.monthLen;
        calendar.yearStart = at(2007, 7, 1);
        calendar.period1 = at(2007, 7, 28);
        EXPECT_EQ(DynDates::NextBusinessMonth(calendar, at(2001, 5, 5, 8)), c.expected);
    }
}

TEST_F(DynDatesTest, CustomCalendarDates)
{
    copyData("store_calendar/calendar.lst"); // 01-Jan-2007 08:00, monday 09:00, Friday 17:30,
                                             // 15-Mar-2007 10:00, garbage, 20-Mar-2007 07:00
    struct Case
    {
        const char* name;
        QxDate a;
        QxDate expected;
    };
    // Weekday items become their next such day, items at or before a are passed over, and the
    // earliest left wins. On Monday 12 March 09:00 the monday item is due, and its next-week date
    // loses to 15 March 10:00. After Friday 16 March 18:00 the Friday item has passed and Monday
    // 19 09:00 is next.
    const Case cases[] = {
        {"monday item later that monday", at(2007, 3, 12, 8), at(2007, 3, 12, 9)},
        {"monday item already due moves a week", at(2007, 3, 12, 9), at(2007, 3, 15, 10)},
        {"monday item seen on sunday", at(2007, 3, 11, 12), at(2007, 3, 12, 9)},
        {"friday item passed, monday next", at(2007, 3, 16, 18), at(2007, 3, 19, 9)},
        {"friday item", at(2007, 3, 21, 8), at(2007, 3, 23, 17, 30)},
        {"date item", at(2007, 3, 19, 9, 30), at(2007, 3, 20, 7)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.set(c.a);
        QString name = "calendar.lst";
        EXPECT_EQ(DynDates::NextCustomCalendarDate(name, c.a), c.expected);
        EXPECT_EQ(name, pathOf("calendar.lst"));
    }
}

TEST_F(DynDatesTest, CustomCalendarWithoutUsableDates)
{
    copyData("store_calendar/past.lst");
    copyData("store_calendar/unusable.lst");
    setNow(2026, 12, 14, 9);
    struct Case
    {
        const char* name;
        QString file;
        QxDate expected;
    };
    // With every date past the result is a set far date, 31 December 2046. No usable item or a
    // missing file gives 1 January 1900, and an empty name gives the zero date.
    const Case cases[] = {
        {"all dates past", "past.lst", at(2046, 12, 31)},
        {"no usable item", "unusable.lst", at(1900, 1, 1)},
        {"missing file", "missing.lst", at(1900, 1, 1)},
        {"empty name", "", QxDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString name = c.file;
        EXPECT_EQ(DynDates::NextCustomCalendarDate(name, qxNow()), c.expected);
    }

    // A lone weekday word resolves to midnight; on that weekday it is the next week's.
    writeText("mondays.lst", "monday\r\n");
    QString name = pathOf("mondays.lst");
    EXPECT_EQ(DynDates::NextCustomCalendarDate(name, at(2026, 12, 14, 9)), at(2026, 12, 21));
}

TEST_F(DynDatesTest, WeekdayNamesResolveToTheNextSuchDay)
{
    struct Case
    {
        const char* name;
        QString item;
        QxDate a;
        QxDate expected;
    };
    // ResolveWeekdayNames does not compare times: a name equal to a's weekday keeps a's day even
    // when its time is earlier. Names match in any case, a bare name gives midnight, and exactly
    // one name is needed, else the result is 1 January 1900.
    const Case cases[] = {
        {"same day later", "Monday 10:00", at(2007, 3, 12, 9), at(2007, 3, 12, 10)},
        {"same day earlier stays that day", "monday 08:00", at(2007, 3, 12, 9), at(2007, 3, 12, 8)},
        {"from sunday", "MONDAY 09:00", at(2007, 3, 11, 20), at(2007, 3, 12, 9)},
        {"saturday code zero", "saturday", at(2007, 3, 17, 9), at(2007, 3, 17)},
        {"saturday from sunday", "saturday 12:00", at(2007, 3, 11), at(2007, 3, 17, 12)},
        {"two names make no date", "monday tuesday", at(2007, 3, 12), at(1900, 1, 1)},
        {"no name", "whenever", at(2007, 3, 12), at(1900, 1, 1)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(DynDates::ResolveWeekdayNames(c.item, c.a), c.expected);
    }
    // NextWeekdayDate lowercases the text and swaps the named weekday for the date of its next
    // occurrence after a, here Friday 16 March from Monday 12; text without the name is only
    // lowercased.
    EXPECT_EQ(DynDates::NextWeekdayDate("On Friday 09:00", "friday", 6, at(2007, 3, 12)),
              "on 16-Mar-2007 09:00");
    EXPECT_EQ(DynDates::NextWeekdayDate("Other", "friday", 6, at(2007, 3, 12)), "other");
}

} // namespace
