/*
 * Exercises the job table of clsSchedule as a record set with a cursor. The schedule's own setters
 * and getters act on the job at Position. rowField and setRowField address rows by index, and the
 * ScheduleJob from currentJob reads and writes the stored row. errorNumberOf turns a call into the
 * QxError number it raises, or 0 for none, so failures fit into case tables. Several tests check
 * that a failing call leaves Count and Position as they were.
 */
#include "core/QxError.h"
#include "store/clsSchedule.h"

#include "QtPrinters.h"
#include "ScheduledJobs.h"

#include "TestSupport.h"

#include <functional>

namespace {

// Adds jobs with the given ids (each through AddNew, then its id overwritten).
void addJobs(clsSchedule& s, const QStringList& ids)
{
    for (const QString& id : ids) {
        s.AddNew();
        // Position is the row AddNew just filled, so the overwritten id lands on the new job.
        s.setRowField(s.Position(), clsSchedule::kReportID, id);
    }
}

} // namespace

TEST(JobRecordSetTest, EmptyStore)
{
    clsSchedule s;
    EXPECT_EQ(s.Count(), 0);
    // An empty store starts ids at 1. ReportID and Name read as empty strings without raising when
    // there is no current job.
    EXPECT_EQ(s.NextReportID(), 1);
    s.Find(QStringLiteral("1"));
    EXPECT_EQ(s.Position(), -1);
    EXPECT_FALSE(s.Found());
    EXPECT_EQ(s.ReportID(), QString());
    EXPECT_EQ(s.Name(), QString());
    EXPECT_EQ(s.Position(), -1);
}

TEST(JobRecordSetTest, AddNewGivesTheNextFreeIdAndAnEmptyRow)
{
    clsSchedule s;
    s.AddNew();
    EXPECT_EQ(s.Position(), 0);
    EXPECT_EQ(s.ReportID(), QStringLiteral("1"));
    for (int f = 1; f < clsSchedule::kJobFieldCount; ++f)
        EXPECT_TRUE(s.rowField(0, f).isEmpty()) << "field " << f;

    struct Case
    {
        const char* name;
        QStringList ids;
        int32_t next;
    };
    // NextReportID is one more than the largest id read as a leading number. "3", "10" and "7abc"
    // give 10+1 = 11. Ids without a number count as 0, giving 1. "99999999999" does not fit 32
    // bits and is skipped, leaving 4+1 = 5. "-5" never raises the start above 1.
    const Case cases[] = {
        {"numbers and a text with a leading number", {"3", "10", "7abc"}, 11},
        {"texts without a number count as 0", {"abc", "x"}, 1},
        {"an id beyond 32 bits is skipped", {"4", "99999999999"}, 5},
        {"negative ids", {"-5"}, 1},
    };
    for (const Case& c : cases) {
        clsSchedule t;
        addJobs(t, c.ids);
        EXPECT_EQ(t.NextReportID(), c.next) << c.name;
    }
}

TEST(JobRecordSetTest, FindIsExactAndPositionKeepsTheCursorRules)
{
    clsSchedule s;
    addJobs(s, {"5", "Abc"});
    // Find compares whole ids as text, with case, so "05" misses "5" and "abc" misses "Abc". A
    // miss sets Position to -1 and Found to false.
    s.Find(QStringLiteral("05"));
    EXPECT_EQ(s.Position(), -1);
    EXPECT_FALSE(s.Found());
    s.Find(QStringLiteral("abc"));
    EXPECT_FALSE(s.Found());
    s.Find(QStringLiteral("Abc"));
    EXPECT_EQ(s.Position(), 1);
    EXPECT_TRUE(s.Found());
    // Confirm checks whether an id exists without moving the cursor off "Abc".
    EXPECT_TRUE(s.Confirm(QStringLiteral("5")));
    EXPECT_FALSE(s.Confirm(QStringLiteral("6")));

    // With two jobs, index 7 sets Position to -1 rather than clamping to the last row.
    s.setPosition(7);
    EXPECT_EQ(s.Position(), -1);
    EXPECT_TRUE(s.Found()); // Position does not touch Found
    s.setPosition(0);
    EXPECT_EQ(s.ReportID(), QStringLiteral("5"));
}

TEST(JobRecordSetTest, DeleteMovesLaterJobsUpAndKeepsThePosition)
{
    clsSchedule s;
    addJobs(s, {"1", "2", "3", "4", "5"});
    // A parameter row for job 3 shows that Delete empties that parameter's id but keeps its name.
    s.ParmUpdate(QStringLiteral("3"), QStringLiteral("Region"), QStringLiteral("String"), QStringLiteral("N"),
                 QString());
    s.Find(QStringLiteral("3"));
    s.setName(QStringLiteral("third"));
    // Deleting row 2 of five moves jobs 4 and 5 up to rows 2 and 3 and empties row 4. Position
    // stays at 2, which now holds job "4".
    s.Delete(QStringLiteral("3"));
    EXPECT_EQ(s.Count(), 4);
    EXPECT_EQ(s.Position(), 2);
    EXPECT_EQ(s.ReportID(), QStringLiteral("4"));
    EXPECT_EQ(s.rowField(3, clsSchedule::kReportID), QStringLiteral("5"));
    EXPECT_TRUE(s.rowField(4, clsSchedule::kReportID).isEmpty());
    s.ParmLocate(0);
    EXPECT_TRUE(s.ParmReportID().isEmpty());
    EXPECT_EQ(s.ParmName(), QStringLiteral("Region"));

    s.Find(QStringLiteral("5"));
    // Position keeps index 3 although only rows 0 to 2 still hold jobs.
    s.Delete(QStringLiteral("5"));
    EXPECT_EQ(s.Position(), 3); // the empty row after the jobs
    EXPECT_EQ(s.ReportID(), QString());

    // An unknown id deletes nothing.
    s.Delete(QStringLiteral("99"));
    EXPECT_EQ(s.Count(), 3);
}

