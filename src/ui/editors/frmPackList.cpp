/*
 * Lists the schedule's jobs filtered by a view and lets the user mark rows to add to one
 * collection. A click toggles a row's mark by switching the background of its Name and File cells,
 * and isMarked reads that colour back, so the colours are the only record of the marks. openFor
 * points the single picker window at a collection. Add to Collection adds the marked ids through
 * CollectionMembers, saves the schedule and has frmPack reload that collection's members. The Name
 * and File columns share the grid's spare width whenever its viewport is resized.
 */
#include "ui/editors/frmPackList.h"

#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/WindowSupport.h"
#include "store/CollectionMembers.h"
#include "ui/editors/EditorMenus.h"
#include "ui/editors/frmPack.h"

#include <QFileInfo>
#include <QHeaderView>
#include <QMenuBar>
#include <QPointer>
#include <QTableWidget>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Add Reports to Collection");
// ID, Name and File widths in twips; the Name width is also the least width either shared column
// is given.
constexpr int kColumnTwips[] = {500, 2000, 2000};
constexpr int kColumnMarginTwips = 200;
constexpr int kFirstWidthTwips = 5200;
constexpr int kFirstHeightTwips = 5400;
// isMarked compares colours exactly, so kMarked must be the one colour toggleMark uses for a
// marked row.
const QColor kMarked(0, 255, 0);
const QColor kUnmarked(255, 255, 255);

// Enabled but not selectable: with selection off, the mark colour is the only sign a click leaves.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled);
    return item;
}

} // namespace

frmPackList::frmPackList(QWidget* parent) : QxMainWindow(parent), m_fgList(new QTableWidget)
{
    setObjectName(QStringLiteral("frmPackList"));
    setWindowTitle(kCaption);
    m_fgList->setObjectName(QStringLiteral("fgList"));
    m_fgList->verticalHeader()->hide();
    m_fgList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fgList->setSelectionMode(QAbstractItemView::NoSelection);
    m_fgList->setWordWrap(false);
    m_fgList->setColumnCount(kColumnCount);
    for (int c = 0; c < kColumnCount; ++c)
        m_fgList->setColumnWidth(c, pixels(kColumnTwips[c]));
    setCentralWidget(m_fgList);
    // Resizes of the viewport reach eventFilter, which calls shareSpareWidth.
    m_fgList->viewport()->installEventFilter(this);
    // The column is ignored, so a click anywhere in a row toggles that row.
    connect(m_fgList, &QTableWidget::cellClicked, this, [this](int row, int) { toggleMark(row); });
    buildMenus();
    FillReportList();
    // The window opens wide enough for the longest name and file, each column taking half the
    // spare width as when it is resized.
    int each = pixels(kColumnTwips[kNameColumn]);
    for (const int c : {kNameColumn, kFileColumn})
        each = std::max({each, static_cast<const QAbstractItemView*>(m_fgList)->sizeHintForColumn(c),
                         m_fgList->horizontalHeader()->sectionSizeHint(c)});
    for (const int c : {kNameColumn, kFileColumn})
        m_fgList->setColumnWidth(c, each + pixels(kColumnMarginTwips));
    setFirstSize(kFirstWidthTwips, kFirstHeightTwips, {m_fgList});
}

void frmPackList::buildMenus()
{
    QMenu* collection = menuBar()->addMenu(QStringLiteral("&Collection"));
    collection->setObjectName(QStringLiteral("mnuCollection"));
    connect(menuItem(collection, "mnuAddCollection", QStringLiteral("&Add to Collection")),
            &QAction::triggered, this, &frmPackList::mnuAddCollection_Click);
    connect(menuItem(collection, "mnuExit", QStringLiteral("&Exit")), &QAction::triggered, this,
            &frmPackList::mnuExit_Click);

    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->setObjectName(QStringLiteral("mnuView"));
    // Each View item passes its view word to setView; the word is copied into the lambda, so the
    // lambda keeps it after the loop ends.
    const struct
    {
        const char* name;
        const char* caption;
        const char* view;
    } items[] = {{"mnuViewAll", "&All Reports", "All"},
                 {"mnuViewScheduled", "&Scheduled Reports", "Scheduled"},
                 {"mnuViewUnscheduled", "&Unscheduled Reports", "Unscheduled"},
                 {"mnuViewCollected", "&Collected Reports", "Collected"}};
    for (const auto& item : items) {
        const QString chosen = QLatin1String(item.view);
        connect(menuItem(view, item.name, QLatin1String(item.caption)), &QAction::triggered, this,
                [this, chosen] { setView(chosen); });
    }

    QAction* help = menuBar()->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(help, &QAction::triggered, this, &frmPackList::mnuHelp_Click);
}

// Only the target collection changes; the list is not refilled, so marks made earlier in an open
// picker stay in place.
frmPackList& frmPackList::openFor(const QString& collectionId, const QString& collectionName)
{
    frmPackList& window = SingleWindow<frmPackList>::show();
    window.sCollectionID = collectionId;
    window.sCollectionName = collectionName;
    return window;
}

