// The Tab order of every window: one table, each row a window and the controls Tab reaches in it.
#include "CommandsFixture.h"
#include "Controls.h"

#include "store/clsConnect.h"
#include "ui/editors/frmAlert10.h"
#include "ui/editors/frmCrystal.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QTest>

#include <functional>

namespace {

using namespace Qt::StringLiterals;

QWidget* shownWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

// The controls the focus reaches, by object name: from where it stands, one Tab after another,
// until it comes back there. A control is named once however many Tabs it takes; a control Tab
// never leaves ends the walk there.
QStringList tabCycle(QWidget* window)
{
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString();
    QWidget* first = QApplication::focusWidget();
    if (!first || first->window() != window)
        return {u"(no focus)"_s};
    QStringList names{first->objectName()};
    QWidget* previous = first;
    for (int press = 0; press < 60; ++press) {
        UserInput::pressKey(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == first && previous != first)
            return names;
        const QString name = now ? now->objectName() : u"(none)"_s;
        if (name != names.last())
            names << name;
        previous = now;
    }
    // Tab never left the first control: the window's only one, or one that keeps the keyboard
    // (which the window's row then misses its other controls for).
    return names.size() == 1 ? names : names << u"(Tab stays here)"_s;
}

// The cycle read from the control named first.
QStringList from(const QStringList& cycle, const QString& first)
{
    const qsizetype at = cycle.indexOf(first);
    return at < 0 ? cycle : cycle.mid(at) + cycle.mid(0, at);
}

} // namespace

