/*
 * These tests drive the main window against a schedule and layout that each test writes into its
 * own program folder. They check the job grid, the caption, the Start/Stop and sort menus, row
 * painting, selection and deletion, and the timer tick that runs due jobs. They also check how
 * window and column sizes are read from and written to Form.XML. Before each test the fixture
 * empties and stops the shared schedule and resets the shared viewer to fixed column widths. Grid
 * row 0 is the heading, so store position p shows on grid row p+1 and on QTableWidget row p.
 */
#include "Controls.h"
#include "ScheduledJobs.h"
#include "TestSupport.h"
#include "UserInput.h"
#include "core/Clock.h"
#include "Unprivileged.h"
#include "platform/ProgramFolder.h"
#include "engine/ManagerMain.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"
#include "ui/WindowBase.h"
#include "ui/editors/frmPack.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMenuBar>
#include <QScrollBar>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>
#include <QTimer>
#include <QToolTip>

#include <algorithm>

namespace {

class MainWindowTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        QDir(folder()).mkdir(QStringLiteral("Web"));
        clsSchedule& schedule = qxShared::Schedule();
        emptySchedule(schedule);
        schedule.setBRunning(false);
        schedule.setStartTime(QString());
        schedule.setStopTime(QString());
        schedule.setBAutoRun(false);
        schedule.setXmlDir(folder());
        clsViewer& viewer = qxShared::Viewer();
        // The viewer is rebuilt from defaults before the fixed widths are set, so no layout from
        // an earlier test carries over.
        viewer = clsViewer();
        viewer.Initialise();
        // Widths are stored at 15 per pixel: 1980 shows as 132 pixels and 3000 as 200.
        viewer.lColDate = viewer.lColRun = 1980;
        viewer.lColDesc = viewer.lColFile = viewer.lColDest = 3000;
    }

    // The window tests' own schedule; the screenshot shows the schedule shipped in sample/.
    void loadSample(const QString& source = testDataPath(QStringLiteral("ui_main/Quilvex.XML")))
    {
        // QFile::copy does not overwrite an existing file, so this is meant for a folder that has
        // no Quilvex.XML yet.
        QFile::copy(source, pathOf(QStringLiteral("Quilvex.XML")));
        qxShared::Schedule().Load(pathOf(QStringLiteral("Quilvex.XML")));
    }

    // Returns null when the window has no action of that name.
    QAction* action(frmMain& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }
};

TEST_F(MainWindowTest, LoadFillsTheGridAndTheStartStopMenusFollowTheSchedule)
{
    loadSample();
    frmMain w;
    w.Form_Load();
    w.show();
    clsSchedule& schedule = qxShared::Schedule();
    ASSERT_GT(schedule.Count(), 1);
    // One heading row plus one row per job gives Count()+1 rows.
    ASSERT_EQ(w.gridRows(), schedule.Count() + 1);
    EXPECT_EQ(w.gridText(0, 1), QStringLiteral("Next Run"));
    schedule.setPosition(1);
    // Position 1 is the second job, which shows on grid row 2. Its columns are id, next run, name
    // and file, in that order.
    EXPECT_EQ(w.gridText(2, 0), schedule.ReportID());
    EXPECT_EQ(w.gridText(2, 1), schedule.NextRun());
    EXPECT_EQ(w.gridText(2, 2), schedule.Name());
    EXPECT_EQ(w.gridText(2, 3), schedule.File());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QuilvexMANAGER - File and Report Manager (stopped)"));
    EXPECT_EQ(w.NextEvent(), schedule.NextReportRun());
    EXPECT_EQ(w.NextWebUpdate(), QxDate::fromParts(2000, 1, 1));
    const auto* timer = w.findChild<QTimer*>(QStringLiteral("Timer"));
    ASSERT_TRUE(timer);
    EXPECT_TRUE(timer->isActive());

    // Starting the schedule changes the caption to "active: N", where N is ActiveCount(). It also
    // disables Start and enables Stop.
    UserInput::trigger(w, "mnuStartSchedule");
    EXPECT_TRUE(qxShared::Schedule().bRunning());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QuilvexMANAGER - File and Report Manager (active: %1)")
                                   .arg(qxShared::Schedule().ActiveCount()));
    EXPECT_FALSE(action(w, "mnuStartSchedule")->isEnabled());
    EXPECT_TRUE(action(w, "mnuStopSchedule")->isEnabled());
    UserInput::trigger(w, "mnuStopSchedule");
    EXPECT_FALSE(qxShared::Schedule().bRunning());
    EXPECT_TRUE(action(w, "mnuStartSchedule")->isEnabled());
}

