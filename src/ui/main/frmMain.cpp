/*
 * Main schedule window: a six-column grid of the shared schedule's jobs, menus that open the other
 * windows and run commands, and a timer whose ticks go to m_heartbeat. The grid's public row
 * numbers are 1-based, with row 0 standing for the header, while the QTableWidget underneath is
 * 0-based. gridText, gridRow, setGridRow, SetSchedule and rewriteRow convert between the two.
 * Form_Load must run once after construction: it applies the stored layout and sort key, lets
 * ManagerMain fill the window and starts the timer. Layout, column widths and sort key go to the
 * layout file through clsViewer on resize, exit and close.
 */
#include "ui/main/frmMain.h"

#include "ui/CutTextTips.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/NumberText.h"
#include "engine/ManagerMain.h"
#include "engine/ScheduleCaption.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/clsSchedule.h"
#include "store/clsConnect.h"
#include "store/clsViewer.h"
#include "store/SharedStores.h"
#include "ui/WindowSupport.h"
#include "ui/main/WindowList.h"

#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QHash>
#include <QHeaderView>
#include <QMenuBar>
#include <QTableWidget>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <utility>
#include <vector>

namespace {

// This order fixes the column numbers used throughout: 0 ID, 1 next run, 2 description, 3 file, 4
// destination, 5 previous run. gridText returns these texts for row 0.
const QStringList kHeaders = {QStringLiteral("ID"),          QStringLiteral("Next Run"),
                              QStringLiteral("Description"), QStringLiteral("File Name"),
                              QStringLiteral("Destination"), QStringLiteral("Previous Run")};
// Used for the current cell and the selection. Column 0 cells keep kFixedColour and are never
// repainted.
const QColor kCurrentCellColour(0, 255, 255);
const QColor kWhite(255, 255, 255);
const QColor kFixedColour(224, 224, 224);
// Window title that RefreshWindowMenu leaves out of the Window menu.
constexpr auto kSocketWindowCaption = "frmSck";

struct SortEntry
{
    const char* objectName;
    const char* caption;
    // The grid column the entry sorts on. It also indexes m_mnuSort, and it differs from the
    // entry's menu position.
    int16_t key;
};
// In menu order.
constexpr SortEntry kSortEntries[] = {
    {"mnuSortDate", "by &Next Run Date", 1}, {"mnuSortPrev", "by &Previous Run Date", 5},
    {"mnuSortDesc", "by &Desc", 2},          {"mnuSortDest", "by Destina&tion", 4},
    {"mnuSortFile", "by &FileName", 3},      {"mnuSortOrig", "&Schedule ID", 0},
};

// Colours arrive as the classic 0x00BBGGRR value.
QColor fromColourValue(int32_t value)
{
    // For example, 0x0000FF00 gives pure green: red comes from bits 0-7, green from 8-15 and blue
    // from 16-23, and the top byte is ignored.
    return QColor(value & 0xFF, (value >> 8) & 0xFF, (value >> 16) & 0xFF);
}

} // namespace

frmMain::frmMain(QWidget* parent)
    : QxMainWindow(parent), m_fgView(new QTableWidget(this)), m_timer(new QTimer(this)), m_heartbeat(*this)
{
    setObjectName(QStringLiteral("frmMain"));
    setWindowTitle(QLatin1String(kDesignCaption));
    m_echoCaption = QGuiApplication::platformName() == QLatin1String("offscreen");

    m_fgView->setObjectName(QStringLiteral("fgView"));
    m_fgView->setColumnCount(kGridColumns);
    m_fgView->setHorizontalHeaderLabels(kHeaders);
    m_fgView->verticalHeader()->hide();
    CutTextTips::install(m_fgView);
    // Row height is the font height plus kRowPadding, so rows follow the font.
    m_fgView->verticalHeader()->setDefaultSectionSize(m_fgView->fontMetrics().height() + kRowPadding);
    m_fgView->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // A range of rows is selected for Remove, by mouse (click and Shift+click, dragging) and by
    // keyboard (Shift+arrows, Ctrl+A). The selection is drawn in the current cell's cyan.
    m_fgView->setSelectionMode(QAbstractItemView::ContiguousSelection);
    m_fgView->setSelectionBehavior(QAbstractItemView::SelectRows);
    QPalette selection = m_fgView->palette();
    for (const QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        selection.setColor(group, QPalette::Highlight, kCurrentCellColour);
        selection.setColor(group, QPalette::HighlightedText, Qt::black);
    }
    m_fgView->setPalette(selection);
    // The window's event filter sees the grid's events before the grid does.
    m_fgView->installEventFilter(this);
    connect(m_fgView, &QTableWidget::cellDoubleClicked, this, [this] {
        // The job editor opens only once it is part of the program.
        if (!m_mnuModifyReport->isEnabled())
            return;
        // SelectCurrentItem positions the schedule on the clicked row's job, so the editor opens
        // on that job.
        SelectCurrentItem();
        ModifyScheduleItem();
    });
    m_fgView->setWordWrap(false);
    m_fgView->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // Header clicks do nothing; sorting goes through the View > Sort menu.
    m_fgView->horizontalHeader()->setSectionsClickable(false);
    setCentralWidget(m_fgView);
    connect(m_fgView, &QTableWidget::currentCellChanged, this, &frmMain::fgView_CurrentCellChanged);

    buildMenus();

    m_timer->setObjectName(QStringLiteral("Timer"));
    m_timer->setInterval(Heartbeat::kTimerIntervalMs);
    connect(m_timer, &QTimer::timeout, this, &frmMain::Timer_Timer);

    // Registered as the shared main window. The destructor clears the registration only while it
    // still points at this window.
    qxShared::setMainWindow(this);
    WindowList::instance();
}

