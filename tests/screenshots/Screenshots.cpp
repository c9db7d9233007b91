// Pictures of every window at its first-start size, for a person to look at: the main window
// with each of its menus open, the editors and the settings dialogs; then the states a user
// reaches in them (a value list being edited, a report in the viewer, a scrolled log), and a
// report page as the viewer draws it. Run by ./scripts/test after the tests; writes PNG files to
// the folder given (build/artefacts). Checks nothing: the behaviour tests check these windows and
// take no pictures.
//   qx_screenshots <artefacts folder>

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/Connect9.h"
#include "engine/LogonList.h"
#include "engine/MultiRunRules.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportPageLayout.h"
#include "platform/report/ReportTable.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "ui/FrozenColumnTable.h"
#include "ui/GridEditing.h"
#include "ui/editors/ReportView.h"
#include "ui/editors/frmAlert10.h"
#include "ui/editors/frmCrystal.h"
#include "engine/ManagerMain.h"
#include "ScriptedMessageService.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/ScheduleJob.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"
#include "ui/main/frmAbout.h"
#include "ui/main/frmAdv.h"
#include "ui/main/frmBackup.h"
#include "ui/main/frmBusinessCal.h"
#include "ui/main/frmDates.h"
#include "ui/main/frmDomain.h"
#include "ui/main/frmFind.h"
#include "ui/main/frmFormat.h"
#include "ui/main/frmLog.h"
#include "ui/main/frmLogSetting.h"
#include "ui/main/frmMain.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSchedule.h"
#include "ui/main/frmSendMail.h"
#include "ui/main/frmSetTimer.h"
#include "ui/main/frmSettings.h"
#include "ui/main/frmTextView.h"
#include "ui/editors/frmConnect.h"
#include "ui/editors/frmList.h"
#include "ui/editors/frmMulti.h"
#include "ui/editors/frmPack.h"
#include "ui/editors/frmPackList.h"
#include "ui/main/frmPList.h"
#include "ui/main/frmTableMap.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollBar>
#include <QTableView>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>
#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QMenuBar>
#include <QPainter>
#include <QPixmap>
#include <QPointer>
#include <QTemporaryDir>
#include <QTextStream>

#include <functional>

namespace {

QString g_artefacts;
int g_failed = 0;

void copyFolder(const QString& from, const QString& to)
{
    QDir().mkpath(to);
    for (const QFileInfo& entry : QDir(from).entryInfoList(QDir::AllEntries | QDir::NoDotAndDotDot)) {
        if (entry.isDir())
            copyFolder(entry.filePath(), to + u'/' + entry.fileName());
        else
            QFile::copy(entry.filePath(), to + u'/' + entry.fileName());
    }
}

void settle()
{
    for (int i = 0; i < 5; ++i)
        QCoreApplication::processEvents();
}

void save(const QPixmap& picture, const QString& name)
{
    const QString path = g_artefacts + u'/' + name;
    if (!picture.save(path)) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        ++g_failed;
    }
}

// The window's child of that name; none is said and counted as a picture not taken.
template <typename T = QWidget> T* child(const QObject& window, const char* name)
{
    T* found = window.findChild<T*>(QLatin1String(name));
    if (!found) {
        QTextStream(stderr) << "no " << name << " in " << window.metaObject()->className() << '\n';
        ++g_failed;
    }
    return found;
}

// The text typed into the box as a user types it: all selected, then the keys.
void type(const QObject& window, const char* name, const QString& text)
{
    QWidget* box = child(window, name);
    if (auto* combo = qobject_cast<QComboBox*>(box); combo && combo->isEditable())
        box = combo->lineEdit();
    if (!box)
        return;
    box->setFocus();
    QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(box, text);
}

// The entry of that text taken from the list by keys, as a user picks it.
void pick(const QObject& window, const char* name, const QString& text)
{
    auto* combo = child<QComboBox>(window, name);
    if (!combo)
        return;
    const int index = combo->findText(text);
    if (index < 0) {
        QTextStream(stderr) << name << " has no entry " << text << '\n';
        ++g_failed;
        return;
    }
    combo->setFocus();
    QTest::keyClick(combo, Qt::Key_Home);
    for (int i = 0; i < index; ++i)
        QTest::keyClick(combo, Qt::Key_Down);
}

void click(const QObject& window, const char* name)
{
    if (auto* button = child<QAbstractButton>(window, name))
        QTest::mouseClick(button, Qt::LeftButton);
}

