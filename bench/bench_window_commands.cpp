// Times the main window's commands that touch every row, the windows its Settings and Edit menus
// open, Find and Replace over every job, Save, and the log viewer's opening, with a small and a
// full schedule, against a bare Qt window holding the same grid. Prints, as min and median of
// paired runs:
//  - each command's time at 200 and at 2001 jobs, both taken in each round, and how it grows
//    between them: the median of each round's ratio, so both sizes meet the processor at the same
//    speed (n log n grows about 14.4 times from 200 to 2001, n squared 100 times);
//  - each command at 2001 jobs against filling a bare QTableWidget with the same cells;
//  - the log viewer opening 9,999 records against a bare QTableWidget of the same cells.
// Every window is timed until it is shown and drawn (offscreen), as the user waits for it.
#include "BenchSchedule.h"
#include "BenchSupport.h"

#include "core/Clock.h"
#include "ScriptedMessageService.h"
#include "platform/MessageService.h"
#include "platform/ProcessTuning.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/ScheduleJob.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"
#include "ui/main/frmLog.h"
#include "ui/main/frmMain.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QFile>
#include <QLineEdit>
#include <QMainWindow>
#include <QPushButton>
#include <QTableWidget>
#include <QTemporaryDir>

#include <cstdio>
#include <memory>

namespace {

constexpr int kSmallSchedule = 200;
constexpr int kLogRecords = 9999; // below the count at which the full-log rule empties the log
constexpr int kSortKeys = 6;
const char* const kSortNames[kSortKeys] = {"schedule id", "next run",    "description",
                                           "file name",   "destination", "previous run"};

// The main window with its activation refresh reachable, as the window manager reaches it.
class BenchMain : public frmMain
{
public:
    // The refresh of every row a return to the window makes after Advance.
    void returnAfterAdvance()
    {
        iRefreshRow = -1;
        QEvent activation(QEvent::ActivationChange);
        changeEvent(&activation);
    }
};

void fillSchedule(int jobs)
{
    clsSchedule& schedule = qxShared::Schedule();
    while (schedule.Count() > 0)
        schedule.Delete(schedule.rowField(0, clsSchedule::kReportID));
    for (int id = 1; id <= clsSchedule::kMaxJobs; ++id) // the rows of ids no job holds
        schedule.ParmRemove(QString::number(id));
    schedule.setBRunning(false);
    schedule.setBAutoRun(false);
    Bench::buildFullSchedule(
        schedule,
        [](clsSchedule& s, int i) {
            // Sort keys that disagree with the id order, so every sort moves rows.
            s.setName(QStringLiteral("Report %1").arg((i * 7919) % 10007));
            ScheduleJob(s, s.ReportID())
                .setLastRun(QStringLiteral("%1-Dec-2026 08:%2")
                                .arg(1 + (i * 13) % 28, 2, 10, QLatin1Char('0'))
                                .arg(i % 60, 2, 10, QLatin1Char('0')));
        },
        jobs);
}

// The window shown and drawn, as the user first sees it.
void showDrawn(QWidget& window)
{
    window.show();
    QApplication::processEvents();
    window.repaint();
}

// A bare window with a grid of the same cells, shown: the floor any grid of these rows costs.
double bareGrid(int jobs)
{
    return Bench::millisecondsOf([jobs] {
        QMainWindow window;
        auto* grid = new QTableWidget(&window);
        window.setCentralWidget(grid);
        clsSchedule& schedule = qxShared::Schedule();
        grid->setColumnCount(7);
        grid->setRowCount(jobs);
        for (int row = 0; row < jobs; ++row)
            for (int c = 0; c < 7; ++c)
                grid->setItem(row, c, new QTableWidgetItem(schedule.rowField(row, c)));
        showDrawn(window);
    });
}

// A command the bench times: prepare (untimed) sets the stage, run is timed; then every window
// it opened is closed, untimed.
struct Command
{
    QString name;
    std::function<void(BenchMain&)> run;
    std::function<void(BenchMain&)> prepare = {};
};

// The menu command of that object name, as a click on it gives, until its window is drawn.
void trigger(BenchMain& w, const char* objectName)
{
    w.findChild<QAction*>(QLatin1String(objectName))->trigger();
    QApplication::processEvents();
}

// Closes every window but the main one, lets their deletion happen and makes the main window
// the active one again (its refresh on return runs only then).
void closeOthers(BenchMain& w)
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window != &w && window->isVisible())
            window->close();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    w.activateWindow();
    QApplication::processEvents();
}

