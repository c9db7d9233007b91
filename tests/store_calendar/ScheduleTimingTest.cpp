/*
 * Tests the timing methods of clsSchedule on its current row and the DynDates forms that take a
 * schedule. SaveNextTime must give each frequency its next run, or else clear it and set Schedule
 * to "N", in several time zones and across daylight saving changes. It must log holds the job did
 * not ask for, and a random run checks that new runs land after the moment. Further tests cover
 * the next report run, advancing overdue jobs, the backup date, timed start and stop, and settings
 * read or written back. SetUp gives every test one business calendar, and m_clock or setNow fixes
 * the moment.
 */
#include "ScheduledJobs.h"
#include "CalendarTestSupport.h"
#include "TestSupport.h"

#include "core/DateText.h"
#include "core/QxError.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "store/DynDates.h"
#include "store/SharedStores.h"

#include <QByteArray>

#include <cstdlib>
#include <ctime>
#include <random>

namespace {

// Sets TZ for the life of the object and puts the old value back.
class TimeZoneScope
{
public:
    // Both the old value and whether TZ existed are kept, so an unset variable is unset again
    // rather than left empty; tzset makes the C time functions read the new zone.
    explicit TimeZoneScope(const char* zone) : m_old(qgetenv("TZ")), m_had(qEnvironmentVariableIsSet("TZ"))
    {
        qputenv("TZ", zone);
        tzset();
    }
    ~TimeZoneScope()
    {
        if (m_had)
            qputenv("TZ", m_old);
        else
            qunsetenv("TZ");
        // Without this tzset, later tests would still see the zone just left.
        tzset();
    }

private:
    QByteArray m_old;
    bool m_had;
};

class ScheduleTimingTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        // The base SetUp runs first. The settings after it are what the expected runs in this file
        // are worked out from, with the holiday list given as a bare name.
        ProgramFolderTest::SetUp();
        m_schedule.setBusinessWeek("Monday-Friday");
        m_schedule.setBusinessStartHr(9);
        m_schedule.setBusinessEndHr(17);
        m_schedule.setBusinessSchedule(60);
        m_schedule.setHolList("holiday.lst");
        m_schedule.setBusinessMonth("Last Day");
        m_schedule.setWeekStart(2);
    }

    // Appends a row, switches it on with "Y", fills it and returns its position, which later tests
    // compare with NextReportRunID and Position.
    int addJob(const QString& frequency, const QString& times, const QString& nextRun,
               const QString& calendar = QString())
    {
        m_schedule.AddNew();
        m_schedule.setSchedule("Y");
        m_schedule.setFrequency(frequency);
        m_schedule.setFreqTimes(times);
        m_schedule.setNextRun(nextRun);
        m_schedule.setCustomCalendarFile(calendar);
        return m_schedule.Position();
    }

    clsSchedule m_schedule;
};

struct NextTimeCase
{
    const char* name;
    QString frequency;
    QString times;
    QString nextRun;
    QxDate asOf;
    QxDate now;       // the clock; the zero date means asOf
    QString expected; // the new next run; empty: the job is on hold
};