// s_view is static, so a picker opened later starts on the same view; refilling drops every mark.
void frmPackList::setView(const QString& view)
{
    s_view = view;
    FillReportList();
}

void frmPackList::FillReportList()
{
    // Removing all rows discards the items, and with them the marks.
    m_fgList->setRowCount(0);
    m_fgList->setHorizontalHeaderLabels(
        {QStringLiteral("ID"), QStringLiteral("Name"), QStringLiteral("File")});
    clsSchedule& schedule = qxShared::Schedule();
    // setPosition moves the schedule's current job, and File, Schedule, ReportID and Name read
    // that job, so they must come after it. A job that does not match s_view gets no row, so grid
    // rows and schedule positions need not agree.
    for (int16_t i = 0; i < schedule.Count(); ++i) {
        schedule.setPosition(i);
        if (!CollectionMembers::matchesView(s_view, schedule.File(), schedule.Schedule()))
            continue;
        const int row = m_fgList->rowCount();
        m_fgList->insertRow(row);
        m_fgList->setItem(row, kIdColumn, readOnlyItem(schedule.ReportID()));
        m_fgList->setItem(row, kNameColumn, readOnlyItem(schedule.Name()));
        m_fgList->setItem(row, kFileColumn, readOnlyItem(schedule.File()));
    }
}

void frmPackList::toggleMark(int row)
{
    if (row < 0 || row >= m_fgList->rowCount())
        return;
    // A cell with no background brush counts as unmarked, so the first click marks. Both cells are
    // coloured, but only the Name cell is read back.
    const QColor colour = isMarked(row) ? kUnmarked : kMarked;
    for (int c : {int(kNameColumn), int(kFileColumn)})
        m_fgList->item(row, c)->setBackground(colour);
}

bool frmPackList::isMarked(int row) const
{
    const QTableWidgetItem* item = m_fgList->item(row, kNameColumn);
    // A null item, as for a row outside the grid, counts as unmarked.
    return item && item->background().style() != Qt::NoBrush && item->background().color() == kMarked;
}

// Ids come in list order, top to bottom, which is the order they are handed to add.
QStringList frmPackList::markedIds() const
{
    QStringList ids;
    for (int row = 0; row < m_fgList->rowCount(); ++row) {
        if (isMarked(row))
            ids.append(m_fgList->item(row, kIdColumn)->text());
    }
    return ids;
}

void frmPackList::mnuAddCollection_Click()
{
    // The ids and the target collection are read before the question, since it pumps events and
    // the window may close meanwhile. The default answer is Yes; with no marks the question is
    // still asked, with a count of 0.
    const QStringList ids = markedIds();
    const QString collectionId = sCollectionID;
    const QPointer<frmPackList> self(this);
    const auto answer =
        Messages::show(sCollectionName, CollectionMembers::addQuestion(int(ids.size())),
                       MessageService::Question, MessageService::YesNo, MessageService::AnswerYes);
    if (answer != MessageService::AnswerYes)
        return;
    clsSchedule& schedule = qxShared::Schedule();
    // The collection may have been removed while the question was open.
    if (!WindowSupport::job(collectionId).exists()) {
        Messages::show(kCaption, QStringLiteral("This collection is no longer in the schedule."),
                       MessageService::Warning);
        return;
    }
    // A false from add is reported as a full collection table, and nothing is saved.
    if (!CollectionMembers::add(schedule, collectionId, ids)) {
        Messages::show(
            kCaption,
            QStringLiteral("The collection table is full: %1 more reports cannot be added.").arg(ids.size()),
            MessageService::Warning);
        return;
    }
    // self becomes null if the picker closed during the question. The editor reloads even when the
    // save fails; the picker closes only when it still exists and the save succeeded, and
    // otherwise stays open with its marks.
    const bool saved = WindowSupport::saveSchedule(self);
    frmPack::showMembers(collectionId);
    if (self && saved)
        close();
}

void frmPackList::mnuExit_Click()
{
    close();
}

void frmPackList::mnuHelp_Click()
{
    const QString help = ProgramFolder::file(QStringLiteral("Help/collecta.htm"));
    if (QFileInfo::exists(help))
        qxShared::ShellOpenDocument(help);
}

bool frmPackList::eventFilter(QObject* watched, QEvent* event)
{
    // The grid's own size, not the window's: the grid is laid out after the window resizes.
    if (watched == m_fgList->viewport() && event->type() == QEvent::Resize)
        shareSpareWidth();
    return QxMainWindow::eventFilter(watched, event);
}

// With a 600-pixel viewport, a 40-pixel ID column and a 10-pixel margin, spare is 560 and each
// column gets 270 unless the Name default is wider; the two columns then end 20 pixels short of
// the edge.
void frmPackList::shareSpareWidth()
{
    // The spare width goes to the Name and File columns in equal parts.
    const int margin = pixels(kColumnMarginTwips);
    const int spare = m_fgList->viewport()->width() - m_fgList->columnWidth(kIdColumn);
    const int each = qMax(pixels(kColumnTwips[kNameColumn]), spare / 2 - margin);
    m_fgList->setColumnWidth(kNameColumn, each);
    m_fgList->setColumnWidth(kFileColumn, each);
}