void clickCell(QAbstractItemView* view, int row, int column)
{
    const QRect cell = view->visualRect(view->model()->index(row, column));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

void trigger(const QObject& window, const char* name)
{
    if (auto* command = child<QAction>(window, name))
        command->trigger();
}

// Copies a file of the tests' data into the program folder.
void copyTestData(const QString& from, const QString& to)
{
    QFile::remove(to);
    if (!QFile::copy(QStringLiteral(QX_SOURCE_DIR "/tests/data/") + from, to)) {
        QTextStream(stderr) << "cannot copy " << from << '\n';
        ++g_failed;
    }
}

void writeFile(const QString& path, const QByteArray& text)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(text) != text.size()) {
        QTextStream(stderr) << "cannot write " << path << '\n';
        ++g_failed;
    }
}

// Shows the window, deleted when it closes.
void shown(QWidget& window)
{
    window.setAttribute(Qt::WA_DeleteOnClose);
    window.show();
}

// Shows the window, pictures it and closes it.
void picture(QWidget& window, const QString& name)
{
    window.show();
    settle();
    save(window.grab(), name);
    window.close();
    settle();
}

// The main window, then the same with each of its menus open.
void mainWindow()
{
    frmMain w;
    w.Form_Load();
    w.show();
    settle();
    save(w.grab(), QStringLiteral("main-window.png"));
    for (QAction* top : w.menuBar()->actions()) {
        QMenu* menu = top->menu();
        if (!menu)
            continue;
        w.menuBar()->setActiveAction(top);
        settle();
        QPixmap picture(w.size().expandedTo(QSize(w.width(), 720)));
        picture.fill(Qt::white);
        QPainter painter(&picture);
        painter.drawPixmap(0, 0, w.grab());
        if (menu->isVisible())
            painter.drawPixmap(menu->pos() - w.mapToGlobal(QPoint(0, 0)), menu->grab());
        painter.end();
        save(picture, QStringLiteral("main-menu-") + top->objectName() + QStringLiteral(".png"));
        w.menuBar()->setActiveAction(nullptr);
        menu->hide();
    }
    w.hide();
}

// The settings dialogs with values a user typed or chose.
void settingsStates(ScriptedMessageService& messages)
{
    {
        frmBackup& w = frmBackup::showWindow();
        shown(w);
        pick(w, "cmbFreq", QStringLiteral("Weekly"));
        type(w, "txtPurgeDays", QStringLiteral("90"));
        type(w, "cmbNextHr", QStringLiteral("6"));
        type(w, "cmbNextMin", QStringLiteral("45"));
        picture(w, QStringLiteral("backup-edited.png"));
    }
    {
        frmSetTimer& w = frmSetTimer::showWindow();
        shown(w);
        click(w, "chkSetStart"); // shows the start date
        type(w, "cmbStartHr", QStringLiteral("9"));
        type(w, "cmbStartMin", QStringLiteral("5"));
        picture(w, QStringLiteral("set-timer-start.png"));
    }
    {
        frmSettings& w = frmSettings::showWindow();
        shown(w);
        click(w, "Option4"); // a printer of the user's choice: the printer list shows
        picture(w, QStringLiteral("settings-printer.png"));
    }
    {
        frmBusinessCal& w = frmBusinessCal::showWindow();
        shown(w);
        type(w, "cmbBWeek", QStringLiteral("Monday-Saturday"));
        type(w, "cmbBMonth", QStringLiteral("5"));
        type(w, "cmbStartHr", QStringLiteral("7"));
        type(w, "cmbStartMin", QStringLiteral("20"));
        type(w, "cmbEndHr", QStringLiteral("19"));
        type(w, "cmbEndMin", QStringLiteral("45"));
        type(w, "cmbFreq", QStringLiteral("360"));
        picture(w, QStringLiteral("business-calendar-edited.png"));
    }
    {
        frmLogSetting& w = frmLogSetting::showWindow();
        shown(w);
        type(w, "txtRetain", QStringLiteral("10"));
        type(w, "cmbReview", QStringLiteral("Daily"));
        picture(w, QStringLiteral("log-settings-edited.png"));
    }
    {
        // The choice of a month length shows the first period's end to set.
        qxShared::Schedule().setYearStart(QxDate::fromParts(2026, 4, 1));
        frmDates& w = frmDates::openDialog();
        shown(w);
        if (auto* length = child<QComboBox>(w, "cmbMonthLen"))
            pick(w, "cmbMonthLen", length->itemText(1));
        picture(w, QStringLiteral("dynamic-dates-month-length.png"));
    }
    {
        frmFind& w = frmFind::showWindow();
        shown(w);
        pick(w, "cmbOptions", QStringLiteral("File/Folder"));
        type(w, "txtFind", QStringLiteral("Reports"));
        type(w, "txtReplace", QStringLiteral("Data"));
        picture(w, QStringLiteral("find-replace-filled.png"));
    }
    {
        // Overdue jobs moved past now; the status line counts them.
        frmAdv& w = frmAdv::showWindow();
        shown(w);
        messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
        click(w, "cmdProcess");
        messages.answer = {};
        picture(w, QStringLiteral("advance-processed.png"));
    }
}