TEST_F(ScheduleTimingTest, SaveNextTimeForEveryFrequency)
{
    copyData("store_calendar/holiday.lst"); // Mon 5, Fri 9 and Tue 13 March 2007
    // missing.lst is never copied, so the third Custom Calendar case meets a missing file.
    copyData("store_calendar/calendar.lst");
    copyData("store_calendar/past.lst");
    // Stepping cases add count units to the next run until it is strictly after asOf: 5 March
    // 09:30 daily against 7 March 12:00 gives 8 March, and an asOf equal to a step moves one
    // further. Months clamp, and the clamped day carries on: 31 January, 28 February, 28 March, 28
    // April. 4681 weeks is accepted and 4682 held, since 4681 × 7 = 32767 tops the 16-bit range. A
    // count is read by its leading number, so "2x" is 2.
    const QxDate march7 = at(2007, 3, 7, 12);
    // Last day of month takes the first month end after asOf at the run's time, even when the
    // stored run lies later. Business days skip the weekend and the holiday Monday. Business Hour
    // steps from the clock, not asOf, and Business Month follows the fixture's Last Day. Once,
    // unknown or wrongly cased words, and counts that are zero, empty, text, negative or out of
    // range hold the job with an empty next run.
    const NextTimeCase cases[] = {
        {"days", "Day(s)", "1", "05-Mar-2007 09:30", march7, {}, "08-Mar-2007 09:30"},
        {"days, equal moment counts as passed",
         "Day(s)",
         "1",
         "05-Mar-2007 09:30",
         at(2007, 3, 7, 9, 30),
         {},
         "08-Mar-2007 09:30"},
        {"day code", "D", "3", "05-Mar-2007 09:30", march7, {}, "08-Mar-2007 09:30"},
        {"weeks", "Week(s)", "2", "05-Mar-2007 09:30", at(2007, 3, 6, 8), {}, "19-Mar-2007 09:30"},
        {"week code, not yet due", "W", "1", "20-Mar-2007 09:30", at(2007, 3, 6, 8), {}, "20-Mar-2007 09:30"},
        {"largest weekly count", "W", "4681", "05-Mar-2007 09:30", march7, {}, "19-Nov-2096 09:30"},
        {"months clamp and chain",
         "Month(s)",
         "1",
         "31-Jan-2007 10:00",
         at(2007, 4, 1),
         {},
         "28-Apr-2007 10:00"},
        {"months through a leap february",
         "M",
         "1",
         "31-Jan-2008 10:00",
         at(2008, 4, 1),
         {},
         "29-Apr-2008 10:00"},
        {"a year from a leap day", "M", "12", "29-Feb-2008 10:00", at(2008, 3, 1), {}, "28-Feb-2009 10:00"},
        {"hours", "H", "1", "14-Mar-2007 09:20", at(2007, 3, 14, 12, 20), {}, "14-Mar-2007 13:20"},
        {"two hours", "Hour(s)", "2", "14-Mar-2007 09:20", at(2007, 3, 14, 12, 20), {}, "14-Mar-2007 13:20"},
        {"minutes", "Minute(s)", "15", "14-Mar-2007 09:00", at(2007, 3, 14, 9, 50), {}, "14-Mar-2007 10:00"},
        {"far behind",
         "Minute(s)",
         "1",
         "01-Jan-1990 00:00",
         at(2007, 3, 14, 9, 50, 30),
         {},
         "14-Mar-2007 09:51"},
        {"leading number of the count",
         "Day(s)",
         "2x",
         "05-Mar-2007 09:30",
         at(2007, 3, 6),
         {},
         "07-Mar-2007 09:30"},
        {"last day of month", "L", "1", "01-Jan-2000 18:00", at(2007, 11, 15, 10), {}, "31-Dec-2007 18:00"},
        {"last day of month in december",
         "Last day of month",
         "1",
         "01-Jan-2000 18:00",
         at(2007, 12, 10),
         {},
         "31-Jan-2008 18:00"},
        {"last day of month before a leap february",
         "L",
         "1",
         "03-Mar-2009 07:15",
         at(2008, 1, 31, 23),
         {},
         "29-Feb-2008 07:15"},
        {"business day", "B", "1", "02-Mar-2007 18:00", at(2007, 3, 2, 18), {}, "06-Mar-2007 18:00"},
        {"business day word",
         "Business Day",
         "1",
         "02-Mar-2007 18:00",
         at(2007, 3, 2, 18),
         {},
         "06-Mar-2007 18:00"},
        {"business day lower case word",
         "Business day",
         "1",
         "12-Mar-2007 09:00",
         at(2007, 3, 12, 9),
         {},
         "14-Mar-2007 09:00"},
        {"business day picked at midnight",
         "B",
         "1",
         "14-Mar-2007 00:00",
         at(2007, 3, 14),
         {},
         "15-Mar-2007 00:00"},
        {"business hour uses the clock", "Business Hour", "1", "14-Mar-2007 10:00", at(2007, 1, 1),
         at(2007, 3, 14, 10, 15), "14-Mar-2007 11:00"},
        {"business hour past the day's end",
         "Business Hour",
         "1",
         "08-Mar-2007 16:30",
         at(2007, 3, 8, 16, 40),
         {},
         "12-Mar-2007 09:00"},
        {"business month",
         "Business Month",
         "1",
         "01-Jan-2007 08:00",
         at(2007, 3, 14, 12),
         {},
         "31-Mar-2007 08:00"},
        {"business month on the month end",
         "Business Month",
         "1",
         "01-Jan-2007 08:00",
         at(2007, 3, 31, 12),
         {},
         "30-Apr-2007 08:00"},
        {"custom calendar",
         "Custom Calendar",
         "1",
         "01-Jan-2007 08:00",
         at(2007, 3, 12, 8),
         {},
         "12-Mar-2007 09:00"},
        {"custom calendar all past",
         "Custom Calendar",
         "1",
         "01-Jan-2007 08:00",
         at(2007, 3, 12, 8),
         {},
         "31-Dec-2027 00:00"},
        {"custom calendar missing file",
         "Custom Calendar",
         "1",
         "01-Jan-2007 08:00",
         at(2007, 3, 12, 8),
         {},
         ""},
        {"once", "Once", "1", "05-Mar-2007 09:30", march7, {}, ""},
        {"unknown word", "Yearly", "1", "05-Mar-2007 09:30", march7, {}, ""},
        {"words compare case", "day(s)", "1", "05-Mar-2007 09:30", march7, {}, ""},
        {"zero count", "Day(s)", "0", "05-Mar-2007 09:30", march7, {}, ""},
        {"empty count", "Day(s)", "", "05-Mar-2007 09:30", march7, {}, ""},
        {"text count", "Day(s)", "abc", "05-Mar-2007 09:30", march7, {}, ""},
        {"zero count without a next run", "Day(s)", "0", "", march7, {}, ""},
        {"negative count", "Day(s)", "-1", "05-Mar-2007 09:30", march7, {}, ""},
        {"negative months", "Month(s)", "-2", "05-Mar-2007 09:30", march7, {}, ""},
        {"count beyond 16 bits", "H", "40000", "05-Mar-2007 09:30", march7, {}, ""},
        {"weekly count beyond 16 bits", "Week(s)", "4682", "05-Mar-2007 09:30", march7, {}, ""},
        {"months beyond the calendar", "M", "32767", "05-Mar-8000 09:30", at(8000, 3, 7), {}, ""},
    };
    // These are taken in turn by the three Custom Calendar cases: a dated item, an all-past list
    // giving 31 December 2027, and a missing file giving a hold.
    const char* calendars[] = {"calendar.lst", "past.lst", "missing.lst"};
    int calendarCase = 0;
    // Every case runs in each zone with the same expected texts, so next runs must not depend on
    // the local zone.
    for (const char* zone : {"UTC", "Europe/Berlin", "America/New_York"}) {
        TimeZoneScope tz(zone);
        // This is reset so each zone hands out the calendars in the same order.
        calendarCase = 0;
        for (const NextTimeCase& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " in " + zone);
            m_clock.set(c.now.isZero() ? c.asOf : c.now);
            QString calendar;
            if (c.frequency == u"Custom Calendar")
                calendar = calendars[calendarCase++];
            // A new row is added for each case, and SaveNextTime then works on it as the current
            // row.
            addJob(c.frequency, c.times, c.nextRun, calendar);
            m_schedule.SaveNextTime(c.asOf);
            EXPECT_EQ(m_schedule.NextRun(), c.expected);
            EXPECT_EQ(m_schedule.Schedule(), c.expected.isEmpty() ? "N" : "Y");
            if (!calendar.isEmpty()) {
                // The calendar name is expected back as its full path.
                EXPECT_EQ(m_schedule.CustomCalendarFile(), pathOf(calendar));
            }
        }
    }
}