// The open Find and Replace window.
QWidget* findAndReplaceWindow()
{
    for (QWidget* window : QApplication::topLevelWidgets())
        if (window->objectName() == QLatin1String("frmFind") && window->isVisible())
            return window;
    return nullptr;
}

// Opens Find and Replace on every job's first mail address, to change it to the other domain.
void fillFindAndReplace(BenchMain& w)
{
    trigger(w, "mnuReplace");
    const QString com = QStringLiteral("example.com");
    const QString net = QStringLiteral("example.net");
    const bool back = qxShared::Schedule().ChangePreview(clsSchedule::kEmail, com, QStringLiteral("N")) == 0;
    QWidget* find = findAndReplaceWindow();
    find->findChild<QLineEdit*>(QStringLiteral("txtFind"))->setText(back ? net : com);
    find->findChild<QLineEdit*>(QStringLiteral("txtReplace"))->setText(back ? com : net);
    auto* field = find->findChild<QComboBox*>(QStringLiteral("cmbOptions"));
    field->setCurrentIndex(field->findText(QStringLiteral("EMail Address")));
}

// The windows the Settings and Edit menus open on the grid's current job (Database Connection,
// behind the access password, aside).
struct Opened
{
    const char* name;
    const char* action;
};
constexpr Opened kOpened[] = {
    {"open job editor", "mnuModifyReport"},    {"open Parameter Values", "mnuPList"},
    {"open MultiRun", "mnuMultiRun"},          {"open Advance", "mnuAdvance"},
    {"open Find and Replace", "mnuReplace"},   {"open Table Mapping", "mnuTableMapping"},
    {"open Business Calendar", "mnuBusCal"},   {"open Dynamic Dates", "mnuDates"},
    {"open Export Format", "mnuExportFormat"}, {"open Backup", "mnuBackup"},
    {"open Domain Shortcuts", "mnuDomains"},   {"open Log File", "mnuLogSettings"},
    {"open SMTP Server", "mnuSMTPSettings"},   {"open Output", "mnuPrinterSettings"},
};

std::vector<Command> commands()
{
    std::vector<Command> list;
    for (int key = 0; key < kSortKeys; ++key) {
        list.push_back(
            {QStringLiteral("sort by %1").arg(QLatin1String(kSortNames[key])), [key](BenchMain& w) {
                 // From another order each time, so the sort has work to do.
                 w.SortGrid(int16_t((key + 2) % kSortKeys));
                 w.SortGrid(int16_t(key));
             }});
    }
    list.push_back({QStringLiteral("return after advance"), [](BenchMain& w) { w.returnAfterAdvance(); }});
    list.push_back({QStringLiteral("refresh the grid"), [](BenchMain& w) { w.ViewTable(); }});
    for (const Opened& o : kOpened)
        list.push_back({QLatin1String(o.name), [o](BenchMain& w) { trigger(w, o.action); }});
    // Every job's first mail address changed and back in turn: the count, the change, the
    // schedule's save and the grid's refill.
    list.push_back(
        {QStringLiteral("find and replace every job"),
         [](BenchMain&) {
             findAndReplaceWindow()->findChild<QPushButton*>(QStringLiteral("cmdReplace"))->click();
         },
         fillFindAndReplace});
    list.push_back({QStringLiteral("save"), [](BenchMain& w) { trigger(w, "mnuSaveSchedule"); }});
    return list;
}

// Start-up of the main window with a stored sort, until it is shown and drawn.
double startUp(int sortKey)
{
    qxShared::Viewer().SortCol = QString::number(sortKey);
    return Bench::millisecondsOf([] {
        BenchMain w;
        w.Form_Load();
        showDrawn(w);
    });
}

} // namespace

