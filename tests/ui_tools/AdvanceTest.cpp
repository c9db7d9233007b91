/*
 * Tests the advance-schedule dialog frmAdv against the shared schedule store. Each test adds jobs
 * through addJob, sets a point with typePoint, then clicks cmdAnalyse, which only reports how many
 * jobs would move, or cmdProcess, which asks for confirmation and then rewrites next runs. Results
 * are read back through nextRunOf and the status label, and every shown message is collected by
 * takeMessages, with replies taken from m_messages.answer. The schedule's current record is
 * shared: AddNew and Find both move it, so setters apply to whichever record was added or found
 * last.
 */
#include "DialogFixture.h"

#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/main/frmAdv.h"

#include <QDateEdit>
#include <QLabel>

namespace {

class AdvanceTest : public DialogTest
{
protected:
    // AddNew leaves the new record current, so the setters below fill it; the returned ReportID is
    // what nextRunOf later finds it by.
    QString addJob(const char* state, const char* frequency, const char* times, const char* nextRun)
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        s.setFile(pathOf(QStringLiteral("job.sh")));
        s.setSchedule(QString::fromLatin1(state));
        s.setFrequency(QString::fromLatin1(frequency));
        s.setFreqTimes(QString::fromLatin1(times));
        s.setNextRun(QString::fromLatin1(nextRun));
        return s.ReportID();
    }

    // Find moves the shared current record, so this must not come between addJob and further
    // setters on that job.
    static QString nextRunOf(const QString& id)
    {
        clsSchedule& s = qxShared::Schedule();
        s.Find(id);
        return s.NextRun();
    }

    // The window's status line.
    static QString status(frmAdv& w) { return child<QLabel>(w, "lAdv", 1)->text(); }

    static void typePoint(frmAdv& w, QDate day, const char* hour, const char* minute)
    {
        w.show();
        UserInput::typeDate(child<QDateEdit>(w, "dtAdv"), day);
        type(w, "cmbHour", QString::fromLatin1(hour));
        type(w, "cmbMin", QString::fromLatin1(minute));
    }
};

// After the scheduler was off: each overdue job moves once past the chosen moment by its own
// frequency, whatever its state; none runs, later and empty next runs stay.
// A point after now: every job moves as if it had just run at the point, by its own rule.
TEST_F(AdvanceTest, AFuturePointMovesEveryRuleFromThePoint)
{
    // The expected results follow these settings: the Business Hour job lands on 10:00, the next
    // hour after the 09:30 point, and the Business Month job lands on 01-Apr, the first of the
    // month after the point.
    setNow(2027, 1, 12, 9, 40);
    qxShared::Schedule().setBusinessMonth(QStringLiteral("First Day"));
    qxShared::Schedule().setBusinessStartHr(8);
    qxShared::Schedule().setBusinessEndHr(17);
    qxShared::Schedule().setBusinessSchedule(60);
    // These next runs all lie after now (12-Jan 09:40) but before the 10-Mar point, so they move
    // only because the point is in the future.
    const QString lastDay = addJob("Y", "Last day of month", "1", "31-Jan-2027 18:00");
    const QString businessMonth = addJob("Y", "Business Month", "1", "01-Feb-2027 07:00");
    const QString businessHour = addJob("Y", "Business Hour", "1", "01-Mar-2027 09:00");
    frmAdv w;
    typePoint(w, QDate(2027, 3, 10), "9", "30");
    // A Yes reply lets processing go on; the confirmation text is still collected once.
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    click(w, "cmdProcess");
    EXPECT_EQ(takeMessages(), QStringList{"Advance Schedule: Confirm you wish to update the schedule times"});
    EXPECT_EQ(
        status(w),
        QStringLiteral("3 items in schedule have now been advanced to process after 10-Mar-2027 09:30"));
    EXPECT_EQ(nextRunOf(lastDay), QStringLiteral("31-Mar-2027 18:00")) << "the point's month end is ahead";
    EXPECT_EQ(nextRunOf(businessMonth), QStringLiteral("01-Apr-2027 07:00"));
    EXPECT_EQ(nextRunOf(businessHour), QStringLiteral("10-Mar-2027 10:00"));
}

