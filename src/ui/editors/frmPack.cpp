/*
 * Edits one collection job of the shared schedule: its name, its Field Value text and a read-only
 * grid of its ordered members. openCollection and showMembers reach the one frmPack window through
 * SingleWindow, and loadCollection keeps the job's report id in m_collectionId, fills the text
 * boxes and calls LoadMembers. Every menu command looks the job up again by that id, through
 * WindowSupport::job or CollectionMembers, and then reloads the whole grid from the schedule
 * rather than editing rows in place. Set Schedule and Set Destination act only after
 * setJobEditorOpener has installed an opener.
 */
#include "ui/editors/frmPack.h"

#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/GridEditing.h"
#include "ui/WindowSupport.h"
#include "store/CollectionMembers.h"
#include "ui/editors/EditorMenus.h"
#include "ui/editors/frmPackList.h"

#include <QFileInfo>
#include <QGridLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenuBar>
#include <QPointer>
#include <QTableWidget>

#include <algorithm>

namespace {

const QString kCaption = QStringLiteral("Report Collection");
// Widths in twips for Step, ID, Name, File and the hidden row column, indexed by the Column enum;
// LoadMembers converts each with pixels() and may then widen the first four to fit what they show,
// while the hidden one keeps 0.
constexpr int kColumnTwips[] = {500, 500, 2500, 3500, 0};
constexpr int kFirstWidthTwips = 7800;
constexpr int kFirstHeightTwips = 4800;

// Cells can be made current but never edited; members change only through the Report menu, which
// rewrites the schedule and reloads the grid.
QTableWidgetItem* readOnlyItem(const QString& text)
{
    auto* item = new QTableWidgetItem(text);
    item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
    return item;
}

} // namespace

// Lays out three rows: name box, ID caption and ID label on the first; the Field Value box across
// three columns on the second; the member grid across all four on the third. Column 1 takes all
// the stretch, so the text boxes grow with the window.
frmPack::frmPack(QWidget* parent)
    : QxMainWindow(parent), m_txtPack(new QLineEdit), m_txtField(new QLineEdit), m_lPackID(new QLabel),
      m_fgTable(new QTableWidget)
{
    setObjectName(QStringLiteral("frmPack"));
    setWindowTitle(kCaption);
    setFirstSize(kFirstWidthTwips, kFirstHeightTwips);

    auto* central = new QWidget(this);
    auto* layout = new QGridLayout(central);
    const QString captions[] = {QStringLiteral("Name"), QStringLiteral("ID"), QStringLiteral("Field Value")};
    QLabel* labels[3];
    for (int i = 0; i < 3; ++i) {
        labels[i] = new QLabel(captions[i], central);
        labels[i]->setObjectName(QStringLiteral("lPack_%1").arg(i));
    }
    m_txtPack->setObjectName(QStringLiteral("txtPack"));
    m_txtField->setObjectName(QStringLiteral("txtField"));
    m_lPackID->setObjectName(QStringLiteral("lPackID"));
    m_lPackID->setText(QStringLiteral("ID"));
    m_fgTable->setObjectName(QStringLiteral("fgTable"));
    labels[0]->setBuddy(m_txtPack);
    labels[2]->setBuddy(m_txtField);
    layout->addWidget(labels[0], 0, 0);
    layout->addWidget(m_txtPack, 0, 1);
    layout->addWidget(labels[1], 0, 2);
    layout->addWidget(m_lPackID, 0, 3);
    layout->addWidget(labels[2], 1, 0);
    layout->addWidget(m_txtField, 1, 1, 1, 3);
    layout->addWidget(m_fgTable, 2, 0, 1, 4);
    layout->setColumnStretch(1, 1);
    setCentralWidget(central);
    chainTabOrder({m_txtPack, m_txtField, m_fgTable});
    // The arrows move between the rows; Tab goes on rather than around the cells.
    m_fgTable->setTabKeyNavigation(false);

    m_fgTable->verticalHeader()->hide();
    // Editing and selection are off, but a current cell is still tracked; onCurrentCellChanged
    // colours it so the user sees which member Remove, Move and Set Destination will act on.
    m_fgTable->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fgTable->setSelectionMode(QAbstractItemView::NoSelection);
    connect(m_fgTable, &QTableWidget::currentCellChanged, this, &frmPack::onCurrentCellChanged);

    buildMenus();
    WindowSupport::allowLongValues(*this);
}

