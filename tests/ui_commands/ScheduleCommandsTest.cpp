/*
 * Drives the main window's schedule commands through menu entries, grid clicks and keys, and
 * checks what each one leaves in the shared schedule store, the saved Quilvex.XML and related
 * files, the grid, and the messages shown. Most cases follow the same pattern: build a window over
 * a set of job ids, queue the answers to any question and the file the open dialog is to return,
 * run the command, then compare storeIds, savedIds and gridIds. setGridRow and gridText count grid
 * rows from 1, while tableOf and the click helpers use Qt's 0-based rows. The EventWatch filter
 * lets a test read state at the moment a given window is shown, while a command is still running.
 */
#include "ScheduledJobs.h"
#include "CommandsFixture.h"
#include "Unprivileged.h"

#include "store/DTReg.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <QProcess>

#include <unistd.h>

#include <functional>
#include <vector>

#include "platform/Shell.h"
#include "UserInput.h"

namespace {

// QX_SOURCE_DIR is a string literal supplied at build time, so this names a file in the source
// tree's sample/Reports folder, outside the program folder.
QString sampleReport(const QString& name)
{
    return QStringLiteral(QX_SOURCE_DIR) + QStringLiteral("/sample/Reports/") + name;
}

} // namespace

TEST_F(CommandsTest, InsertItemGivesNewJobsTheirDefaults)
{
    // QFile::copy does not create missing directories, so the Reports folder must exist first.
    QDir(folder()).mkdir(QStringLiteral("Reports"));
    for (const char* name : {"CustomerOrders.rpt", "OrdersByRegion.rpt"})
        QFile::copy(sampleReport(QLatin1String(name)),
                    pathOf(QStringLiteral("Reports/") + QLatin1String(name)));
    writeText(QStringLiteral("Tools/cleanup.exe"), "x");
    // This report's Title element is empty; the third case expects the job name "Untitled" for it.
    writeText(QStringLiteral("Reports/Untitled.rpt"),
              "<?xml version=\"1.0\"?><QuilvexReport version=\"2\"><Title></Title></QuilvexReport>");
    frmMain& w = windowWith({"1"});

    // A file in the program folder is stored by its name relative to it, so the folder can move;
    // one elsewhere keeps its full path.
    const struct
    {
        QString picked;
        QString name;
        QString stored;
    } cases[] = {
        {pathOf(QStringLiteral("Reports/CustomerOrders.rpt")),
         QStringLiteral("Customers and their large orders"), QStringLiteral("Reports/CustomerOrders.rpt")},
        {pathOf(QStringLiteral("Tools/cleanup.exe")), QStringLiteral("cleanup (Application)"),
         QStringLiteral("Tools/cleanup.exe")},
        {pathOf(QStringLiteral("Reports/Untitled.rpt")), QStringLiteral("Untitled"),
         QStringLiteral("Reports/Untitled.rpt")},
        {sampleReport(QStringLiteral("OrdersByRegion.rpt")), QStringLiteral("Orders by region"),
         sampleReport(QStringLiteral("OrdersByRegion.rpt"))},
    };
    // The first dialog starts in the program folder, and each later one starts in the folder of
    // the file picked before. For example, the third dialog starts in folder()/Tools, because
    // cleanup.exe was picked second.
    QString remembered;
    for (const auto& c : cases) {
        CommonDialog::Request seen;
        pick(c.picked, &seen);
        choose("mnuNewReport");
        EXPECT_EQ(seen.initDir, remembered.isEmpty() ? folder() : QFileInfo(remembered).path())
            << c.name.toStdString();
        EXPECT_EQ(seen.filter,
                  QStringLiteral(
                      "Crystal Report (*.rpt)|*.rpt|Application|*.exe;*.bat|QuilvexGlobal Process|*.xml"));
        remembered = c.picked;
        clsSchedule& schedule = qxShared::Schedule();
        // The inserted job is the last one in the store, so the cursor is moved there before its
        // fields are read.
        schedule.setPosition(schedule.Count() - 1);
        EXPECT_EQ(schedule.Name(), c.name);
        EXPECT_EQ(schedule.File(), c.stored);
        // New jobs start inactive ("N"), weekly ("W") once, with no next run set.
        EXPECT_EQ(schedule.Schedule(), QStringLiteral("N"));
        EXPECT_EQ(schedule.Frequency(), QStringLiteral("W"));
        EXPECT_EQ(schedule.FreqTimes(), QStringLiteral("1"));
        EXPECT_EQ(schedule.NextRun(), QString());
        EXPECT_EQ(savedIds(), storeIds()) << "saved at once";
        EXPECT_EQ(w.gridRow(), w.gridRows() - 1) << "the new row is current";
    }
    // The last picked file, the sample report outside the program folder, is kept under
    // System/Load Report for the next dialog.
    EXPECT_EQ(DTReg::GetAppSetting("System", "Load Report", QString()), remembered);

    // Cancel changes nothing.
    pick(QString());
    const QByteArray before = readFile(QStringLiteral("Quilvex.XML"));
    choose("mnuNewReport");
    // One job from the start plus the four inserted cases makes 5.
    EXPECT_EQ(storeIds().size(), 5);
    EXPECT_EQ(readFile(QStringLiteral("Quilvex.XML")), before);
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

TEST_F(CommandsTest, InsertFolderAddsEveryReportAndRefusesWhatDoesNotFit)
{
    QDir(folder()).mkdir(QStringLiteral("Reports"));
    for (const char* name : {"CustomerOrders.rpt", "OrdersByRegion.rpt", "OrdersByStatus.rpt"})
        QFile::copy(sampleReport(QLatin1String(name)),
                    pathOf(QStringLiteral("Reports/") + QLatin1String(name)));
    windowWith({"1"});
    CommonDialog::Request seen;
    pick(pathOf(QStringLiteral("Reports/OrdersByRegion.rpt")), &seen);
    choose("mnuNewFolder");
    // Insert Folder starts its dialog in the parent of the program folder, not in the folder last
    // used.
    EXPECT_EQ(seen.initDir, QFileInfo(folder()).path()) << "the folder holding the program folder";
    EXPECT_EQ(seen.filter, QStringLiteral("Crystal Report (*.rpt)|*.rpt|"));
    // The picked file stands for its whole folder: the three copied reports plus the starting job
    // make 4.
    ASSERT_EQ(storeIds().size(), 4);
    clsSchedule& schedule = qxShared::Schedule();
    // Rows 1 to 3 are the new jobs; each gets the same inactive weekly defaults as Insert Item
    // gives.
    for (int row = 1; row < 4; ++row) {
        EXPECT_EQ(schedule.rowField(row, clsSchedule::kSchedule), QStringLiteral("N"));
        EXPECT_EQ(schedule.rowField(row, clsSchedule::kFrequency), QStringLiteral("W"));
    }
    EXPECT_EQ(savedIds(), storeIds());

    // A store two short of full takes none of three reports, and the file stays as it was.
    while (schedule.Count() < clsSchedule::kMaxJobs - 2)
        schedule.AddNew();
    const QByteArray before = readFile(QStringLiteral("Quilvex.XML"));
    const int16_t count = schedule.Count();
    choose("mnuNewFolder");
    EXPECT_EQ(schedule.Count(), count);
    EXPECT_EQ(readFile(QStringLiteral("Quilvex.XML")), before);
    EXPECT_EQ(
        shown(),
        QStringList{"Insert Report Folder into Schedule|The schedule is full: it holds at most 2001 items."});
}

TEST_F(CommandsTest, RemoveOfARangeDeletesTheSameJobsWhicheverWayItWasSelected)
{
    // "007" and "7" are different ids that are equal as numbers. Both lie in the removed range
    // here, so the result {1, 12} shows that each selected row's own job goes.
    const QStringList ids = {"1", "2", "007", "7", "9", "12"};
    for (bool bottomUp : {false, true}) {
        emptySchedule(qxShared::Schedule());
        frmMain& w = windowWith(ids);
        QTableWidget* grid = tableOf(w);
        // Rows 2..5 (ids 2, 007, 7, 9), a click on one end and a Shift+click on the other: the
        // current row is the end the user moved to.
        UserInput::clickCell(grid, bottomUp ? 4 : 1, 1);
        const QModelIndex end = grid->model()->index(bottomUp ? 1 : 4, 1);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, Qt::ShiftModifier,
                          grid->visualRect(end).center());
        // The current row is the end reached by the Shift+click, so the two runs differ only in
        // which end is current.
        ASSERT_EQ(grid->currentRow(), bottomUp ? 1 : 4);
        ASSERT_EQ(grid->selectionModel()->selectedRows().size(), 4);
        // The answer is queued before the command, because the confirmation is asked during it.
        answer({MessageService::AnswerYes});
        choose("mnuDeleteReport");
        EXPECT_EQ(shown(), QStringList{"Delete Schedule Items|Confirm Delete of 4 items from the schedule"})
            << bottomUp;
        // Six jobs less the four selected leaves ids 1 and 12, and the grid and saved file agree.
        EXPECT_EQ(storeIds(), (QStringList{"1", "12"})) << bottomUp;
        EXPECT_EQ(savedIds(), storeIds());
        EXPECT_EQ(gridIds(), storeIds());
    }
}