frmMain::~frmMain()
{
    if (&qxShared::mainWindow() == this)
        qxShared::setMainWindow(nullptr);
}

QAction* frmMain::addCommand(QMenu* menu, const char* objectName, const QString& caption,
                             void (frmMain::*command)())
{
    QAction* action = menu->addAction(caption);
    action->setObjectName(QLatin1String(objectName));
    // A null command leaves the action unconnected. Callers that need more than one call connect
    // it themselves, as Edit Schedule Item does.
    if (command)
        connect(action, &QAction::triggered, this, command);
    return action;
}

void frmMain::buildMenus()
{
    // The menu and its action get the same object name, so either can be found by that name.
    auto submenu = [](QMenu* parent, const char* objectName, const QString& caption) {
        QMenu* menu = parent->addMenu(caption);
        menu->setObjectName(QLatin1String(objectName));
        menu->menuAction()->setObjectName(QLatin1String(objectName));
        return menu;
    };
    auto topMenu = [this](const char* objectName, const QString& caption) {
        QMenu* menu = menuBar()->addMenu(caption);
        menu->setObjectName(QLatin1String(objectName));
        menu->menuAction()->setObjectName(QLatin1String(objectName));
        return menu;
    };
    auto separator = [](QMenu* menu, const char* objectName) {
        menu->addSeparator()->setObjectName(QLatin1String(objectName));
    };

    QMenu* file = topMenu("mnuFile", QStringLiteral("&File"));
    QMenu* settings = submenu(file, "mnuSettings", QStringLiteral("&Settings"));
    separator(file, "mnuFileline");
    addCommand(file, "mnuSaveSchedule", QStringLiteral("&Save"), &frmMain::mnuSaveSchedule_Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_S));
    m_mnuExit = addCommand(file, "mnuExit", QStringLiteral("E&xit"), &frmMain::mnuExit_Click);

    m_mnuAutoRun = addCommand(settings, "mnuAutoRun", QStringLiteral("AutoRun"), &frmMain::mnuAutoRun_Click);
    m_mnuAutoRun->setCheckable(true);
    addCommand(settings, "mnuBackup", QStringLiteral("Backup"), &frmMain::openBackupSettings);
    addCommand(settings, "mnuBusCal", QStringLiteral("&Business Calendar"), &frmMain::openBusinessCalendar);
    addCommand(settings, "mnuConnection", QStringLiteral("Database &Connection"),
               &frmMain::mnuConnection_Click);
    addCommand(settings, "mnuDomains", QStringLiteral("Domain Shortcuts"), &frmMain::openDomainShortcuts);
    addCommand(settings, "mnuDates", QStringLiteral("&Dynamic Dates"), &frmMain::openDynamicDates);
    m_mnuEncryptDB = addCommand(settings, "mnuEncryptDB", QStringLiteral("Encrypt DB Password"),
                                &frmMain::mnuEncryptDB_Click);
    m_mnuEncryptDB->setCheckable(true);
    addCommand(settings, "mnuExportFormat", QStringLiteral("&Export Format"), &frmMain::openExportFormat);
    addCommand(settings, "mnuLogSettings", QStringLiteral("&Log File"), &frmMain::openLogSettings);
    addCommand(settings, "mnuSMTPSettings", QStringLiteral("&SMTP Server"), &frmMain::openSmtpSettings);
    addCommand(settings, "mnuTableMapping", QStringLiteral("&Table Mapping"),
               &frmMain::mnuTableMapping_Click);
    addCommand(settings, "mnuPrinterSettings", QStringLiteral("&Output"), &frmMain::openOutputSettings);

    QMenu* insert = topMenu("mnuSchedule", QStringLiteral("&Insert"));
    addCommand(insert, "mnuNewReport", QStringLiteral("Insert Item into Schedule"),
               &frmMain::mnuNewReport_Click);
    addCommand(insert, "mnuNewFolder", QStringLiteral("Insert Report Folder into Schedule"),
               &frmMain::mnuNewFolder_Click);
    addCommand(insert, "mnuDuplicate", QStringLiteral("Create Duplicate Schedule Item"),
               &frmMain::mnuDuplicate_Click);

    QMenu* edit = topMenu("mnuEdit", QStringLiteral("Edit"));
    m_mnuModifyReport = addCommand(edit, "mnuModifyReport", QStringLiteral("Edit &Schedule Item"));
    connect(m_mnuModifyReport, &QAction::triggered, this, [this] {
        SelectCurrentItem();
        ModifyScheduleItem();
    });
    addCommand(edit, "mnuPList", QStringLiteral("Edit &Parameter Values"), &frmMain::mnuPList_Click);
    addCommand(edit, "mnuMultiRun", QStringLiteral("Edit &MultiRun"), &frmMain::mnuMultiRun_Click);
    separator(edit, "mnupackBar");
    addCommand(edit, "mnuDeleteReport", QStringLiteral("&Remove Item from Schedule"),
               &frmMain::mnuDeleteReport_Click);
    addCommand(edit, "mnuAdvance", QStringLiteral("Advance the schedule"), &frmMain::mnuAdvance_Click);
    separator(edit, "mnuFileline2");
    addCommand(edit, "mnuReplace", QStringLiteral("&Find and Replace"), &frmMain::openFindAndReplace);

    QMenu* view = topMenu("mnuView", QStringLiteral("&View"));
    QMenu* sort = submenu(view, "mnuSort", QStringLiteral("&Sort"));
    for (const SortEntry& entry : kSortEntries) {
        QAction* action = sort->addAction(QLatin1String(entry.caption));
        action->setObjectName(QLatin1String(entry.objectName));
        action->setCheckable(true);
        const int16_t key = entry.key;
        connect(action, &QAction::triggered, this, [this, key] { SortGrid(key); });
        // Stored by sort key, not by menu position, so updateSortChecks can check
        // m_mnuSort[m_iSortKey] directly.
        m_mnuSort[key] = action;
    }
    separator(view, "mnuServerBar");
    addCommand(view, "mnuViewLog", QStringLiteral("View &Report Log"), &frmMain::openLogViewer);
    addCommand(view, "mnuViewSMTP", QStringLiteral("View SMTP log"), &frmMain::mnuViewSMTP_Click);
    addCommand(view, "mnuBrowse", QStringLiteral("&View Report Now"), &frmMain::mnuBrowse_Click)
        ->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_O));

    QMenu* collection = topMenu("mnuCollection", QStringLiteral("Collection"));
    addCommand(collection, "mnuNewPack", QStringLiteral("&New Collection"), &frmMain::mnuNewPack_Click);
    addCommand(collection, "mnuEditPack", QStringLiteral("&Edit Collection"), &frmMain::mnuEditPack_Click);

    QMenu* list = topMenu("mnuListMenu", QStringLiteral("&List"));
    addCommand(list, "mnuNewList", QStringLiteral("&New List"), &frmMain::openNewList);
    addCommand(list, "mnuEditList", QStringLiteral("&Edit List"), &frmMain::openEditList);
    addCommand(list, "mnuDelList", QStringLiteral("&Delete List File")); // an entry without a command

    QMenu* server = topMenu("mnuServer", QStringLiteral("&Schedule"));
    m_mnuStartSchedule = addCommand(server, "mnuStartSchedule", QStringLiteral("Start Schedule"),
                                    &frmMain::mnuStartSchedule_Click);
    m_mnuStopSchedule = addCommand(server, "mnuStopSchedule", QStringLiteral("Stop Schedule"),
                                   &frmMain::mnuStopSchedule_Click);
    addCommand(server, "mnuSetTimer", QStringLiteral("Set Schedule Start/Finish"),
               &frmMain::openScheduleTimer);

    QMenu* tools = topMenu("mnuTools", QStringLiteral("&Tools"));
    addCommand(tools, "mnuRunNow", QStringLiteral("&Run Report Now"), &frmMain::mnuRunNow_Click);
    addCommand(tools, "mnuTestConnection", QStringLiteral("&Test the Database Connection"),
               &frmMain::mnuTestConnection_Click);

    QMenu* windows = topMenu("mnuWindow", QStringLiteral("&Window"));
    // A fixed pool of kWindowEntries actions. Only the first is visible until RefreshWindowMenu
    // fills the pool.
    for (int i = 0; i < kWindowEntries; ++i) {
        QAction* action = windows->addAction(QStringLiteral("Win"));
        action->setObjectName(QStringLiteral("mnuWin%1").arg(i));
        action->setVisible(i == 0);
        // Every open window whose title equals the entry's text is brought forward, so two windows
        // with the same title both come to the front.
        connect(action, &QAction::triggered, this, [this, action] {
            for (QWidget* w : otherWindows())
                if (w->windowTitle() == action->text()) {
                    w->show();
                    w->raise();
                    w->activateWindow();
                }
        });
        m_mnuWin[i] = action;
    }
    // The entries follow the windows open at the moment the menu opens.
    connect(windows, &QMenu::aboutToShow, this, &frmMain::RefreshWindowMenu);

    QMenu* help = topMenu("mnuHelp", QStringLiteral("&Help"));
    addCommand(help, "mnuHelpFile", QStringLiteral("QuilvexMANAGER Help"), &frmMain::mnuHelpFile_Click);
    addCommand(help, "mnuKnowledge", QStringLiteral("&Knowledgebase"), &frmMain::mnuKnowledge_Click);
    separator(help, "mnuHelpBar0");
    addCommand(help, "mnuOnLineHelp", QStringLiteral("Send Help Message"), &frmMain::openHelpMessage);
    addCommand(help, "mnuSendXML", QStringLiteral("Send XML Files"), &frmMain::mnuSendXML_Click);
    addCommand(help, "mnuSendConnectDB", QStringLiteral("Send Connection Details"),
               &frmMain::mnuSendConnectDB_Click);
    separator(help, "mnuHelpBar");
    addCommand(help, "mnuAbout", QStringLiteral("&About QuilvexMANAGER"), &frmMain::openAbout);

    linkWindows();
}