// Each action is made through menuItem under an object name that matches its slot's name, and its
// triggered signal goes straight to that slot; Help is a bare action on the menu bar, not a menu.
void frmPack::buildMenus()
{
    QMenu* collection = menuBar()->addMenu(QStringLiteral("&Collection"));
    collection->setObjectName(QStringLiteral("mnuCollection"));
    connect(menuItem(collection, "mnuNewCollection", QStringLiteral("&New")), &QAction::triggered, this,
            &frmPack::mnuNewCollection_Click);
    connect(menuItem(collection, "mnuSaveCollection", QStringLiteral("&Save")), &QAction::triggered, this,
            &frmPack::mnuSaveCollection_Click);
    collection->addSeparator();
    connect(menuItem(collection, "mnuScheduleCollection", QStringLiteral("Set Schedule")),
            &QAction::triggered, this, &frmPack::mnuScheduleCollection_Click);
    collection->addSeparator();
    connect(menuItem(collection, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this,
            &frmPack::mnuExit_Click);

    QMenu* report = menuBar()->addMenu(QStringLiteral("&Report"));
    report->setObjectName(QStringLiteral("mnuReport"));
    connect(menuItem(report, "mnuAddReport", QStringLiteral("&Add Report")), &QAction::triggered, this,
            &frmPack::mnuAddReport_Click);
    connect(menuItem(report, "mnuRemove", QStringLiteral("&Remove Report")), &QAction::triggered, this,
            &frmPack::mnuRemove_Click);
    report->addSeparator();
    connect(menuItem(report, "mnuMoveUp", QStringLiteral("&Move Up")), &QAction::triggered, this,
            &frmPack::mnuMoveUp_Click);
    connect(menuItem(report, "mnuMoveDown", QStringLiteral("&Move Down")), &QAction::triggered, this,
            &frmPack::mnuMoveDown_Click);
    report->addSeparator();
    connect(menuItem(report, "mnuSetDest", QStringLiteral("&Set Destination")), &QAction::triggered, this,
            &frmPack::mnuSetDest_Click);

    QAction* help = menuBar()->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(help, &QAction::triggered, this, &frmPack::mnuHelp_Click);
}

frmPack& frmPack::openCollection(const QString& reportId)
{
    // Read before show(), which always hands back a window; only a window that did not exist yet
    // is sized to its grid, so an open window keeps the size the user gave it.
    const bool wasOpen = SingleWindow<frmPack>::current() != nullptr;
    frmPack& window = SingleWindow<frmPack>::show();
    // For an id no longer in the schedule loadCollection is not called, so the window keeps
    // whatever it showed before.
    if (WindowSupport::job(reportId).exists())
        window.loadCollection(reportId);
    // A window just opened is as wide as its members' names and files need.
    if (!wasOpen)
        window.setFirstSize(kFirstWidthTwips, kFirstHeightTwips, {window.m_fgTable});
    return window;
}

void frmPack::showMembers(const QString& collectionId)
{
    frmPack* window = SingleWindow<frmPack>::current();
    // Only when the open window already shows this collection does it reload just the members,
    // leaving the typed Name and Field Value, saved or not, in place; otherwise openCollection
    // loads the collection anew and replaces both texts.
    if (window && window->m_collectionId == collectionId) {
        SingleWindow<frmPack>::show();
        window->LoadMembers();
    } else {
        openCollection(collectionId);
    }
}

// The opener is static: shared by every frmPack and kept after the window closes. While none is
// installed, Set Schedule and Set Destination do nothing.
void frmPack::setJobEditorOpener(std::function<void(const QString&)> opener)
{
    s_openJobEditor = std::move(opener);
}

// The job is fetched once. When it is missing, the id, both boxes and the ID label are cleared, so
// later commands find no collection to act on, and LoadMembers shows an empty grid.
void frmPack::loadCollection(const QString& reportId)
{
    const ScheduleJob job = WindowSupport::job(reportId);
    if (!job.exists()) {
        m_collectionId.clear();
        m_txtPack->clear();
        m_txtField->clear();
        m_lPackID->clear();
    } else {
        m_collectionId = reportId;
        m_txtPack->setText(job.Name());
        m_lPackID->setText(m_collectionId);
        m_txtField->setText(job.CollectionName());
    }
    LoadMembers();
}

void frmPack::LoadMembers()
{
    // Without a collection id the member list is empty and the schedule is not asked.
    const QList<CollectionMembers::Member> members =
        m_collectionId.isEmpty() ? QList<CollectionMembers::Member>()
                                 : CollectionMembers::members(qxShared::Schedule(), m_collectionId);
    // clear() also drops the header labels, so labels, column count and default widths are all set
    // again on every reload.
    m_fgTable->clear();
    m_fgTable->setColumnCount(kColumnCount);
    m_fgTable->setHorizontalHeaderLabels({QStringLiteral("Step"), QStringLiteral("ID"),
                                          QStringLiteral("Name"), QStringLiteral("File"), QString()});
    for (int c = 0; c < kColumnCount; ++c)
        m_fgTable->setColumnWidth(c, pixels(kColumnTwips[c]));
    // The hidden column keeps each member's tableRow in the grid without showing it.
    m_fgTable->setColumnHidden(kRowColumn, true);
    m_fgTable->setRowCount(members.size());
    for (int r = 0; r < members.size(); ++r) {
        const CollectionMembers::Member& m = members.at(r);
        // Step is shown from 1 while currentStep and CollectionMembers use the 0-based grid row:
        // the third row shows Step 3 and is passed on as step 2.
        m_fgTable->setItem(r, kStepColumn, readOnlyItem(QString::number(r + 1)));
        m_fgTable->setItem(r, kIdColumn, readOnlyItem(m.reportId));
        m_fgTable->setItem(r, kNameColumn, readOnlyItem(m.name));
        m_fgTable->setItem(r, kFileColumn, readOnlyItem(m.file));
        m_fgTable->setItem(r, kRowColumn, readOnlyItem(QString::number(m.tableRow)));
    }
    // No heading, name or file is cut or wrapped: a column is at least as wide as what it shows.
    m_fgTable->setWordWrap(false);
    // Stops before kRowColumn so the hidden column stays at width 0. A column only grows: a Name
    // column set to pixels(2500) widens to the larger of its longest name's and its heading's size
    // hint when either needs more, and never shrinks below that width.
    for (int c = 0; c < kRowColumn; ++c)
        m_fgTable->setColumnWidth(
            c, std::max({m_fgTable->columnWidth(c),
                         static_cast<const QAbstractItemView*>(m_fgTable)->sizeHintForColumn(c),
                         m_fgTable->horizontalHeader()->sectionSizeHint(c)}));
}

// The grid row is the step itself; currentRow is -1 when no cell is current, and the range test
// turns any row outside the grid into -1 as well.
int frmPack::currentStep() const
{
    const int row = m_fgTable->currentRow();
    return row >= 0 && row < m_fgTable->rowCount() ? row : -1;
}

// item() gives null for the -1 row or column passed when there was no previous or new cell, and
// those are skipped. A cell left keeps kLeftCellColour until the next reload replaces every item.
void frmPack::onCurrentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (QTableWidgetItem* left = m_fgTable->item(previousRow, previousColumn))
        left->setBackground(GridEditing::kLeftCellColour);
    if (QTableWidgetItem* entered = m_fgTable->item(row, column))
        entered->setBackground(GridEditing::kCurrentCellColour);
}