TEST_F(CommandsTest, RemoveOfOneRowDeletesExactlyTheJobItShows)
{
    frmMain& w = windowWith({"7", "007", "8"});
    clsSchedule& schedule = qxShared::Schedule();
    // The removed job's collection rows (as collection and as member) and table-map rows go too.
    for (const auto& [collection, member] :
         {std::pair{"8", "007"}, std::pair{"007", "7"}, std::pair{"8", "7"}}) {
        schedule.NewCollectionItem();
        schedule.setCollectionID(QLatin1String(collection));
        schedule.setCollectionItem(QLatin1String(member));
    }
    clsMap& map = qxShared::Map();
    // Table-map rows are added for 007 and 7; only the row for 7 must survive the removal.
    for (const char* id : {"007", "7"}) {
        map.AddNew();
        map.setReportID(QLatin1String(id));
        map.setOriginalTable(QStringLiteral("Orders"));
        map.setNewTable(QStringLiteral("Orders2"));
    }

    // setGridRow counts from 1, so row 2 is the job 007, which the question names.
    w.setGridRow(2);
    answer({MessageService::AnswerNo});
    choose("mnuDeleteReport");
    EXPECT_EQ(shown(), QStringList{"Remove Item 007 from Schedule|Confirm Delete of Job 007"});
    EXPECT_EQ(storeIds().size(), 3) << "No keeps the job";

    // The Yes answer removes exactly 007 and leaves 7 and 8, which shows that the job goes by its
    // exact id.
    answer({MessageService::AnswerYes});
    w.setGridRow(2);
    choose("mnuDeleteReport");
    EXPECT_EQ(storeIds(), (QStringList{"7", "8"}));
    ASSERT_EQ(schedule.CollectionCount(), 1);
    schedule.CollectionPosition(0);
    EXPECT_EQ(schedule.CollectionItem(), QStringLiteral("7"));
    ASSERT_EQ(map.Count(), 1);
    map.Locate(0);
    EXPECT_EQ(map.ReportID(), QStringLiteral("7"));
    // The table map file is rewritten along with the removal, so the removed id no longer appears
    // in it as element text.
    EXPECT_FALSE(readFile(QStringLiteral("TableMap.XML")).contains(">007<")) << "the table map is saved";
}