TEST(JobRecordSetTest, DerivedFieldReads)
{
    clsSchedule s;
    s.setXmlDir(QStringLiteral("C:\\Prog"));
    s.AddNew();
    s.setFile(QStringLiteral("C:\\Reports\\Sales.rpt"));
    // Name is the file name without folder or extension. DefaultLocation joins the XML directory,
    // "/Output/" and the file name "Sales.rpt".
    EXPECT_EQ(s.Name(), QStringLiteral("Sales"));
    EXPECT_EQ(currentJob(s).DefaultLocation(), QStringLiteral("C:\\Prog/Output/Sales.rpt"));
    EXPECT_EQ(s.DestName(), QString()); // the empty destination is not read as "D" here
    // Reading Dest through the ScheduleJob turns an empty destination into "D" and stores it in
    // the row, as the next check shows.
    EXPECT_EQ(currentJob(s).Dest(), QStringLiteral("D"));
    EXPECT_EQ(s.rowField(0, clsSchedule::kDest), QStringLiteral("D"));
    EXPECT_EQ(s.DestName(), QString()); // "D" shows the stored location, which is empty

    struct Case
    {
        const char* dest;
        const char* file;
        const char* destName;
    };
    // DestName picks by code: "E" shows the email, "M" the text "MultiRun", "D" the location and
    // "P" the printer. An unknown code gives empty, and so does a file of "COLLECTION", even with
    // "E".
    const Case cases[] = {
        {"E", "a.rpt", "to@x"},  {"M", "a.rpt", "MultiRun"}, {"D", "a.rpt", "/out/a.pdf"},
        {"P", "a.rpt", "Laser"}, {"Q", "a.rpt", ""},         {"E", "COLLECTION", ""},
    };
    for (const Case& c : cases) {
        // Setters on this ScheduleJob change what s.DestName reads, so they write through to the
        // stored row.
        ScheduleJob job = currentJob(s);
        job.setDest(QString::fromLatin1(c.dest));
        s.setFile(QString::fromLatin1(c.file));
        job.setEmail(QStringLiteral("to@x"));
        job.setLocation(QStringLiteral("/out/a.pdf"));
        job.setPrinter(QStringLiteral("Laser"));
        EXPECT_EQ(s.DestName(), QString::fromLatin1(c.destName)) << c.dest << " " << c.file;
    }
}

TEST(JobRecordSetTest, NumberFields)
{
    clsSchedule s;
    s.AddNew();
    // A copy count of 0 is stored as an empty field. Empty or negative values read back as 1, and
    // "40000" raises Overflow.
    s.setPrinterCopies(0);
    EXPECT_TRUE(s.rowField(0, clsSchedule::kPrinterCopies).isEmpty());
    // The job is fetched once and made const, yet it sees each later change, because it reads the
    // row on every call.
    const ScheduleJob job = currentJob(s);
    EXPECT_EQ(job.PrinterCopies(), 1);
    s.setPrinterCopies(3);
    EXPECT_EQ(s.rowField(0, clsSchedule::kPrinterCopies), QStringLiteral("3"));
    EXPECT_EQ(job.PrinterCopies(), 3);
    s.setRowField(0, clsSchedule::kPrinterCopies, QStringLiteral("-4"));
    EXPECT_EQ(job.PrinterCopies(), 1);
    s.setRowField(0, clsSchedule::kPrinterCopies, QStringLiteral("40000"));
    EXPECT_EQ(errorNumberOf([&] { job.PrinterCopies(); }), QxError::Overflow);
}

TEST(JobRecordSetTest, FieldsWithoutACurrentJob)
{
    clsSchedule s;
    s.AddNew();
    // With no current job, setting CustomCalendarFile is silently ignored and ReportID and File
    // read without error. setName, NextRun, DestName and Duplicate raise OutOfRange. The loop
    // after the cases confirms that no call touched the one job.
    s.setPosition(-1);
    struct Case
    {
        const char* name;
        std::function<void()> call;
        int error;
    };
    const Case cases[] = {
        {"CustomCalendarFile set is ignored", [&] { s.setCustomCalendarFile(QStringLiteral("x")); }, 0},
        {"ReportID get", [&] { s.ReportID(); }, 0},
        {"File get", [&] { s.File(); }, 0},
        {"Name set", [&] { s.setName(QStringLiteral("x")); }, QxError::OutOfRange},
        {"NextRun get", [&] { s.NextRun(); }, QxError::OutOfRange},
        {"DestName", [&] { s.DestName(); }, QxError::OutOfRange},
        {"Duplicate", [&] { s.Duplicate(); }, QxError::OutOfRange},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorNumberOf(c.call), c.error) << c.name;
    for (int f = 1; f < clsSchedule::kJobFieldCount; ++f)
        EXPECT_TRUE(s.rowField(0, f).isEmpty()) << "field " << f;
    EXPECT_EQ(s.Count(), 1);
}

