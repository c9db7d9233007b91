/*
 * Edits the table map in a three-column grid of report id, database and new database, typed into
 * in place through GridEditing and its line edit. The grid is filled from the shared rows when the
 * window is built. Insert, Delete and Examine change only the grid. Save passes the grid rows and
 * the rows first loaded to TableMapRows::rowsToStore, rewrites the shared map from its result and
 * closes. Every menu handler first commits the cell being edited, so typed text is in the grid
 * before rows are read, added or removed.
 */
#include "ui/main/frmTableMap.h"

#include "engine/TableMaps.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "ui/GridEditing.h"
#include "ui/WindowSupport.h"
#include "engine/TableMapRows.h"

#include <QAction>
#include <QHeaderView>
#include <QLineEdit>
#include <QMenuBar>
#include <QTableWidget>

#include <algorithm>
#include <exception>

namespace {

const QString kTitle = QStringLiteral("Table Mapping");
// Widths in twips, one per column. FillGrid turns each into pixels and widens it to its heading,
// and the window's first width is their sum plus 40 twips.
constexpr int kColumnTwips[frmTableMap::kColumns] = {500, 4500, 4500};

// Adds a menu item with an object name, so each item can be found by that name.
QAction* action(QMenu* menu, const char* name, const QString& caption)
{
    QAction* a = menu->addAction(caption);
    a->setObjectName(QString::fromLatin1(name));
    return a;
}

} // namespace

frmTableMap::frmTableMap(QWidget* parent)
    : QxMainWindow(parent), m_fgTables(new QTableWidget(this)), m_txtEdit(new QLineEdit(this))
{
    setObjectName(QStringLiteral("frmTableMap"));
    setWindowTitle(kTitle);
    m_fgTables->setObjectName(QStringLiteral("fgTables"));
    m_txtEdit->setObjectName(QStringLiteral("txtEdit"));
    m_fgTables->verticalHeader()->hide();
    // The current cell shows in the cyan the grid editing paints; a selection would cover it in blue.
    m_fgTables->setSelectionMode(QAbstractItemView::NoSelection);
    setCentralWidget(m_fgTables);
    GridEditing::Options options;
    // Made before FillGrid runs, since FillGrid cancels through it.
    m_editing = new GridEditing(m_fgTables, m_txtEdit, options, this);
    // The report column grows to each report it is given, loaded, added or typed: an id never
    // shows cut.
    connect(m_fgTables, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Only the report column is fitted; the table columns keep the widths FillGrid gave them.
        if (column != 0)
            return;
        // The grid line takes a pixel of the column, as the view's own fitting counts it.
        const int wanted = m_fgTables->sizeHintForIndex(m_fgTables->model()->index(row, 0)).width() +
                           (m_fgTables->showGrid() ? 1 : 0);
        // The column only ever widens: clearing or shortening a report id leaves it as wide as it
        // was.
        if (wanted > m_fgTables->columnWidth(0))
            m_fgTables->setColumnWidth(0, wanted);
    });
    connect(m_fgTables, &QTableWidget::currentCellChanged, this, [this](int row, int, int, int) {
        // The pop-up tip names the report of the current row.
        m_fgTables->setToolTip(GridEditing::cellText(m_fgTables, row, 0));
    });
    buildMenus();
    setFirstSize(kColumnTwips[0] + kColumnTwips[1] + kColumnTwips[2] + twips(40), twips(300));
    m_txtEdit->clear();
    // The connections above are made first, so each report loaded here widens the report column as
    // its cell is set.
    FillGrid();
}

frmTableMap::~frmTableMap() = default;

frmTableMap& frmTableMap::showWindow(const QString& reportId, const QString& reportFile)
{
    frmTableMap& window = SingleWindow<frmTableMap>::show();
    window.sRptID = reportId;
    window.sRptFile = reportFile;
    return window;
}

void frmTableMap::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    QAction* openReport = action(file, "mnuFileOpen", QStringLiteral("&Open new report"));
    openReport->setEnabled(false); // offers nothing: a job's report is examined from Map
    connect(action(file, "mnuSave", QStringLiteral("&Save")), &QAction::triggered, this,
            &frmTableMap::mnuSave_Click);
    file->addSeparator()->setObjectName(QStringLiteral("mnuFileBar"));
    connect(action(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this, &frmTableMap::close);
    QMenu* map = menuBar()->addMenu(QStringLiteral("&Map"));
    map->setObjectName(QStringLiteral("mnuMap"));
    connect(action(map, "mnuInsertMap", QStringLiteral("&Insert Map")), &QAction::triggered, this,
            &frmTableMap::mnuInsertMap_Click);
    connect(action(map, "mnuDelMap", QStringLiteral("&Delete Map")), &QAction::triggered, this,
            &frmTableMap::mnuDelMap_Click);
    connect(action(map, "mnuExamine", QStringLiteral("Examine Report")), &QAction::triggered, this,
            &frmTableMap::mnuExamine_Click);
    menuBar()->addMenu(QStringLiteral("&Help"))->setObjectName(QStringLiteral("mnuHelp"));
}