TEST_F(CommandsTest, RemoveGuardsAndTheDeleteKey)
{
    // window() is built over an empty schedule, so both commands meet their "no item" guard.
    frmMain& w = window();
    m_messages.shown.clear();
    choose("mnuDeleteReport");
    choose("mnuDuplicate");
    EXPECT_EQ(shown(), (QStringList{"Delete Schedule Item|No Item in Schedule to Delete",
                                    "Duplicate Schedule Item|No item in Schedule to Duplicate"}));
    // The first window is destroyed before a second one is built over two jobs.
    m_window.reset();
    frmMain& w2 = windowWith({"3", "4"});
    // With no current cell, both commands ask for a selection instead. Their two texts differ only
    // in "in" and "from".
    tableOf(w2)->setCurrentCell(-1, -1);
    choose("mnuDeleteReport");
    choose("mnuDuplicate");
    EXPECT_EQ(shown(), (QStringList{"Delete Schedule Item|Please select an item in the list",
                                    "Duplicate Schedule Item|Please select an item from the list"}));
    m_messages.shown.clear();
    w2.setGridRow(2);
    answer({MessageService::AnswerYes});
    // The Delete key sent to the grid asks the same confirmation as the menu command; Yes removes
    // row 2, which is id 4.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(tableOf(w2), &del);
    EXPECT_EQ(storeIds(), QStringList{"3"});
    (void)w;
}

TEST_F(CommandsTest, DuplicateCopiesTheJobWithItsParametersUnderTheNextId)
{
    frmMain& w = windowWith({"1", "5"});
    clsSchedule& schedule = qxShared::Schedule();
    // Job 5 gets two parameters, each with a non-empty value, which the copy must take over.
    for (const char* name : {"Region", "MinAmount"})
        schedule.ParmUpdate(QStringLiteral("5"), QLatin1String(name), QString(),
                            QStringLiteral("v-") + QLatin1String(name), QString());
    // The parameters of a job that hold a value.
    const auto parameterCount = [&schedule](const QString& id) {
        int count = 0;
        // Walks every parameter row, moving the store's parameter cursor, and counts the rows of
        // that id that hold a value.
        for (int row = 0; row < schedule.ParmCount(); ++row) {
            schedule.ParmLocate(row);
            if (schedule.ParmReportID() == id && !schedule.ParmValue().isEmpty())
                ++count;
        }
        return count;
    };
    w.setGridRow(2);
    choose("mnuDuplicate");
    // The copy gets id 6, one past 5; it is not 3, the number of jobs.
    ASSERT_EQ(storeIds(), (QStringList{"1", "5", "6"}));
    schedule.Find(QStringLiteral("6"));
    // The copy keeps the source's active flag and its next run, not the new-job defaults.
    EXPECT_EQ(schedule.Schedule(), QStringLiteral("Y")) << "a copy of an active job is active";
    EXPECT_EQ(schedule.NextRun(), QStringLiteral("01-Jan-2027 09:00"));
    EXPECT_EQ(schedule.Name(), QStringLiteral("Job 5"));
    EXPECT_EQ(parameterCount(QStringLiteral("6")), 2);
    // The source job still holds its own two parameters, so they were copied, not moved.
    EXPECT_EQ(parameterCount(QStringLiteral("5")), 2);
    EXPECT_EQ(savedIds(), storeIds());
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("v-MinAmount"));
}

TEST_F(CommandsTest, NewCollectionIsAnInactiveWeeklyCollectionJob)
{
    frmMain& w = windowWith({"1"});
    choose("mnuNewPack");
    clsSchedule& schedule = qxShared::Schedule();
    // The new collection takes the next id, 2, and its file field holds the marker COLLECTION
    // rather than a report path.
    ASSERT_EQ(storeIds(), (QStringList{"1", "2"}));
    schedule.Find(QStringLiteral("2"));
    EXPECT_EQ(schedule.Name(), QStringLiteral("New Collection"));
    EXPECT_EQ(schedule.File(), QStringLiteral("COLLECTION"));
    EXPECT_EQ(schedule.Schedule(), QStringLiteral("N"));
    EXPECT_EQ(schedule.Frequency(), QStringLiteral("W"));
    EXPECT_EQ(savedIds(), storeIds());
    // Row 2 (counting from 1) is the new collection, which becomes the current row.
    EXPECT_EQ(w.gridRow(), 2);
}