void frmMain::Form_Load()
{
    // Runs once. A second call does nothing, so the grid and timer are not set up twice.
    if (m_loaded)
        return;
    clsViewer& viewer = qxShared::Viewer();
    m_nextWebUpdate = QxDate::fromParts(2000, 1, 1);
    // The stored sort key: only its check mark now, the rows are sorted once the grid is filled.
    m_iSortKey =
        viewer.SortCol.isEmpty()
            ? int16_t(0)
            : static_cast<int16_t>(NumberText::roundHalfEven(NumberText::leadingNumber(viewer.SortCol)));
    updateSortChecks();
    // The schedule's sort index is emptied until the grid has rows to describe.
    qxShared::Schedule().LoadSortIndexArray(QString());

    m_fgView->setRowCount(0);
    m_fgView->setColumnWidth(0, pixels(kIdColumnTwips));
    // Stored widths are in twips and map in order to columns 1 to 5. Column 0 always gets
    // kIdColumnTwips.
    const int32_t widths[] = {viewer.lColDate, viewer.lColDesc, viewer.lColFile, viewer.lColDest,
                              viewer.lColRun};
    for (int c = 1; c < kGridColumns; ++c)
        m_fgView->setColumnWidth(c, pixels(widths[c - 1]));
    applyLayout();
    m_mnuAutoRun->setChecked(qxShared::Schedule().bAutoRun());
    m_mnuEncryptDB->setChecked(qxShared::Connect().EncodeOption() == QLatin1String("Yes"));

    // ManagerMain fills the grid first, because SortGrid does nothing without job rows.
    ManagerMain::LoadMainWindow(*this);
    if (m_iSortKey != 0)
        SortGrid(m_iSortKey);
    // The timer starts last, once the grid and menus show the stored state.
    m_timer->start();
    m_loaded = true;
}