TEST_F(MainWindowTest, PreviouslyActiveScheduleAsksAndNoStopsIt)
{
    loadSample();
    qxShared::Schedule().setBRunning(true);
    // Only the "Previously active" box is answered No; every other box gets its default answer.
    m_messages.answer = [](const MessageService::Box& box) {
        return box.title == QStringLiteral("Previously active") ? MessageService::AnswerNo
                                                                : box.defaultAnswer;
    };
    frmMain w;
    w.Form_Load();
    // Exactly one box is shown, and answering it No leaves the schedule stopped.
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_FALSE(qxShared::Schedule().bRunning());
}

TEST_F(MainWindowTest, EmptyScheduleFromTheTimerShowsNoBox)
{
    frmMain w;
    w.Form_Load();
    // Loading an empty schedule shows one box.
    EXPECT_EQ(m_messages.shown.size(), 1) << "the load tells of the empty schedule";
    w.Timer_Timer();
    qxShared::mainWindow().ViewTable();
    // The tick itself adds no box: the second box comes from the ViewTable call made outside a
    // tick.
    EXPECT_EQ(m_messages.shown.size(), 2) << "outside a tick it tells again";
    m_messages.shown.clear();
    // ViewTable now runs as a step inside the tick, where an empty schedule must stay silent.
    w.heartbeat().setInboxStep([&w] { w.ViewTable(); });
    qxShared::Schedule().setBRunning(true);
    w.Timer_Timer();
    EXPECT_TRUE(m_messages.shown.isEmpty());
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QuilvexMANAGER - File and Report Manager (active: 0)"));
}

// A clock set back shows in the caption from that tick on.
TEST_F(MainWindowTest, TheCaptionTellsOfAClockGoneBack)
{
    FixedClock clock(QxDate::fromParts(2027, 1, 18, 9, 0));
    // All time reads go through this fixed clock until the instance is reset at the end.
    Clock::setInstance(&clock);
    frmMain w;
    w.Form_Load();
    // The first tick records 18-Jan-2027 09:00. The second tick, at an earlier time, puts both
    // times into the caption in dd-MMM-yyyy HH:mm form.
    w.Timer_Timer();
    clock.set(QxDate::fromParts(2026, 12, 14, 9, 1));
    w.Timer_Timer();
    EXPECT_EQ(w.windowTitle(),
              QStringLiteral("QuilvexMANAGER - File and Report Manager (stopped) (clock went back "
                             "from 18-Jan-2027 09:00 to 14-Dec-2026 09:01)"));
    Clock::setInstance(nullptr);
}

TEST_F(MainWindowTest, SortingOrdersRowsAndHandsTheOrderToTheStore)
{
    clsSchedule& schedule = qxShared::Schedule();
    const char* rows[][3] = {
        {"10", "beta", "02-Jan-2027 09:00"}, {"9", "alpha", ""}, {"11", "Gamma", "01-Jan-2027 09:00"}};
    for (const auto& r : rows) {
        schedule.AddNew();
        // Sets the report id of the row just added, so each case knows the ids to expect.
        schedule.setRowField(schedule.Position(), clsSchedule::kReportID, QLatin1String(r[0]));
        schedule.setName(QLatin1String(r[1]));
        schedule.setNextRun(QLatin1String(r[2]));
    }
    frmMain w;
    w.Form_Load();
    const struct
    {
        int16_t key;
        QStringList ids;
    } cases[] = {
        {0, {"9", "10", "11"}},
        {1, {"11", "10", "9"}},
        {2, {"11", "9", "10"}}, // by character code: "Gamma" before "alpha" and "beta"
    };
    for (const auto& c : cases) {
        w.SortGrid(c.key);
        QStringList ids;
        for (int row = 1; row < w.gridRows(); ++row)
            ids.append(w.gridText(row, 0));
        EXPECT_EQ(ids, c.ids) << c.key;
        schedule.MoveFirst();
        // The sort also reorders the store, because its first record is the grid's first row.
        EXPECT_EQ(schedule.ReportID(), c.ids[0]);
        // The sort menu item that matches the key is checked.
        EXPECT_TRUE(action(w, c.key == 0   ? "mnuSortOrig"
                              : c.key == 1 ? "mnuSortDate"
                                           : "mnuSortDesc")
                        ->isChecked());
    }
    w.ViewTable();
    // After ViewTable refills the grid, its first row is "10", the first job added, not the first
    // row of the last sort.
    EXPECT_EQ(w.gridText(1, 0), QStringLiteral("10")) << "a refill shows store order";
}

