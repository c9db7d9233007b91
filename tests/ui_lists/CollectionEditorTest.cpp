/*
 * Exercises the collection editor and the job picker against the shared schedule store, where a
 * collection is a job whose file is "COLLECTION" and membership is kept as collection-id/member-id
 * rows in a separate collection table. Each test starts from an emptied store, builds jobs and
 * member rows through the store's current-row setters, then drives the windows through UserInput
 * and answers their message boxes through m_messages. Checks read back the store's table, the
 * grids' columns and the schedule file on disk. Tear-down closes any editor or picker still open
 * and flushes deferred deletes, so the next test starts with no window left.
 */
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/WindowSupport.h"
#include "store/CollectionMembers.h"
#include "ui/editors/frmPack.h"
#include "ui/editors/frmPackList.h"

#include "ScheduledJobs.h"
#include "TestSupport.h"
#include "Controls.h"
#include "UserInput.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QLineEdit>
#include <QTableWidget>

namespace {

// Makes the job the store's current one, for checks that read its fields through the store.
bool makeCurrent(const QString& reportId)
{
    // Find moves the store's current row; Found tells whether it landed, so a deleted id gives
    // false and the caller's ASSERT stops before any fields are read.
    qxShared::Schedule().Find(reportId);
    return qxShared::Schedule().Found();
}

class CollectionEditorTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // The store is shared, so it is emptied first; counts such as Count() being 2 after one
        // added job rely on it.
        emptySchedule(qxShared::Schedule());
    }

    void TearDown() override
    {
        if (frmPackList* w = SingleWindow<frmPackList>::current())
            w->close();
        if (frmPack* w = SingleWindow<frmPack>::current())
            w->close();
        // Closing only schedules deletion; sending the posted DeferredDelete events destroys the
        // windows now, so SingleWindow current() is null when the next test opens one.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // A test may install an opener whose lambda holds references to its locals; clearing it
        // keeps a later test from calling it.
        frmPack::setJobEditorOpener({});
        ProgramFolderTest::TearDown();
    }

    // AddNew makes the new job the store's current one, so the setters that follow fill that job.
    // The state goes into the Schedule field, and the file "COLLECTION" makes the job a
    // collection.
    QString addJob(const QString& name, const QString& state,
                   const QString& file = QStringLiteral("/r/x.rpt"))
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        s.setName(name);
        s.setFile(file);
        s.setSchedule(state);
        return s.ReportID();
    }
    // Appends one collection-table row and fills it through the current-row setters; the member id
    // need not name a job, as the member "99" in the first test shows.
    void addMember(const QString& collection, const QString& member)
    {
        clsSchedule& s = qxShared::Schedule();
        s.NewCollectionItem();
        s.setCollectionID(collection);
        s.setCollectionItem(member);
    }
    // The collection table as "collection:member" texts, in table order.
    static QStringList table()
    {
        clsSchedule& s = qxShared::Schedule();
        QStringList rows;
        // Reading moves the store's current collection row, so a caller cannot rely on the
        // collection position after calling this.
        for (int i = 0; i < s.CollectionCount(); ++i) {
            s.CollectionPosition(i);
            rows.append(s.CollectionID() + u':' + s.CollectionItem());
        }
        return rows;
    }
    static QStringList column(QTableWidget* grid, int c)
    {
        QStringList texts;
        // A cell with no item reads as an empty text.
        for (int r = 0; r < grid->rowCount(); ++r)
            texts.append(grid->item(r, c) ? grid->item(r, c)->text() : QString());
        return texts;
    }
};