TEST_F(ScheduleTimingTest, StepsKeepTheWallClockAcrossDaylightSaving)
{
    // Berlin: clocks go forward on 25 March 2007 at 02:00 and back on 28 October at 03:00.
    TimeZoneScope tz("Europe/Berlin");
    // Steps count in wall-clock time. Daily keeps 09:30 across the spring change, and an hourly
    // step may land on 02:30 though that hour is skipped. From 01:30 over the repeated hour, the
    // steps go 02:30 and then 03:30, the first after 02:45.
    const NextTimeCase cases[] = {
        {"daily over the spring change",
         "Day(s)",
         "1",
         "24-Mar-2007 09:30",
         at(2007, 3, 25, 10),
         {},
         "26-Mar-2007 09:30"},
        {"hourly into the missing hour",
         "H",
         "1",
         "25-Mar-2007 01:30",
         at(2007, 3, 25, 1, 45),
         {},
         "25-Mar-2007 02:30"},
        {"hourly over the repeated hour",
         "H",
         "1",
         "28-Oct-2007 01:30",
         at(2007, 10, 28, 2, 45),
         {},
         "28-Oct-2007 03:30"},
        {"weekly over the autumn change",
         "W",
         "1",
         "22-Oct-2007 09:30",
         at(2007, 10, 29),
         {},
         "29-Oct-2007 09:30"},
        {"monthly over the spring change",
         "M",
         "1",
         "15-Mar-2007 09:30",
         at(2007, 3, 20),
         {},
         "15-Apr-2007 09:30"},
        {"business day over the spring change",
         "B",
         "1",
         "23-Mar-2007 18:00",
         at(2007, 3, 23, 18),
         {},
         "26-Mar-2007 18:00"},
    };
    for (const NextTimeCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.set(c.asOf);
        addJob(c.frequency, c.times, c.nextRun);
        m_schedule.SaveNextTime(c.asOf);
        EXPECT_EQ(m_schedule.NextRun(), c.expected);
    }
}