// The run log with three weeks of entries, newest first, then scrolled to its last column.
void logStates()
{
    clsLog& log = qxShared::Log();
    log.Clear();
    const QxDate today = qxToday();
    const int days = 21;
    const int perDay = 20;
    for (int d = -(days - 1); d <= 0; ++d) {
        for (int i = 0; i < perDay; ++i) {
            const QString id = i % 10 == 9 ? QString() : QString::number(i % 7 + 1);
            const QxDate start = today.addDays(d).addMinutes(i * 37);
            log.AddNew();
            log.setReportID(id);
            log.setLogDate(start);
            log.setFinishDate(start.addMinutes(2));
            log.setLogText(QStringLiteral("Job %1: Successful output to /out/%2.pdf").arg(id).arg(i));
            log.setPages(i % 4);
        }
    }
    try {
        log.Save();
    } catch (const QxError& error) {
        QTextStream(stderr) << "cannot save the run log: " << error.description() << '\n';
        ++g_failed;
    }
    frmLog& w = frmLog::showWindow();
    w.setAttribute(Qt::WA_DeleteOnClose);
    w.ViewLog(0);
    trigger(w, "mnuSortDescending");
    w.resize(900, 400);
    w.show();
    settle();
    save(w.grab(), QStringLiteral("log-viewer-entries.png"));

    w.resize(360, 300);
    settle();
    QTableView* grid = w.findChild<FrozenColumnTable*>();
    clickCell(grid, 2, 1);
    QTest::keyClick(grid, Qt::Key_End); // to the last column
    QTest::keyClick(grid, Qt::Key_PageDown);
    picture(w, QStringLiteral("log-viewer-scrolled.png"));
}

