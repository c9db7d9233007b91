/*
 * Tests three side tables of clsSchedule. Report parameters are keyed by job id and name,
 * collection rows list member jobs under a collection id, and there are ten numbered domains. The
 * parameter and collection tables each have their own cursor, set by ParmLocate and
 * CollectionPosition, which the per-row getters and setters read, so checks position that cursor
 * first. Failure cases use errorNumberOf and then confirm that counts and the cursor row are
 * unchanged.
 */
#include "core/QxError.h"
#include "store/clsSchedule.h"

#include "QtPrinters.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// "id/name=value" of every row in use, in row order.
QStringList parmRows(clsSchedule& s)
{
    // Leaves the parameter cursor on the last row, so callers that need another row must locate it
    // again.
    QStringList rows;
    for (int i = 0; i < s.ParmCount(); ++i) {
        s.ParmLocate(i);
        rows << s.ParmReportID() + u'/' + s.ParmName() + u'=' + s.ParmValue();
    }
    return rows;
}

void update(clsSchedule& s, const char* id, const char* name, const char* value)
{
    // Every parameter gets type "String" and prompt "prompt", so only id, name and value vary.
    s.ParmUpdate(q(id), q(name), q("String"), q(value), q("prompt"));
}

} // namespace

TEST(ParametersTest, UpdateAppendsOnceThenChangesTheRow)
{
    clsSchedule s;
    // ParmUpdate matches on id and name, with case. A second "Region" changes the existing row,
    // "region" appends a new one, and a later call with another type and prompt still overwrites
    // the same row.
    update(s, "5", "Region", "North");
    update(s, "5", "Region", "South");
    update(s, "5", "region", "East");
    EXPECT_EQ(parmRows(s), QStringList({q("5/Region=South"), q("5/region=East")}));
    s.ParmUpdate(q("5"), q("Region"), q("Number"), q("7"), q("Which?"));
    EXPECT_EQ(parmRows(s), QStringList({q("5/Region=7"), q("5/region=East")}));
}

TEST(ParametersTest, RemoveEmptiesTheIdAndAddNewReusesTheRow)
{
    clsSchedule s;
    update(s, "5", "Region", "North");
    update(s, "5", "Year", "2006");
    update(s, "6", "Region", "West");
    // ParmRemove empties the id of each matching row but keeps the rows, so the count stays 3.
    // ParmAddNew then reuses and clears the first emptied row, the next appending ParmUpdate takes
    // the second, and the last ParmAddNew grows the count to 4.
    s.ParmRemove(q("5"));
    EXPECT_EQ(s.ParmCount(), 3);
    EXPECT_EQ(parmRows(s), QStringList({q("/Region=North"), q("/Year=2006"), q("6/Region=West")}));

    s.ParmAddNew();
    EXPECT_EQ(s.ParmCount(), 3);
    EXPECT_TRUE(s.ParmName().isEmpty()); // the reused row starts empty
    update(s, "8", "Depot", "A");        // takes the other emptied row
    EXPECT_EQ(parmRows(s), QStringList({q("/="), q("8/Depot=A"), q("6/Region=West")}));
    s.ParmAddNew();
    EXPECT_EQ(s.ParmCount(), 4);
}

TEST(ParametersTest, DuplicateAndCollectionValues)
{
    clsSchedule s;
    update(s, "5", "Region", "North");
    update(s, "5", "Year", "");
    update(s, "9", "Region", "South");
    update(s, "9", "Year", "2006");
    s.ParmLocate(0);

    // Copies of every row of id "5" are appended under "12" in row order, empty values included.
    // The cursor ends on the last copy, index 5.
    s.ParmDuplicate(q("5"), q("12"));
    EXPECT_EQ(s.ParmCount(), 6);
    EXPECT_EQ(parmRows(s).mid(4), QStringList({q("12/Region=North"), q("12/Year=")}));
    s.ParmLocate(5);
    EXPECT_EQ(s.ParmReportID(), q("12"));
    EXPECT_EQ(s.ParmName(), q("Year"));

    // Values of id "5" are copied onto id "9" rows with the same name. An empty source value
    // leaves the target alone, so Region becomes North while Year stays 2006.
    s.SetCollectionParm(q("5"), q("9"));
    EXPECT_EQ(parmRows(s).mid(2, 2), QStringList({q("9/Region=North"), q("9/Year=2006")}));
}