// Tab follows each window's layout, top to bottom and left to right (side-by-side frames one
// after the other), reaches only what the window shows, the checked option of a group of options
// and never stays in a grid or a text box.
TEST_F(CommandsTest, TabFollowsTheLayoutOfEveryWindow)
{
    writeText(u"SMTP.Log"_s, "09:00 Sending\n");
    QDir(folder()).mkpath(u"Reports"_s);
    copyData(u"ui_params/Params.rpt"_s, u"Reports/Params.rpt"_s);
    copySample(u"Reports"_s);
    copySample(u"Data"_s);
    clsConnect& connect = qxShared::Connect();
    connect.AddNew();
    connect.setDLL(u"p2sodbc.dll"_s);
    connect.setServer(u"db"_s);
    connect.setDatabase(u"sales"_s);
    connect.AddNew(); // a second record: the record buttons Next and Last take input
    connect.setDLL(u"p2sodbc.dll"_s);
    connect.setServer(u"db2"_s);
    connect.setDatabase(u"stock"_s);
    clsSchedule& schedule = qxShared::Schedule();
    schedule.setSMTPAuthentication(u"Yes"_s); // the user and password boxes take input
    windowWith({"1", "2"});
    schedule.Find(u"1"_s);
    schedule.setFile(pathOf(u"Reports/Params.rpt"_s));
    // A stored date, so the date box shows below the dynamic-date list.
    schedule.ParmUpdate(u"1"_s, u"From"_s, u"10"_s, u"Date(2026,12,01)"_s, u"First day"_s);
    schedule.Find(u"2"_s);
    schedule.setFile(u"COLLECTION"_s); // a collection of job 1
    schedule.NewCollectionItem();
    schedule.setCollectionID(u"2"_s);
    schedule.setCollectionItem(u"1"_s);
    UserInput::clickCell(m_window->grid(), int(gridIds().indexOf(u"1"_s)), 1); // job 1 selected

    const auto command = [this](const char* entry, const char* window) {
        return [this, entry, window]() -> QWidget* {
            choose(entry);
            return shownWindow(QLatin1String(window));
        };
    };
    const struct Row
    {
        const char* window;
        std::function<QWidget*()> open;
        QStringList cycle;
    } rows[] = {
        {"frmMain", [this] { return static_cast<QWidget*>(m_window.get()); }, {"fgView"}},
        {"frmBackup",
         command("mnuBackup", "frmBackup"),
         {"cmbFreq", "dtNext", "cmbNextHr", "cmbNextMin", "txtPurgeDays", "cmdSave", "cmdExit"}},
        {"frmBusinessCal",
         command("mnuBusCal", "frmBusinessCal"),
         {"cmbBWeek", "cmbBMonth", "cmbStartHr", "cmbStartMin", "cmbEndHr", "cmbEndMin", "cmbFreq", "lBrowse",
          "cmdEdit", "cmdSave", "cmdExit"}},
        {"frmConnect",
         command("mnuConnection", "frmConnect"),
         {"txtConfigurationFile", "tvRecords", "txtField_0", "txtField_1", "txtField_2", "txtField_3",
          "txtField_4", "txtField_5", "cmdNext", "cmdLast"}},
        {"frmDomain", command("mnuDomains", "frmDomain"), {"fgDomain", "cmdSave", "cmdExit"}},
        {"frmDates",
         command("mnuDates", "frmDates"),
         {"txtDate", "cmbThisWeek", "cmbMonthLen", "dtpYear", "cmdAccept", "cmdSave", "cmdExit"}},
        {"frmFormat",
         command("mnuExportFormat", "frmFormat"),
         {"cmbExcel", "cmbCrystal", "txtCPI", "txtPage", "cmdSave", "cmdExit"}},
        {"frmLogSetting",
         command("mnuLogSettings", "frmLogSetting"),
         {"txtRetain", "dtDelete", "cmbReview", "cmbWebLog", "cmdSave", "cmdExit"}},
        {"frmSMTP",
         command("mnuSMTPSettings", "frmSMTP"),
         {"txtServer", "txtPort", "txtFrom", "txtTestTo", "txtMessage", "txtDelay", "chkSecure", "txtUser",
          "txtPassword", "cmdTest", "cmdSave", "cmdExit"}},
        {"frmTableMap", command("mnuTableMapping", "frmTableMap"), {"fgTables"}},
        // "Full Screen" is the checked size; "Preview Screen" leaves the printer list disabled.
        {"frmSettings",
         command("mnuPrinterSettings", "frmSettings"),
         {"Option2", "txtZoom", "Option3", "DTPicker1", "cmdSave", "cmdExit"}},
        // A Disk job scheduled to run: the checked "Scheduled to Run", the Disk page only.
        {"frmSchedule",
         command("mnuModifyReport", "frmSchedule"),
         {"txtReportName",
          "txtReportFile",
          "cmbDest",
          "cmbFormat",
          "txtDesc",
          "cmdScheduleFirst",
          "cmdSchedulePrior",
          "cmdScheduleNext",
          "cmdScheduleLast",
          "optRun(1)",
          "cmdNow",
          "dtDay",
          "cmbHour",
          "cmbMin",
          "txtEvery",
          "cmbWhen",
          "qt_tabwidget_tabbar",
          "txtOutput",
          "cmdBrowse",
          "cmdSave",
          "cmdApply",
          "cmdExit"}},
        // The date parameter "From": the dynamic-date list, then the date box below it.
        {"frmPList",
         [this] {
             choose("mnuPList");
             QWidget* w = shownWindow(u"frmPList"_s);
             if (w) {
                 w->activateWindow();
                 EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                 UserInput::clickCell(child<QTableWidget>(*w, u"fgPList"_s), 0, 0);
                 UserInput::pressKey(Qt::Key_Down);
                 UserInput::pressKey(Qt::Key_Down);
             }
             return w;
         },
         {"fgPList", "cmbDynDate", "dtpPlist", "cmdSave", "cmdExit"}},
        {"frmMulti",
         command("mnuMultiRun", "frmMulti"),
         {"cmdBrowse", "cmbParameter", "cmbOutput", "cmbFormat", "cmdNewValue", "cmdSave", "cmdExit",
          "fgMulti"}},
        {"frmAdv",
         command("mnuAdvance", "frmAdv"),
         {"dtAdv", "cmbHour", "cmbMin", "cmdAnalyse", "cmdProcess", "cmdExit"}},
        {"frmFind",
         command("mnuReplace", "frmFind"),
         {"txtFind", "txtReplace", "cmbOptions", "chkCase", "cmdReplace", "cmdExit"}},
        {"frmLog", command("mnuViewLog", "frmLog"), {"fgView"}},
        // The text is the whole window: Tab is a character of it.
        {"frmTextView", command("mnuViewSMTP", "frmTextView"), {"TextFrm"}},
        {"frmPack", command("mnuNewPack", "frmPack"), {"txtPack", "txtField", "fgTable"}},
        // A collection with a member: Tab goes on from its grid.
        {"frmPack",
         [this] {
             UserInput::clickCell(m_window->grid(), int(gridIds().indexOf(u"2"_s)), 1);
             choose("mnuEditPack");
             return shownWindow(u"frmPack"_s);
         },
         {"txtPack", "txtField", "fgTable"}},
        {"frmPackList",
         [this] {
             choose("mnuNewPack");
             QWidget* pack = shownWindow(u"frmPack"_s);
             if (pack)
                 UserInput::trigger(*pack, "mnuAddReport");
             return shownWindow(u"frmPackList"_s);
         },
         {"fgList"}},
        {"frmList", command("mnuNewList", "frmList"), {"fgList"}},
        {"frmSetTimer",
         command("mnuSetTimer", "frmSetTimer"),
         {"chkSetStart", "chkSetStop", "cmdSave", "cmdExit"}},
        {"frmSendMail", command("mnuOnLineHelp", "frmSendMail"), {"txtSend", "cmdSend", "cmdExit"}},
        {"frmAbout", command("mnuAbout", "frmAbout"), {"cmdOK", "cmdSysInfo"}},
        // On the first page: the first and previous page buttons are disabled.
        {"frmCrystal",
         [this] { return static_cast<QWidget*>(frmCrystal::open(pathOf(u"Reports/OrdersByRegion.rpt"_s))); },
         {"cmdNextPage", "cmdLastPage", "cmbZoom", "cmdRefresh", "tvGroups", "scrPage"}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.window);
        QWidget* window = row.open();
        ASSERT_NE(window, nullptr);
        EXPECT_EQ(from(tabCycle(window), row.cycle.first()), row.cycle);
        if (window != m_window.get()) {
            answer({MessageService::AnswerCancel}); // a text changed by Tab is not saved
            window->close();
        }
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->isVisible() && w != m_window.get())
                w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        m_messages.shown.clear();
    }
}