void frmTableMap::appendRow(const QString& reportId, const QString& original, const QString& replacement)
{
    // Each new row goes at the end, with one fresh item per cell handed to the table.
    const int row = m_fgTables->rowCount();
    m_fgTables->insertRow(row);
    const QString texts[kColumns] = {reportId, original, replacement};
    for (int c = 0; c < kColumns; ++c)
        m_fgTables->setItem(row, c, new QTableWidgetItem(texts[c]));
}

void frmTableMap::FillGrid()
{
    // Drops a half-typed edit before the reset below removes its row.
    m_editing->cancel();
    m_fgTables->setRowCount(0);
    m_fgTables->setColumnCount(kColumns);
    m_fgTables->setHorizontalHeaderLabels(
        {QStringLiteral("Report"), QStringLiteral("Database"), QStringLiteral("New Database")});
    // A heading is never clipped, whatever the font.
    for (int c = 0; c < kColumns; ++c)
        m_fgTables->setColumnWidth(
            c, std::max(pixels(kColumnTwips[c]), m_fgTables->horizontalHeader()->sectionSizeHint(c)));
    // Kept as loaded, so Save can hand rowsToStore both the grid and what it started from.
    m_loadedRows = TableMaps::sharedRows();
    for (const TableMaps::Row& row : m_loadedRows)
        appendRow(row.reportId, row.originalTable, row.newTable);
}

void frmTableMap::mnuInsertMap_Click()
{
    // Committing first keeps a pending edit on the row it was typed into.
    m_editing->commit();
    appendRow(QString(), QString(), QString());
}

void frmTableMap::mnuDelMap_Click()
{
    m_editing->commit();
    const int row = m_fgTables->currentRow();
    // An empty grid or no current cell leaves the grid unchanged.
    if (m_fgTables->rowCount() < 1 || row < 0)
        return;
    m_fgTables->removeRow(row);
}

void frmTableMap::mnuExamine_Click()
{
    m_editing->commit();
    // The job is found by its id: it may have changed or gone since the window opened.
    QString file = sRptFile;
    // The schedule's current file for the job wins; sRptFile is used only when no job has that id.
    if (const ScheduleJob job = WindowSupport::job(sRptID); job.exists())
        file = job.File();
    QList<TableMaps::Row> tables;
    try {
        // An empty name is passed on as it is rather than located in the program folder. A read
        // that throws shows a warning and adds no row.
        tables = TableMaps::reportTables(sRptID, file.isEmpty() ? file : ProgramFolder::locate(file));
    } catch (const std::exception& e) {
        Messages::show(kTitle,
                       QStringLiteral("The tables of ") + file + QStringLiteral(" could not be read: ") +
                           QString::fromUtf8(e.what()),
                       MessageService::Warning);
        return;
    }
    // Rows read are appended after those already in the grid; they reach the map only at Save.
    for (const TableMaps::Row& row : tables)
        appendRow(row.reportId, row.originalTable, row.newTable);
}

void frmTableMap::mnuSave_Click()
{
    m_editing->commit();
    QList<TableMaps::Row> gridRows;
    // Every grid row is read as text, empty ones included; rowsToStore decides what is kept.
    for (int r = 0; r < m_fgTables->rowCount(); ++r)
        gridRows.append({GridEditing::cellText(m_fgTables, r, 0), GridEditing::cellText(m_fgTables, r, 1),
                         GridEditing::cellText(m_fgTables, r, 2)});
    QList<TableMaps::Row> rows;
    QString message;
    // On false nothing is written to the map, the window stays open and the message says why.
    if (!TableMapRows::rowsToStore(gridRows, m_loadedRows, &rows, &message)) {
        Messages::show(kTitle, message, MessageService::Warning);
        return;
    }
    clsMap& map = qxShared::Map();
    // The shared map is emptied and refilled, so after Save it holds exactly the rows rowsToStore
    // returned, in that order.
    map.Clear();
    for (const TableMaps::Row& row : rows) {
        map.AddNew();
        map.setReportID(row.reportId);
        map.setOriginalTable(row.originalTable);
        map.setNewTable(row.newTable);
    }
    // A failed save leaves the window open with the grid as it was edited.
    if (!WindowSupport::save(this, [&map] { map.Save(); }))
        return;
    close();
}