// Two collections whose member rows interleave: reordering and removing members of one leaves
// the other's rows, members and order as they were.
TEST_F(CollectionEditorTest, InterleavedCollectionsAreReorderedAndRemovedApart)
{
    const QString a = addJob(QStringLiteral("Alpha"), QStringLiteral("N"), QStringLiteral("COLLECTION"));
    const QString b = addJob(QStringLiteral("Beta"), QStringLiteral("N"), QStringLiteral("COLLECTION"));
    const QString j1 = addJob(QStringLiteral("One"), QStringLiteral("C"));
    const QString j2 = addJob(QStringLiteral("Two"), QStringLiteral("C"));
    const QString j3 = addJob(QStringLiteral("Three"), QStringLiteral("Y"));
    // The table rows interleave: 0 a:j1, 1 b:j3, 2 a:j2, 3 b:j1, 4 a:j3, 5 a:99, where 99 names no
    // job.
    addMember(a, j1);
    addMember(b, j3);
    addMember(a, j2);
    addMember(b, j1);
    addMember(a, j3);
    addMember(a, QStringLiteral("99"));

    frmPack& w = frmPack::openCollection(a);
    EXPECT_EQ(w.findChild<QLabel*>(QStringLiteral("lPackID"))->text(), a);
    EXPECT_EQ(w.findChild<QLineEdit*>(QStringLiteral("txtPack"))->text(), QStringLiteral("Alpha"));
    // The editor lists only a's rows, stepped from 1; the row column keeps each one's table index
    // (0, 2, 4, 5), and 99, having no job, shows as Missing with a Lost Report file.
    EXPECT_EQ(column(tableOf(w), frmPack::kStepColumn), QStringList({"1", "2", "3", "4"}));
    EXPECT_EQ(column(tableOf(w), frmPack::kNameColumn), QStringList({"One", "Two", "Three", "Missing"}));
    EXPECT_EQ(column(tableOf(w), frmPack::kFileColumn).last(), QStringLiteral("Lost Report"));
    EXPECT_EQ(column(tableOf(w), frmPack::kRowColumn), QStringList({"0", "2", "4", "5"}));

    // One command on one grid row, the whole table expected after it, and the grid's current row
    // afterwards, or -1 where it is not checked.
    struct Step
    {
        const char* command;
        int row;
        QStringList table;
        int currentAfter;
    };
    // The first two steps are the edges: moving the first row up or the last down changes nothing.
    // Moving grid row 0 down swaps a:j1 at table row 0 with a's next member a:j2 at row 2, leaving
    // b:j3 between them in place; grid row 2 (a:j3, table row 4) then moves up past b:j1 to swap
    // with a:j1 at row 2. The removals take grid row 3 (a:99), then grid row 0 (a:j2).
    const Step steps[] = {
        {"mnuMoveUp",
         0,
         {a + ":" + j1, b + ":" + j3, a + ":" + j2, b + ":" + j1, a + ":" + j3, a + ":99"},
         0},
        {"mnuMoveDown",
         3,
         {a + ":" + j1, b + ":" + j3, a + ":" + j2, b + ":" + j1, a + ":" + j3, a + ":99"},
         3},
        {"mnuMoveDown",
         0,
         {a + ":" + j2, b + ":" + j3, a + ":" + j1, b + ":" + j1, a + ":" + j3, a + ":99"},
         1},
        {"mnuMoveUp",
         2,
         {a + ":" + j2, b + ":" + j3, a + ":" + j3, b + ":" + j1, a + ":" + j1, a + ":99"},
         1},
        {"mnuRemove", 3, {a + ":" + j2, b + ":" + j3, a + ":" + j3, b + ":" + j1, a + ":" + j1}, -1},
        {"mnuRemove", 0, {b + ":" + j3, a + ":" + j3, b + ":" + j1, a + ":" + j1}, -1},
    };
    // Each removal asks first; answering Yes lets it go through.
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    for (const Step& step : steps) {
        SCOPED_TRACE(std::string(step.command) + " " + std::to_string(step.row));
        // Clicking the id column makes that grid row current, the row the command then acts on.
        UserInput::clickCell(tableOf(w), step.row, frmPack::kIdColumn);
        UserInput::trigger(w, step.command);
        EXPECT_EQ(table(), step.table);
        if (step.currentAfter >= 0) {
            EXPECT_EQ(tableOf(w)->currentRow(), step.currentAfter);
        }
    }
    // Only the two removals showed a message; the moves ask nothing.
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_EQ(m_messages.shown[0].text,
              QStringLiteral("Confirm you wish to remove report from the Collection?"));
    // The first removal was member 99, so the box is titled with the name its grid row showed.
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Missing"));
    EXPECT_EQ(m_messages.shown[0].buttons, MessageService::YesNo);
    EXPECT_EQ(m_messages.shown[0].defaultAnswer, MessageService::AnswerNo); // Enter removes nothing
    EXPECT_EQ(column(tableOf(w), frmPack::kIdColumn), QStringList({j3, j1}));
    // The member jobs themselves are untouched.
    ASSERT_TRUE(makeCurrent(j2));
    // Removal drops only the collection row: j2 keeps its C state.
    EXPECT_EQ(qxShared::Schedule().Schedule(), QStringLiteral("C"));

    // A grid that no longer matches the table (a row removed elsewhere) acts on nothing.
    qxShared::Schedule().CollectionDeleteRow(1);
    UserInput::clickCell(tableOf(w), 0, frmPack::kIdColumn);
    UserInput::trigger(w, "mnuMoveDown");
    UserInput::trigger(w, "mnuRemove");
    EXPECT_EQ(table(), QStringList({b + ":" + j3, b + ":" + j1, a + ":" + j1}));

    // Answering No removes nothing.
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    UserInput::trigger(w, "mnuRemove");
    EXPECT_EQ(table().size(), 3);
}