// What each command does to an active and to a stopped schedule.
TEST_F(CommandsTest, PauseAndStopMatrix)
{
    // Each case names a command, whether a running schedule is still running after it, and whether
    // the window marks the schedule to resume when it is activated again.
    struct Case
    {
        const char* name;
        void (frmMain::*command)();
        bool runningAfter;
        bool resumeMark;
    };
    // For example, Table Mapping stops a running schedule without a resume mark, whereas Edit
    // Schedule Item stops it and sets the mark. On a stopped schedule, no command starts it or
    // sets the mark.
    const Case cases[] = {
        {"Edit Schedule Item", &frmMain::ModifyScheduleItem, false, true},
        {"Edit Parameter Values", &frmMain::mnuPList_Click, false, true},
        {"Edit MultiRun", &frmMain::mnuMultiRun_Click, false, true},
        {"Table Mapping", &frmMain::mnuTableMapping_Click, false, false},
        {"Advance", &frmMain::mnuAdvance_Click, false, false},
        {"Edit Collection", &frmMain::mnuEditPack_Click, true, false},
        {"Save", &frmMain::mnuSaveSchedule_Click, true, false},
        {"Duplicate", &frmMain::mnuDuplicate_Click, true, false},
        {"AutoRun", &frmMain::mnuAutoRun_Click, true, false},
        {"New Collection", &frmMain::mnuNewPack_Click, true, false},
        {"View SMTP log", &frmMain::mnuViewSMTP_Click, true, false},
    };
    for (const Case& c : cases) {
        for (bool running : {true, false}) {
            emptySchedule(qxShared::Schedule());
            frmMain& w = windowWith({"1", "2"}, running);
            w.setGridRow(2);
            (w.*c.command)();
            // The expected result is the conjunction: running before and kept running by the
            // command.
            EXPECT_EQ(qxShared::Schedule().bRunning(), running && c.runningAfter) << c.name << " " << running;
            EXPECT_EQ(w.bResumeOnActivate, running && c.resumeMark) << c.name << " " << running;
            if (running && c.resumeMark) {
                EXPECT_TRUE(w.windowTitle().endsWith(QStringLiteral("(stopped)"))) << c.name;
            }
            // Windows the command opened are closed so that the next case starts without them.
            for (QWidget* other : w.otherWindows())
                other->close();
        }
    }
}

TEST_F(CommandsTest, CommandsThatChangeJobsWaitForTheRunInProgress)
{
    frmMain& w = windowWith({"1", "2"});
    // The file was written when the window was first shown; deleting it lets the end of the test
    // show that Exit wrote nothing.
    QFile::remove(pathOf(QStringLiteral("Form.XML"))); // written as the window was first shown
    w.setGridRow(1);
    // Marking job 2 as being processed is what makes each command refuse with a wait message.
    qxShared::Schedule().setCurrentlyProcessing(QStringLiteral("2"));
    pick(pathOf(QStringLiteral("x.exe")));
    // Three Yes answers are queued, so a command that asked a question and then went ahead would
    // change the store.
    answer({MessageService::AnswerYes, MessageService::AnswerYes, MessageService::AnswerYes});
    for (const char* name :
         {"mnuNewReport", "mnuNewFolder", "mnuDuplicate", "mnuDeleteReport", "mnuNewPack", "mnuExit"})
        choose(name);
    w.ModifyScheduleItem();
    choose("mnuRunNow");
    choose("mnuTestConnection");
    EXPECT_EQ(storeIds(), (QStringList{"1", "2"}));
    // Six menu commands plus Modify, Run Now and Test Connection give 9 messages, so indices 6, 7
    // and 8 belong to the last three.
    ASSERT_EQ(m_messages.shown.size(), 9);
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Form.XML")))) << "Exit waits too";
    EXPECT_EQ(
        m_messages.shown[6].title + u'|' + m_messages.shown[6].text,
        QStringLiteral("Modify Schedule|Please wait until the current report processing has completed"));
    EXPECT_EQ(m_messages.shown[6].icon, MessageService::Warning);
    EXPECT_EQ(shown()[7], QStringLiteral("Run Now|Please wait until report finished processing"));
    EXPECT_EQ(shown()[8], QStringLiteral("Test Connection|Please wait until report finished processing"));
    // The processing mark is cleared so that it does not outlast this test in the shared store.
    qxShared::Schedule().setCurrentlyProcessing(QString());
}