TEST_F(ScheduleTimingTest, UnexpectedHoldsAreLogged)
{
    struct Case
    {
        const char* name;
        QString frequency;
        QString times;
        QString reason;
    };
    const Case cases[] = {
        {"negative count", "Day(s)", "-1", "the repeat count \"-1\" never passes 14-Mar-2007 12:00"},
        {"count beyond 16 bits", "Hour(s)", "99999", "the repeat count \"99999\" is too large"},
        {"business month in the past", "Business Month", "1",
         "its Business Month next run 11-Mar-2007 08:00 is not after 14-Mar-2007 12:00"},
    };
    setNow(2007, 3, 14, 12);
    // This means twenty days before the month end: 31 March less 20 is 11 March, already before
    // the 14 March 12:00 clock, so the Business Month case cannot run and is held.
    m_schedule.setBusinessMonth("-20");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        addJob(c.frequency, c.times, "05-Mar-2007 08:00");
        // The name set here begins the log text.
        m_schedule.setName("Sales");
        m_schedule.SaveNextTime(qxNow());
        EXPECT_EQ(m_schedule.Schedule(), "N");

        clsLog& log = qxShared::Log();
        // The log is cleared before loading so the count and the last entry come from the log file
        // alone.
        log.Clear();
        log.Load(pathOf("QuilvexLog.XML"));
        ASSERT_GT(log.Count(), 0);
        log.Locate(log.Count() - 1);
        EXPECT_EQ(log.ReportID(), m_schedule.ReportID());
        // The expected entry joins the job name, "Job put on hold: " and the reason, and carries
        // no next date.
        EXPECT_EQ(log.LogText(), "Sales: Job put on hold: " + c.reason);
        EXPECT_EQ(log.NextDate(), QString());
    }
    // Holds the job asked for are not logged.
    addJob("Once", "1", "05-Mar-2007 08:00");
    m_schedule.SaveNextTime(qxNow());
    clsLog& log = qxShared::Log();
    log.Clear();
    log.Load(pathOf("QuilvexLog.XML"));
    // Only the three unexpected holds are in the file; the Once job's hold added nothing.
    EXPECT_EQ(log.Count(), int(std::size(cases)));
}

TEST_F(ScheduleTimingTest, SaveNextTimeNeedsACurrentJob)
{
    // With no current row, SaveNextTime is expected to throw QxError.
    m_schedule.setPosition(-1);
    EXPECT_THROW(m_schedule.SaveNextTime(qxNow()), QxError);
}

TEST_F(ScheduleTimingTest, NextRunsAfterNowOrJobOff)
{
    // Random frequencies, counts, next runs and moments: every new next run lies after the
    // moment it was computed from, or the job is on hold. A call that looped would hang here.
    copyData("store_calendar/holiday.lst");
    copyData("store_calendar/calendar.lst");
    const QString frequencies[] = {"Once",
                                   "Day(s)",
                                   "Week(s)",
                                   "Month(s)",
                                   "Hour(s)",
                                   "Minute(s)",
                                   "Business Day",
                                   "Business Hour",
                                   "Business Month",
                                   "Last day of month",
                                   "Custom Calendar",
                                   "H",
                                   "D",
                                   "W",
                                   "M",
                                   "L",
                                   "B",
                                   "Business day",
                                   "Yearly",
                                   ""};
    const QString counts[] = {"1",     "2",      "0",     "-1", "-7",  "7", "31",  "4681", "4682",
                              "32767", "-32768", "99999", "2x", "abc", "",  "1.5", "12"};
    const QString businessMonths[] = {"First Day", "Last Day", "5", "-40", "abc", "", "400"};
    const QString weeks[] = {"Monday-Friday", "Monday-Saturday", "", "Daily"};
    // A fixed seed makes every run draw the same cases, so a failure repeats.
    std::mt19937 random(20071028);
    auto pick = [&](int n) { return int(random() % unsigned(n)); };
    const QxDate origin = at(1995, 1, 1);
    constexpr int kCases = 4000;
    for (int i = 0; i < kCases; ++i) {
        // now falls within forty years from 1 January 1995, and the old next run within ten years
        // either side of it, so both overdue and future runs come up.
        const QxDate now = origin.addMinutes(qint64(random() % (40LL * 365 * 24 * 60)));
        const QxDate nextRun =
            now.addMinutes(qint64(random() % (20LL * 365 * 24 * 60)) - 10LL * 365 * 24 * 60);
        m_clock.set(now);
        // Settings include values outside clock ranges: steps from -10, hours from -3 to 26,
        // minutes up to 69, and monthLen from -1 to 2.
        m_schedule.setBusinessSchedule(int16_t(pick(200) - 10));
        m_schedule.setBusinessStartHr(int16_t(pick(30) - 3));
        m_schedule.setBusinessStartMin(int16_t(pick(70)));
        m_schedule.setBusinessEndHr(int16_t(pick(30) - 3));
        m_schedule.setBusinessEndMin(int16_t(pick(70)));
        m_schedule.setMonthLen(int16_t(pick(4) - 1));
        m_schedule.setBusinessMonth(businessMonths[pick(std::size(businessMonths))]);
        m_schedule.setBusinessWeek(weeks[pick(std::size(weeks))]);
        m_schedule.setYearStart(at(2000 + pick(30), 1 + pick(12), 1));
        m_schedule.setPeriod1(m_schedule.YearStart().addDays(pick(60) - 5));

        const QString frequency = frequencies[pick(std::size(frequencies))];
        const QString times = counts[pick(std::size(counts))];
        // Row 0 is reused for every draw and added only on the first, so the schedule stays at one
        // row.
        m_schedule.setPosition(0);
        if (m_schedule.Count() == 0)
            m_schedule.AddNew();
        m_schedule.setSchedule("Y");
        m_schedule.setFrequency(frequency);
        m_schedule.setFreqTimes(times);
        m_schedule.setNextRun(DateText::formatDateTime(nextRun));
        // The name is set every round, since SaveNextTime may have rewritten it to a full path.
        m_schedule.setCustomCalendarFile("calendar.lst");
        m_schedule.SaveNextTime(now);

        SCOPED_TRACE(
            QStringLiteral("%1 x%2 from %3 at %4")
                .arg(frequency, times, DateText::formatDateTime(nextRun), DateText::formatDateTime(now))
                .toStdString());
        // A held job must have an empty next run; any other must parse and lie strictly after now.
        if (m_schedule.Schedule() == u"N") {
            EXPECT_EQ(m_schedule.NextRun(), QString());
            continue;
        }
        QxDate computed;
        ASSERT_TRUE(DateText::parse(m_schedule.NextRun(), &computed));
        EXPECT_GT(computed, now);
    }
}