TEST_F(CollectionEditorTest, NewAndSaveWriteTheCollectionEntry)
{
    const QString job = addJob(QStringLiteral("Sales"), QStringLiteral("N"));
    frmPack& w = SingleWindow<frmPack>::show();
    // The new collection is written at once: the store holds two jobs and the schedule file names
    // COLLECTION before any save command.
    UserInput::trigger(w, "mnuNewCollection");
    clsSchedule& s = qxShared::Schedule();
    ASSERT_EQ(s.Count(), 2);
    // The new job's id is read from the window's label.
    const QString id = child<QLabel>(w, "lPackID")->text();
    ASSERT_TRUE(makeCurrent(id));
    EXPECT_EQ(s.Name(), QStringLiteral("New Collection"));
    EXPECT_EQ(s.File(), QStringLiteral("COLLECTION"));
    EXPECT_EQ(s.Schedule(), QStringLiteral("N"));
    EXPECT_EQ(s.FreqTimes(), QStringLiteral("1"));
    EXPECT_EQ(s.Frequency(), QStringLiteral("W"));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("COLLECTION"));
    EXPECT_EQ(tableOf(w)->rowCount(), 0);

    UserInput::typeInto(child(w, "txtPack"), QStringLiteral("Month end"));
    UserInput::typeInto(child(w, "txtField"), QStringLiteral("EMEA"));
    s.setPosition(0); // another window moved the current job
    // Saving goes by the window's collection id, not by the store's current row: the collection
    // gets the typed name and EMEA, and Sales, the current job, keeps its own name.
    UserInput::trigger(w, "mnuSaveCollection");
    ASSERT_TRUE(makeCurrent(id));
    EXPECT_EQ(s.Name(), QStringLiteral("Month end"));
    EXPECT_EQ(currentJob(s).CollectionName(), QStringLiteral("EMEA"));
    ASSERT_TRUE(makeCurrent(job));
    EXPECT_EQ(s.Name(), QStringLiteral("Sales"));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("Month end"));

    // A collection deleted meanwhile is not saved: the message, and the window stays.
    frmPack& again = frmPack::openCollection(id);
    // The collection leaves the store while its editor is still open.
    s.Delete(id);
    UserInput::trigger(again, "mnuSaveCollection");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Report Collection"));
    // The refused save leaves this editor open as the single instance, and the count shows the
    // collection stays deleted.
    EXPECT_EQ(SingleWindow<frmPack>::current(), &again);
    EXPECT_EQ(s.Count(), 1);

    // Set Schedule and Set Destination hand the job editor the job's report id.
    QStringList opened;
    // The opener records each report id instead of opening an editor.
    frmPack::setJobEditorOpener([&](const QString& reportId) { opened.append(reportId); });
    const QString coll = addJob(QStringLiteral("C"), QStringLiteral("N"), QStringLiteral("COLLECTION"));
    addMember(coll, job);
    frmPack& third = frmPack::openCollection(coll);
    // Set Schedule passes the collection's own id; Set Destination passes the id of the clicked
    // member row.
    UserInput::trigger(third, "mnuScheduleCollection");
    UserInput::clickCell(tableOf(third), 0, frmPack::kIdColumn);
    UserInput::trigger(third, "mnuSetDest");
    EXPECT_EQ(opened, QStringList({coll, job}));
}