// The editors in the states a user works them into.
void editorStates(const QString& folder, const QString& firstJob)
{
    clsSchedule& schedule = qxShared::Schedule();
    {
        // A text file of the program folder, as the SMTP log opens in the viewer.
        writeFile(folder + QStringLiteral("/SMTP.Log"), "09:00   Sending XML Files\n");
        QWidget& w = frmTextView::open(folder + QStringLiteral("/SMTP.Log"));
        w.setAttribute(Qt::WA_DeleteOnClose);
        picture(w, QStringLiteral("text-viewer-smtp-log.png"));
    }
    {
        // New rows from the report's tables and by hand, one being typed.
        frmTableMap& w = frmTableMap::showWindow(firstJob, QStringLiteral("Reports/OrdersByRegion.rpt"));
        shown(w);
        trigger(w, "mnuExamine");
        trigger(w, "mnuInsertMap");
        const int last = w.findChild<QTableWidget*>()->rowCount() - 1;
        w.findChild<QTableWidget*>()->setCurrentCell(last, 1);
        QTest::keyClick(w.findChild<QTableWidget*>(), Qt::Key_Space, Qt::NoModifier);
        type(w, "txtEdit", QStringLiteral("Customers"));
        picture(w, QStringLiteral("table-mapping-editing.png"));
    }
    {
        // A printer list: the cell being edited picks from the printers there are.
        writeFile(folder + QStringLiteral("/printers.lst"), "\r\nnot-a-printer\r\n");
        frmList& w = frmList::showWindow();
        w.setAttribute(Qt::WA_DeleteOnClose);
        QString name = QStringLiteral("printers.lst");
        w.LoadFile(name);
        w.show();
        trigger(w, "mnuPrinterList");
        settle();
        clickCell(w.findChild<QTableWidget*>(), 1, 0);
        picture(w, QStringLiteral("list-editor-printer.png"));
    }
    {
        // A connection whose database path is longer than its box.
        clsConnect& connections = qxShared::Connect();
        connections.AddNew();
        connections.setDLL(QStringLiteral("pgodbc"));
        connections.setServer(QStringLiteral("host"));
        connections.setDatabase(
            QStringLiteral("/srv/data/warehouse/finance/quarterly/archive/2026/ledger.db"));
        connections.setUser(QStringLiteral("u"));
        connections.setPassword(QStringLiteral("p"));
        QWidget& w = *frmConnect::open(nullptr, true);
        w.setAttribute(Qt::WA_DeleteOnClose);
        w.resize(720, 320);
        picture(w, QStringLiteral("connection-editor.png"));
    }
    {
        // Rows of "*ALL*": the sub-grid lists each parameter with its value.
        copyTestData(QStringLiteral("ui_multirun/TwoParams.rpt"),
                     folder + QStringLiteral("/Reports/TwoParams.rpt"));
        writeFile(folder + QStringLiteral("/Reports/all.txt"),
                  "\"*ALL*\",\"{?From}01-Jan-2024{?To}31-Jan-2024\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n"
                  "\"*ALL*\",\"plain\",\"D\",\"CSV File\",\"b.csv\",\"\"\r\n");
        schedule.AddNew();
        const QString id = schedule.ReportID();
        schedule.setName(QStringLiteral("Two parameters"));
        schedule.setFile(QStringLiteral("Reports/TwoParams.rpt"));
        ScheduleJob(schedule, id).setPrompt(QStringLiteral("Reports/all.txt"));
        frmMulti w;
        w.LoadForm(id);
        w.show();
        if (auto* grid = child<QTableWidget>(w, "fgMulti")) {
            grid->setCurrentCell(0, MultiRunRules::kValue);
            w.fgMulti_Click(0, MultiRunRules::kValue);
        }
        picture(w, QStringLiteral("multirun-all-values.png"));
    }
    {
        // The parameter editor on each kind of parameter: a value list, a flag, a date.
        copyTestData(QStringLiteral("ui_params/Params.rpt"), folder + QStringLiteral("/Reports/Params.rpt"));
        schedule.AddNew();
        const QString id = schedule.ReportID();
        schedule.setName(QStringLiteral("Parameters"));
        schedule.setFile(QStringLiteral("Reports/Params.rpt"));
        schedule.ParmUpdate(id, QStringLiteral("Region"), QStringLiteral("12"), QStringLiteral("B2|C|"),
                            QString());
        // Rows of Params.rpt in the editor's order.
        const std::pair<const char*, int> rows[] = {
            {"params-text-list.png", 0}, {"params-date.png", 3}, {"params-boolean.png", 4}};
        for (const auto& [name, row] : rows) {
            frmPList w;
            w.LoadTables(id);
            w.show();
            if (auto* grid = child<QTableWidget>(w, "fgPList"))
                grid->setCurrentCell(row, 0);
            if (row == 4)
                click(w, "OptPList_0");
            picture(w, QString::fromLatin1(name));
        }
    }
}

// The alert list on the screen, null when there is none.
frmAlert10* alertList()
{
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* list = qobject_cast<frmAlert10*>(w); list && list->isVisible())
            return list;
    }
    return nullptr;
}

bool opened(const QPointer<frmCrystal>& viewer)
{
    if (!viewer) {
        QTextStream(stderr) << "the report viewer did not open\n";
        ++g_failed;
    }
    return viewer;
}