TEST_F(MainWindowTest, SetScheduleAndRefreshRowPaintAndRewriteOneRow)
{
    loadSample();
    frmMain w;
    w.Form_Load();
    // Grid row 2 is QTableWidget row 1. The call paints that row and also moves the current cell
    // to row 2, column 5.
    w.SetSchedule(MainWindowLink::kProcessingColour, 2);
    EXPECT_EQ(tableOf(w)->item(1, 3)->background().color(), QColor(255, 0, 0));
    EXPECT_EQ(w.gridRow(), 2);
    EXPECT_EQ(w.gridCol(), 5);
    w.SetSchedule(MainWindowLink::kIdleColour, 2);
    EXPECT_EQ(tableOf(w)->item(1, 3)->background().color(), QColor(255, 255, 255));

    clsSchedule& schedule = qxShared::Schedule();
    schedule.Find(w.gridText(2, 0));
    schedule.setNextRun(QStringLiteral("01-Dec-2026 06:30"));
    // RefreshRow rewrites that one row from the store's current record, and NextEvent takes the
    // new time.
    w.RefreshRow(2);
    EXPECT_EQ(w.gridText(2, 1), QStringLiteral("01-Dec-2026 06:30"));
    EXPECT_EQ(w.NextEvent(), QxDate::fromParts(2026, 12, 1, 6, 30));
}

// Rows are selected as a user selects them (click and Shift+click, Shift+arrows, Ctrl+A), the
// selection shows, and Remove deletes exactly the selected jobs.
TEST_F(MainWindowTest, RowsAreSelectedByMouseAndKeysAndRemovedTogether)
{
    loadSample();
    // The fourth job ensures that a range over rows 1 to 3 still leaves at least one row
    // unselected.
    qxShared::Schedule().AddNew();
    qxShared::Schedule().setName(QStringLiteral("A fourth job"));
    frmMain w;
    w.Form_Load();
    w.show();
    QApplication::setActiveWindow(&w);
    QTableWidget* grid = tableOf(w);
    const int jobs = grid->rowCount();
    ASSERT_GE(jobs, 4);
    // Gives the centre of the row's name cell, in viewport coordinates, to click on.
    const auto cell = [grid](int row) { return grid->visualRect(grid->model()->index(row, 2)).center(); };
    const auto selectedRows = [grid] {
        QList<int> rows;
        for (const QModelIndex& index : grid->selectionModel()->selectedRows())
            rows.append(index.row());
        std::sort(rows.begin(), rows.end());
        return rows;
    };

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(1));
    EXPECT_EQ(selectedRows(), QList<int>({1}));
    QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier, cell(3));
    EXPECT_EQ(selectedRows(), QList<int>({1, 2, 3}));
    // Column 4 is selected as well, so a click selects the whole row.
    EXPECT_TRUE(grid->selectionModel()->isSelected(grid->model()->index(2, 4))) << "the whole row shows it";

    QTest::keyClick(grid, Qt::Key_A, Qt::ControlModifier);
    EXPECT_EQ(selectedRows().size(), jobs);

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell(2));
    QTest::keyClick(grid, Qt::Key_Up, Qt::ShiftModifier);
    QTest::keyClick(grid, Qt::Key_Up, Qt::ShiftModifier);
    // Clicking row 2 and pressing Shift+Up twice extends the selection up to row 0.
    EXPECT_EQ(selectedRows(), QList<int>({0, 1, 2}));

    // QTableWidget rows 0 to 2 hold gridText rows 1 to 3.
    const QStringList removed{w.gridText(1, 0), w.gridText(2, 0), w.gridText(3, 0)};
    const QString kept = w.gridText(4, 0);
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    UserInput::trigger(w, "mnuDeleteReport");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Delete Schedule Items"));
    // The confirmation text gives the number of selected items, here 3.
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("Confirm Delete of 3 items from the schedule"));
    clsSchedule& schedule = qxShared::Schedule();
    EXPECT_EQ(schedule.Count(), jobs - 3);
    for (const QString& id : removed)
        EXPECT_FALSE(schedule.Confirm(id)) << qPrintable(id);
    EXPECT_TRUE(schedule.Confirm(kept));
}