void frmMain::applyLayout()
{
    const clsViewer& viewer = qxShared::Viewer();
    const QRect stored(pixels(viewer.lLeft), pixels(viewer.lTop), pixels(viewer.lWidth),
                       pixels(viewer.lHeight));
    // A layout that was stored and fits the screens is taken as it is. Without one, the window
    // opens at the size its menus and columns need; a stored place that does not fit the
    // screens is never taken, nor written back.
    const bool storedLayout =
        QFileInfo::exists(ProgramFolder::file(QLatin1String(qxShared::kLayoutFileName)));
    // There are three cases. With a layout file and a stored size that fits, that size is used.
    // Without the file but with a fitting size, setFirstSize gets the stored size. Otherwise it
    // gets the first-layout size. The position is then taken only if it fits together with the
    // size just chosen.
    if (storedLayout && WindowPlace::fitsSize(stored.size()))
        resize(stored.size());
    else if (WindowPlace::fitsSize(stored.size()))
        setFirstSize(viewer.lWidth, viewer.lHeight, {m_fgView});
    else
        setFirstSize(ManagerMain::kFirstLayoutWidth, ManagerMain::kFirstLayoutHeight, {m_fgView});
    if (WindowPlace::fits(QRect(stored.topLeft(), size())))
        move(stored.topLeft());
}