TEST_F(ScheduleTimingTest, NextReportRunTakesTheEarliestLowestRow)
{
    setNow(2007, 3, 14, 10);
    EXPECT_EQ(m_schedule.NextReportRun(), at(2007, 3, 15)); // no jobs: tomorrow

    addJob("Day(s)", "1", "not a date");
    addJob("Day(s)", "1", "");
    EXPECT_EQ(m_schedule.NextReportRun(), at(2007, 3, 15)); // no valid next run

    addJob("Day(s)", "1", "20-Mar-2007 09:00");
    const int first = addJob("Day(s)", "1", "16-Mar-2007 09:00");
    addJob("Day(s)", "1", "16-Mar-2007 09:00");
    // This job is switched off on the next line yet still takes part. At 08:00 it is the earliest,
    // so the ID is its row, while the position stays on row 1.
    const int onHold = addJob("Once", "1", "16-Mar-2007 08:00");
    m_schedule.setSchedule("N");
    m_schedule.setPosition(1);
    EXPECT_EQ(m_schedule.NextReportRun(), at(2007, 3, 16, 8));
    EXPECT_EQ(m_schedule.NextReportRunID(), onHold);
    EXPECT_EQ(m_schedule.Position(), 1);

    m_schedule.setPosition(onHold);
    m_schedule.setNextRun("");
    // With it cleared, the two 09:00 jobs tie and the lower row wins. ActiveCount then finds three
    // rows with a parseable date: the 20 March job and the two 16 March jobs.
    EXPECT_EQ(m_schedule.NextReportRun(), at(2007, 3, 16, 9));
    EXPECT_EQ(m_schedule.NextReportRunID(), first);
    EXPECT_EQ(m_schedule.ActiveCount(), 3);
}

TEST_F(ScheduleTimingTest, NextReportRunBeyondAYear)
{
    setNow(2007, 3, 14, 10);
    addJob("Day(s)", "1", "16-Mar-2007 09:00");
    EXPECT_EQ(m_schedule.NextReportRun(), at(2007, 3, 16, 9));
    m_schedule.setNextRun("13-Mar-2008 00:00"); // 365 days after today's midnight: the limit
    // At the limit the date is still returned, but NextReportRunID is left as it was, so the 7 set
    // here survives.
    m_schedule.setNextReportRunID(7);
    EXPECT_EQ(m_schedule.NextReportRun(), at(2008, 3, 13));
    EXPECT_EQ(m_schedule.NextReportRunID(), 7);
}