TEST_F(CommandsTest, AutoRunAndEncryptionAreSavedAtOnce)
{
    windowWith({"1"});
    // AutoRun starts ticked. Each toggle is written to Quilvex.XML at once, and the AutoRun
    // element is absent while the option is off.
    EXPECT_TRUE(action("mnuAutoRun")->isChecked());
    choose("mnuAutoRun");
    EXPECT_FALSE(qxShared::Schedule().bAutoRun());
    EXPECT_FALSE(action("mnuAutoRun")->isChecked());
    EXPECT_FALSE(readFile(QStringLiteral("Quilvex.XML")).contains("<AutoRun>"));
    choose("mnuAutoRun");
    EXPECT_TRUE(action("mnuAutoRun")->isChecked());
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<AutoRun>"));

    clsConnect& connect = qxShared::Connect();
    connect.AddNew();
    connect.setDLL(QStringLiteral("odbc"));
    connect.setServer(QStringLiteral("db1"));
    connect.setPassword(QStringLiteral("s3cret"));
    connect.setConnectPass(QStringLiteral("gate"));
    // Encryption starts on. Turning it off asks for the connection password set just above.
    ASSERT_TRUE(action("mnuEncryptDB")->isChecked());
    QStringList prompts;
    // The entries are wrong, empty and correct in that order. Three prompts in all show that the
    // first two left the option on, because turning it on needs no prompt.
    for (const char* entry : {"wrong", "", "gate"}) {
        PasswordPrompt::setAnswer([&prompts, entry](const QString& title, const QString& text) {
            prompts << title + u'|' + text;
            return std::optional<QString>(QLatin1String(entry));
        });
        choose("mnuEncryptDB");
    }
    EXPECT_EQ(prompts.size(), 3);
    EXPECT_EQ(prompts.first(), QStringLiteral("Database Connection|Enter password to use this option"));
    EXPECT_EQ(connect.EncodeOption(), QStringLiteral("No"));
    EXPECT_FALSE(action("mnuEncryptDB")->isChecked());
    // With encryption off, the saved file shows the password as typed.
    EXPECT_TRUE(readFile(QStringLiteral("Connect.XML")).contains("s3cret")) << "passwords now in the clear";
    // Turning it on again needs no password.
    PasswordPrompt::setAnswer([](const QString&, const QString&) -> std::optional<QString> {
        ADD_FAILURE() << "no prompt expected";
        return std::nullopt;
    });
    choose("mnuEncryptDB");
    EXPECT_EQ(connect.EncodeOption(), QStringLiteral("Yes"));
    EXPECT_FALSE(readFile(QStringLiteral("Connect.XML")).contains("s3cret"));
}

TEST_F(CommandsTest, RunNowRunsAnInactiveJobAndKeepsItsNextRun)
{
    frmMain& w = windowWith({"1", "2"});
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Find(QStringLiteral("2"));
    // The job is made inactive to show that Run Now runs it anyway.
    schedule.setSchedule(QStringLiteral("N"));
    w.setGridRow(2);
    answer({MessageService::AnswerNo});
    choose("mnuRunNow");
    EXPECT_EQ(shown(), QStringList{"Run Now|Confirm you want to run Schedule Item 2"});
    // After No, the last-run column (column 5 of grid row 2) stays empty.
    EXPECT_EQ(w.gridText(2, 5), QString());
    answer({MessageService::AnswerYes});
    choose("mnuRunNow");
    schedule.Find(QStringLiteral("2"));
    // Running by hand leaves the next run as it was and only sets the last run, which the grid and
    // the saved file show.
    EXPECT_EQ(schedule.NextRun(), QStringLiteral("01-Jan-2027 09:00"));
    EXPECT_FALSE(schedule.LastRun().isEmpty());
    EXPECT_EQ(w.gridText(2, 5), schedule.LastRun());
    EXPECT_EQ(tableOf(w)->item(1, 3)->background().color(), QColor(255, 255, 255));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains(schedule.LastRun().toUtf8()));
}

TEST_F(CommandsTest, TestConnectionAddsTheReportsMissingConnections)
{
    QDir(folder()).mkdir(QStringLiteral("Reports"));
    QFile::copy(sampleReport(QStringLiteral("CustomerOrders.rpt")), pathOf(QStringLiteral("Reports/CO.rpt")));
    frmMain& w = windowWith({"1", "2"});
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Find(QStringLiteral("2"));
    schedule.setFile(QStringLiteral("reports\\co.RPT")); // relative, "\" and another letter case
    // The grid is refreshed after the file was changed behind it, before row 2 is selected.
    w.ViewTable();
    w.setGridRow(2);
    choose("mnuTestConnection");
    EXPECT_EQ(shown(), QStringList{"Test Connection|New connections added to connections form"});
    // At least one connection from the report was added; the count is kept so that later calls can
    // be compared against it.
    const int16_t added = qxShared::Connect().Count();
    EXPECT_GE(added, 1);
    // The new connections stay in memory only; Connect.XML is not written by this command.
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Connect.XML")))) << "not saved here";
    m_messages.shown.clear();
    // A second run over the same report finds every connection already present.
    choose("mnuTestConnection");
    EXPECT_EQ(shown(), QStringList{"Test Connection|No new connection found"});
    EXPECT_EQ(qxShared::Connect().Count(), added);

    // With an access password, the same gate as the connection editor.
    qxShared::Connect().setConnectPass(QStringLiteral("gate"));
    // The prompt returns no value, as if cancelled; the command then shows nothing, and the store
    // is left unchanged.
    PasswordPrompt::setAnswer([](const QString&, const QString&) { return std::optional<QString>(); });
    m_messages.shown.clear();
    choose("mnuTestConnection");
    EXPECT_TRUE(m_messages.shown.isEmpty());

    // A file the engine cannot open leaves the store alone.
    qxShared::Connect().setConnectPass(QString());
    // A file that is not a report makes the engine's open fail, and its error follows the fixed
    // prefix in the message.
    writeText(QStringLiteral("Reports/Broken.rpt"), "not a report");
    schedule.Find(QStringLiteral("1"));
    schedule.setFile(pathOf(QStringLiteral("Reports/Broken.rpt")));
    w.setGridRow(1);
    choose("mnuTestConnection");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_TRUE(m_messages.shown[0].text.startsWith(QStringLiteral("The report cannot be opened: ")));
    EXPECT_EQ(qxShared::Connect().Count(), added);
}