// Copies both texts into the job and saves the schedule; false when the job has gone or the save
// fails, so mnuSaveCollection_Click then keeps the window open. Only a successful save shows the
// saved job through WindowSupport::showSavedJob.
bool frmPack::SaveCollection()
{
    ScheduleJob job = WindowSupport::job(m_collectionId);
    if (!job.exists()) {
        Messages::show(kCaption,
                       QStringLiteral("This collection is no longer in the schedule, so it cannot be saved."),
                       MessageService::Warning);
        return false;
    }
    job.setName(m_txtPack->text());
    job.setCollectionName(m_txtField->text());
    if (!WindowSupport::saveSchedule(this))
        return false;
    WindowSupport::showSavedJob(m_collectionId);
    return true;
}

// create gives an empty id when the schedule has no room. Otherwise the schedule is saved with the
// new entry and the window switches to it, replacing the texts of any collection shown before.
void frmPack::mnuNewCollection_Click()
{
    clsSchedule& schedule = qxShared::Schedule();
    const QString id = CollectionMembers::create(schedule);
    if (id.isEmpty()) {
        Messages::show(kCaption, QStringLiteral("The schedule is full: no collection can be added."),
                       MessageService::Warning);
        return;
    }
    WindowSupport::saveSchedule(this);
    loadCollection(id);
}