TEST_F(ScheduleTimingTest, AdvanceScheduleCountsAndMovesOverdueJobs)
{
    setNow(2007, 3, 14, 10);
    const QxDate asOf = at(2007, 3, 14, 10);
    addJob("Day(s)", "1", "10-Mar-2007 09:00");
    const int weekly = addJob("Week(s)", "1", "13-Mar-2007 08:00");
    addJob("L", "1", "31-Mar-2007 18:00");
    addJob("Day(s)", "1", "broken");
    addJob("Day(s)", "1", "14-Mar-2007 10:00"); // equal: not overdue
    m_schedule.setPosition(2);

    // Without moving, the count covers runs strictly before asOf: rows 0 and 1. Row 2 is later,
    // row 3 does not parse and row 4 equals asOf, and no row or position changes.
    EXPECT_EQ(m_schedule.AdvanceSchedule(asOf, false), 2);
    EXPECT_EQ(m_schedule.rowField(0, clsSchedule::kNextRun), "10-Mar-2007 09:00");
    EXPECT_EQ(m_schedule.Position(), 2);

    // Moving steps each overdue run past asOf: 10 March 09:00 daily becomes 15 March, and 13 March
    // 08:00 weekly becomes 20 March. The position ends on the weekly row, and a second call finds
    // nothing overdue.
    EXPECT_EQ(m_schedule.AdvanceSchedule(asOf, true), 2);
    EXPECT_EQ(m_schedule.rowField(0, clsSchedule::kNextRun), "15-Mar-2007 09:00");
    EXPECT_EQ(m_schedule.rowField(1, clsSchedule::kNextRun), "20-Mar-2007 08:00");
    EXPECT_EQ(m_schedule.rowField(2, clsSchedule::kNextRun), "31-Mar-2007 18:00");
    EXPECT_EQ(m_schedule.rowField(4, clsSchedule::kNextRun), "14-Mar-2007 10:00");
    EXPECT_EQ(m_schedule.Position(), weekly);
    EXPECT_EQ(m_schedule.AdvanceSchedule(asOf, true), 0);
}

