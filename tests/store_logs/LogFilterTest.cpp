// Which run-log entries the log viewer lists under each filter.
#include "store/LogFilter.h"

#include "core/DateText.h"
#include "store/clsLog.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <utility>

namespace {

// Made when a test runs: the date type's own constants are not there before main().
QxDate now()
{
    return QxDate::fromParts(2026, 12, 16, 14, 30); // a Wednesday
}

} // namespace

// Each date filter starts at a midnight: today's, the day before's, the Saturday given below, and,
// for kPrior7Days, seven days before today's.
TEST(LogFilter, DateFiltersStartAtMidnightOfTheirDay)
{
    struct Case
    {
        int16_t number;
        QxDate start;
    };
    const Case cases[] = {
        {LogFilter::kToday, QxDate::fromParts(2026, 12, 16)},
        {LogFilter::kYesterday, QxDate::fromParts(2026, 12, 15)},
        {LogFilter::kThisWeek, QxDate::fromParts(2026, 12, 12)}, // the Saturday before Sunday the 13th
        {LogFilter::kPrior7Days, QxDate::fromParts(2026, 12, 9)},
    };
    // An entry that starts at the filter's first moment is listed; one a second earlier is not.
    clsLog log;
    for (const Case& c : cases) {
        const LogFilter filter(c.number, now(), "1");
        for (const auto& [start, listed] :
             {std::pair{c.start, true}, std::pair{c.start.addSeconds(-1), false}}) {
            // AddNew makes the new entry current, and accepts judges the current entry.
            log.AddNew();
            log.setReportID(QStringLiteral("1"));
            log.setLogDate(start);
            EXPECT_EQ(filter.accepts(log), listed)
                << c.number << ' ' << DateText::formatDateTime(start).toStdString();
        }
    }
    EXPECT_TRUE(LogFilter(LogFilter::kFilterCount, now(), "1").accepts(log))
        << "a number outside 0..5 lists all";
}

TEST(LogFilter, AcceptsEntriesByReportAndStart)
{
    clsLog log;
    const auto add = [&log](const char* id, const QxDate& start) {
        log.AddNew();
        log.setReportID(QString::fromUtf8(id));
        log.setLogDate(start);
        // Returns the index of the entry just added, for use in the expected lists below.
        return int16_t(log.Count() - 1);
    };
    const int16_t today = add("1", QxDate::fromParts(2026, 12, 16, 9, 0));
    const int16_t yesterday = add("2", QxDate::fromParts(2026, 12, 15, 23, 59));
    const int16_t lastWeek = add("1", QxDate::fromParts(2026, 12, 10, 8, 0));
    const int16_t deleted = add("DEL", QxDate::fromParts(2026, 12, 16, 9, 0));
    const int16_t noDate = add("1", QxDate());

    struct Case
    {
        int16_t number;
        QList<int16_t> listed;
    };
    // DEL entries are never listed, and kCurrent lists every entry for report "1" at any date. The
    // date filters drop the entry with no date. kThisWeek leaves out the 10th because it is before
    // the week's start, while kPrior7Days keeps it. 42 lists the same entries as kAll.
    const Case cases[] = {
        {LogFilter::kAll, {today, yesterday, lastWeek, noDate}},
        {LogFilter::kCurrent, {today, lastWeek, noDate}},
        {LogFilter::kToday, {today}},
        {LogFilter::kYesterday, {yesterday}},
        {LogFilter::kThisWeek, {today, yesterday}},
        {LogFilter::kPrior7Days, {today, yesterday, lastWeek}},
        {42, {today, yesterday, lastWeek, noDate}},
    };
    for (const Case& c : cases) {
        const LogFilter filter(c.number, now(), "1");
        QList<int16_t> listed;
        for (int16_t i = 0; i < log.Count(); ++i) {
            log.Locate(i);
            if (filter.accepts(log))
                listed.append(i);
        }
        EXPECT_EQ(listed, c.listed) << c.number;
    }
    (void)deleted;
}