void frmMain::showInStoredState()
{
    const QString state = qxShared::Viewer().sState;
    // "Full" is shown the same way as "Max".
    if (state == QLatin1String("Min"))
        showMinimized();
    else if (state == QLatin1String("Max") || state == QLatin1String("Full"))
        showMaximized();
    else
        showNormal();
}

// ---- Grid ---------------------------------------------------------------------------------------

void frmMain::writeRow(int row)
{
    clsSchedule& schedule = qxShared::Schedule();
    // One text per column, in kHeaders order, read at the schedule's current position. Callers
    // must set the position first.
    const QString texts[kGridColumns] = {schedule.ReportID(), schedule.NextRun(),  schedule.Name(),
                                         schedule.File(),     schedule.DestName(), schedule.LastRun()};
    for (int c = 0; c < kGridColumns; ++c) {
        QTableWidgetItem* item = m_fgView->item(row, c);
        // Each cell's item is created once, with its flags and colour. Later calls only replace
        // the text, so colours painted by SetSchedule or the current-cell handler stay.
        if (!item) {
            item = new QTableWidgetItem;
            item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            item->setTextAlignment(Qt::AlignLeft | Qt::AlignVCenter);
            item->setBackground(c == 0 ? kFixedColour : kWhite);
            m_fgView->setItem(row, c, item);
        }
        item->setText(texts[c]);
    }
}

void frmMain::ViewTable()
{
    clsSchedule& schedule = qxShared::Schedule();
    // m_bPainting stops fgView_CurrentCellChanged from painting cells while the rows are being
    // removed.
    m_bPainting = true;
    m_fgView->setRowCount(0);
    m_bPainting = false;
    if (schedule.Count() > 0) {
        m_nextEvent = schedule.NextReportRun();
        m_fgView->setRowCount(schedule.Count());
        for (int16_t i = 0; i < schedule.Count(); ++i) {
            schedule.setPosition(i);
            writeRow(i);
        }
    } else {
        // A refill from the timer must never wait for a click.
        if (m_tickDepth == 0)
            Messages::show(QStringLiteral("QuilvexMANAGER"), QStringLiteral("No Data in Schedule"));
        // -1 means no job is selected.
        m_iRpt = -1;
        m_nextEvent = qxNow();
    }
    m_fgView->viewport()->update();
    // StoreSortOrder runs even for an empty grid, which empties the schedule's sort index.
    StoreSortOrder();
}

void frmMain::SetSchedule(int32_t colour, int16_t row)
{
    // row is 1-based. Row 0, the header, and rows past the end do nothing.
    if (row < 1 || row > m_fgView->rowCount())
        return;
    m_bPainting = true;
    const QColor background = fromColourValue(colour);
    for (int c = 1; c < kGridColumns; ++c) {
        // The current cell walks across columns 1 to 5 and ends on the last one. m_bPainting keeps
        // the cell-change handler from painting over the colour set here.
        m_fgView->setCurrentCell(row - 1, c);
        paintCell(row - 1, c, background);
    }
    m_bPainting = false;
}

void frmMain::RefreshRow(int16_t row)
{
    rewriteRow(row);
    m_nextEvent = qxShared::Schedule().NextReportRun();
}

void frmMain::rewriteRow(int16_t row)
{
    if (row < 1 || row > m_fgView->rowCount())
        return;
    clsSchedule& schedule = qxShared::Schedule();
    // The job is looked up by the row's ID text, so a row whose job no longer exists is left as it
    // is.
    schedule.Find(gridText(row, 0));
    if (schedule.Found())
        writeRow(row - 1);
}

void frmMain::paintCell(int row, int col, const QColor& colour)
{
    if (QTableWidgetItem* item = m_fgView->item(row, col))
        item->setBackground(colour);
}

void frmMain::fgView_CurrentCellChanged(int row, int col, int previousRow, int previousCol)
{
    if (m_bPainting)
        return;
    // Column 0 is never repainted, because both the old and the new column must be above 0.
    if (previousRow >= 0 && previousCol > 0)
        paintCell(previousRow, previousCol, kWhite);
    if (row >= 0 && col > 0)
        paintCell(row, col, kCurrentCellColour);
}