// The picker's views, by run state; collections are never listed.
TEST_F(CollectionEditorTest, PickerViewsFilterByRunState)
{
    // One view name, file and run state, and whether a job with them is listed in that view.
    struct Case
    {
        const char* view;
        const char* file;
        const char* state;
        bool listed;
    };
    // An empty view acts as All; Unscheduled takes every state but Y, the empty one included;
    // Collected takes only C. View and state are matched case for case, so "scheduled" or "y"
    // match nothing, and a COLLECTION file is never listed.
    const Case cases[] = {
        {"", "/r/a.rpt", "N", true},
        {"All", "/r/a.rpt", "Y", true},
        {"All", "COLLECTION", "N", false},
        {"Scheduled", "/r/a.rpt", "Y", true},
        {"Scheduled", "/r/a.rpt", "C", false},
        {"Unscheduled", "/r/a.rpt", "N", true},
        {"Unscheduled", "/r/a.rpt", "C", true},
        {"Unscheduled", "/r/a.rpt", "Y", false},
        {"Unscheduled", "/r/a.rpt", "", true},
        {"Collected", "/r/a.rpt", "C", true},
        {"Collected", "/r/a.rpt", "N", false},
        {"Collected", "COLLECTION", "C", false},
        {"scheduled", "/r/a.rpt", "Y", false},
        {"Scheduled", "/r/a.rpt", "y", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.view) + "/" + c.file + "/" + c.state);
        EXPECT_EQ(CollectionMembers::matchesView(QLatin1String(c.view), QLatin1String(c.file),
                                                 QLatin1String(c.state)),
                  c.listed);
    }

    const QString coll = addJob(QStringLiteral("Coll"), QStringLiteral("N"), QStringLiteral("COLLECTION"));
    const QString y = addJob(QStringLiteral("Active"), QStringLiteral("Y"));
    const QString n = addJob(QStringLiteral("Held"), QStringLiteral("N"));
    const QString c = addJob(QStringLiteral("Member"), QStringLiteral("C"));
    // The picker for coll leaves coll itself out; each view below is checked through the id
    // column, in the order the jobs were added.
    frmPackList& w = frmPackList::openFor(coll, QStringLiteral("Coll"));
    const struct
    {
        const char* item;
        QStringList ids;
    } views[] = {{"mnuViewAll", {y, n, c}},
                 {"mnuViewScheduled", {y}},
                 {"mnuViewUnscheduled", {n, c}},
                 {"mnuViewCollected", {c}}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.item);
        UserInput::trigger(w, v.item);
        EXPECT_EQ(column(tableOf(w), frmPackList::kIdColumn), v.ids);
    }
    // The view chosen last is the one a new picker opens with.
    w.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmPackList& reopened = frmPackList::openFor(coll, QStringLiteral("Coll"));
    // Collected was chosen last, so the fresh picker lists only c.
    EXPECT_EQ(column(tableOf(reopened), frmPackList::kIdColumn), QStringList({c}));
    // Leaves the view on All, the view a later picker then opens with.
    UserInput::trigger(reopened, "mnuViewAll");
}