TEST(ParametersTest, RangeFailuresLeaveTheTableAlone)
{
    clsSchedule s;
    for (int i = 0; i < clsSchedule::kMaxParameters; ++i)
        update(s, "1", QByteArray::number(i).constData(), "v");
    EXPECT_EQ(s.ParmCount(), 3001);
    s.ParmLocate(17);
    struct Case
    {
        const char* name;
        std::function<void()> call;
        int error;
    };
    const Case cases[] = {
        {"ParmAddNew on a full table", [&] { s.ParmAddNew(); }, QxError::OutOfRange},
        {"ParmUpdate appending", [&] { update(s, "2", "x", "v"); }, QxError::OutOfRange},
        {"ParmDuplicate", [&] { s.ParmDuplicate(q("1"), q("2")); }, QxError::OutOfRange},
        {"ParmLocate beyond 16 bits", [&] { s.ParmLocate(40000); }, QxError::Overflow},
    };
    for (const Case& c : cases)
        EXPECT_EQ(errorNumberOf(c.call), c.error) << c.name;
    EXPECT_EQ(s.ParmCount(), 3001);
    EXPECT_EQ(s.ParmName(), q("17"));

    // Room for one copy of two: nothing is copied.
    s.ParmRemove(q("1"));
    // Removing id 1 empties every row. Two rows for id 2 plus 2998 for id 4 then occupy 3000 of
    // the 3001 rows, leaving room for one copy.
    update(s, "2", "a", "v");
    update(s, "2", "b", "v");
    for (int i = 0; i < clsSchedule::kMaxParameters - 3; ++i)
        update(s, "4", QByteArray::number(i).constData(), "v");
    EXPECT_EQ(errorNumberOf([&] { s.ParmDuplicate(q("2"), q("5")); }), QxError::OutOfRange);
    for (const QString& row : parmRows(s))
        EXPECT_FALSE(row.startsWith(q("5/"))) << row.toStdString();
    // ParmLocate accepts 3001 and -1 without error; only the reads that follow raise OutOfRange.
    s.ParmLocate(3001);
    EXPECT_EQ(errorNumberOf([&] { s.ParmName(); }), QxError::OutOfRange);
    s.ParmLocate(-1);
    EXPECT_EQ(errorNumberOf([&] { s.ParmValue(); }), QxError::OutOfRange);
}