// A collection renamed in its editor shows its new title in the grid as soon as it is saved.
TEST_F(MainWindowTest, ARenamedCollectionShowsInTheGridWhenSaved)
{
    loadSample();
    clsSchedule& schedule = qxShared::Schedule();
    schedule.AddNew();
    const QString id = schedule.ReportID();
    schedule.setName(QStringLiteral("Month end"));
    // A file of "COLLECTION" marks the job as a collection, which frmPack can open.
    schedule.setFile(QStringLiteral("COLLECTION"));
    frmMain w;
    w.Form_Load();
    int row = 0;
    for (int r = 1; r < w.gridRows(); ++r)
        if (w.gridText(r, 0) == id)
            row = r;
    ASSERT_GT(row, 0);
    ASSERT_EQ(w.gridText(row, 2), QStringLiteral("Month end"));

    frmPack& editor = frmPack::openCollection(id);
    QLineEdit* title = editor.findChild<QLineEdit*>(QStringLiteral("txtPack"));
    ASSERT_NE(title, nullptr);
    QTest::mouseClick(title, Qt::LeftButton);
    // Ctrl+A selects the old title, so the typed text replaces it rather than being added to it.
    QTest::keyClick(title, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(title, QStringLiteral("Quarter end"));
    UserInput::trigger(editor, "mnuSaveCollection");
    // The grid row changes as soon as Save returns, with no refill or tick in between.
    EXPECT_EQ(w.gridText(row, 2), QStringLiteral("Quarter end"));
    // Deletes the editor, which was left for deferred deletion.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(MainWindowTest, ATickRunsTheDueJobWithItsRowPaintedAndTheCurrentCellPutBack)
{
    clsSchedule& schedule = qxShared::Schedule();
    for (const char* nextRun : {"01-Jan-2027 09:00", "14-Dec-2026 08:00"}) {
        schedule.AddNew();
        schedule.setFile(QStringLiteral("/bin/true"));
        schedule.setFrequency(QStringLiteral("Day(s)"));
        schedule.setFreqTimes(QStringLiteral("1"));
        schedule.setNextRun(QLatin1String(nextRun));
    }
    schedule.setBRunning(true);
    schedule.setBackupDate(QxDate::fromParts(2099, 1, 1));
    // With no sort column the grid keeps store order, so the job added second is on grid row 2.
    qxShared::Viewer().SortCol.clear();
    frmMain w;
    w.Form_Load();
    // The current cell is set here and must be the same after the tick.
    w.setGridRow(1);
    w.setGridCol(2);
    QStringList seen;
    // The callback replaces the job run. It records the id, the caption and the colour of grid row
    // 2 at the moment the job runs.
    w.heartbeat().setRunJob([&](const QString& id) {
        seen << id << w.windowTitle() << tableOf(w)->item(1, 4)->background().color().name();
    });
    w.Timer_Timer();
    // Only the job due on 14-Dec-2026 08:00 runs. During the run its row is red and the caption
    // says "processing".
    EXPECT_EQ(seen, (QStringList{w.gridText(2, 0),
                                 QStringLiteral("QuilvexMANAGER - File and Report Manager (processing)"),
                                 QStringLiteral("#ff0000")}));
    EXPECT_EQ(tableOf(w)->item(1, 4)->background().color(), QColor(255, 255, 255));
    // With a frequency of one day, the next run moves from 14-Dec-2026 08:00 to 15-Dec-2026 08:00.
    EXPECT_EQ(w.gridText(2, 1), QStringLiteral("15-Dec-2026 08:00")) << "the row shows the new next run";
    EXPECT_EQ(w.gridRow(), 1);
    EXPECT_EQ(w.gridCol(), 2);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("QuilvexMANAGER - File and Report Manager (active: 2)"));
}

TEST_F(MainWindowTest, LayoutIsKeptInFormXml)
{
    clsViewer& viewer = qxShared::Viewer();
    viewer.lLeft = 1500;
    viewer.lTop = 1500;
    viewer.lWidth = 9000;
    viewer.lHeight = 4500;
    viewer.lColDesc = 4500;
    viewer.Save(pathOf(QStringLiteral("Form.XML")));
    frmMain w;
    w.Form_Load();
    // 9000 stored units divided by 15 give 600 pixels, and lColDesc 4500 gives a column of 300.
    EXPECT_EQ(w.width(), 600);
    EXPECT_EQ(tableOf(w)->columnWidth(2), 300);
    tableOf(w)->setColumnWidth(3, 150);
    w.SaveViewerSettings();
    const QByteArray form = readFile(QStringLiteral("Form.XML"));
    // Column 3 set to 150 pixels is saved as 150 × 15 = 2250.
    EXPECT_TRUE(form.contains("<Viewer-ColFile>2250</Viewer-ColFile>")) << form.toStdString();
    EXPECT_TRUE(form.contains("<Viewer-State>Normal</Viewer-State>"));
}

// The layout is saved at every resize: a Form.XML that cannot be written is said once, then
// kept quiet until a save of it succeeds; the next failure is said again.
TEST_F(MainWindowTest, ALayoutThatCannotBeSavedIsSaidOnce)
{
    // Counts the "Not Saved" boxes and checks that each one names the Form.XML of the given
    // folder.
    const auto notSaved = [this](const QString& home) {
        int count = 0;
        for (const MessageService::Box& box : m_messages.shown) {
            if (box.title != QStringLiteral("Not Saved"))
                continue; // an empty schedule's own note
            EXPECT_TRUE(box.text.contains(home + QStringLiteral("/Form.XML"))) << box.text.toStdString();
            ++count;
        }
        return count;
    };
    // Each step grows the window by 7 × 5 pixels and processes events, so that the resize, and
    // with it a layout save, happens before the next step.
    const auto resizeSteps = [](frmMain& w, int steps) {
        for (int i = 0; i < steps; ++i) {
            w.resize(w.width() + 7, w.height() + 5);
            QCoreApplication::processEvents();
        }
    };
    const QString readOnlyHome = qEnvironmentVariable("QX_READONLY_HOME");
    // Taken in the child process: the program folder is one it cannot write to, and five saves
    // give one box.
    if (!readOnlyHome.isEmpty()) {
        ProgramFolder::setPath(readOnlyHome);
        frmMain w;
        w.Form_Load();
        w.show();
        resizeSteps(w, 5);
        EXPECT_EQ(notSaved(readOnlyHome), 1);
        return;
    }
    // Others may read and enter the folder but not write to it; the owner-only mode is restored
    // once the child has finished.
    QFile(folder()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                   QFile::ExeOther);
    // Runs the test in a child process with QX_READONLY_HOME set, so the child takes the branch
    // above.
    runInChild({{QStringLiteral("QX_READONLY_HOME"), folder()}});
    QFile(folder()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);

    // A folder in the file's place: said once; a save that succeeds ends the quiet.
    QDir(folder()).mkdir(QStringLiteral("Form.XML"));
    m_messages.shown.clear();
    frmMain w;
    w.Form_Load();
    w.show();
    resizeSteps(w, 3);
    EXPECT_EQ(notSaved(folder()), 1);
    // With the folder gone, the next resize saves the file, which ends the quiet.
    QDir(folder()).rmdir(QStringLiteral("Form.XML"));
    resizeSteps(w, 1);
    EXPECT_TRUE(readFile(QStringLiteral("Form.XML")).contains("<Viewer-Width>"));
    QFile::remove(pathOf(QStringLiteral("Form.XML")));
    QDir(folder()).mkdir(QStringLiteral("Form.XML"));
    resizeSteps(w, 3);
    // The new failure after a successful save shows a second box, bringing the count to 2.
    EXPECT_EQ(notSaved(folder()), 2);
    QDir(folder()).rmdir(QStringLiteral("Form.XML"));
}

TEST_F(MainWindowTest, FirstStartShowsEveryMenuAndEveryColumn)
{
    // No Form.XML yet: the layout start-up gives, a window too small for its menus and columns.
    clsViewer& viewer = qxShared::Viewer();
    // These are the sizes used when there is no Form.XML, together with narrow 1500-unit
    // (100-pixel) columns.
    viewer.lWidth = ManagerMain::kFirstLayoutWidth;
    viewer.lHeight = ManagerMain::kFirstLayoutHeight;
    viewer.lColDesc = viewer.lColFile = viewer.lColDest = 1500;
    loadSample();
    frmMain w;
    w.Form_Load();
    w.show();
    QCoreApplication::processEvents();
    for (QAction* menu : w.menuBar()->actions()) {
        const QRect place = w.menuBar()->actionGeometry(menu);
        // Every menu title must have a non-empty place that lies wholly inside the menu bar.
        EXPECT_TRUE(!place.isEmpty() && w.menuBar()->rect().contains(place)) << menu->text().toStdString();
    }
    EXPECT_EQ(tableOf(w)->horizontalScrollBar()->maximum(), 0) << "every column shows whole";
}

TEST_F(MainWindowTest, StoredSizeLargerThanTheScreensIsIgnoredAndNotKept)
{
    clsViewer& viewer = qxShared::Viewer();
    viewer.lLeft = 0;
    viewer.lTop = 0;
    // 491505 units are 32767 pixels, larger than any screen, in both width and height.
    viewer.lWidth = 491505;
    viewer.lHeight = 491505;
    viewer.Save(pathOf(QStringLiteral("Form.XML")));
    frmMain w;
    w.Form_Load();
    EXPECT_TRUE(WindowPlace::fitsSize(w.size())) << w.width() << "x" << w.height();
    w.SaveViewerSettings();
    const QByteArray form = readFile(QStringLiteral("Form.XML"));
    EXPECT_FALSE(form.contains("491505")) << form.toStdString();
    // The saved width is the window's actual width times 15, not the stored value.
    EXPECT_TRUE(form.contains(QStringLiteral("<Viewer-Width>%1</Viewer-Width>").arg(w.width() * 15).toUtf8()))
        << form.toStdString();
}

} // namespace