// Advance gives each job its first run after the point by its own rule, whether the point lies
// behind or ahead of the clock (Wednesday 14 March 2007 10:00). The business calendar: Monday
// to Friday 09:00-17:00 in steps of 60 minutes, holidays Monday 5, Friday 9 and Tuesday 13
// March 2007. Expected runs worked out by hand.
TEST_F(ScheduleTimingTest, AdvanceMovesEachJobToItsFirstRunAfterThePoint)
{
    copyData("store_calendar/holiday.lst");
    setNow(2007, 3, 14, 10);
    struct Case
    {
        const char* name;
        QString frequency;
        QString businessMonth;
        QString nextRun;
        QxDate point;
        QString expected;
    };
    // In every case the single job's run is before its point, and each call is expected to report
    // one moved job. Business Month "2" is two days after a month end, so from 1 April 10:00 the
    // 31 March end gives 2 April 18:00. A Business Day at 18:00 seen on Monday 12 at 09:00 stays
    // that evening; seen at 18:00, it skips the holiday 13th to the 14th.
    const Case cases[] = {
        // Last day of month: the point's month end while still ahead, else the next one.
        {"month end, point mid-month ahead", "Last day of month", "", "28-Feb-2007 18:00",
         at(2007, 3, 20, 12), "31-Mar-2007 18:00"},
        {"month end, point now", "Last day of month", "", "28-Feb-2007 18:00", at(2007, 3, 14, 10),
         "31-Mar-2007 18:00"},
        {"month end, point in the past", "L", "", "31-Jan-2007 18:00", at(2007, 2, 20, 10),
         "28-Feb-2007 18:00"},
        {"month end, point on the day before its time", "L", "", "28-Feb-2007 18:00", at(2007, 3, 31, 12),
         "31-Mar-2007 18:00"},
        {"month end, point on a Saturday month end after its time", "L", "", "28-Feb-2007 18:00",
         at(2007, 3, 31, 20), "30-Apr-2007 18:00"},
        // Business Hour: the first slot after the point on a business day within the hours.
        {"business hour, weekday mid-morning ahead", "Business Hour", "", "01-Mar-2007 09:00",
         at(2007, 3, 15, 10, 30), "15-Mar-2007 11:00"},
        {"business hour keeps its minute", "Business Hour", "", "01-Mar-2007 09:20", at(2007, 3, 15, 10, 30),
         "15-Mar-2007 11:20"},
        {"business hour, Saturday", "Business Hour", "", "01-Mar-2007 09:00", at(2007, 3, 17, 10, 30),
         "19-Mar-2007 09:00"},
        {"business hour, the day's end is a slot", "Business Hour", "", "01-Mar-2007 09:00",
         at(2007, 3, 8, 16, 30), "08-Mar-2007 17:00"},
        {"business hour, evening before a holiday and a weekend", "Business Hour", "", "01-Mar-2007 09:00",
         at(2007, 3, 8, 17, 30), "12-Mar-2007 09:00"},
        {"business hour, evening before a holiday", "Business Hour", "", "01-Mar-2007 09:00",
         at(2007, 3, 12, 17, 10), "14-Mar-2007 09:00"},
        {"business hour, before the day starts", "Business Hour", "", "01-Mar-2007 09:00",
         at(2007, 3, 14, 6, 10), "14-Mar-2007 09:00"},
        // Business Month: of the business-month days, the first after the point.
        {"business month, last day, mid-month", "Business Month", "Last Day", "28-Feb-2007 18:00",
         at(2007, 3, 20, 12), "31-Mar-2007 18:00"},
        {"business month, last day, point after its time", "Business Month", "Last Day", "28-Feb-2007 18:00",
         at(2007, 3, 31, 20), "30-Apr-2007 18:00"},
        {"business month, days after the month end, mid-month", "Business Month", "2", "02-Mar-2007 18:00",
         at(2007, 3, 20, 12), "02-Apr-2007 18:00"},
        {"business month, days after the month end, early in the next month", "Business Month", "2",
         "02-Mar-2007 18:00", at(2007, 4, 1, 10), "02-Apr-2007 18:00"},
        {"business month, first day, past point", "Business Month", "First Day", "01-Jan-2007 07:00",
         at(2007, 2, 10, 8), "01-Mar-2007 07:00"},
        // The stepping rules count from the point too.
        {"days, past point", "Day(s)", "", "10-Mar-2007 08:00", at(2007, 3, 12, 9, 30), "13-Mar-2007 08:00"},
        {"business day, Friday holiday evening", "Business Day", "", "01-Mar-2007 18:00", at(2007, 3, 9, 20),
         "12-Mar-2007 18:00"},
        {"business day, evening before a holiday", "Business Day", "", "01-Mar-2007 18:00",
         at(2007, 3, 12, 19), "14-Mar-2007 18:00"},
        {"business day, morning before its time", "Business Day", "", "01-Mar-2007 18:00", at(2007, 3, 12, 9),
         "12-Mar-2007 18:00"},
        {"business day, point at its time", "Business Day", "", "01-Mar-2007 18:00", at(2007, 3, 12, 18),
         "14-Mar-2007 18:00"},
        {"business day, morning on a holiday", "Business Day", "", "01-Mar-2007 18:00", at(2007, 3, 13, 9),
         "14-Mar-2007 18:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty schedule, so row 0 is its job.
        emptySchedule(m_schedule);
        m_schedule.setBusinessMonth(c.businessMonth);
        addJob(c.frequency, "1", c.nextRun);
        EXPECT_EQ(m_schedule.AdvanceSchedule(c.point, true), 1);
        EXPECT_EQ(m_schedule.rowField(0, clsSchedule::kNextRun), c.expected);
    }
}

TEST_F(ScheduleTimingTest, SetNextBackupStepsPastNow)
{
    struct Case
    {
        const char* name;
        QString frequency;
        QxDate backup;
        QxDate expected;
    };
    const QxDate now = at(2007, 3, 14, 10);
    // Daily and Weekly add their step from the backup date until strictly after now. Monthly
    // clamps and carries the day: 31 January, 28 February, 28 March. Never, empty and unknown
    // texts also step by months here, from 1 January 02:00 to 1 April, and a date already ahead is
    // kept.
    const Case cases[] = {
        {"daily", "Daily", at(2007, 3, 11, 2), at(2007, 3, 15, 2)},
        {"daily at the same moment", "Daily", now, at(2007, 3, 15, 10)},
        {"weekly", "Weekly", at(2007, 3, 1, 2), at(2007, 3, 15, 2)},
        {"never", "Never", at(2007, 1, 1, 2), at(2007, 4, 1, 2)},
        {"monthly", "Monthly", at(2007, 1, 31, 2), at(2007, 3, 28, 2)},
        {"monthly from the zero date", "Monthly", QxDate(), at(2007, 3, 28)},
        {"empty frequency", "", at(2007, 1, 1, 2), at(2007, 4, 1, 2)},
        {"unknown frequency", "Hourly", at(2007, 1, 1, 2), at(2007, 4, 1, 2)},
        {"already in the future", "Daily", at(2007, 4, 1, 2), at(2007, 4, 1, 2)},
    };
    m_clock.set(now);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_schedule.setBackupFrequency(c.frequency);
        m_schedule.setBackupDate(c.backup);
        m_schedule.SetNextBackup();
        EXPECT_EQ(m_schedule.BackupDate(), c.expected);
    }
}

