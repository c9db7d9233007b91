/*
 * Shows the shared run log in a grid with a frozen first column, filtered by one of the LogFilter
 * rules and optionally sorted by start date. ViewLog is the single refill path: it stores the
 * filter, reads the records through readLog, tests each one against a LogFilter built from the
 * current time and the selected job, and hands the kept rows to LogListModel. All file reads pass
 * through readLogFile, which turns exceptions and partial loads into warnings. m_damaged carries
 * that outcome so the empty-log message is not shown on top of it. Column widths, window place and
 * state, and the filter live in the settings under kSection.
 */
#include "ui/main/frmLog.h"

#include "ui/CutTextTips.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/DTReg.h"
#include "store/LogCsv.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "ui/FrozenColumnTable.h"
#include "ui/WindowSupport.h"
#include "store/LogFilter.h"
#include "ui/main/LogListModel.h"
#include "ui/main/frmLogSetting.h"

#include <QAction>
#include <QCloseEvent>
#include <QHeaderView>
#include <QMenuBar>
#include <QShortcut>

#include <algorithm>
#include <exception>
#include <functional>
#include <optional>
#include <numeric>
#include <vector>

namespace {

// Size handed to setFirstSize in Form_Load, in twips like the column widths.
constexpr int kDefaultWidthTwips = 5370;
constexpr int kDefaultHeightTwips = 2520;

struct Column
{
    const char* key;
    int defaultTwips;
};
// Settings key and default width in twips of each grid column, in column order. Form_Load reads
// the widths under these keys and storeWindowState writes them.
constexpr Column kColumnInfo[frmLog::kColumns] = {
    {"ColID", 1980}, {"ColStart", 1980}, {"ColStop", 1980}, {"ColDesc", 3000}, {"ColPages", 980},
};
constexpr int kDescriptionColumn = 3; // takes the room the window has beyond the columns' widths

constexpr int kMaxColumnTwips = 32767 * 15; // no wider than the widest window

// A function-local static, so the link set by setSelectedJob does not depend on any viewer and can
// be set before one exists. When empty, ViewLog filters with an empty job id.
std::function<QString()>& selectedJob()
{
    static std::function<QString()> link;
    return link;
}

struct FilterItem
{
    const char* name;
    const char* caption;
};
// Indexed by filter number: entry n is the menu item for LogFilter rule n, and its action calls
// ViewLog(n).
constexpr FilterItem kFilters[LogFilter::kFilterCount] = {
    {"mnuFilterAll", "&All Reports"},    {"mnuFilterCurrent", "&Current Report"},
    {"mnuFilterToday", "&Today"},        {"mnuFilterYesterday", "&Yesterday"},
    {"mnuFilterThisWeek", "&This Week"}, {"mnuFilter7days", "&Prior 7 days"},
};

const QString kLogFileTitle = QStringLiteral("Log File");

// Runs a read of the run-log file; see frmLog::reloadLogFile.
bool readLogFile(const std::function<void()>& read)
{
    clsLog& log = qxShared::Log();
    try {
        read();
    } catch (const QxError& error) {
        Messages::show(kLogFileTitle, error.description(), MessageService::Warning);
        return false;
    } catch (const std::exception& error) {
        Messages::show(kLogFileTitle, QString::fromLocal8Bit(error.what()), MessageService::Warning);
        return false;
    }
    // Damage is checked even after a read that did not throw, because a file read in part still
    // leaves records. The message says where the file was kept and how many entries are shown. The
    // result is false so the caller can set m_damaged.
    const std::optional<XMLCode::KeptFile> damage = log.takeLoadDamage();
    if (!damage)
        return true;
    QString text =
        damage->file + QStringLiteral(" could not be read whole (") + damage->reason + QStringLiteral("). ");
    // An empty copy path means no backup copy of the damaged file was made.
    if (damage->copy.isEmpty())
        text += QStringLiteral("It could not be copied to the Backup folder, so it is not saved over until "
                               "it reads whole. ");
    else
        text += QStringLiteral("The file as it was is kept as ") + damage->copy + QStringLiteral(". ");
    text += QStringLiteral("Shown: the entries read before the damage (%1).").arg(log.Count());
    Messages::show(kLogFileTitle, text, MessageService::Warning);
    return false;
}

QAction* action(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

frmLog::frmLog(QWidget* parent)
    : QxMainWindow(parent, kSection), m_rows(new LogListModel(this)), m_fgView(new FrozenColumnTable(this))
{
    setObjectName(QStringLiteral("frmLog"));
    setWindowTitle(QStringLiteral("View Log"));
    m_fgView->setObjectName(QStringLiteral("fgView"));
    m_fgView->setModel(m_rows);
    m_fgView->verticalHeader()->hide();
    m_fgView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fgView->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_fgView->setWordWrap(false);
    // Tooltips for cut-off text go on both the table and its frozen column, which is a separate
    // view with its own text margin.
    CutTextTips::install(m_fgView);
    CutTextTips::install(m_fgView->frozenColumn(), m_fgView->frozenTextMargin());
    setCentralWidget(m_fgView);
    // Esc closes the viewer as it closes the program's dialogs.
    connect(new QShortcut(QKeySequence(Qt::Key_Escape), this), &QShortcut::activated, this, &QWidget::close);
    buildMenus();
    // Form_Load runs after buildMenus because its ViewLog call checks the actions stored in
    // m_mnuFilter.
    Form_Load();
}

frmLog::~frmLog() = default;

frmLog& frmLog::showWindow()
{
    return SingleWindow<frmLog>::show();
}

void frmLog::setSelectedJob(std::function<QString()> link)
{
    // Kept in the function-local static, so every viewer and every later ViewLog call uses this
    // link.
    selectedJob() = std::move(link);
}

void frmLog::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(action(file, "mnuFileClear", QStringLiteral("&Clear")), &QAction::triggered, this,
            &frmLog::mnuFileClear_Click);
    connect(action(file, "mnuFileExport", QStringLiteral("Export")), &QAction::triggered, this,
            &frmLog::mnuFileExport_Click);
    connect(action(file, "mnuFileSettings", QStringLiteral("Settings")), &QAction::triggered, this,
            &frmLog::mnuFileSettings_Click);
    connect(action(file, "mnuSave", QStringLiteral("&Save")), &QAction::triggered, this,
            &frmLog::mnuSave_Click);
    file->addSeparator();
    connect(action(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this, &frmLog::close);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    connect(action(view, "mnuRefresh", QStringLiteral("&Refresh")), &QAction::triggered, this,
            &frmLog::mnuRefresh_Click);
    QMenu* sort = view->addMenu(QStringLiteral("&Sort"));
    sort->setObjectName(QStringLiteral("mnuSort"));
    connect(action(sort, "mnuSortAscending", QStringLiteral("&Ascending Date")), &QAction::triggered, this,
            [this] { sortByStart(true); });
    connect(action(sort, "mnuSortDescending", QStringLiteral("&Descending Date")), &QAction::triggered, this,
            [this] { sortByStart(false); });

    QMenu* filters = menuBar()->addMenu(QStringLiteral("&Filter"));
    filters->setObjectName(QStringLiteral("mnuFilter"));
    for (int16_t n = 0; n < LogFilter::kFilterCount; ++n) {
        QAction* a = action(filters, kFilters[n].name, QString::fromUtf8(kFilters[n].caption));
        a->setCheckable(true);
        // n is captured by value, so each action refills with its own filter number.
        connect(a, &QAction::triggered, this, [this, n] { ViewLog(n); });
        m_mnuFilter[n] = a;
    }
    menuBar()->addMenu(QStringLiteral("&Help"))->setObjectName(QStringLiteral("mnuHelp"));
}

void frmLog::Form_Load()
{
    for (int c = 0; c < kColumns; ++c) {
        // Each width is read with the bounds 0 and kMaxColumnTwips. std::max keeps every column at
        // least one pixel wide, even when the stored width is 0.
        const int twips = DTReg::GetAppSettingNumber(kSection, QString::fromLatin1(kColumnInfo[c].key),
                                                     kColumnInfo[c].defaultTwips, 0, kMaxColumnTwips);
        m_fgView->setColumnWidth(c, std::max(1, pixels(twips)));
    }
    // The description column takes up extra width, so the other columns keep their stored widths.
    m_fgView->setFillColumn(kDescriptionColumn);
    setFirstSize(kDefaultWidthTwips, kDefaultHeightTwips, {m_fgView});
    // restorePlace comes after setFirstSize, so a stored place overrides the first size.
    restorePlace();
    if (DTReg::GetAppSetting(kSection, QStringLiteral("State"), QStringLiteral("Normal")) ==
        QLatin1String("Max"))
        setWindowState(windowState() | Qt::WindowMaximized);
    // The stored filter is read with the bounds 0 and kFilterCount - 1, because ViewLog uses it to
    // index m_mnuFilter.
    ViewLog(int16_t(
        DTReg::GetAppSettingNumber(kSection, QStringLiteral("Filter"), 0, 0, LogFilter::kFilterCount - 1)));
}

clsLog& frmLog::readLog()
{
    // The running program holds no records until something needs them, and lets them go again
    // once a job has written its record.
    clsLog& log = qxShared::Log();
    // m_damaged is only ever set here, never cleared. Callers of reloadLogFile reset it from that
    // read's result.
    if (!readLogFile([&log] { log.LoadHeldBack(); }))
        m_damaged = true;
    return log;
}

void frmLog::ViewLog(int16_t filter)
{
    m_filter = filter;
    // Written only when it changes: every write rewrites and flushes the settings file, which
    // would cost more than filling the grid.
    if (DTReg::GetAppSetting(kSection, QStringLiteral("Filter"), QString()) != QString::number(filter))
        WindowSupport::saveSettings(
            [filter] { DTReg::SaveAppSettingNumber(kSection, QStringLiteral("Filter"), filter); });
    // The selected job, never the store's current one: a tick or a run moves that to any job.
    const LogFilter rule(filter, qxNow(), selectedJob() ? selectedJob()() : QString());
    for (int16_t n = 0; n < LogFilter::kFilterCount; ++n)
        m_mnuFilter[n]->setChecked(n == filter);

    // The grid is emptied before the read, so an empty or unreadable log leaves no old rows on
    // screen.
    m_rows->clear();
    clsLog& log = readLog();
    if (log.Count() < 1) {
        if (!m_damaged) // a damaged file was said to be so, never empty
            Messages::show(QStringLiteral("Empty log File"), QStringLiteral("No Entries in Log"));
        return;
    }
    std::vector<LogListModel::Row> rows;
    rows.reserve(size_t(log.Count()));
    std::vector<QxDate> starts; // parsed only for a sort: the default view needs none of them
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        if (!rule.accepts(log))
            continue;
        // starts is filled in step with rows, so starts[i] is the start of rows[i]. The index sort
        // below relies on that pairing.
        if (m_sortOrder != 0)
            starts.push_back(log.LogDate());
        rows.push_back(
            {log.ReportID(), log.LogDateTxt(), log.FinishDateTxt(), log.LogText(), log.PagesText()});
    }
    if (m_sortOrder != 0) {
        // Sorting a vector of indexes, instead of the rows themselves, keeps rows and starts
        // aligned. stable_sort keeps log order among equal starts. For example, starts {9:00,
        // 8:00, 9:00} sorted ascending give order {1, 0, 2}.
        std::vector<size_t> order(rows.size());
        std::iota(order.begin(), order.end(), size_t(0));
        std::stable_sort(order.begin(), order.end(), [this, &starts](size_t a, size_t b) {
            // The descending case swaps the operands instead of negating the test, so the
            // comparison stays a strict ordering that stable_sort accepts.
            return m_sortOrder == 1 ? starts[a] < starts[b] : starts[b] < starts[a];
        });
        std::vector<LogListModel::Row> sorted;
        sorted.reserve(rows.size());
        for (size_t i : order)
            sorted.push_back(std::move(rows[i]));
        rows.swap(sorted);
    }
    m_rows->setRows(std::move(rows));
}

void frmLog::sortByStart(bool ascending)
{
    // The order is not stored in the settings. It lasts across filter changes and refreshes
    // because every ViewLog call applies m_sortOrder again.
    m_sortOrder = ascending ? 1 : 2;
    ViewLog(m_filter);
}

void frmLog::mnuFileClear_Click()
{
    if (!Messages::askYesNo(QStringLiteral("Clear Log"),
                            QStringLiteral("Confirm that you want to delete all log entries"), false))
        return;
    clsLog& log = qxShared::Log();
    // The records are emptied in memory first, so the save writes an empty log.
    log.Clear();
    const bool saved = WindowSupport::save(
        this, [&log] { log.Save(); },
        QStringLiteral("The log file could not be emptied; its entries are kept."));
    // The save replaces the file only when the new one is complete; reading it back shows what
    // the file holds, so a failed write never leaves an empty list over a full file.
    m_damaged = !reloadLogFile();
    // After a successful save the grid stays empty. When the save failed, the entries reread from
    // the file are shown again.
    m_rows->clear();
    if (!saved)
        ViewLog(m_filter);
}

void frmLog::mnuFileExport_Click()
{
    const QString title = QStringLiteral("Log File Export");
    // Goes through readLog so the records are loaded even if they are not held in memory at the
    // moment.
    clsLog& log = readLog();
    if (log.Count() < 1) {
        Messages::show(title, QStringLiteral("No log entries to display"), MessageService::Warning);
        return;
    }
    const QString path = LogCsv::fileName();
    QString error;
    // On failure, LogCsv fills error, and that text is appended to the message after the path.
    if (!LogCsv::write(log, path, &error)) {
        Messages::show(title, path + QStringLiteral(" could not be written: ") + error,
                       MessageService::Warning);
        return;
    }
    Messages::show(title, path + QStringLiteral(" created"), MessageService::Information);
}

void frmLog::mnuFileSettings_Click()
{
    frmLogSetting::showWindow();
}

void frmLog::mnuSave_Click()
{
    // The grid is refilled whether or not the save succeeded.
    WindowSupport::save(this, [] { qxShared::Log().Save(); });
    ViewLog(m_filter);
}

bool frmLog::reloadLogFile()
{
    clsLog& log = qxShared::Log();
    // Clear runs first, so a failed Load leaves no earlier records mixed in. readLogFile then
    // reports any partial load.
    log.Clear();
    // The file is kept as it is: a log that cannot be read is never saved over.
    return readLogFile([&log] { log.Load(ProgramFolder::file(QLatin1String(qxShared::kLogFileName))); });
}

void frmLog::mnuRefresh_Click()
{
    // m_damaged is reset from this read, so the empty-log message returns once the file reads
    // whole.
    m_damaged = !reloadLogFile();
    ViewLog(m_filter);
}

void frmLog::storePlaceAndState()
{
    // A minimized window stores nothing, so the last normal place and state stay as they were.
    if (isMinimized())
        return;
    if (isMaximized()) {
        // The last normal place stays for the next time the window is restored.
        WindowSupport::saveSettings(
            [] { DTReg::SaveAppSetting(kSection, QStringLiteral("State"), QStringLiteral("Max")); });
    } else if (WindowSupport::saveSettings([] {
                   // The place is stored only when the state setting itself was written.
                   DTReg::SaveAppSetting(kSection, QStringLiteral("State"), QStringLiteral("Normal"));
               })) {
        storePlace();
    }
}

void frmLog::storeWindowState()
{
    storePlaceAndState();
    // Column widths are written only from closeEvent, not on every resize, all in one settings
    // save and converted back to twips.
    WindowSupport::saveSettings([this] {
        for (int c = 0; c < kColumns; ++c)
            DTReg::SaveAppSettingNumber(kSection, QString::fromLatin1(kColumnInfo[c].key),
                                        twips(m_fgView->ownWidth(c)));
    });
}

void frmLog::resizeEvent(QResizeEvent* event)
{
    QxMainWindow::resizeEvent(event);
    // Stored on every resize of the shown window, so the next opening finds it as it was.
    if (isVisible())
        storePlaceAndState();
}

void frmLog::closeEvent(QCloseEvent* event)
{
    // Stored before the base close handling runs, while the window and columns still have their
    // sizes.
    storeWindowState();
    QxMainWindow::closeEvent(event);
}