void frmPack::mnuSaveCollection_Click()
{
    if (SaveCollection())
        close();
}

// Opens the job editor on the collection's own job, where Set Destination opens it on a member's
// job.
void frmPack::mnuScheduleCollection_Click()
{
    if (!WindowSupport::job(m_collectionId).exists())
        return;
    if (s_openJobEditor)
        s_openJobEditor(m_collectionId);
}

void frmPack::mnuExit_Click()
{
    close();
}

void frmPack::mnuAddReport_Click()
{
    // With no collection shown there is nothing to add to. The picker gets the name as typed,
    // which may not be saved yet.
    if (m_collectionId.isEmpty())
        return;
    frmPackList::openFor(m_collectionId, m_txtPack->text());
}

void frmPack::mnuRemove_Click()
{
    const int step = currentStep();
    if (step < 0)
        return;
    const QString memberId = GridEditing::cellText(m_fgTable, step, kIdColumn);
    const QString memberName = GridEditing::cellText(m_fgTable, step, kNameColumn);
    // The ids and the member name are copied before the question because it pumps events: the grid
    // may be reloaded or the window closed before the answer comes. The default answer is No.
    const QString collectionId = m_collectionId;
    // The question pumps events: the window may close meanwhile.
    const QPointer<frmPack> self(this);
    const auto answer =
        Messages::show(memberName, QStringLiteral("Confirm you wish to remove report from the Collection?"),
                       MessageService::Question, MessageService::YesNo, MessageService::AnswerNo);
    if (answer != MessageService::AnswerYes)
        return;
    CollectionMembers::remove(qxShared::Schedule(), collectionId, step, memberId);
    // Reloads only while the window still exists.
    if (self)
        LoadMembers();
}

// by is -1 for Move Up and +1 for Move Down. When move returns false the grid is left as it is;
// otherwise, after the reload, the row step + by in the ID column becomes current, so moving step
// 2 down makes step 3 current.
void frmPack::moveMember(int by)
{
    const int step = currentStep();
    if (step < 0)
        return;
    const QString memberId = GridEditing::cellText(m_fgTable, step, kIdColumn);
    if (!CollectionMembers::move(qxShared::Schedule(), m_collectionId, step, by, memberId))
        return;
    LoadMembers();
    m_fgTable->setCurrentCell(step + by, kIdColumn);
}

void frmPack::mnuMoveUp_Click()
{
    moveMember(-1);
}

void frmPack::mnuMoveDown_Click()
{
    moveMember(+1);
}

// Uses the selected member's own job, read from its ID cell, and only while that job is still in
// the schedule.
void frmPack::mnuSetDest_Click()
{
    const int step = currentStep();
    if (step < 0)
        return;
    const QString memberId = GridEditing::cellText(m_fgTable, step, kIdColumn);
    if (!WindowSupport::job(memberId).exists())
        return;
    if (s_openJobEditor)
        s_openJobEditor(memberId);
}

// The help page is opened through the shell only when the file exists; otherwise the command does
// nothing.
void frmPack::mnuHelp_Click()
{
    const QString help = ProgramFolder::file(QStringLiteral("Help/collect.htm"));
    if (QFileInfo::exists(help))
        qxShared::ShellOpenDocument(help);
}