TEST_F(CollectionEditorTest, PickerAddsMarkedJobsInListOrder)
{
    const QString coll =
        addJob(QStringLiteral("Month end"), QStringLiteral("N"), QStringLiteral("COLLECTION"));
    const QString y = addJob(QStringLiteral("Active"), QStringLiteral("Y"));
    const QString n = addJob(QStringLiteral("Held"), QStringLiteral("N"));
    const QString other = addJob(QStringLiteral("Other"), QStringLiteral("N"));
    // other belongs to collection 77 while its state stays N, so the All view lists it beside the
    // two plain jobs.
    addMember(QStringLiteral("77"), other);
    frmPack& editor = frmPack::openCollection(coll);
    UserInput::typeInto(child(editor, "txtPack"), QStringLiteral("Typed name"));
    UserInput::trigger(editor, "mnuAddReport");
    frmPackList* picker = SingleWindow<frmPackList>::current();
    ASSERT_NE(picker, nullptr);
    UserInput::trigger(*picker, "mnuViewAll");
    ASSERT_EQ(column(tableOf(picker), frmPackList::kIdColumn), QStringList({y, n, other}));

    // Marks: the third row, then the first; a row clicked twice is unmarked again.
    picker->toggleMark(2);
    picker->toggleMark(0);
    picker->toggleMark(1);
    picker->toggleMark(1);
    // A marked row's file cell turns pure green (0, 255, 0).
    EXPECT_EQ(tableOf(picker)->item(0, frmPackList::kFileColumn)->background().color(), QColor(0, 255, 0));

    // No to the confirmation adds nothing and keeps the marks; the count in the text is the two
    // marked rows, and the title is the editor's typed, unsaved name.
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    UserInput::trigger(*picker, "mnuAddCollection");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Typed name"));
    EXPECT_EQ(m_messages.shown[0].text,
              QStringLiteral("Confirm you wish to load 2\nreports into this collection"));
    EXPECT_EQ(table(), QStringList({"77:" + other}));
    EXPECT_TRUE(picker->isMarked(0));

    // With no answer function set, the add goes ahead.
    m_messages.answer = {};
    UserInput::trigger(*picker, "mnuAddCollection");
    // New rows follow list order, y then other, not marking order, and other also stays in 77.
    EXPECT_EQ(table(), QStringList({"77:" + other, coll + ":" + y, coll + ":" + other}));
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A successful add closes the picker; its deletion is deferred, hence the flush first.
    EXPECT_EQ(SingleWindow<frmPackList>::current(), nullptr);
    EXPECT_EQ(column(tableOf(editor), frmPack::kIdColumn), QStringList({y, other}));
    // Unsaved typed texts survive the refresh.
    EXPECT_EQ(editor.findChild<QLineEdit*>(QStringLiteral("txtPack"))->text(), QStringLiteral("Typed name"));
    clsSchedule& s = qxShared::Schedule();
    ASSERT_TRUE(makeCurrent(y));
    EXPECT_EQ(s.Schedule(), QStringLiteral("Y"));
    ASSERT_TRUE(makeCurrent(other));
    // Joining the collection changed other from N to C, while y keeps Y and the unmarked n keeps
    // N.
    EXPECT_EQ(s.Schedule(), QStringLiteral("C"));
    ASSERT_TRUE(makeCurrent(n));
    EXPECT_EQ(s.Schedule(), QStringLiteral("N"));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains(coll.toUtf8()));

    UserInput::clickCell(tableOf(editor), 1, frmPack::kIdColumn);
    editor.resize(640, 300);

    // Nothing marked: Yes still saves, closes the picker and shows the collection, opening the
    // editor when it was closed.
    editor.close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // With the schedule file deleted, its presence afterwards shows the add saved even with
    // nothing marked.
    QFile::remove(pathOf(QStringLiteral("Quilvex.XML")));
    frmPackList& again = frmPackList::openFor(coll, QStringLiteral("Month end"));
    UserInput::trigger(again, "mnuAddCollection");
    EXPECT_EQ(m_messages.shown.last().text,
              QStringLiteral("Confirm you wish to load 0\nreports into this collection"));
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Quilvex.XML"))));
    // No editor was open, so the add opened one on coll, listing the members saved above.
    ASSERT_NE(SingleWindow<frmPack>::current(), nullptr);
    EXPECT_EQ(child<QLabel>(SingleWindow<frmPack>::current(), "lPackID")->text(), coll);
    EXPECT_EQ(column(tableOf(SingleWindow<frmPack>::current()), frmPack::kIdColumn), QStringList({y, other}));
}