TEST(CollectionsTest, RowsAndMemberLookups)
{
    clsSchedule s;
    // Three jobs cover the lookup cases: on hold with name and file, scheduled with neither, and
    // one with only a file.
    s.AddNew(); // 1: on hold
    s.setName(q("Daily sales"));
    s.setFile(q("/r/sales.rpt"));
    s.setSchedule(q("N"));
    s.setNextRun(q("05-Mar-2007 09:30"));
    s.AddNew(); // 2: scheduled
    s.setSchedule(q("Y"));
    s.AddNew(); // 3: without a stored name
    s.setFile(q("/r/stock.rpt"));

    // CollectionID raises OutOfRange while no collection row exists.
    EXPECT_EQ(errorNumberOf([&] { s.CollectionID(); }), QxError::OutOfRange); // no row yet
    // Five members under collection "C": the three existing jobs, an unknown id "44" and an empty
    // id.
    for (const char* member : {"1", "2", "3", "44", ""}) {
        s.NewCollectionItem();
        s.setCollectionID(q("C"));
        s.setCollectionItem(q(member));
    }
    struct Case
    {
        int row;
        const char* report;
        const char* file;
        const char* state;
    };
    // Report and file come from the member job, with empty fields read as empty. A member with no
    // job gives "Missing" and "Lost Report". CollectionSetReport turns "N" and empty schedule
    // states into "C" and leaves "Y" as it is.
    const Case cases[] = {
        {0, "Daily sales", "/r/sales.rpt", "C"},
        {1, "", "", "Y"},
        {2, "", "/r/stock.rpt", "C"},
        {3, "Missing", "Lost Report", nullptr},
        {4, "Missing", "Lost Report", nullptr},
    };
    for (const Case& c : cases) {
        s.CollectionPosition(c.row);
        EXPECT_EQ(s.CollectionReport(), q(c.report)) << c.row;
        EXPECT_EQ(s.CollectionFile(), q(c.file)) << c.row;
        s.CollectionSetReport();
        if (c.state) {
            EXPECT_EQ(s.rowField(c.row, clsSchedule::kSchedule), q(c.state)) << c.row;
        }
    }
    // Both lookups find a member by job id and return that job's next run or name. They return
    // empty for an unknown id or a job without a name.
    EXPECT_EQ(s.CollectionNextRun(q("1")), q("05-Mar-2007 09:30"));
    EXPECT_EQ(s.CollectionNextRun(q("44")), QString());
    EXPECT_EQ(s.CollectionDescription(q("1")), q("Daily sales"));
    EXPECT_EQ(s.CollectionDescription(q("3")), QString());

    // CollectionSwap exchanges whole rows, collection id included. Index 2001 lies past the
    // 2001-row table and raises OutOfRange.
    s.CollectionSwap(0, 2);
    s.CollectionPosition(0);
    EXPECT_EQ(s.CollectionItem(), q("3"));
    EXPECT_EQ(s.CollectionID(), q("C"));
    EXPECT_EQ(errorNumberOf([&] { s.CollectionSwap(0, 2001); }), QxError::OutOfRange);
}

TEST(CollectionsTest, DeleteRow)
{
    struct Case
    {
        const char* name;
        QStringList rows;
        int remove;
        QStringList expected;
    };
    // CollectionDeleteRow moves later rows up and empties the old last row. An index equal to the
    // count, or a negative one, removes nothing.
    const Case cases[] = {
        {"middle row", {"A", "B", "C"}, 1, {"A", "C"}},
        {"only row", {"A"}, 0, {}},
        {"index equal to the count", {"A", "B"}, 2, {"A", "B"}},
        {"negative index", {"A"}, -1, {"A"}},
    };
    for (const Case& c : cases) {
        clsSchedule s;
        for (const QString& item : c.rows) {
            s.NewCollectionItem();
            s.setCollectionItem(item);
        }
        s.CollectionDeleteRow(c.remove);
        QStringList items;
        for (int i = 0; i < s.CollectionCount(); ++i) {
            s.CollectionPosition(i);
            items << s.CollectionItem();
        }
        EXPECT_EQ(items, c.expected) << c.name;
        // Reads the old last index after the deletion to confirm that it was cleared rather than
        // left with a stale member.
        s.CollectionPosition(c.rows.size() - 1);
        if (c.expected.size() < c.rows.size()) {
            EXPECT_TRUE(s.CollectionItem().isEmpty()) << c.name << ": the old last row is emptied";
        }
    }
}

TEST(CollectionsTest, TheTableHoldsAtMost2001Rows)
{
    clsSchedule s;
    for (int i = 0; i < clsSchedule::kMaxCollections; ++i)
        s.NewCollectionItem();
    EXPECT_EQ(errorNumberOf([&] { s.NewCollectionItem(); }), QxError::OutOfRange);
    EXPECT_EQ(s.CollectionCount(), 2001);
}

TEST(DomainsTest, TenNumberedDomains)
{
    clsSchedule s;
    // Slots run 0 to 9, and an unsaved slot reads empty. Index 10 on reading and -1 on saving
    // raise OutOfRange.
    s.SaveDomain(0, q("example.com"));
    s.SaveDomain(9, q("example.org"));
    EXPECT_EQ(s.Domain(0), q("example.com"));
    EXPECT_EQ(s.Domain(9), q("example.org"));
    EXPECT_EQ(s.Domain(5), QString());
    EXPECT_EQ(errorNumberOf([&] { s.Domain(10); }), QxError::OutOfRange);
    EXPECT_EQ(errorNumberOf([&] { s.SaveDomain(-1, q("x")); }), QxError::OutOfRange);
}
