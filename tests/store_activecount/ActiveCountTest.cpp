// The schedule keeps its count of jobs with a next run between changes (the caption reads it on
// every tick): every way a job changes must leave the count as a fresh count would give it.
#include "ScheduledJobs.h"
#include "TestSupport.h"
#include "core/DateText.h"
#include "store/clsSchedule.h"

#include <functional>

namespace {

// Each test gets its own clsSchedule on top of ProgramFolderTest; the helpers below build jobs in
// it and recount its active jobs without asking ActiveCount.
class ActiveCountTest : public ProgramFolderTest
{
protected:
    // Adds a row and fills the row AddNew leaves current with a daily job of count 1; an empty
    // text gives a job with no next run, which must not be counted.
    void addJob(const QString& nextRun)
    {
        m_schedule.AddNew();
        m_schedule.setName(QStringLiteral("Job"));
        m_schedule.setFrequency(QStringLiteral("Day(s)"));
        m_schedule.setFreqTimes(QStringLiteral("1"));
        m_schedule.setNextRun(nextRun);
    }

    // The count made again from the stored texts.
    int freshCount() const
    {
        // A row counts only when its next-run text is non-empty and DateText::parse accepts it, so
        // texts such as "not a date" are left out.
        int active = 0;
        for (int row = 0; row < m_schedule.Count(); ++row) {
            QxDate next;
            const QString text = m_schedule.rowField(row, clsSchedule::kNextRun);
            if (!text.isEmpty() && DateText::parse(text, &next))
                ++active;
        }
        return active;
    }

    clsSchedule m_schedule;
};

TEST_F(ActiveCountTest, FollowsEveryChangeOfTheJobs)
{
    struct Case
    {
        const char* name;
        std::function<void(clsSchedule&)> change;
    };
    // Every case starts from rows 0 to 2 dated and row 3 empty, a count of 3: clearing row 0
    // should leave 2 and dating row 3 should give 4. The saved file in the last case holds two
    // dated jobs.
    const Case cases[] = {
        {"a job added",
         [](clsSchedule& s) {
             s.AddNew();
             s.setNextRun(QStringLiteral("20-Dec-2026 09:00"));
         }},
        {"an empty job added", [](clsSchedule& s) { s.AddNew(); }},
        {"next run cleared",
         [](clsSchedule& s) {
             s.setPosition(0);
             s.setNextRun(QString());
         }},
        {"next run made a date",
         [](clsSchedule& s) {
             s.setPosition(3);
             s.setNextRun(QStringLiteral("20-Dec-2026 09:00"));
         }},
        {"by row and field",
         [](clsSchedule& s) { s.setRowField(1, clsSchedule::kNextRun, QStringLiteral("not a date")); }},
        {"duplicated",
         [](clsSchedule& s) {
             s.setPosition(0);
             s.Duplicate();
         }},
        {"deleted",
         [](clsSchedule& s) {
             s.setPosition(0);
             s.Delete(s.ReportID());
         }},
        {"bulk change",
         [](clsSchedule& s) {
             s.ChangeBulk(clsSchedule::kNextRun, QStringLiteral("Dec"), QStringLiteral("Xyz"),
                          QStringLiteral("0"));
         }},
        {"a file merged",
         [this](clsSchedule& s) {
             // The second schedule is written into the program folder first because Load reads
             // from a path; this is captured only for pathOf.
             clsSchedule other;
             other.AddNew();
             other.setNextRun(QStringLiteral("21-Dec-2026 10:00"));
             other.AddNew();
             other.setNextRun(QStringLiteral("22-Dec-2026 10:00"));
             other.Save(pathOf(QStringLiteral("other.xml")));
             s.Load(pathOf(QStringLiteral("other.xml")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        emptySchedule(m_schedule);
        addJob(QStringLiteral("15-Dec-2026 09:00"));
        addJob(QStringLiteral("16-Dec-2026 09:00"));
        addJob(QStringLiteral("17-Dec-2026 09:00"));
        addJob(QString());
        // Checking the starting count first keeps a wrong setup from being blamed on the change.
        ASSERT_EQ(m_schedule.ActiveCount(), 3);
        c.change(m_schedule);
        // The expected value is a recount of the stored texts, not a fixed number, so each kind of
        // change is judged by the same rule.
        EXPECT_EQ(m_schedule.ActiveCount(), freshCount());
    }
}

} // namespace