// Opened fresh, the collection editor and the picker show every name and file whole, on one line.
TEST_F(CollectionEditorTest, NamesAndFilesShowWholeWhenTheWindowsOpen)
{
    const QString coll =
        addJob(QStringLiteral("Month end"), QStringLiteral("N"), QStringLiteral("COLLECTION"));
    const QString first =
        addJob(QStringLiteral("Customers and large orders of the northern region"), QStringLiteral("C"),
               QStringLiteral("Reports/Regional/CustomerOrdersNorth.rpt"));
    const QString second = addJob(QStringLiteral("Cancelled orders"), QStringLiteral("C"),
                                  QStringLiteral("Reports/OrdersByStatusAndRegionWithTotals.rpt"));
    addMember(coll, first);
    addMember(coll, second);
    // The picker opens with the view chosen last: all jobs.
    UserInput::trigger(frmPackList::openFor(coll, QStringLiteral("Month end")), "mnuViewAll");
    SingleWindow<frmPackList>::current()->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmPack& editor = frmPack::openCollection(coll);
    frmPackList& picker = frmPackList::openFor(coll, QStringLiteral("Month end"));
    // Lets pending layout and resize events run before the columns are measured.
    QCoreApplication::processEvents();
    const struct
    {
        const char* window;
        QTableWidget* grid;
        int name;
        int file;
    } grids[] = {{"editor", tableOf(editor), frmPack::kNameColumn, frmPack::kFileColumn},
                 {"picker", tableOf(picker), frmPackList::kNameColumn, frmPackList::kFileColumn}};
    // For each name and file cell: no wrapping, a column at least as wide as the text needs, and a
    // right edge inside the viewport, so no part is scrolled out of sight.
    for (const auto& g : grids) {
        SCOPED_TRACE(g.window);
        ASSERT_GE(g.grid->rowCount(), 2);
        EXPECT_FALSE(g.grid->wordWrap());
        for (int r = 0; r < g.grid->rowCount(); ++r) {
            for (const int c : {g.name, g.file}) {
                const QModelIndex index = g.grid->model()->index(r, c);
                EXPECT_GE(g.grid->visualRect(index).width(), g.grid->sizeHintForIndex(index).width())
                    << g.grid->item(r, c)->text().toStdString();
                EXPECT_LE(g.grid->visualRect(index).right(), g.grid->viewport()->width())
                    << g.grid->item(r, c)->text().toStdString();
            }
        }
    }
}

TEST_F(CollectionEditorTest, AFullCollectionTableRefusesTheWholeAdd)
{
    const QString coll = addJob(QStringLiteral("Big"), QStringLiteral("N"), QStringLiteral("COLLECTION"));
    const QString j1 = addJob(QStringLiteral("One"), QStringLiteral("N"));
    const QString j2 = addJob(QStringLiteral("Two"), QStringLiteral("N"));
    // Fills the table with rows of collection 5 to one short of the limit, leaving room for one
    // member while two will be marked.
    while (qxShared::Schedule().CollectionCount() < clsSchedule::kMaxCollections - 1)
        addMember(QStringLiteral("5"), j1);
    frmPackList& picker = frmPackList::openFor(coll, QStringLiteral("Big"));
    UserInput::trigger(picker, "mnuViewAll");
    picker.toggleMark(0);
    picker.toggleMark(1);
    UserInput::trigger(picker, "mnuAddCollection");
    // The confirmation comes first, then the refusal.
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_EQ(m_messages.shown[1].title, QStringLiteral("Add Reports to Collection"));
    // Nothing was added, not even the one job that would fit, the picker stays open, and j2's
    // state is still N.
    EXPECT_EQ(qxShared::Schedule().CollectionCount(), clsSchedule::kMaxCollections - 1);
    EXPECT_EQ(SingleWindow<frmPackList>::current(), &picker);
    ASSERT_TRUE(makeCurrent(j2));
    EXPECT_EQ(qxShared::Schedule().Schedule(), QStringLiteral("N"));
}

} // namespace