TEST_F(CommandsTest, ExitAsksOnlyWithOtherWindowsOpen)
{
    frmMain& w = windowWith({"1"});
    answer({MessageService::AnswerCancel});
    choose("mnuExit");
    // With only the main window open, Exit asks nothing even though Cancel is queued, and Form.XML
    // exists afterwards.
    EXPECT_TRUE(m_messages.shown.isEmpty());
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Form.XML"))));
    // The About window counts as another open window, so the next Exit asks and Cancel is used.
    choose("mnuAbout");
    answer({MessageService::AnswerCancel});
    choose("mnuExit");
    EXPECT_EQ(shown(), QStringList{"Close Schedule|Confirm Close QuilvexMANAGER"});
    (void)w;
}

TEST_F(CommandsTest, ViewReportNowOpensByType)
{
    writeText(QStringLiteral("notes.TXT"), "plain notes");
    windowWith({"1"});
    DTReg::SaveAppSetting("File Type", "txt", "Yes");
    // The remembered report is in a folder that does not exist, so the dialog falls back to the
    // program folder.
    DTReg::SaveAppSetting("System", "Report", pathOf(QStringLiteral("gone/old.rpt")));
    CommonDialog::Request seen;
    pick(pathOf(QStringLiteral("notes.TXT")), &seen);
    choose("mnuBrowse");
    EXPECT_EQ(seen.initDir, folder()) << "a remembered file that is gone starts in the program folder";
    EXPECT_EQ(seen.filter,
              QStringLiteral("Crystal Report (*.rpt)|*.rpt|Text File (*.txt;*.rtf)|*.rtf;*.txt|"));
    EXPECT_TRUE(m_messages.shown.isEmpty());
    // The opened file replaces the remembered one under System/Report.
    EXPECT_EQ(DTReg::GetAppSetting("System", "Report", QString()), pathOf(QStringLiteral("notes.TXT")));
    QWidget* viewer = nullptr;
    for (QWidget* other : m_window->otherWindows())
        if (other->objectName() == QLatin1String("frmTextView"))
            viewer = other;
    ASSERT_NE(viewer, nullptr);
    // The text viewer must be either maximized or in the normal state, not minimized.
    EXPECT_TRUE(viewer->isMaximized() || viewer->windowState() == Qt::WindowNoState);
    EXPECT_EQ(viewer->windowTitle(), pathOf(QStringLiteral("notes.TXT")) + QStringLiteral(" (Text)"));

    // DBF is only remembered.
    pick(pathOf(QStringLiteral("table.dbf")));
    choose("mnuBrowse");
    EXPECT_EQ(DTReg::GetAppSetting("System", "Report", QString()), pathOf(QStringLiteral("table.dbf")));
}

// Runs `then` when a widget of that object name receives an event of that type.
class EventWatch : public QObject
{
public:
    // The filter is installed on the application, so it sees every event of every object before
    // delivery.
    EventWatch(QEvent::Type type, const QString& name, std::function<void()> then)
        : m_type(type), m_name(name), m_then(std::move(then))
    {
        qApp->installEventFilter(this);
    }
    // Removing the filter in the destructor stops the callback, and the references it captured,
    // from running after the test scope ends.
    ~EventWatch() override { qApp->removeEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() == m_type && watched->objectName() == m_name)
            m_then();
        // Returning false lets each event continue to its target unchanged.
        return false;
    }

private:
    QEvent::Type m_type;
    QString m_name;
    std::function<void()> m_then;
};