TEST_F(ScheduleTimingTest, TimedStartAndStop)
{
    setNow(2007, 3, 14, 10, 30);
    struct Case
    {
        const char* name;
        QString text;
        QxDate start;
        QxDate stop;
    };
    // An empty or unparseable text makes the start a day before the clock and the stop one year
    // after that start; a parseable text gives that moment to both.
    const Case cases[] = {
        {"empty", "", at(2007, 3, 13, 10, 30), at(2008, 3, 13, 10, 30)},
        {"not a date", "soon", at(2007, 3, 13, 10, 30), at(2008, 3, 13, 10, 30)},
        {"a date and time", "15-Mar-2007 07:45", at(2007, 3, 15, 7, 45), at(2007, 3, 15, 7, 45)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_schedule.setStartTime(c.text);
        m_schedule.setStopTime(c.text);
        EXPECT_EQ(m_schedule.StartTimedt(), c.start);
        EXPECT_EQ(m_schedule.StopTimedt(), c.stop);
    }
}

// Settings never stored (as in the sample), or ones the Dynamic Dates dialog does not offer,
// mean for runs what the dialog shows: year start 1 January of this year, the week from Sunday,
// calendar months. Nothing of it is stored.
TEST_F(ScheduleTimingTest, DateKeywordsReadUnsetSettingsAsTheDialogShowsThem)
{
    setNow(2026, 12, 14, 9);
    m_schedule.setYearStart(QxDate());
    m_schedule.setPeriod1(QxDate());
    m_schedule.setWeekStart(0);
    m_schedule.setMonthLen(7);
    const QxDate base = at(2026, 12, 16); // a Wednesday
    // From a Wednesday, Period1.End.TY is the end of the first calendar month, 31 January 2026,
    // and the week starts on Sunday 13 December.
    const std::pair<const char*, const char*> cases[] = {
        {"Year.Start.TY", "01-Jan-2026"},  {"Year.End.TY", "31-Dec-2026"},
        {"Year.Start.LY", "01-Jan-2025"},  {"Year.End.LY", "31-Dec-2025"},
        {"Period1.End.TY", "31-Jan-2026"}, {"week.start.ty", "13-Dec-2026"},
        {"month.end.ty", "31-Dec-2026"},   {"lastmth.start.ty", "01-Nov-2026"},
    };
    for (const auto& [expression, expected] : cases) {
        SCOPED_TRACE(expression);
        EXPECT_EQ(DateText::format(DynDates::EvalDateExpression(m_schedule, base, QLatin1String(expression))),
                  expected);
    }
    EXPECT_EQ(m_schedule.YearStart(), QxDate());
    EXPECT_EQ(m_schedule.WeekStart(), 0);
    EXPECT_EQ(m_schedule.MonthLen(), 7);
}

TEST_F(ScheduleTimingTest, CalendarStepsWriteTheirSettingsBack)
{
    copyData("store_calendar/holiday.lst");
    // The schedule overload resolves the holiday list path and stores it in the schedule itself.
    EXPECT_EQ(DynDates::NextBusinessDay(m_schedule, at(2007, 3, 2, 18), at(2007, 3, 2, 18)),
              at(2007, 3, 6, 18));
    EXPECT_EQ(m_schedule.HolList(), pathOf("holiday.lst"));

    m_schedule.setYearStart(at(2007, 1, 31));
    // period1 follows the year start and is written back: 31 January 2007 gives 27 February.
    EXPECT_EQ(DynDates::EvalDateExpression(m_schedule, at(2007, 3, 1), "period1.end.ty"), at(2007, 2, 27));
    EXPECT_EQ(m_schedule.Period1(), at(2007, 2, 27));
    // Week start 2 from SetUp gives Monday 12 March for Wednesday 14.
    EXPECT_EQ(DynDates::EvalDateExpression(m_schedule, at(2007, 3, 14), "week.start.ty"), at(2007, 3, 12));
}

TEST_F(ScheduleTimingTest, SharedScheduleForms)
{
    copyData("store_calendar/holiday.lst");
    clsSchedule& shared = qxShared::Schedule();
    // The shared schedule outlives this test, so its holiday list and week start are saved here
    // and put back at the end.
    const QString oldList = shared.HolList();
    const int16_t oldWeekStart = shared.WeekStart();
    shared.setHolList("holiday.lst");
    shared.setWeekStart(2);
    EXPECT_EQ(DynDates::EvalDateExpression(shared, at(2007, 3, 14), "week.start.ty"), at(2007, 3, 12));
    // This overload takes no schedule; the check after it shows it works on the shared one.
    EXPECT_EQ(DynDates::NextBusinessDay(at(2007, 3, 2, 18), at(2007, 3, 2, 18)), at(2007, 3, 6, 18));
    EXPECT_EQ(shared.HolList(), pathOf("holiday.lst"));
    shared.setHolList(oldList);
    shared.setWeekStart(oldWeekStart);
}

} // namespace