// A cell too narrow for its text shows the whole text as its tooltip when the pointer rests on it;
// a cell that shows whole has none.
TEST_F(MainWindowTest, ACutCellShowsItsWholeTextAsItsTooltip)
{
    loadSample();
    const QString longName = QStringLiteral("Orders of every region, every customer and every month, ") +
                             QStringLiteral("with the large orders first and the returns last");
    clsSchedule& schedule = qxShared::Schedule();
    schedule.AddNew();
    schedule.setName(longName);
    frmMain w;
    w.Form_Load();
    w.show();
    QApplication::setActiveWindow(&w);
    QTableWidget* grid = tableOf(w);
    // The event the window system sends when the pointer rests on the cell.
    const auto restOn = [grid](int row, int column) {
        const QPoint at = grid->visualRect(grid->model()->index(row, column)).center();
        QHelpEvent rest(QEvent::ToolTip, at, grid->viewport()->mapToGlobal(at));
        QApplication::sendEvent(grid->viewport(), &rest);
    };
    int longRow = -1;
    for (int row = 0; row < grid->rowCount(); ++row) {
        if (grid->item(row, 2) && grid->item(row, 2)->text() == longName)
            longRow = row;
    }
    ASSERT_GE(longRow, 0);
    // The name column must be narrower than the text, otherwise the cell would not be cut.
    ASSERT_LT(grid->columnWidth(2), grid->fontMetrics().horizontalAdvance(longName)) << "the text is cut";
    restOn(longRow, 2);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), longName);
    // The id cell shows its whole text. Another row is used, so the pointer really moves off the
    // long cell.
    restOn(longRow == 0 ? 1 : 0, 0); // an id shows whole
    // The tooltip may be hidden after a delay, so the test polls until it is gone instead of
    // checking once.
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
}