// The report viewer on a report and its alert list, on a report with no records, on a
// subreport's page; then a report page as the viewer draws it.
void viewerStates()
{
    {
        QPointer<frmCrystal> viewer = frmCrystal::open(QStringLiteral("Reports/OrdersByRegion.rpt"));
        if (!opened(viewer))
            return;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->resize(1000, 700);
        viewer->findChild<ReportView*>()->setZoom(75);
        settle();
        save(viewer->grab(), QStringLiteral("viewer-report.png"));
        if (frmAlert10* list = alertList())
            save(list->grab(), QStringLiteral("viewer-alert-list.png"));

        // The same report read by the engine, opened the way the viewer opens it.
        ReportApplication engine;
        const std::unique_ptr<Report> report =
            engine.openChosenReport(ProgramFolder::file(QStringLiteral("Reports/OrdersByRegion.rpt")));
        LogonList logons;
        if (Connect9::LogonReport(*report, QString(), logons).isEmpty())
            report->readRecords();
        else
            QTextStream(stderr) << "cannot log on to the report\n";
        const ReportPageLayout layout(report->data());
        const double scale = 96.0 / ReportPageLayout::kResolutionDpi;
        QImage page((layout.pageSize() * scale).toSize(), QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QPainter painter(&page);
            painter.scale(scale, scale);
            painter.translate(layout.printableArea().topLeft());
            layout.drawPage(painter, 1);
        }
        save(QPixmap::fromImage(page), QStringLiteral("report-page.png"));
        if (frmAlert10* list = alertList())
            list->close();
        viewer->close();
        settle();
    }
    {
        auto* viewer = new frmCrystal();
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->show();
        // The status report asking for a status no order has.
        QFile report(ProgramFolder::file(QStringLiteral("Reports/OrdersByStatus.rpt")));
        QByteArray text = report.open(QIODevice::ReadOnly) ? report.readAll() : QByteArray();
        report.close();
        text.replace("<Default>Open</Default>", "<Default>Returned</Default>");
        if (!report.open(QIODevice::WriteOnly | QIODevice::Truncate) || report.write(text) != text.size())
            QTextStream(stderr) << "cannot write " << report.fileName() << "\n";
        report.close();
        viewer->LoadTCReport(report.fileName());
        viewer->ViewReport();
        viewer->resize(1000, 600);
        picture(*viewer, QStringLiteral("viewer-no-records.png"));
    }
    {
        QPointer<frmCrystal> viewer = frmCrystal::open(QStringLiteral("Reports/CustomerOrders.rpt"));
        if (!opened(viewer))
            return;
        viewer->setAttribute(Qt::WA_DeleteOnClose);
        viewer->resize(1000, 700);
        viewer->findChild<ReportView*>()->showPage(3); // the subreport's first page
        settle();
        save(viewer->grab(), QStringLiteral("viewer-subreport.png"));
        if (frmAlert10* list = alertList())
            list->close();
        viewer->close();
        settle();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // The pictures use settings and a program folder of their own, removed at the end.
    QTemporaryDir scratch;
    qputenv("XDG_CONFIG_HOME", (scratch.path() + QStringLiteral("/config")).toLocal8Bit());
    QApplication app(argc, argv);
    if (argc < 2) {
        QTextStream(stderr) << "usage: qx_screenshots <artefacts folder>\n";
        return 2;
    }
    g_artefacts = QString::fromLocal8Bit(argv[1]);
    QDir().mkpath(g_artefacts);

    const QString folder = scratch.path() + QStringLiteral("/program");
    QDir().mkpath(folder + QStringLiteral("/Web"));
    ProgramFolder::setPath(folder);
    FixedClock clock(QxDate::fromParts(2026, 12, 14, 9, 0));
    Clock::setInstance(&clock);
    ScriptedMessageService messages; // every question takes its default answer
    MessageService::setInstance(&messages);

    copyFolder(QStringLiteral(QX_SOURCE_DIR "/sample"), folder);
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Load(folder + QStringLiteral("/Quilvex.XML"));
    schedule.setXmlDir(folder);
    // The layout a first start has: no Form.XML yet.
    clsViewer& viewer = qxShared::Viewer();
    viewer.Initialise();
    viewer.lWidth = ManagerMain::kFirstLayoutWidth;
    viewer.lHeight = ManagerMain::kFirstLayoutHeight;
    viewer.lColDate = viewer.lColRun = 1980;
    viewer.lColDesc = viewer.lColFile = viewer.lColDest = 3000;

    mainWindow();
    schedule.MoveFirst();
    const QString firstJob = schedule.ReportID();

    const std::pair<const char*, std::function<QWidget&()>> windows[] = {
        {"job-editor", [&]() -> QWidget& { return frmSchedule::open(firstJob); }},
        {"log-viewer", []() -> QWidget& { return frmLog::showWindow(); }},
        {"log-settings", []() -> QWidget& { return frmLogSetting::showWindow(); }},
        {"list-editor", []() -> QWidget& { return frmList::showWindow(); }},
        {"text-viewer",
         [&]() -> QWidget& { return frmTextView::open(folder + QStringLiteral("/notes.txt")); }},
        {"settings", []() -> QWidget& { return frmSettings::showWindow(); }},
        {"backup", []() -> QWidget& { return frmBackup::showWindow(); }},
        {"business-calendar", []() -> QWidget& { return frmBusinessCal::showWindow(); }},
        {"dynamic-dates", []() -> QWidget& { return frmDates::openDialog(); }},
        {"export-formats", []() -> QWidget& { return frmFormat::showWindow(); }},
        {"set-timer", []() -> QWidget& { return frmSetTimer::showWindow(); }},
        {"advance", []() -> QWidget& { return frmAdv::showWindow(); }},
        {"find-replace", []() -> QWidget& { return frmFind::showWindow(); }},
        {"about", []() -> QWidget& { return frmAbout::showAbout(); }},
        {"smtp", []() -> QWidget& { return *new frmSMTP; }},
        {"send-mail", []() -> QWidget& { return *new frmSendMail; }},
        {"domains", []() -> QWidget& { return *new frmDomain; }},
    };
    for (const auto& [name, open] : windows) {
        QWidget& window = open();
        window.setAttribute(Qt::WA_DeleteOnClose);
        picture(window, QString::fromLatin1(name) + QStringLiteral(".png"));
    }

    // A collection of the first two jobs, for the editors that show collections.
    schedule.AddNew();
    const QString collection = schedule.ReportID();
    schedule.setName(QStringLiteral("Month end"));
    schedule.setFile(QStringLiteral("COLLECTION"));
    schedule.MoveFirst();
    schedule.MoveNext(firstJob);
    const QString secondJob = schedule.ReportID();
    for (const QString& member : {firstJob, secondJob}) {
        schedule.NewCollectionItem();
        schedule.setCollectionID(collection);
        schedule.setCollectionItem(member);
    }
    // The job editor on each destination tab, and in a collection.
    const std::pair<const char*, int> destinations[] = {{"job-editor-disk", 0},
                                                        {"job-editor-email", 1},
                                                        {"job-editor-printer", 2},
                                                        {"job-editor-multirun", 3}};
    for (const auto& [name, index] : destinations) {
        frmSchedule& editor = frmSchedule::open(firstJob);
        editor.setAttribute(Qt::WA_DeleteOnClose);
        if (auto* destination = editor.findChild<QComboBox*>(QStringLiteral("cmbDest")))
            destination->setCurrentIndex(index);
        picture(editor, QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    {
        frmSchedule& editor = frmSchedule::open(firstJob);
        editor.setAttribute(Qt::WA_DeleteOnClose);
        if (auto* inCollection = editor.findChild<QRadioButton*>(QStringLiteral("optRun(2)")))
            inCollection->setChecked(true);
        picture(editor, QStringLiteral("job-editor-collection.png"));
    }
    const std::pair<const char*, std::function<QWidget&()>> editors[] = {
        {"parameters", [&]() -> QWidget& { return frmPList::openJob(firstJob); }},
        {"table-mapping",
         [&]() -> QWidget& {
             return frmTableMap::showWindow(firstJob, QStringLiteral("Reports/OrdersByRegion.rpt"));
         }},
        {"collection-editor",
         [&]() -> QWidget& {
             // A member current, as after adding members.
             frmPack& editor = frmPack::openCollection(collection);
             editor.findChild<QTableWidget*>()->setCurrentCell(1, frmPack::kIdColumn);
             editor.resize(640, 300);
             return editor;
         }},
        {"add-to-collection",
         [&]() -> QWidget& { return frmPackList::openFor(collection, QStringLiteral("Month end")); }},
        {"connections", []() -> QWidget& { return *frmConnect::open(nullptr, true); }},
    };
    for (const auto& [name, open] : editors) {
        QWidget& window = open();
        window.setAttribute(Qt::WA_DeleteOnClose);
        picture(window, QString::fromLatin1(name) + QStringLiteral(".png"));
    }
    {
        // A definition with a row of each kind and a comment, as a user's would have.
        QFile definition(folder + QStringLiteral("/Reports/OrdersByRegion-mr.txt"));
        if (definition.open(QIODevice::WriteOnly))
            definition.write("//Each region to its own destination\r\n"
                             "\"{?Region}\",\"North\",\"D\",\"CSV File\",\"Output/North.csv\",\"\"\r\n"
                             "\"{?Region}\",\"East\",\"D\",\"Acrobat File\",\"Output/East.pdf\",\"\"\r\n"
                             "\"{?Region}\",\"South\",\"E\",\"Excel Worksheet\",\"south@example.test\","
                             "\"South orders\"\r\n"
                             "\"{?Region}\",\"West\",\"P\",\"\",\"<printers.lst>\",\"2\"\r\n");
        definition.close();
        frmMulti multi;
        multi.LoadForm(firstJob);
        picture(multi, QStringLiteral("multirun-editor.png"));
    }

    // The states a user works the windows into, after the first-start pictures above.
    editorStates(folder, firstJob);
    viewerStates();
    logStates();
    settingsStates(messages);

    MessageService::setInstance(nullptr);
    Clock::setInstance(nullptr);
    ProgramFolder::setPath(QString());
    return g_failed == 0 ? 0 : 1;
}
