/*
 * Tests the table-mapping dialog, whose grid shows every row of the shared map as report, original
 * table and new table. Examine Report adds the current job's tables, Insert and Delete edit rows,
 * and Save checks the rows, replaces the shared map and writes TableMap.XML. The fixture copies
 * the sample reports and data, closes pooled ODBC connections, points the shared connection store
 * at the test folder, seeds the map with two rows and adds one job. That job names its report by a
 * relative, backslashed path in another case. Grid edits reach the shared map only through Save.
 */
#include "ScheduledJobs.h"
#include "DialogFixture.h"

#include "engine/JobDispatch.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "ui/GridEditing.h"
#include "ui/main/frmTableMap.h"

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QHeaderView>
#include <QLineEdit>
#include <QProcess>
#include <QTableWidget>
#include <QTest>

namespace {

class TableMapTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        copySample(QStringLiteral("Reports"));
        copySample(QStringLiteral("Data"));
        QDir(folder()).mkpath(QStringLiteral("Out"));
        // Connections pooled by an earlier test could still point at another folder's database, so
        // the pool is closed before this test's data is used.
        OdbcPool::closeAll();
        clsConnect& connections = qxShared::Connect();
        connections.Clear();
        connections.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        clsMap& map = qxShared::Map();
        map.Clear();
        // One row is tied to report "7" and one has no report ID, so the grid's first column shows
        // both filled and blank report cells.
        addMapRow("7", "Sales", "Sales2026");
        addMapRow("", "Stock", "StockArchive");
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        // The job's ID is kept so tests can open the dialog for it and find it again with
        // Schedule().Find.
        m_id = s.ReportID();
        s.setName(QStringLiteral("Open orders"));
        s.setFile(QStringLiteral("reports\\ordersbystatus.RPT")); // relative, other case and "\"
        currentJob(s).setDest(QStringLiteral("D"));
        currentJob(s).setOutputFormat(QStringLiteral("CSV File"));
    }
    void TearDown() override
    {
        // The pool is closed again so the copied database is not held open when the test folder is
        // removed.
        OdbcPool::closeAll();
        qxShared::Connect().Clear();
        qxShared::Map().Clear();
        DialogTest::TearDown();
    }

    static void addMapRow(const char* id, const char* from, const char* to)
    {
        clsMap& map = qxShared::Map();
        map.AddNew();
        map.setReportID(QLatin1String(id));
        map.setOriginalTable(QLatin1String(from));
        map.setNewTable(QLatin1String(to));
    }

    // Joins each grid row's three cells with "|", in the same form as mapRows, so the grid and the
    // shared map compare line for line.
    static QStringList gridRows(frmTableMap& w)
    {
        QStringList rows;
        for (int r = 0; r < tableOf(w)->rowCount(); ++r)
            rows << GridEditing::cellText(tableOf(w), r, 0) + u'|' + GridEditing::cellText(tableOf(w), r, 1) +
                        u'|' + GridEditing::cellText(tableOf(w), r, 2);
        return rows;
    }

    static QStringList mapRows()
    {
        QStringList rows;
        clsMap& map = qxShared::Map();
        // Locate moves the map's current row, so each field read returns row i's values.
        for (int16_t i = 0; i < map.Count(); ++i) {
            map.Locate(i);
            rows << map.ReportID() + u'|' + map.OriginalTable() + u'|' + map.NewTable();
        }
        return rows;
    }

    // Types the text into a cell through the overlay editor a double-click opens, leaving the
    // edit open.
    static void typeInto(frmTableMap& w, int row, int column, const QString& text)
    {
        // The double-click opens the overlay editor named txtEdit, and the text is typed there
        // rather than into the cell itself.
        UserInput::doubleClickCell(tableOf(w), row, column);
        UserInput::typeInto(child<QLineEdit>(w, "txtEdit"), text);
    }

    // Set in SetUp to the new job's report ID.
    QString m_id;
};