int main(int argc, char** argv)
{
    ProcessTuning::apply(); // as the program sets its process
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = Bench::smoke(argc, argv);
    const int rounds = Bench::rounds(argc, argv);
    const int fullSchedule = smoke ? 400 : clsSchedule::kMaxJobs;
    Bench::pinToOneProcessor();
    Bench::printLoad();

    QTemporaryDir folder;
    // The windows keep their settings in the bench's own folder, never the user's.
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(folder.path() + QStringLiteral("/config")));
    ProgramFolder::setPath(folder.path());
    FixedClock clock(QxDate::fromParts(2026, 12, 15, 8, 0, 0));
    Clock::setInstance(&clock);
    clsViewer& viewer = qxShared::Viewer();
    viewer.Initialise();
    qxShared::Schedule().setXmlDir(folder.path());
    // The boxes the commands show (Find and Replace's question and count) take their default.
    ScriptedMessageService messages;
    MessageService::setInstance(&messages);

    // Each command with the small and the full schedule in every round, each against the bare
    // grid of its size; a command's growth is taken within a round.
    const std::vector<Command> list = commands();
    const int startUps = kSortKeys;
    const size_t measures = list.size() + size_t(startUps);
    std::vector<std::vector<double>> times[2] = {std::vector<std::vector<double>>(measures),
                                                 std::vector<std::vector<double>>(measures)};
    std::vector<std::vector<double>> growth(measures);
    std::vector<double> floors[2];
    const int sizes[2] = {kSmallSchedule, fullSchedule};
    for (int r = 0; r < rounds; ++r) {
        for (int s = 0; s < 2; ++s) {
            fillSchedule(sizes[s]);
            BenchMain w;
            viewer.SortCol = QStringLiteral("0");
            w.Form_Load();
            // The refresh on return runs only in the active window.
            w.show();
            w.activateWindow();
            QApplication::processEvents();
            for (size_t c = 0; c < list.size(); ++c) {
                w.setGridRow(sizes[s] / 2); // the job the editors open
                if (list[c].prepare)
                    list[c].prepare(w);
                QApplication::processEvents();
                // Until the main window is drawn again after the command, as the user sees it.
                times[s][c].push_back(Bench::millisecondsOf([&] {
                    list[c].run(w);
                    QApplication::processEvents();
                    w.repaint();
                }));
                closeOthers(w);
            }
            for (int key = 0; key < startUps; ++key)
                times[s][list.size() + size_t(key)].push_back(startUp(key));
            floors[s].push_back(bareGrid(sizes[s]));
        }
        for (size_t m = 0; m < measures; ++m)
            growth[m].push_back(times[0][m].back() > 0 ? times[1][m].back() / times[0][m].back() : 0);
    }

    const Bench::Figures floor = Bench::figures(floors[1]);
    std::printf("bare grid of %d rows: min %.2f ms median %.2f ms\n", fullSchedule, floor.min, floor.median);
    std::printf("%-34s %21s %21s %8s %10s\n", "command", "200 jobs (min/med ms)", "full (min/med ms)",
                "growth", "vs bare");
    auto row = [&](const QString& name, size_t index) {
        const Bench::Figures small = Bench::figures(times[0][index]);
        const Bench::Figures full = Bench::figures(times[1][index]);
        std::printf("%-34s %10.2f %10.2f %10.2f %10.2f %8.1f %10.3f\n", qPrintable(name), small.min,
                    small.median, full.min, full.median, Bench::figures(growth[index]).median,
                    floor.median > 0 ? full.median / floor.median : 0);
    };
    for (size_t c = 0; c < list.size(); ++c)
        row(list[c].name, c);
    for (int key = 0; key < startUps; ++key)
        row(QStringLiteral("start-up sorted by %1").arg(QLatin1String(kSortNames[key])), list.size() + key);

    // The log viewer against a bare grid of the same cells.
    clsLog& log = qxShared::Log();
    log.Clear();
    const int records = smoke ? 500 : kLogRecords;
    for (int i = 0; i < records; ++i) {
        log.AddNew();
        log.setReportID(QString::number(i % 2001 + 1));
        log.setLogDate(QxDate::fromParts(2026, 12, 1 + i % 14, 9, i % 60, 0));
        log.setFinishDate(QxDate::fromParts(2026, 12, 1 + i % 14, 9, i % 60, 30));
        log.setLogText(QStringLiteral("Successful output to /srv/output/sales%1.pdf").arg(i));
        log.setPages(1 + i % 9);
    }
    const Bench::Paired logView = Bench::paired(
        rounds,
        [] {
            return Bench::millisecondsOf([] {
                auto* w = new frmLog;
                showDrawn(*w);
                delete w;
            });
        },
        [&log] {
            return Bench::millisecondsOf([&log] {
                QMainWindow window;
                auto* grid = new QTableWidget(&window);
                window.setCentralWidget(grid);
                grid->setColumnCount(5);
                grid->setRowCount(log.Count());
                for (int16_t i = 0; i < log.Count(); ++i) {
                    log.Locate(i);
                    const QString cells[5] = {log.ReportID(), log.LogDateTxt(), log.FinishDateTxt(),
                                              log.LogText(), QString::number(log.Pages())};
                    for (int c = 0; c < 5; ++c)
                        grid->setItem(i, c, new QTableWidgetItem(cells[c]));
                }
                showDrawn(window);
            });
        });
    Bench::print("log viewer opening / bare grid", logView, "ms", rounds);

    MessageService::setInstance(nullptr);
    Clock::setInstance(nullptr);
    return 0;
}