TEST(JobRecordSetTest, DuplicateCopiesEveryFieldUnderANewId)
{
    clsSchedule s;
    s.AddNew();
    for (int f = 1; f < clsSchedule::kJobFieldCount; ++f)
        s.setRowField(0, f, QStringLiteral("value %1").arg(f));
    // Duplicate appends a copy under the next free id, "2", and moves Position to the copy.
    s.Duplicate();
    EXPECT_EQ(s.Count(), 2);
    EXPECT_EQ(s.Position(), 1);
    EXPECT_EQ(s.ReportID(), QStringLiteral("2"));
    for (int f = 1; f < clsSchedule::kJobFieldCount; ++f)
        EXPECT_EQ(s.rowField(1, f), QStringLiteral("value %1").arg(f)) << "field " << f;
}

TEST(JobRecordSetTest, DisplayOrderMoves)
{
    clsSchedule s;
    addJobs(s, {"3", "5", "9"});
    // The display order is ids joined by "|", so "5|3|9" puts 5 first and 9 last, independent of
    // row order. MoveNext of the last id, MovePrior of the first and moves from an unknown id
    // leave the cursor where Find put it.
    s.LoadSortIndexArray(QStringLiteral("5|3|9"));

    struct Case
    {
        const char* name;
        std::function<void()> move;
        const char* from;
        const char* expected;
    };
    const Case cases[] = {
        {"MoveFirst", [&] { s.MoveFirst(); }, "9", "5"},
        {"MoveLast", [&] { s.MoveLast(); }, "3", "9"},
        {"MoveNext of 3", [&] { s.MoveNext(QStringLiteral("3")); }, "5", "9"},
        {"MoveNext of the last", [&] { s.MoveNext(QStringLiteral("9")); }, "3", "3"},
        {"MovePrior of the first", [&] { s.MovePrior(QStringLiteral("5")); }, "3", "3"},
        {"MovePrior of 9", [&] { s.MovePrior(QStringLiteral("9")); }, "5", "3"},
        {"MoveNext of an unknown id", [&] { s.MoveNext(QStringLiteral("7")); }, "9", "9"},
    };
    for (const Case& c : cases) {
        s.Find(QString::fromLatin1(c.from));
        c.move();
        EXPECT_EQ(s.ReportID(), QString::fromLatin1(c.expected)) << c.name;
    }

    // An order with one id, or none, makes MoveFirst and MoveLast leave the cursor on the found
    // job "9".
    s.LoadSortIndexArray(QStringLiteral("5"));
    s.Find(QStringLiteral("9"));
    s.MoveFirst();
    EXPECT_EQ(s.ReportID(), QStringLiteral("9"));
    s.MoveLast();
    EXPECT_EQ(s.ReportID(), QStringLiteral("9"));

    s.LoadSortIndexArray(QString());
    s.Find(QStringLiteral("9"));
    s.MoveFirst();
    EXPECT_EQ(s.ReportID(), QStringLiteral("9"));

    // When the last id in the order names no job, MoveLast sets Position to -1.
    s.LoadSortIndexArray(QStringLiteral("5|44"));
    s.MoveLast(); // a job that no longer exists
    EXPECT_EQ(s.Position(), -1);
}

TEST(JobRecordSetTest, TheTableHoldsAtMost2001Jobs)
{
    clsSchedule s;
    // Ids run 1 to 2001. A further AddNew or Duplicate raises OutOfRange without adding a row or
    // moving the cursor from 5.
    for (int i = 0; i < clsSchedule::kMaxJobs; ++i)
        s.AddNew();
    EXPECT_EQ(s.Count(), 2001);
    EXPECT_EQ(s.ReportID(), QStringLiteral("2001"));
    s.setPosition(5);
    EXPECT_EQ(errorNumberOf([&] { s.AddNew(); }), QxError::OutOfRange);
    EXPECT_EQ(errorNumberOf([&] { s.Duplicate(); }), QxError::OutOfRange);
    EXPECT_EQ(s.Count(), 2001);
    EXPECT_EQ(s.Position(), 5);
}

TEST(JobRecordSetTest, AnIdTooLargeForTheNextNumberOverflowsAndAddsNothing)
{
    clsSchedule s;
    addJobs(s, {"2147483647"});
    // The next id would be 2147483647+1, beyond 32 bits, so AddNew raises Overflow before adding a
    // row.
    EXPECT_EQ(errorNumberOf([&] { s.AddNew(); }), QxError::Overflow);
    EXPECT_EQ(s.Count(), 1);
    EXPECT_EQ(s.Position(), 0);
}