TEST_F(TableMapTest, TheGridListsTheWholeMapAndSavesItsEditedRows)
{
    frmTableMap& w = frmTableMap::showWindow(m_id, qxShared::Schedule().File());
    EXPECT_EQ(gridRows(w), (QStringList{"7|Sales|Sales2026", "|Stock|StockArchive"}));
    EXPECT_EQ(tableOf(w)->horizontalHeaderItem(2)->text(), QStringLiteral("New Database"));

    UserInput::trigger(w, "mnuExamine");
    UserInput::trigger(w, "mnuExamine"); // twice: both copies stay
    const QString row = m_id + QStringLiteral("|Orders|Orders");
    // Examine gives each table of the job's report the job's ID and the same name on both sides;
    // here the only table is Orders.
    EXPECT_EQ(gridRows(w), (QStringList{"7|Sales|Sales2026", "|Stock|StockArchive", row, row}));
    EXPECT_EQ(mapRows().size(), 2) << "the shared map changes only at Save";

    // Trace: two blank rows make six rows. Customers is typed into the sixth, and deleting the
    // current row 1 removes the Stock row, leaving five.
    UserInput::trigger(w, "mnuInsertMap");
    UserInput::trigger(w, "mnuInsertMap");
    typeInto(w, 5, 1, QStringLiteral("Customers"));
    UserInput::clickCell(tableOf(w), 1, 0); // leaving the cell commits the edit into row 6
    UserInput::trigger(w, "mnuDelMap");     // row 2 goes
    EXPECT_EQ(gridRows(w), (QStringList{"7|Sales|Sales2026", row, row, "||", "|Customers|"}));
    // Selects the second copy of the examined row, so the next delete leaves four rows: Sales, one
    // examined row, a blank row and the Customers row.
    UserInput::clickCell(tableOf(w), 2, 0);
    UserInput::trigger(w, "mnuDelMap");
    // An edit still open when Save is chosen is taken over.
    typeInto(w, 3, 2, QStringLiteral("CustomersEU"));
    UserInput::trigger(w, "mnuSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    // The blank row is missing from the saved map, so rows left wholly empty are dropped at Save.
    EXPECT_EQ(mapRows(), (QStringList{"7|Sales|Sales2026", row, "|Customers|CustomersEU"}));
    const QString file = QString::fromUtf8(readFile(QStringLiteral("TableMap.XML")));
    EXPECT_TRUE(file.contains(QStringLiteral("CustomersEU"))) << qPrintable(file);
    // Stock was deleted in the grid, so Save replaces the map instead of merging with it.
    EXPECT_FALSE(file.contains(QStringLiteral("Stock")));
}

// The report column is as wide as every report it shows: the map's, Examine Report's and one
// typed into it; it opens no narrower than its heading.
TEST_F(TableMapTest, TheReportColumnShowsEveryReportWhole)
{
    const QString stored = QStringLiteral("Regional sales, every month");
    // The report cell takes any text, so a long stored name tests the column's width.
    addMapRow(stored.toUtf8().constData(), "Sales", "SalesArchive");
    frmTableMap& w = frmTableMap::showWindow(m_id, qxShared::Schedule().File());
    // The window is shown and activated so column widths and clicks behave as they do on screen.
    w.show();
    QApplication::setActiveWindow(&w);
    QTableWidget* grid = tableOf(w);
    // Finds the first row whose report cell holds the text. The cell must be at least as wide as
    // its size hint, and the column wider than the text's drawn width. A missing row fails the
    // test.
    const auto expectWhole = [grid](const QString& text) {
        for (int r = 0; r < grid->rowCount(); ++r) {
            if (GridEditing::cellText(grid, r, 0) != text)
                continue;
            const QModelIndex index = grid->model()->index(r, 0);
            EXPECT_GE(grid->visualRect(index).width(), grid->sizeHintForIndex(index).width())
                << qPrintable(text);
            EXPECT_GT(grid->columnWidth(0), grid->fontMetrics().horizontalAdvance(text)) << qPrintable(text);
            return;
        }
        ADD_FAILURE() << "no row shows " << qPrintable(text);
    };
    EXPECT_GE(grid->columnWidth(0), grid->horizontalHeader()->sectionSizeHint(0));
    expectWhole(stored);

    const QString typed = QStringLiteral("Stock of every warehouse and every shelf, counted at night");
    UserInput::trigger(w, "mnuInsertMap");
    // The single click on the new row's report cell makes it current, so the typed keys start an
    // edit there.
    UserInput::clickCell(grid, grid->rowCount() - 1, 0);
    UserInput::typeText(typed);
    UserInput::clickCell(grid, 0, 1); // leaving the cell takes the text
    expectWhole(typed);
    UserInput::trigger(w, "mnuExamine");
    // The job's ID is added by Examine, so the column must also grow for text that no edit typed.
    expectWhole(m_id);
    w.close();
}

// The current cell a click makes shows in cyan, and no selection covers it in another colour.
TEST_F(TableMapTest, TheCurrentCellIsCyan)
{
    frmTableMap& w = frmTableMap::showWindow(m_id, qxShared::Schedule().File());
    QTableWidget* grid = tableOf(w);
    // A real mouse click, not a programmatic setCurrentCell, so the colouring and selection the
    // grid applies on clicks are tested.
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                      grid->visualRect(grid->model()->index(1, 2)).center());
    EXPECT_EQ(grid->currentRow(), 1);
    EXPECT_EQ(grid->currentColumn(), 2);
    // Cyan as red 0, green 255, blue 255.
    EXPECT_EQ(grid->item(1, 2)->background().color(), QColor(0, 255, 255));
    EXPECT_FALSE(grid->selectionModel()->hasSelection());
}