QString frmMain::sortText(int row) const
{
    const QString text = gridText(row, m_iSortKey);
    switch (m_iSortKey) {
    // IDs are compared as text, so they are zero-padded to 8 digits. For example, 7 becomes
    // "00000007" and sorts before 12, "00000012". Text that is not a number counts as 0.
    case 0: {
        double value = 0;
        if (!NumberText::wholeNumber(text.trimmed(), &value))
            value = 0;
        return QStringLiteral("%1").arg(static_cast<qint64>(NumberText::roundHalfEven(value)), 8, 10,
                                        QLatin1Char('0'));
    }
    case 1:
    case 5: {
        QxDate when;
        if (!DateText::parse(text, &when))
            when = qxToday().addDays(kUnlistedDays);
        return when.toQDateTime().toString(QStringLiteral("yyyy/MM/dd HH:mm"));
    }
    default:
        return text;
    }
}

void frmMain::SortGrid(int16_t key)
{
    const int n = gridRows();
    // n counts the header row, so n < 2 means there are no job rows, and the sort key is left
    // unchanged.
    if (n < 2)
        return;
    m_iSortKey = key;
    // A key outside 0..kSortKeys-1 still becomes m_iSortKey but moves no rows, and no sort item
    // stays checked.
    if (key >= 0 && key < kSortKeys) {
        // Each row's key is worked out once; a stable sort keeps rows of equal keys in the order
        // they had, as the grid always has.
        const int rows = n - 1;
        std::vector<std::pair<QString, int>> keys;
        keys.reserve(rows);
        for (int row = 1; row <= rows; ++row)
            keys.emplace_back(sortText(row), row - 1);
        std::stable_sort(keys.begin(), keys.end(),
                         [](const auto& a, const auto& b) { return a.first < b.first; });
        // Every text is copied before any is written. Rows are rewritten in place, so a source row
        // could already have been overwritten.
        std::vector<QStringList> texts(rows);
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < kGridColumns; ++c)
                texts[row].append(m_fgView->item(row, c)->text());
        // Only the texts move; the items, and their background colours, stay on their rows.
        for (int row = 0; row < rows; ++row)
            for (int c = 0; c < kGridColumns; ++c)
                m_fgView->item(row, c)->setText(texts[keys[row].second].at(c));
    }
    updateSortChecks();
    // The schedule's sort index follows the new grid order.
    StoreSortOrder();
}

void frmMain::updateSortChecks()
{
    for (int k = 0; k < kSortKeys; ++k)
        m_mnuSort[k]->setChecked(k == m_iSortKey);
}

void frmMain::StoreSortOrder()
{
    QStringList ids;
    // Starts at row 1 because row 0 is the header. The IDs are joined by '|', for example "3|1|2".
    for (int row = 1; row < gridRows(); ++row)
        ids.append(gridText(row, 0));
    qxShared::Schedule().LoadSortIndexArray(ids.join(u'|'));
}

void frmMain::SelectCurrentItem()
{
    // The exact text of the row: a row "007" never selects job "7".
    clsSchedule& schedule = qxShared::Schedule();
    // With no current job row, an empty ID is looked up.
    schedule.Find(hasCurrentJobRow() ? gridText(gridRow(), 0) : QString());
    m_iRpt = schedule.Found() ? schedule.Position() : int16_t(-1);
}

// ---- MainWindowLink -----------------------------------------------------------------------------

void frmMain::DisplayCaption()
{
    const ScheduleCaptionState state =
        ScheduleCaption::DisplayCaption(qxShared::Schedule(), m_heartbeat.captionNote());
    // ScheduleCaption works out the caption and which schedule commands are enabled; this window
    // only shows the result.
    setCaption(state.caption);
    setScheduleMenus(state.startEnabled, state.stopEnabled);
}

void frmMain::setCaption(const QString& caption)
{
    // An unchanged caption is not set again, so the offscreen echo prints each caption only when
    // it changes.
    if (caption == windowTitle())
        return;
    setWindowTitle(caption);
    // Offscreen nobody sees the window: its caption goes to standard error instead.
    if (m_echoCaption)
        std::fprintf(stderr, "Caption: %s\n", caption.toLocal8Bit().constData());
}

void frmMain::setScheduleMenus(bool startEnabled, bool stopEnabled)
{
    m_mnuStartSchedule->setEnabled(startEnabled);
    m_mnuStopSchedule->setEnabled(stopEnabled);
}