TEST_F(AdvanceTest, OverdueJobsMoveOncePastTheChosenMomentAndNoneRuns)
{
    setNow(2027, 1, 12, 9, 40);
    struct Job
    {
        const char* state;
        const char* frequency;
        const char* times;
        const char* nextRun;
        const char* after;
    };
    // Moves are measured from the 09:30 moment, not from now at 09:40. The daily job steps 11-Jan,
    // 12-Jan 08:00 (still before 09:30), then 13-Jan 08:00. The two-hourly job steps from 23:15 to
    // 09:15, still before, then to 11:15. The monthly job skips 05-Jan 06:00, which is also before
    // the moment. A next run equal to the moment is not overdue.
    const Job jobs[] = {
        {"Y", "Day(s)", "1", "10-Jan-2027 08:00", "13-Jan-2027 08:00"},
        {"Y", "Hour(s)", "2", "11-Jan-2027 23:15", "12-Jan-2027 11:15"},
        {"Y", "Week(s)", "1", "01-Jan-2027 07:00", "15-Jan-2027 07:00"},
        {"Y", "Month(s)", "1", "05-Dec-2026 06:00", "05-Feb-2027 06:00"},
        {"N", "Day(s)", "1", "11-Jan-2027 10:00", "12-Jan-2027 10:00"}, // on hold: counted too
        {"C", "Day(s)", "2", "09-Jan-2027 12:00", "13-Jan-2027 12:00"}, // collection member
        {"Y", "Once", "0", "12-Jan-2027 09:00", ""},                    // switched off
        {"Y", "Day(s)", "1", "12-Jan-2027 09:30", "12-Jan-2027 09:30"}, // at the moment: stays
        {"Y", "Day(s)", "1", "20-Jan-2027 08:00", "20-Jan-2027 08:00"}, // later: stays
        {"Y", "Day(s)", "1", "", ""},                                   // none: stays
    };
    QStringList ids;
    for (const Job& j : jobs)
        ids << addJob(j.state, j.frequency, j.times, j.nextRun);

    frmAdv w;
    typePoint(w, QDate(2027, 1, 12), "9", "30");
    click(w, "cmdAnalyse");
    // Analyse counts seven, the Once job among them; processing then moves six and names that job
    // in a warning instead.
    EXPECT_EQ(status(w),
              QStringLiteral("7 items in schedule will be advanced when you click the process button"));
    EXPECT_EQ(nextRunOf(ids[0]), QStringLiteral("10-Jan-2027 08:00"));

    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    click(w, "cmdProcess");
    // The job that could not be moved is named, not counted.
    const QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 2);
    EXPECT_EQ(shown[0], "Advance Schedule: Confirm you wish to update the schedule times");
    EXPECT_TRUE(shown[1].startsWith(
        "Advance Schedule: These jobs have no run after 12-Jan-2027 09:30 and are now off:"))
        << qPrintable(shown[1]);
    EXPECT_EQ(
        status(w),
        QStringLiteral("6 items in schedule have now been advanced to process after 12-Jan-2027 09:30"));
    for (int i = 0; i < ids.size(); ++i)
        EXPECT_EQ(nextRunOf(ids[i]), QString::fromLatin1(jobs[i].after)) << i;
    // Nothing ran: no job has a last run, and the run log was not written.
    clsSchedule& s = qxShared::Schedule();
    for (const QString& id : ids) {
        s.Find(id);
        EXPECT_TRUE(s.LastRun().isEmpty());
    }
    // The schedule file holds the new times, yet no run log file is created.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("QuilvexLog.XML"))));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("13-Jan-2027 08:00"));

    // Processing again moves nothing more.
    click(w, "cmdProcess");
    // After the first pass no next run is before the moment, so nothing qualifies.
    EXPECT_EQ(
        status(w),
        QStringLiteral("0 items in schedule have now been advanced to process after 12-Jan-2027 09:30"));
    EXPECT_EQ(nextRunOf(ids[0]), QStringLiteral("13-Jan-2027 08:00"));
}

// Two hundred jobs switched off by an advance: the warning names the first few and counts the
// rest, so its box stays within the screen.
TEST_F(AdvanceTest, TheWarningForManyJobsSwitchedOffFitsTheScreen)
{
    setNow(2027, 1, 12, 9, 40);
    clsSchedule& s = qxShared::Schedule();
    // setName applies to the job addJob just added, as it is still the current record.
    for (int i = 1; i <= 200; ++i) {
        addJob("Y", "Once", "1", "10-Jan-2027 08:00");
        s.setName(QStringLiteral("Job %1").arg(i));
    }
    frmAdv w;
    typePoint(w, QDate(2027, 1, 12), "9", "30");
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    click(w, "cmdProcess");
    const QStringList shown = takeMessages();
    ASSERT_EQ(shown.size(), 2);
    // The warning is its header, the first ten names, then a count of the rest: 200 minus 10 gives
    // 190.
    QStringList expected{"Advance Schedule: These jobs have no run after 12-Jan-2027 09:30 and are now off:"};
    for (int i = 1; i <= 10; ++i)
        expected << QStringLiteral("Job %1").arg(i);
    expected << QStringLiteral("and 190 more");
    EXPECT_EQ(shown[1].split(u'\n'), expected);
    EXPECT_EQ(
        status(w),
        QStringLiteral("0 items in schedule have now been advanced to process after 12-Jan-2027 09:30"));
}

TEST_F(AdvanceTest, NoAndUnreadableTimesChangeNothing)
{
    const QString id = addJob("Y", "Day(s)", "1", "10-Dec-2026 08:00");
    frmAdv w;
    // The dialog opens at now.
    EXPECT_EQ(text(w, "cmbHour"), QStringLiteral("9"));
    EXPECT_EQ(text(w, "cmbMin"), QStringLiteral("0"));
    EXPECT_EQ(child<QDateEdit>(w, "dtAdv")->date(), QDate(2026, 12, 14));

    // A No reply stops processing: status reads Cancelled, the next run stays and no schedule file
    // is written.
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    click(w, "cmdProcess");
    EXPECT_EQ(status(w), QStringLiteral("Cancelled"));
    EXPECT_EQ(nextRunOf(id), QStringLiteral("10-Dec-2026 08:00"));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
    // Discards the confirmation so the loop below counts only its own messages.
    takeMessages();

    // Letters, hour 24, minute 60 and an empty hour are each refused. Exactly two messages, one
    // per click, show the time is checked before any confirmation, which would add a third.
    for (auto [hour, minute] : {std::pair{"nine", "0"}, {"24", "0"}, {"9", "60"}, {"", "0"}}) {
        SCOPED_TRACE(std::string(hour) + ":" + minute);
        typePoint(w, QDate(2026, 12, 14), hour, minute);
        click(w, "cmdProcess");
        click(w, "cmdAnalyse");
        const QStringList messages = takeMessages();
        ASSERT_EQ(messages.size(), 2);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Advance Schedule: The ")));
        EXPECT_EQ(nextRunOf(id), QStringLiteral("10-Dec-2026 08:00"));
    }
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
}

} // namespace