// A report opened by View Report Now is remembered once the command is over: when the viewer
// shows, the settings file still holds the file remembered before.
TEST_F(CommandsTest, ViewReportNowRemembersAReportAfterItsView)
{
    copySample(QStringLiteral("Reports"));
    copySample(QStringLiteral("Data"));
    windowWith({"1"});
    const QString before = pathOf(QStringLiteral("Reports/CustomerOrders.rpt"));
    const QString report = pathOf(QStringLiteral("Reports/OrdersByRegion.rpt"));
    DTReg::SaveAppSetting("System", "Report", before);
    pick(report);
    // The setting as the viewer shows, inside the command.
    QString remembered;
    // The callback runs when the frmCrystal window is shown, which is still inside choose.
    EventWatch shown(QEvent::Show, QStringLiteral("frmCrystal"),
                     [&] { remembered = DTReg::GetAppSetting("System", "Report", QString()); });
    choose("mnuBrowse");
    // When the viewer showed, the setting still held the earlier report.
    EXPECT_EQ(remembered, before);
    // The new report is only remembered once pending events have run after the command.
    QCoreApplication::processEvents();
    EXPECT_EQ(DTReg::GetAppSetting("System", "Report", QString()), report);
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

TEST_F(CommandsTest, HelpAndKnowledgeBaseOpenWithTheDesktopsOpener)
{
    // A stand-in opener that writes what it was asked to open.
    const QString opened = pathOf(QStringLiteral("opened.txt"));
    // The script appends its first argument as one line to opened.txt, so each open the program
    // asks for can be read back.
    writeText(QStringLiteral("opener.sh"),
              QStringLiteral("#!/bin/sh\nprintf '%s\\n' \"$1\" >> '%1'\n").arg(opened).toUtf8());
    QFile::setPermissions(pathOf(QStringLiteral("opener.sh")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qxShared::setShellOpenProgram(pathOf(QStringLiteral("opener.sh")));
    // The program is started asynchronously, so the lambda polls up to 2000 ms for the file to
    // fill. Deleting it afterwards means the next call sees only the new line.
    const auto openedLines = [&] {
        QByteArray text;
        waitUntil([&] { return !(text = readFile(QStringLiteral("opened.txt"))).isEmpty(); }, 2000);
        QFile::remove(opened);
        return QString::fromUtf8(text).trimmed();
    };
    windowWith({"1"});

    // With no help index and no Knowledgebase setting, both commands report what is missing and
    // open nothing.
    choose("mnuHelpFile");
    choose("mnuKnowledge");
    EXPECT_EQ(
        shown(),
        (QStringList{
            "Help Files|Help Files not installed",
            "Knowledgebase|No knowledge-base address is set (setting Knowledgebase in section Help)."}));
    m_messages.shown.clear();

    writeText(QStringLiteral("help/INDEX.HTM"), "<html></html>"); // any letter case
    choose("mnuHelpFile");
    // The index is found and passed to the opener with its path exactly as it is on disk.
    EXPECT_EQ(openedLines(), pathOf(QStringLiteral("help/INDEX.HTM")));
    DTReg::SaveAppSetting("Help", "Knowledgebase", "https://support.example.com/kb");
    choose("mnuKnowledge");
    EXPECT_EQ(openedLines(), QStringLiteral("https://support.example.com/kb"));
    EXPECT_TRUE(m_messages.shown.isEmpty());
    // Clearing the opener program keeps it from reaching later tests.
    qxShared::setShellOpenProgram(QString());
}

// A remembered file whose state the system cannot tell (here: in a folder the user may not
// enter) is named in a message, and the dialog starts in the program folder. Root enters every
// folder, so as root the case runs in a child process as an unprivileged user.
TEST_F(CommandsTest, ViewReportNowTellsOfARememberedFileItCannotCheck)
{
    if (!runsUnprivileged())
        return; // a child process ran it
    writeText(QStringLiteral("Locked/old.rpt"), "x");
    // Removing all permissions from the folder means the file inside cannot be checked, so the
    // check fails with permission denied.
    QFile::setPermissions(pathOf(QStringLiteral("Locked")), QFileDevice::Permissions());
    windowWith({"1"});
    DTReg::SaveAppSetting("System", "Report", pathOf(QStringLiteral("Locked/old.rpt")));
    CommonDialog::Request seen;
    pick(QString(), &seen);
    choose("mnuBrowse");
    // Permissions are restored right after the command, before the checks, so the folder can still
    // be removed even if a check fails.
    QFile::setPermissions(pathOf(QStringLiteral("Locked")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    // The message joins the system error and the path with a CRLF, and the dialog then opens with
    // no file name preset.
    EXPECT_EQ(shown(), QStringList{"Open File|Error: Permission denied\r\nwith " +
                                   pathOf(QStringLiteral("Locked/old.rpt"))});
    EXPECT_EQ(seen.initDir, folder());
    EXPECT_EQ(seen.fileName, QString());
}

TEST_F(CommandsTest, EditScheduleItemOpensTheJobEditorOnTheRowsJobAndPausesTheSchedule)
{
    // The schedule starts running, so the editor's pause and resume mark can be checked.
    frmMain& w = windowWith({"4", "004", "9"}, true);
    w.setGridRow(2);
    // Grid row 1 (0-based) holds 004; the title uses the id text as stored, not 4.
    UserInput::doubleClickCell(tableOf(w), 1, 2);
    ASSERT_NE(frmSchedule::current(), nullptr);
    EXPECT_EQ(frmSchedule::current()->windowTitle(), QStringLiteral("Edit schedule for Item 004"));
    EXPECT_FALSE(qxShared::Schedule().bRunning());
    EXPECT_TRUE(w.bResumeOnActivate);
    // iRefreshRow holds the 1-based grid row to refresh after editing.
    EXPECT_EQ(w.iRefreshRow, 2);

    // A second open on another row switches the editor to job 9.
    w.setGridRow(3);
    choose("mnuModifyReport");
    EXPECT_EQ(frmSchedule::current()->windowTitle(), QStringLiteral("Edit schedule for Item 9"));
}

// Opening the job the editor already shows again keeps what the user typed while nothing changed
// underneath; with nothing typed it shows the stored job; with both it asks.
TEST_F(CommandsTest, OpeningTheEditorsOwnJobAgainKeepsWhatWasTyped)
{
    // Each case says whether the user typed a name, which name another window stored meanwhile,
    // the name expected after the reopen, and how many questions were asked.
    struct Case
    {
        const char* name;
        bool typed;
        const char* storedMeanwhile; // the name another window stored, or nullptr
        const char* shown;           // the name the editor shows after the second open
        int questions;
    };
    const Case cases[] = {
        {"typed, nothing changed underneath", true, nullptr, "Typed", 0},
        {"nothing typed, changed underneath", false, "Elsewhere", "Elsewhere", 0},
        {"typed and changed underneath, kept", true, "Elsewhere", "Typed", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rebuilds an empty schedule and a new window over job 4.
        emptySchedule(qxShared::Schedule());
        frmMain& w = windowWith({"4"});
        UserInput::doubleClickCell(tableOf(w), 0, 2);
        frmSchedule* editor = frmSchedule::current();
        ASSERT_NE(editor, nullptr);
        auto* name = editor->findChild<QLineEdit*>(QStringLiteral("txtReportName"));
        ASSERT_NE(name, nullptr);
        if (c.typed)
            UserInput::typeInto(name, QStringLiteral("Typed"));
        // The change underneath is written straight into store row 0, as another window would
        // write it.
        if (c.storedMeanwhile)
            qxShared::Schedule().setRowField(0, clsSchedule::kName, QLatin1String(c.storedMeanwhile));
        // No is queued for the third case's question; the expected name "Typed" shows that No
        // keeps what was typed.
        answer({MessageService::AnswerNo});
        m_messages.shown.clear();
        UserInput::doubleClickCell(tableOf(w), 0, 2);
        // Reopening reuses the same editor window rather than creating a new one.
        ASSERT_EQ(frmSchedule::current(), editor);
        EXPECT_EQ(name->text(), QLatin1String(c.shown));
        EXPECT_EQ(m_messages.shown.size(), c.questions) << shown().join(u'\n').toStdString();
        editor->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

namespace {

// The schedule file keeps the user's last Start or Stop choice: an editor's pause is no choice,
// and the next start (AutoRun, so no question) comes up as the user left it.
TEST_F(CommandsTest, TheNextStartSeesTheUsersStartOrStopChoiceNeverAnEditorsPause)
{
    // Each case gives the state at start, the commands run in order, the Schedule_State value
    // expected in the saved file, and whether the next start comes up running.
    struct Case
    {
        const char* name;
        bool activeAtStart;
        std::vector<const char*> commands; // menu commands; "cmdApply" clicks the job editor's Apply
        const char* stored;
        bool activeAtNextStart;
    };
    const Case cases[] = {
        {"edit and apply while active", true, {"mnuModifyReport", "cmdApply"}, "Active", true},
        {"stop", true, {"mnuStopSchedule"}, "Stopped", false},
        {"stop, then edit and apply",
         true,
         {"mnuStopSchedule", "mnuModifyReport", "cmdApply"},
         "Stopped",
         false},
        {"start", false, {"mnuStartSchedule"}, "Active", true},
        {"start, then edit and apply",
         false,
         {"mnuStartSchedule", "mnuModifyReport", "cmdApply"},
         "Active",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The file is deleted so that the file read afterwards is the one written in this case.
        QFile::remove(pathOf(QStringLiteral("Quilvex.XML")));
        emptySchedule(qxShared::Schedule());
        frmMain& w = windowWith({"1", "2"}, c.activeAtStart);
        w.setGridRow(1);
        for (const char* command : c.commands) {
            if (QLatin1String(command) == QLatin1String("cmdApply")) {
                ASSERT_NE(frmSchedule::current(), nullptr);
                QTest::mouseClick(frmSchedule::current()->findChild<QPushButton*>(QStringLiteral("cmdApply")),
                                  Qt::LeftButton);
            } else {
                choose(command);
            }
        }
        // Ok is queued for a message that may appear at Exit; at most one is allowed.
        answer({MessageService::AnswerOk});
        choose("mnuExit");
        EXPECT_TRUE(m_messages.shown.size() <= 1) << shown().join(u'\n').toStdString();
        const QByteArray file = readFile(QStringLiteral("Quilvex.XML"));
        // An editor's pause is not saved; only Start or Stop changes the stored state, so an edit
        // while active still stores Active.
        EXPECT_TRUE(file.contains(QByteArray("<Schedule_State>") + c.stored + "</Schedule_State>"))
            << file.left(600).constData();
        // Windows left over from the case are closed, and their deletion is flushed, before the
        // next start is simulated.
        for (QWidget* other : w.otherWindows())
            other->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);

        // The next start reads the file.
        clsSchedule& schedule = qxShared::Schedule();
        // The next start is simulated by clearing the store, setting it to not running and loading
        // the file, so the running state comes only from the file.
        emptySchedule(schedule);
        schedule.setBRunning(false);
        schedule.Load(pathOf(QStringLiteral("Quilvex.XML")));
        frmMain& next = window();
        EXPECT_EQ(schedule.bRunning(), c.activeAtNextStart);
        // The title ends in "(stopped)" exactly when the loaded schedule is not running.
        EXPECT_EQ(next.windowTitle().endsWith(QStringLiteral("(stopped)")), !c.activeAtNextStart)
            << next.windowTitle().toStdString();
    }
}

} // namespace
