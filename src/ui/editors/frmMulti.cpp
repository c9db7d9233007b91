// The multi-run editor in two files: this one builds it, loads a job's definition into it,
// saves it and keeps its layout; frmMultiGrid.cpp edits the rows in the grid, its pickers and
// the combined-values sub-grid.
#include "ui/editors/frmMulti.h"

#include "engine/MultiRunFile.h"
#include "platform/DataFile.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"
#include "store/CommonFile.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/CutTextTips.h"
#include "ui/DialogParts.h"
#include "ui/GridEditing.h"
#include "ui/WindowSupport.h"

#include <QAbstractItemView>
#include <QAction>
#include <QCloseEvent>
#include <QComboBox>
#include <QFile>
#include <QFileInfo>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QVBoxLayout>

#include <memory>

using namespace DialogParts;
using namespace MultiRunRules;

namespace {

// Serves as the window caption and as the title of every message this window shows.
const QString kTitle = QStringLiteral("Multi-Run");
const QString kHelpPage = QStringLiteral("Help/multirun.htm");
// Six grid columns, matching the six stored widths lCol0 to lCol5 and the six headings; the last
// has no heading.
constexpr int kColumnCount = 6;
// The first size, which LoadForm puts into a fresh layout and which placeFromLayout passes to
// setFirstSize when no stored size is used.
constexpr int kFirstWidthTwips = 7575;
constexpr int kFirstHeightTwips = 5130;
// At the first start a column grows to its heading and values, but no wider than this.
constexpr int kWidestFittedColumnTwips = 5000;
// Used by setColumnWidths only for columns whose stored width is zero.
constexpr std::array<int, kColumnCount> kDefaultWidths = {1100, 1100, 2100, 2100, 1100, 500};
const QStringList kHeadings = {QStringLiteral("Value"),       QStringLiteral("Output to"),
                               QStringLiteral("Format"),      QStringLiteral("Destination"),
                               QStringLiteral("Msg Subject"), QString()};

// Maps a grid column to the layout field that stores its width, so loops can read and write the
// widths by index; column must be 0 to kColumnCount - 1.
int32_t* layoutColumn(clsViewer& layout, int column)
{
    std::array<int32_t*, kColumnCount> columns = {&layout.lCol0, &layout.lCol1, &layout.lCol2,
                                                  &layout.lCol3, &layout.lCol4, &layout.lCol5};
    return columns[column];
}

} // namespace

// Measures the widest item text and asks the box's style for the full combo size around it, frame
// and arrow included, so the result is a width at which no entry is cut.
int frmMulti::widthForEntries(const QComboBox* box)
{
    const QFontMetrics metrics = box->fontMetrics();
    int widest = 0;
    for (int i = 0; i < box->count(); ++i)
        widest = qMax(widest, metrics.horizontalAdvance(box->itemText(i)));
    QStyleOptionComboBox option;
    option.initFrom(box);
    option.editable = box->isEditable();
    return box->style()
        ->sizeFromContents(QStyle::CT_ComboBox, &option, QSize(widest, metrics.height()), box)
        .width();
}