int32_t frmMain::gridRows() const
{
    // Counts the header row too, so it is rowCount + 1, matching the 1-based row numbers.
    return m_fgView->rowCount() + 1;
}

int32_t frmMain::gridRow() const
{
    // 0 when no row is current, otherwise the 1-based row number.
    return m_fgView->currentRow() < 0 ? 0 : m_fgView->currentRow() + 1;
}

void frmMain::setGridRow(int32_t row)
{
    if (row >= 1 && row <= m_fgView->rowCount())
        m_fgView->setCurrentCell(row - 1, std::max(m_fgView->currentColumn(), 0));
}

int32_t frmMain::gridCol() const
{
    return std::max(m_fgView->currentColumn(), 0);
}

void frmMain::setGridCol(int32_t col)
{
    if (col >= 0 && col < kGridColumns && m_fgView->currentRow() >= 0)
        m_fgView->setCurrentCell(m_fgView->currentRow(), col);
}

QString frmMain::gridText(int32_t row, int32_t col) const
{
    // Row 0 is the header. kHeaders.value returns an empty string for a column out of range.
    if (row == 0)
        return kHeaders.value(col);
    const QTableWidgetItem* item = m_fgView->item(row - 1, col);
    return item ? item->text() : QString();
}

// ---- Commands -----------------------------------------------------------------------------------

void frmMain::Timer_Timer()
{
    // m_tickDepth is above 0 while the heartbeat runs, so ViewTable knows not to show a message
    // that waits for a click.
    ++m_tickDepth;
    m_heartbeat.Timer_Timer();
    --m_tickDepth;
}

void frmMain::mnuStartSchedule_Click()
{
    const ScheduleCaptionState state =
        ScheduleCaption::StartSchedule(qxShared::Schedule(), m_heartbeat.captionNote());
    setCaption(state.caption);
    setScheduleMenus(state.startEnabled, state.stopEnabled);
    keepScheduleChoice();
}

void frmMain::mnuStopSchedule_Click()
{
    const ScheduleCaptionState state =
        ScheduleCaption::StopSchedule(qxShared::Schedule(), m_heartbeat.captionNote());
    setCaption(state.caption);
    setScheduleMenus(state.startEnabled, state.stopEnabled);
    keepScheduleChoice();
}

void frmMain::keepScheduleChoice()
{
    // The user's choice outlasts a window's pause, and the next start sees it, so it is saved at
    // once (Exit saves no schedule).
    bResumeOnActivate = false;
    WindowSupport::saveSchedule(this);
}

QList<QWidget*> frmMain::otherWindows() const
{
    return WindowList::instance().openWindows(this);
}

void frmMain::mnuExit_Click()
{
    if (refuseWhileRunning(QStringLiteral("Close Schedule")))
        return;
    // The confirmation appears only when other windows are open.
    if (!otherWindows().isEmpty() &&
        Messages::show(QStringLiteral("Close Schedule"), QStringLiteral("Confirm Close QuilvexMANAGER"),
                       MessageService::NoIcon, MessageService::OkCancel) == MessageService::AnswerCancel)
        return;
    SaveViewerSettings();
    // Ends at once: no close handling, no status page, no schedule save.
    QCoreApplication::exit(0);
}

void frmMain::SaveViewerSettings()
{
    clsViewer& viewer = qxShared::Viewer();
    // normalGeometry keeps the normal place while the window is maximized. geometry is used when
    // it is not valid.
    const QRect place = normalGeometry().isValid() ? normalGeometry() : geometry();
    viewer.lLeft = twips(place.x());
    viewer.lTop = twips(place.y());
    viewer.lWidth = twips(place.width());
    viewer.lHeight = twips(place.height());
    viewer.lColDate = twips(m_fgView->columnWidth(1));
    viewer.lColDesc = twips(m_fgView->columnWidth(2));
    viewer.lColFile = twips(m_fgView->columnWidth(3));
    viewer.lColDest = twips(m_fgView->columnWidth(4));
    viewer.lColRun = twips(m_fgView->columnWidth(5));
    viewer.sState = isMaximized()   ? QStringLiteral("Max")
                    : isMinimized() ? QStringLiteral("Min")
                                    : QStringLiteral("Normal");
    // Key 0 is stored as empty text, which Form_Load reads back as 0.
    viewer.SortCol = m_iSortKey == 0 ? QString() : QString::number(m_iSortKey);
    // Exit goes on all the same: a layout that cannot be kept costs only the next start's place.
    const QString file = ProgramFolder::file(QLatin1String(qxShared::kLayoutFileName));
    WindowSupport::saveLayout(
        this, file, [&viewer, &file] { viewer.Save(file); },
        QStringLiteral("The window opens in its old place next time."));
}