TEST_F(TableMapTest, RowsWithoutTheTableTheyReplaceAndUnreadableReportsAreReported)
{
    // Made without showWindow, so the report ID is set directly; the map rows still come from the
    // shared map.
    frmTableMap w;
    w.show();
    w.sRptID = m_id;
    // Clearing the original table of row index 1 leaves a row with only a new table. The message
    // counts rows from one, so it says "Row 2".
    typeInto(w, 1, 1, QString());
    UserInput::trigger(w, "mnuSave");
    EXPECT_EQ(takeMessages(),
              QStringList{"Table Mapping: Row 2 maps to \"StockArchive\" but names no Database to replace. "
                          "Please enter the Database or clear the row."});
    // The refused Save leaves the shared map at its two rows and writes no file.
    EXPECT_EQ(mapRows().size(), 2);
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("TableMap.XML"))));

    // A file that exists but cannot be opened as a report makes Examine report an error and add no
    // rows.
    writeText(QStringLiteral("Reports/Broken.rpt"), "not a report");
    // Find makes the job current, so setFile changes this job's file.
    qxShared::Schedule().Find(m_id);
    qxShared::Schedule().setFile(pathOf(QStringLiteral("Reports/Broken.rpt")));
    UserInput::trigger(w, "mnuExamine");
    const QStringList messages = takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Table Mapping: The tables of ")))
        << qPrintable(messages[0]);
    EXPECT_EQ(tableOf(w)->rowCount(), 2);

    // A job whose file is gone adds nothing.
    qxShared::Schedule().Find(m_id);
    qxShared::Schedule().setFile(pathOf(QStringLiteral("Reports/Gone.rpt")));
    UserInput::trigger(w, "mnuExamine");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(tableOf(w)->rowCount(), 2);
}

// A table mapped in the dialog is the table the job's next run reads.
TEST_F(TableMapTest, AMappedTableIsUsedByTheNextRun)
{
    // Builds OrdersFew from the first two open orders, then prints how many open orders the full
    // table has. The test then relies on a mapped run returning exactly two open orders.
    QProcess sqlite;
    sqlite.start(
        QStringLiteral("sqlite3"),
        {pathOf(QStringLiteral("Data/sample.db")),
         QStringLiteral("CREATE TABLE \"OrdersFew\" AS SELECT * FROM \"Orders\" WHERE \"Status\" = 'Open' "
                        "ORDER BY \"OrderID\" LIMIT 2; "
                        "SELECT COUNT(*) FROM \"Orders\" WHERE \"Status\" = 'Open';")});
    // Waits up to 30 seconds for sqlite3; a timeout fails the test instead of reading partial
    // output.
    ASSERT_TRUE(sqlite.waitForFinished(30000));
    ASSERT_EQ(sqlite.exitCode(), 0) << sqlite.readAllStandardError().constData();
    const int open = sqlite.readAllStandardOutput().trimmed().toInt();
    ASSERT_GT(open, 2);

    // Points the job's output at a new file, runs it and returns the number of lines written.
    // Trimming first stops a final newline from counting as an extra line.
    auto run = [&](const char* name) {
        const QString out = pathOf(QStringLiteral("Out/") + QLatin1String(name));
        clsSchedule& s = qxShared::Schedule();
        s.Find(m_id);
        currentJob(s).setLocation(out);
        basQuilvex7::RunScheduleItem(m_id);
        return readFile(QStringLiteral("Out/") + QLatin1String(name)).trimmed().split('\n').size();
    };
    const qsizetype unmapped = run("before.csv");

    frmTableMap w;
    w.show();
    w.sRptID = m_id;
    UserInput::trigger(w, "mnuExamine");
    // The two seeded map rows plus the job's one table, Orders, which lands at index 2.
    ASSERT_EQ(tableOf(w)->rowCount(), 3);
    typeInto(w, 2, 2, QStringLiteral("OrdersFew"));
    UserInput::trigger(w, "mnuSave");
    ASSERT_TRUE(takeMessages().isEmpty());

    const qsizetype mapped = run("after.csv");
    // Trace: with 5 open orders, the mapped run writes 3 fewer lines. Lines the runs share, such
    // as headers, cancel out in the difference.
    EXPECT_EQ(unmapped - mapped, open - 2);
    clsLog& log = qxShared::Log();
    // The in-memory log is cleared and reloaded from the log file, so what the runs wrote to disk
    // is counted.
    log.Clear();
    log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    ASSERT_EQ(log.Count(), 2);
    // Entry index 1 is the second run, the one that read the mapped table.
    log.Locate(1);
    EXPECT_TRUE(log.LogText().contains(QStringLiteral("Successful output to"))) << qPrintable(log.LogText());
}

} // namespace