// Of the labels, lRun_1 shows the job's name and lRun_4 the multi-run file's path; the others are
// captions.
frmMulti::frmMulti(QWidget* parent)
    : QxDialog(parent), m_menuBar(named(new QMenuBar(this), QStringLiteral("menuBar"))),
      m_lRun{label(this, "lRun_0", QStringLiteral("Report")),
             label(this, "lRun_1", QStringLiteral("Report")),
             label(this, "lRun_2", QStringLiteral("Parameter")),
             label(this, "lRun_3", QStringLiteral("Control File")),
             label(this, "lRun_4", QStringLiteral("Report")),
             label(this, "lRun_5", QStringLiteral("Output to")),
             label(this, "lRun_6", QStringLiteral("Format"))},
      m_cmdBrowse(button(this, "cmdBrowse", QStringLiteral("..."))),
      m_cmbParameter(editableCombo(this, "cmbParameter")), m_cmbOutput(editableCombo(this, "cmbOutput")),
      m_cmbFormat(editableCombo(this, "cmbFormat")),
      m_cmdNewValue(button(this, "cmdNewValue", QStringLiteral("&New Value"))),
      m_cmdSave(button(this, "cmdSave", QStringLiteral("&Save"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit"))),
      m_fgMulti(named(new QTableWidget(this), QStringLiteral("fgMulti"))),
      m_fgList(named(new QTableWidget(this), QStringLiteral("fgList"))),
      m_cmbMulti(editableCombo(this, "cmbMulti")), m_txtEdit(lineEdit(m_fgMulti->viewport(), "txtEdit")),
      m_txtMEdit(lineEdit(m_fgList->viewport(), "txtMEdit"))
{
    setObjectName(QStringLiteral("frmMulti"));
    setWindowTitle(kTitle);
    setModal(false);
    m_cmdBrowse->setToolTip(QStringLiteral("Click to browse for  a file name"));
    // The label that shows the multi-run file's path gets a fixed minimum width, so longer paths
    // have room.
    m_lRun[4]->setMinimumWidth(pixels(5415));
    // The browse button is three times as wide as its text.
    m_cmdBrowse->setFixedWidth(m_cmdBrowse->fontMetrics().horizontalAdvance(m_cmdBrowse->text()) * 3);

    m_fgMulti->setColumnCount(kColumnCount);
    m_fgMulti->verticalHeader()->hide();
    m_fgMulti->setSelectionMode(QAbstractItemView::NoSelection);
    // A value too long for its column shows on one line, never half a second line.
    m_fgMulti->setWordWrap(false);
    CutTextTips::install(m_fgMulti);
    // The combined-values sub-grid has a name column and a value column. Only the value column is
    // edited; see firstEditableColumn below.
    m_fgList->setColumnCount(2);
    m_fgList->horizontalHeader()->hide();
    m_fgList->verticalHeader()->hide();
    m_fgList->setSelectionMode(QAbstractItemView::NoSelection);
    // The value column takes all the width the name column leaves, so no horizontal scroll bar is
    // needed.
    m_fgList->horizontalHeader()->setStretchLastSection(true);
    m_fgList->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_fgList->setWordWrap(false);
    // The sub-grid and the picker combo stay hidden until editing needs them; reject hides them
    // again.
    m_fgList->hide();
    m_cmbMulti->hide();

    buildMenus();

    // The job's boxes on the left, the buttons beside them: Tab reads the boxes, then the buttons.
    auto* fields = new QWidget(this);
    auto* top = new QGridLayout(fields);
    top->setContentsMargins(0, 0, 0, 0);
    top->addWidget(m_lRun[0], 0, 0);
    top->addWidget(m_lRun[1], 0, 1, 1, 3);
    top->addWidget(m_lRun[3], 1, 0);
    top->addWidget(m_lRun[4], 1, 1, 1, 2);
    top->addWidget(m_cmdBrowse, 1, 3);
    top->addWidget(m_lRun[2], 2, 0);
    top->addWidget(m_cmbParameter, 2, 1);
    top->addWidget(m_lRun[5], 2, 2);
    top->addWidget(m_cmbOutput, 2, 3);
    top->addWidget(m_lRun[6], 3, 2);
    top->addWidget(m_cmbFormat, 3, 3);
    top->setColumnStretch(1, 1);
    top->setColumnStretch(3, 1);
    // The output and format boxes are never narrower than their longest entry.
    for (QComboBox* box : {m_cmbOutput, m_cmbFormat})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    auto* buttons = new QWidget(this);
    auto* column = new QVBoxLayout(buttons);
    column->setContentsMargins(0, 0, 0, 0);
    for (QWidget* button : {m_cmdNewValue, m_cmdSave, m_cmdExit})
        column->addWidget(button);
    column->addStretch();
    auto* head = new QHBoxLayout;
    head->addWidget(fields, 1);
    head->addWidget(buttons);

    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(m_menuBar);
    layout->addLayout(head);
    layout->addWidget(m_fgMulti, 1);

    // Tab goes through the job's boxes, then the buttons, then the grid.
    chainTabOrder({m_cmdBrowse, m_cmbParameter, m_cmbOutput, m_cmbFormat, m_cmdNewValue, m_cmdSave, m_cmdExit,
                   m_fgMulti});

    // The click dispatch runs before the grid's own editing reacts to the same click.
    connect(m_fgMulti, &QTableWidget::cellClicked, this, &frmMulti::fgMulti_Click);
    // The browse column holds no value of the file: typing there would be kept nowhere.
    GridEditing::Options gridOptions;
    // Editing in the main grid stops at the last column written to the file.
    gridOptions.lastTextColumn = kWrittenColumns - 1;
    m_edit = new GridEditing(m_fgMulti, m_txtEdit, gridOptions, this);
    GridEditing::Options listOptions;
    // In the sub-grid only column 1, the value, can be edited.
    listOptions.firstEditableColumn = 1;
    m_listEdit = new GridEditing(m_fgList, m_txtMEdit, listOptions, this);
    // Key and mouse events of the grid, its viewport and the sub-grid pass through this window's
    // eventFilter first.
    m_fgMulti->installEventFilter(this);
    m_fgMulti->viewport()->installEventFilter(this);
    m_fgList->installEventFilter(this);
    // A comment's text runs across the empty cells of its row.
    connect(m_fgMulti, &QTableWidget::cellChanged, this, [this](int row, int column) {
        // Only a change in the output column or the extra column can change whether a row's
        // comment spans.
        if (column == kOutput || column == kExtra)
            spanComment(row);
    });
    // The sub-grid's name column never becomes the current cell.
    connect(m_fgList, &QTableWidget::currentCellChanged, this, [this](int row, int column) {
        // A move onto column 0 is sent on to column 1 of the same row; row -1 means no current
        // cell and is left alone.
        if (row >= 0 && column == 0)
            m_fgList->setCurrentCell(row, 1);
    });
    connect(m_txtMEdit, &QLineEdit::textChanged, this, &frmMulti::allValueTyped);
    connect(m_cmbMulti, &QComboBox::activated, this, &frmMulti::pickerChosen);
    connect(m_cmbMulti->lineEdit(), &QLineEdit::textEdited, this, &frmMulti::pickerTyped);
    connect(m_cmbParameter, &QComboBox::activated, this, &frmMulti::cmbParameter_Click);
    connect(m_cmbFormat, &QComboBox::activated, this, &frmMulti::cmbFormat_Click);
    connect(m_cmdNewValue, &QPushButton::clicked, this, &frmMulti::mnuNewValue_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmMulti::mnuSave_Click);
    connect(m_cmdExit, &QPushButton::clicked, this, &QDialog::close);
    connect(m_cmdBrowse, &QPushButton::clicked, this, &frmMulti::cmdBrowse_Click);
    m_savedState = editedState(); // a window no job was loaded into has nothing to save
}

frmMulti::~frmMulti() = default;

void frmMulti::buildMenus()
{
    // Creates a named menu action wired to slot. It returns the action so Table Map can be kept
    // and made checkable.
    auto action = [this](QMenu* menu, const char* name, const QString& text, auto slot) {
        QAction* a = menu->addAction(text);
        a->setObjectName(QString::fromLatin1(name));
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    QMenu* file = m_menuBar->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    action(file, "mnuSave", QStringLiteral("&Save"), [this] { mnuSave_Click(); });
    action(file, "mnuSaveAs", QStringLiteral("Save &As"), [this] { mnuSaveAs_Click(); });
    file->addSeparator();
    // Exit goes through close(), so closeEvent saves the layout and asks about unsaved changes.
    action(file, "mnuExit", QStringLiteral("E&xit"), [this] { close(); });

    QMenu* multi = m_menuBar->addMenu(QStringLiteral("&Multi-Run"));
    multi->setObjectName(QStringLiteral("mnuMultiRun"));
    action(multi, "mnuNewValue", QStringLiteral("&New Value"), [this] { mnuNewValue_Click(); });
    action(multi, "mnuDelValue", QStringLiteral("&Delete Value"), [this] { mnuDelValue_Click(); });
    action(multi, "mnuCopyValue", QStringLiteral("&Copy Value"), [this] { mnuCopyValue_Click(); });
    QMenu* sort = multi->addMenu(QStringLiteral("&Sort..."));
    sort->setObjectName(QStringLiteral("mnuSort"));
    // Sorting by Destination passes kOutput as the column to sort on.
    action(sort, "mnuSortValue", QStringLiteral("by &Value"), [this] { SortRows(kValue); });
    action(sort, "mnuSortDest", QStringLiteral("by &Destination"), [this] { SortRows(kOutput); });
    action(multi, "mnuNewComment", QStringLiteral("New Comment"), [this] { mnuNewComment_Click(); });

    QMenu* options = m_menuBar->addMenu(QStringLiteral("&Options"));
    options->setObjectName(QStringLiteral("mnuOption"));
    // Kept so LoadForm can uncheck it whenever another job is loaded.
    m_mnuTableMap =
        action(options, "mnuTableMap", QStringLiteral("Table Map"), [this] { mnuTableMap_Click(); });
    m_mnuTableMap->setCheckable(true);

    // Help is an action directly on the menu bar, with no drop-down.
    QAction* help = m_menuBar->addAction(QStringLiteral("&Help"));
    help->setObjectName(QStringLiteral("mnuHelp"));
    connect(help, &QAction::triggered, this, [this] { mnuHelp_Click(); });
}

// When the shared window is already open it is only brought forward and keeps its rows; reportId
// is then not loaded. Whether it was open must be read before show(), which creates the window
// when there is none.
frmMulti& frmMulti::openJob(const QString& reportId)
{
    const bool wasOpen = SingleWindow<frmMulti>::current() != nullptr;
    frmMulti& window = SingleWindow<frmMulti>::show();
    if (!wasOpen)
        window.LoadForm(reportId);
    return window;
}

// ---- Load ---------------------------------------------------------------------------------

void frmMulti::LoadForm(const QString& reportId)
{
    // Hides the pickers and drops any open edit before loading, so text typed for the previous job
    // never commits into the new rows.
    m_cmbMulti->hide();
    m_fgList->hide();
    m_edit->cancel();
    m_listEdit->cancel();
    m_txtEdit->clear();
    m_txtMEdit->clear();
    m_reportId = reportId;
    m_mnuTableMap->setChecked(false);
    m_iAllRow = -1;

    // A job that is not in the schedule leaves the name and the file empty.
    const ScheduleJob job = WindowSupport::job(reportId);
    const bool found = job.exists();
    m_lRun[1]->setText(found ? job.Name() : QString());
    m_sControlFile = found ? job.Prompt() : QString();

    // Starts from a fresh layout with a position of 2000, 2000 and the first size, then applies
    // what the program folder's layout file holds.
    m_oLayout = clsViewer();
    m_oLayout.lTop = 2000;
    m_oLayout.lLeft = 2000;
    m_oLayout.lWidth = kFirstWidthTwips;
    m_oLayout.lHeight = kFirstHeightTwips;
    m_oLayout.Load(ProgramFolder::file(QLatin1String(qxShared::kMultiLayoutFileName)));

    // A found job with no stored file name gets the default path derived from its report file.
    if (m_sControlFile.isEmpty() && found)
        m_sControlFile = MultiRunFile::defaultPath(job.File());
    m_lRun[4]->setText(m_sControlFile);
    m_lRun[4]->setToolTip(m_sControlFile);

    m_cmbOutput->clear();
    m_cmbOutput->addItems(outputKinds());
    m_cmbOutput->setCurrentIndex(0);
    m_cmbFormat->clear();
    m_cmbFormat->addItems(outputFormats());
    m_cmbFormat->setCurrentIndex(0);
    // Each box and its list as wide as its longest entry: no entry shows cut.
    for (QComboBox* box : {m_cmbOutput, m_cmbFormat}) {
        // A box is at least as wide as its own size hint and as its widest entry, whichever is
        // larger.
        box->setMinimumWidth(qMax(box->sizeHint().width(), widthForEntries(box)));
        // The drop-down list is as wide as its widest item plus a vertical scroll bar, so no item
        // is cut even when the list scrolls.
        box->view()->setMinimumWidth(box->view()->sizeHintForColumn(0) +
                                     box->view()->verticalScrollBar()->sizeHint().width());
    }
    // Whether a layout file exists decides two things: fitColumns grows columns only without one,
    // and placeFromLayout trusts a stored size only with one.
    m_layoutStored = QFileInfo::exists(ProgramFolder::file(QLatin1String(qxShared::kMultiLayoutFileName)));
    setColumnWidths();
    m_lRun[6]->show();
    m_cmbFormat->show();
    // Loading the rows before fitting and placing lets the first-start widths and window size
    // allow for the loaded values.
    LoadMultiRun();
    // Placed once the rows are in: at the first start the columns grow to fit them first.
    fitColumns();
    placeFromLayout();
    // This becomes the baseline that closeEvent compares against, so a freshly loaded job asks
    // nothing on close.
    m_savedState = editedState();
}

void frmMulti::placeFromLayout()
{
    // The stored place converted from layout units to pixels.
    const QRect stored(pixels(m_oLayout.lLeft), pixels(m_oLayout.lTop), pixels(m_oLayout.lWidth),
                       pixels(m_oLayout.lHeight));
    // A stored layout is taken as it is when it fits the screens; without one the window opens
    // at the size its content needs. A stored size that does not fit is never taken.
    if (m_layoutStored && WindowPlace::fitsSize(stored.size()))
        resize(stored.size());
    else
        setFirstSize(kFirstWidthTwips, kFirstHeightTwips, {m_fgMulti});
    // The stored position is taken only if the window, at its size now, fits there; otherwise it
    // stays where setFirstSize or the system put it.
    if (WindowPlace::fits(QRect(stored.topLeft(), size())))
        move(stored.topLeft());
    // Placed after its first show: kept within the screen as that show kept it.
    WindowPlace::fitScreen(*this);
}

void frmMulti::setColumnWidths()
{
    for (int c = 0; c < kColumnCount; ++c) {
        int32_t* width = layoutColumn(m_oLayout, c);
        // Zero means the layout holds no width for the column. The default is written into the
        // layout too, so later reads of it see a real width.
        if (*width == 0)
            *width = kDefaultWidths[c];
        m_fgMulti->setColumnWidth(c, pixels(*width));
    }
}

void frmMulti::fitColumns()
{
    // Only at the first start: stored column widths are the user's.
    if (m_layoutStored)
        return;
    const int widest = pixels(kWidestFittedColumnTwips);
    // One pixel is added per cell for the grid line when lines are shown.
    const int gridLine = m_fgMulti->showGrid() ? 1 : 0;
    const auto hintWidth = [this, gridLine](int row, int column) {
        return m_fgMulti->sizeHintForIndex(m_fgMulti->model()->index(row, column)).width() + gridLine;
    };
    for (int c = 0; c < kWrittenColumns; ++c) {
        // Starts from the heading's width and takes the widest cell that spans neither rows nor
        // columns; a spanned comment would overstate one column. A column only grows, and never
        // past widest. For example, at width 80 with cell hints up to 150 it becomes 150; with a
        // hint of 400 and a cap of 333 it becomes 333.
        int width = m_fgMulti->horizontalHeader()->sectionSizeHint(c);
        for (int r = 0; r < m_fgMulti->rowCount(); ++r) {
            if (m_fgMulti->columnSpan(r, c) == 1 && m_fgMulti->rowSpan(r, c) == 1)
                width = qMax(width, hintWidth(r, c));
        }
        if (width > m_fgMulti->columnWidth(c))
            m_fgMulti->setColumnWidth(c, qMin(width, widest));
    }
    // A comment spans the columns before the subject; the first of them takes what it lacks.
    for (int r = 0; r < m_fgMulti->rowCount(); ++r) {
        // Rows with a span above 1 are the comments.
        const int span = m_fgMulti->columnSpan(r, kValue);
        if (span <= 1)
            continue;
        int spanWidth = 0;
        for (int c = 0; c < span; ++c)
            spanWidth += m_fgMulti->columnWidth(c);
        // For example, a comment spanning columns of 100, 100 and 150 pixels with a hint of 420
        // lacks 70, so the value column grows by 70, up to the cap.
        const int lacking = hintWidth(r, kValue) - spanWidth;
        if (lacking > 0)
            m_fgMulti->setColumnWidth(kValue, qMin(m_fgMulti->columnWidth(kValue) + lacking, widest));
    }
}

void frmMulti::setHeadings()
{
    QStringList headings = kHeadings;
    // With the Table Map parameter chosen, the value column is headed Map.
    if (m_cmbParameter->currentText() == kTableMap)
        headings[kValue] = QStringLiteral("Map");
    m_fgMulti->setHorizontalHeaderLabels(headings);
}

void frmMulti::LoadMultiRun()
{
    // Clears everything known about the previous file, so a failed load below leaves neither an
    // old loaded file for the unchanged check nor an old unread mark.
    closeEditors();
    m_unreadFile.clear();
    m_loadedFile.clear();
    m_loadedRows.clear();
    m_fileParameters.clear();
    // Every reload restores the stored widths of the written columns, undoing any fitting done for
    // the previous file.
    for (int c = 0; c < kWrittenColumns; ++c)
        m_fgMulti->setColumnWidth(c, pixels(*layoutColumn(m_oLayout, c)));
    // The old rows go before new ones are added.
    m_fgMulti->setRowCount(0);
    setHeadings();

    const ScheduleJob job = WindowSupport::job(m_reportId);
    const QString definition = ProgramFolder::locate(m_sControlFile);
    const bool definitionExists = !m_sControlFile.isEmpty() && QFileInfo(definition).isFile();
    const QString reportFile = job.exists() ? job.File() : QString();
    const QString reportPath = ProgramFolder::locate(reportFile);
    // Without a readable report there are no parameters to offer. An existing definition is marked
    // unread, so saving cannot replace it with the empty grid.
    if (reportFile.isEmpty() || !QFileInfo(reportPath).isFile()) {
        if (definitionExists)
            m_unreadFile = definition;
        return;
    }

    // Report objects of the window's own: a run in progress keeps its report.
    QStringList items;
    // The report is opened in an application object local to this block, and both are released
    // when it ends.
    try {
        ReportApplication application;
        std::unique_ptr<Report> report = application.openReport(reportPath);
        const int count = report->parameterFieldCount();
        // A report without parameters leaves the parameter box empty after the warning.
        if (count == 0) {
            Messages::show(
                QStringLiteral("No parameters in report"),
                QStringLiteral("Warning - Multi-run expects a report to have at least one parameter"));
        } else {
            // The all-parameters entry is offered only when there are at least two parameters.
            // Report parameters are numbered from 1.
            if (count >= 2)
                items << kAll;
            for (int i = 1; i <= count; ++i)
                items << report->parameterField(i).formulaName();
        }
    } catch (const ReportError& error) {
        Messages::show(kTitle, QStringLiteral("The report could not be opened: ") + error.description());
        // Same as above: a definition that exists but was not read is protected from being
        // overwritten.
        if (definitionExists)
            m_unreadFile = definition;
        return;
    }
    // The first item is selected, or none when the list is empty.
    setParameterItems(items, items.isEmpty() ? -1 : 0);

    // Without a definition the grid stays empty and m_loadedFile stays empty, so a later save
    // always writes.
    if (!definitionExists)
        return;
    // Opened only to check that the file is readable and to learn its size before it is parsed.
    QFile probe(definition);
    if (!probe.open(QIODevice::ReadOnly)) {
        m_unreadFile = definition;
        Messages::show(kTitle, QStringLiteral("The multi-run file could not be read: ") + m_sControlFile);
        return;
    }
    // Shown empty, a file past the limit would be saved over with nothing.
    if (probe.size() > MultiRunFile::kMaxDefinitionBytes) {
        m_unreadFile = definition;
        Messages::show(kTitle, QStringLiteral("The multi-run file could not be read: ") +
                                   DataFile::tooLargeText(m_sControlFile, probe.size(),
                                                          MultiRunFile::kMaxDefinitionBytes));
        return;
    }
    // Closed before readEditorRows reads the definition by its path.
    probe.close();

    const FileRows file = rowsOfFile(MultiRunFile::readEditorRows(definition));
    const QList<GridRow>& rows = file.rows;
    m_fileParameters = file.parameters;
    setRows(rows);

    // The parameter list may be adjusted for the file's last parameter before it is put back.
    // cmbParameter_Click then runs as if the user had chosen it.
    QStringList listed = parameterItems();
    const int selected = selectParameter(listed, file.lastParameter);
    setParameterItems(listed, selected);
    cmbParameter_Click();

    // The first rows name the output kind and format. Values that match no entry leave the first
    // items chosen.
    if (!rows.isEmpty()) {
        const Header header = headerOf(rows);
        const int kind = outputIndexFor(header.kind);
        if (kind >= 0)
            m_cmbOutput->setCurrentIndex(kind);
        // The format must match an entry exactly, case included.
        const int format = m_cmbFormat->findText(header.format, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (format >= 0)
            m_cmbFormat->setCurrentIndex(format);
    }
    // A snapshot of what was loaded; saveRows compares against it to leave an unchanged file
    // untouched.
    m_loadedFile = definition;
    m_loadedParameter = m_cmbParameter->currentText();
    m_loadedRows = this->rows();
}

// A selected value of -1 leaves no item current.
void frmMulti::setParameterItems(const QStringList& items, int selected)
{
    m_cmbParameter->clear();
    m_cmbParameter->addItems(items);
    m_cmbParameter->setCurrentIndex(selected);
}

QStringList frmMulti::parameterItems() const
{
    QStringList items;
    for (int i = 0; i < m_cmbParameter->count(); ++i)
        items << m_cmbParameter->itemText(i);
    return items;
}

// ---- Files ----------------------------------------------------------------------------------

void frmMulti::cmdBrowse_Click()
{
    CommonDialog& dialog = CommonDialog::shared();
    // The save dialog allows a name that does not exist yet. A chosen file is loaded at once, its
    // rows replace the grid (none if it does not exist), and it becomes the new saved state.
    dialog.InitDir = CommonFile::GetFolderName(m_sControlFile);
    dialog.FileName = m_sControlFile;
    dialog.Filter = QStringLiteral("Multirun File (*.txt)|*.txt|All Files|*.* ");
    dialog.DialogTitle = QString();
    if (!dialog.ShowSave(this) || dialog.FileName.isEmpty())
        return;
    m_sControlFile = dialog.FileName;
    m_lRun[4]->setText(m_sControlFile);
    m_lRun[4]->setToolTip(m_sControlFile);
    LoadMultiRun();
    fitColumns();
    m_savedState = editedState();
}

void frmMulti::mnuSaveAs_Click()
{
    const ScheduleJob job = WindowSupport::job(m_reportId);
    const QString report = job.exists() ? job.File() : QString();
    CommonDialog& dialog = CommonDialog::shared();
    dialog.InitDir = report.isEmpty() ? CommonFile::GetFolderName(ProgramFolder::path())
                                      : CommonFile::GetFolderName(ProgramFolder::locate(report));
    dialog.FileName = QString();
    dialog.Filter = QStringLiteral("Multi run File (*.txt)|*.txt|");
    dialog.DialogTitle = QString();
    // The name is not checked here: saveRows refuses an empty one with a message.
    if (!dialog.ShowSave(this))
        return;
    m_sControlFile = dialog.FileName;
    m_lRun[4]->setText(m_sControlFile);
    m_lRun[4]->setToolTip(m_sControlFile);
    // Saving under the new name also closes the window when it succeeds.
    mnuSave_Click();
}

void frmMulti::mnuSave_Click()
{
    // The layout is kept when the window closes: a layout that cannot be written never adds a
    // message to a save of the rows.
    closeEditors();
    // The close after a successful save finds nothing changed, so closeEvent asks nothing.
    if (saveRows())
        close();
}

bool frmMulti::saveRows()
{
    // The window's own job, by its id: the job may be gone.
    ScheduleJob job = WindowSupport::job(m_reportId);
    // Checked before any file is written, so nothing is written for a job that is gone.
    if (!job.exists()) {
        Messages::show(kTitle, QStringLiteral("The job with report id %1 is no longer in the schedule: "
                                              "the multi-run file was not saved.")
                                   .arg(m_reportId));
        return false;
    }
    const QString path = ProgramFolder::locate(m_sControlFile);
    if (m_sControlFile.isEmpty()) {
        Messages::show(kTitle, QStringLiteral("Please choose a file name for the multi-run file"));
        return false;
    }
    // A definition that could not be read is never written over, whatever the grid holds.
    if (!m_unreadFile.isEmpty() && path == m_unreadFile) {
        Messages::show(kTitle, QStringLiteral("The multi-run file %1 could not be read, so it is not "
                                              "written over: nothing was saved.")
                                   .arg(m_sControlFile));
        return false;
    }
    const QString parameter = m_cmbParameter->currentText();
    const QList<GridRow> grid = rows();
    // Nothing changed: the file stays as it is, byte for byte (lines the editor skips or
    // normalises included).
    const bool unchanged = !m_loadedFile.isEmpty() && path == m_loadedFile &&
                           parameter == m_loadedParameter && grid == m_loadedRows;
    // A file left unchanged is not written, but the job's file name and the schedule are still
    // stored below.
    if (!unchanged && !writeDefinition(path, parameter, grid))
        return false;
    // The questions above let ticks in: the job may have gone meanwhile.
    if (!job.exists()) {
        Messages::show(kTitle, QStringLiteral("The job with report id %1 is no longer in the schedule: "
                                              "its multi-run file was written but not stored in it.")
                                   .arg(m_reportId));
        return false;
    }
    // The job remembers the multi-run file by the name as the user gave it, not by the located
    // path.
    job.setPrompt(m_sControlFile);
    if (!WindowSupport::saveSchedule(this))
        return false;
    // After a full save the current state becomes the baseline, so closing asks nothing.
    m_savedState = editedState();
    return true;
}

bool frmMulti::writeDefinition(const QString& path, const QString& parameter, const QList<GridRow>& grid)
{
    // The grid has one parameter for every line: a file whose lines set several would lose them.
    if (path == m_loadedFile && m_fileParameters.size() > 1 &&
        !Messages::askYesNo(kTitle,
                            QStringLiteral("The lines of %1 set different parameters (%2). The editor shows "
                                           "them all with %3, and saving writes %3 into every line.\n\n"
                                           "Save anyway?")
                                .arg(m_sControlFile, m_fileParameters.join(QStringLiteral(", ")), parameter),
                            false))
        return false;
    // Each finding is shown in turn. A refusal stops the save. Any other finding can be accepted
    // with OK or stop the save with Cancel.
    for (const Finding& finding : checkRows(grid, parameter, parameterItems())) {
        if (finding.refusal) {
            Messages::show(finding.title, finding.text, MessageService::Warning);
            return false;
        }
        if (Messages::show(finding.title, finding.text, MessageService::Warning, MessageService::OkCancel) ==
            MessageService::AnswerCancel)
            return false;
    }
    bool savedAsUtf8 = false;
    QString reason;
    // On failure MultiRunFile::write gives the reason, which is shown to the user.
    if (!MultiRunFile::write(path, fileOfRows(grid, parameter), &savedAsUtf8, &reason)) {
        Messages::show(
            QLatin1String(WindowSupport::kNotSavedTitle),
            QStringLiteral("The multi-run file %1 could not be written: %2").arg(m_sControlFile, reason),
            MessageService::Critical);
        return false;
    }
    // Tells the user when the file was written as UTF-8 rather than Windows-1252.
    if (savedAsUtf8)
        Messages::show(kTitle,
                       QStringLiteral("The definition holds characters that Windows-1252 cannot hold, so ") +
                           m_sControlFile + QStringLiteral(" was saved as UTF-8."),
                       MessageService::Information);
    return true;
}

QStringList frmMulti::editedState() const
{
    // The three box texts followed by the rows' contents; closeEvent compares two of these lists
    // to tell whether anything changed.
    QStringList state{m_cmbParameter->currentText(), m_cmbOutput->currentText(), m_cmbFormat->currentText()};
    for (const GridRow& row : rows())
        state << row;
    return state;
}

void frmMulti::mnuHelp_Click()
{
    const QString page = ProgramFolder::file(kHelpPage);
    if (QFileInfo(page).isFile())
        qxShared::ShellOpenDocument(page);
}

// ---- Layout ---------------------------------------------------------------------------------

void frmMulti::SaveLayout()
{
    // A maximized or minimized window stores its normal place, so it reopens at its restored size.
    const QRect place = isMaximized() || isMinimized() ? normalGeometry() : geometry();
    m_oLayout.lTop = twips(place.top());
    m_oLayout.lLeft = twips(place.left());
    m_oLayout.lWidth = twips(place.width());
    m_oLayout.lHeight = twips(place.height());
    // Only the written columns' widths are stored from the grid; the browse column keeps its
    // stored or default width.
    for (int c = 0; c < kWrittenColumns; ++c)
        *layoutColumn(m_oLayout, c) = twips(m_fgMulti->columnWidth(c));
    // The window closes all the same: a layout that cannot be kept costs only its next place.
    const QString file = ProgramFolder::file(QLatin1String(qxShared::kMultiLayoutFileName));
    // If the layout cannot be written, saveLayout reports it with this text and the window still
    // closes.
    WindowSupport::saveLayout(
        this, file, [this, &file] { m_oLayout.Save(file); },
        QStringLiteral("The window opens in its old place next time."));
}

void frmMulti::closeEvent(QCloseEvent* event)
{
    // The layout is kept before the question, so it is stored even when the user cancels the
    // close. The open text box then commits, so its text counts as a change.
    SaveLayout();
    m_edit->commit();
    if (editedState() != m_savedState) {
        // The question pumps events: the window may be gone when it is answered.
        const QPointer<frmMulti> self(this);
        const auto answer =
            Messages::show(kTitle, QStringLiteral("Do you wish to save changes?"), MessageService::Question,
                           MessageService::YesNoCancel, MessageService::AnswerYes);
        // If the window was destroyed while the question was open, no member is touched.
        if (!self)
            return;
        // Cancel, or Yes followed by a failed save, keeps the window open with its rows.
        if (answer == MessageService::AnswerCancel || (answer == MessageService::AnswerYes && !saveRows())) {
            event->ignore();
            return;
        }
    }
    // Not the dialog's own close handling: that rejects, and rejecting comes back here.
    setResult(QDialog::Rejected);
    event->accept();
}

void frmMulti::reject()
{
    // Escape closes one layer at a time: the open picker first, then the sub-grid, and only then
    // the window.
    if (m_cmbMulti->isVisible()) {
        m_cmbMulti->hide();
        m_pickRow = -1;
        m_fgMulti->setFocus();
        return;
    }
    if (m_fgList->isVisible()) {
        m_listEdit->cancel();
        m_fgList->hide();
        m_fgMulti->setFocus();
        return;
    }
    // A dialog's own reject hides it without a close event: closing asks about unsaved rows and
    // keeps the layout as every other way out does.
    close();
}