void frmMain::RefreshWindowMenu()
{
    // Entry 0 stays visible as a placeholder. Its text is replaced by the first window's title
    // when a window is open.
    for (int i = 1; i < kWindowEntries; ++i)
        m_mnuWin[i]->setVisible(false);
    m_mnuWin[0]->setText(QStringLiteral("No Forms open"));
    int entry = 0;
    for (QWidget* w : otherWindows()) {
        if (entry >= kWindowEntries)
            break;
        // The socket window is skipped without using up an entry.
        if (w->windowTitle() == QLatin1String(kSocketWindowCaption))
            continue;
        m_mnuWin[entry]->setText(w->windowTitle());
        m_mnuWin[entry]->setVisible(true);
        ++entry;
    }
}

// ---- Window events ------------------------------------------------------------------------------

void frmMain::closeEvent(QCloseEvent* event)
{
    // Ending the program in the middle of a run would leave the job half done.
    if (refuseWhileRunning(QStringLiteral("Close Schedule"))) {
        event->ignore();
        return;
    }
    const QList<QWidget*> others = otherWindows();
    // Cancel keeps every window as it is, with what was typed into it: nothing closes and the
    // status page does not report a shutdown.
    if (!others.isEmpty() &&
        Messages::show(QStringLiteral("Close Schedule"),
                       QStringLiteral("Confirm you want to close QuilvexMANAGER Report Scheduler?"),
                       MessageService::Question, MessageService::OkCancel) == MessageService::AnswerCancel) {
        event->ignore();
        return;
    }
    // One after the other in opening order; a window that refuses to close (its own question was
    // cancelled) ends the closing there, and the main window stays open.
    bool cancelled = false;
    for (QWidget* w : others) {
        if (!w->close()) {
            cancelled = true;
            break;
        }
    }
    // SaveWeb and the layout save run even when a window refused to close.
    qxShared::Schedule().SaveWeb(true);
    SaveViewerSettings();
    if (cancelled) {
        event->ignore();
        return;
    }
    event->accept();
    // The event loop ends only after the close was accepted.
    QCoreApplication::quit();
}

void frmMain::resizeEvent(QResizeEvent* event)
{
    QxMainWindow::resizeEvent(event);
    // Nothing is saved before Form_Load, so the first sizing does not overwrite the stored layout.
    if (m_loaded)
        SaveViewerSettings();
}

void frmMain::changeEvent(QEvent* event)
{
    QxMainWindow::changeEvent(event);
    // Reacts only when this window becomes the active one after loading.
    if (event->type() != QEvent::ActivationChange || !isActiveWindow() || !m_loaded)
        return;
    // An iRefreshRow of -1 asks for every row, 0 refreshes row 1, and any other value refreshes
    // that row.
    if (iRefreshRow == -1) {
        // Every row at once: each job is found through one index, and the next event, which is
        // worked out over all jobs, once for the whole refresh.
        clsSchedule& schedule = qxShared::Schedule();
        QHash<QString, int16_t> rowOfId;
        // The ID index is filled from the last job backward, so for duplicate IDs the earlier
        // position overwrites the later one.
        for (int16_t i = schedule.Count() - 1; i >= 0; --i)
            rowOfId.insert(schedule.rowField(i, clsSchedule::kReportID), i); // the first, as Find
        for (int row = 1; row < gridRows(); ++row) {
            const auto found = rowOfId.constFind(gridText(row, 0));
            // A grid row whose ID is no longer in the schedule keeps its old text.
            if (found == rowOfId.constEnd())
                continue;
            schedule.setPosition(*found);
            writeRow(row - 1);
        }
        m_nextEvent = schedule.NextReportRun();
    } else {
        RefreshRow(iRefreshRow == 0 ? int16_t(1) : iRefreshRow);
    }
    // A pending resume sets the schedule running again and updates the caption. The flag is
    // cleared so this happens once.
    if (bResumeOnActivate) {
        qxShared::Schedule().setBRunning(true);
        DisplayCaption();
        bResumeOnActivate = false;
    }
    RefreshWindowMenu();
}

frmMain& basQXMgr::ShowMainForm()
{
    static frmMain* window = nullptr;
    if (!window) {
        window = new frmMain;
        // The window is not deleted when it closes, so the static pointer stays valid and a later
        // call only shows it again.
        window->setAttribute(Qt::WA_DeleteOnClose, false);
        // Form_Load runs only for the new window; later calls only reapply the stored show state.
        window->Form_Load();
    }
    window->showInStoredState();
    return *window;
}
