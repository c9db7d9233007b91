/*
 * Checks bulk find-and-replace and notify-address gathering on clsSchedule. Each case builds a
 * fresh schedule, fills jobs through the ScheduleJob from currentJob, then compares counts,
 * rowField contents or NotifyEmailList output. The second job must stay untouched, so only rows
 * that match are changed.
 */
#include "core/QxError.h"
#include "store/clsSchedule.h"

#include "ScheduledJobs.h"
#include "QtPrinters.h"

#include <gtest/gtest.h>

namespace {
QString q(const char* text)
{
    return QString::fromUtf8(text);
}
} // namespace

TEST(BulkChangeTest, FindAndReplaceTheFirstOccurrencePerJob)
{
    const QString recipients = q("OLDboss@x.com;sales.old@x.com");
    struct Case
    {
        const char* name;
        const char* search;
        const char* flag;
        int count;
        const char* result;
    };
    // Flag "N" ignores case, so "OLD" is hit first. "Y", or any other flag, matches exactly, so
    // only "sales.old" changes. Each job counts at most once because only its first occurrence is
    // replaced.
    const Case cases[] = {
        {"ignoring case replaces the capital first occurrence", "old", "N", 1,
         "newboss@x.com;sales.old@x.com"},
        {"exact case replaces the small one", "old", "Y", 1, "OLDboss@x.com;sales.new@x.com"},
        {"any other flag is exact", "old", "", 1, "OLDboss@x.com;sales.new@x.com"},
        {"no match", "gone", "N", 0, "OLDboss@x.com;sales.old@x.com"},
        {"empty search text", "", "N", 0, "OLDboss@x.com;sales.old@x.com"},
    };
    for (const Case& c : cases) {
        clsSchedule s;
        s.AddNew();
        currentJob(s).setEmail(recipients);
        s.AddNew();
        currentJob(s).setEmail(q("someone@y.com"));
        // ChangePreview must report the count that ChangeBulk then returns. If the preview had
        // already replaced "OLD", ChangeBulk would find nothing in "newboss" and return 0 instead
        // of 1.
        EXPECT_EQ(s.ChangePreview(clsSchedule::kEmail, q(c.search), q(c.flag)), c.count) << c.name;
        EXPECT_EQ(s.ChangeBulk(clsSchedule::kEmail, q(c.search), q("new"), q(c.flag)), c.count) << c.name;
        EXPECT_EQ(s.rowField(0, clsSchedule::kEmail), q(c.result)) << c.name;
        EXPECT_EQ(s.rowField(1, clsSchedule::kEmail), q("someone@y.com")) << c.name;
    }
}

TEST(BulkChangeTest, FieldNumberOutsideTheTable)
{
    clsSchedule s;
    EXPECT_EQ(s.ChangeBulk(41, q("a"), q("b"), q("Y")), 0); // no jobs: nothing to fail on
    // Once a job exists, both field 41 and field -1 raise QxError, from ChangeBulk and
    // ChangePreview alike.
    s.AddNew();
    EXPECT_THROW(s.ChangeBulk(41, q("a"), q("b"), q("Y")), QxError);
    EXPECT_THROW(s.ChangePreview(-1, q("a"), q("Y")), QxError);
}

TEST(BulkChangeTest, NotifyEmailList)
{
    struct Job
    {
        const char* notifyTo;
        const char* errorTo;
        const char* lineSuccessTo;
        const char* lineErrorTo;
    };
    struct Case
    {
        const char* name;
        std::vector<Job> jobs;
        QStringList expected;
    };
    // A field holding only an already-known address adds nothing. A list such as "b@x;a@x" adds
    // both parts, so "a@x" appears twice. Blanks around an address are trimmed before comparing.
    // "om@x" is kept beside "tom@x".
    const Case cases[] = {
        {"a known address comes again with a new one", {{"a@x", "b@x;a@x", "", ""}}, {"a@x", "b@x", "a@x"}},
        {"whole addresses are compared", {{"tom@x", "", "", ""}, {"om@x", "", "", ""}}, {"tom@x", "om@x"}},
        {"a known address is not added twice", {{"a@x", "a@x", "a@x", "a@x"}}, {"a@x"}},
        {"blanks around an address", {{"a@x", " a@x ", "", ""}}, {"a@x"}},
        {"all four fields in order", {{"n@x", "e@x", "s@x", "f@x"}}, {"n@x", "e@x", "s@x", "f@x"}},
        {"no addresses", {{"", "", "", ""}}, {}},
    };
    for (const Case& c : cases) {
        clsSchedule s;
        for (const Job& job : c.jobs) {
            s.AddNew();
            currentJob(s).setNotifyTo(q(job.notifyTo));
            currentJob(s).setErrorTo(q(job.errorTo));
            currentJob(s).setMultiRunLineSuccessTo(q(job.lineSuccessTo));
            currentJob(s).setMultiRunLineErrorTo(q(job.lineErrorTo));
        }
        EXPECT_EQ(s.NotifyEmailList(), c.expected) << c.name;
    }
}
