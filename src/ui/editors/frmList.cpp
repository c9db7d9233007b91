/*
 * The list file editor: a one-column grid whose rows are the lines of a list file, edited in place
 * through the grid's text box or, in Date, DateTime and Printer modes, through pickers laid over
 * the current cell. The mode lives only in the check marks of the Format menu: ClearForm sets them
 * and mode() reads them back. Unsaved changes are found by comparing the grid, plus any open text
 * box, with m_savedRows, and every command that replaces the list asks leaveChanges first.
 * openListFile can attach a callback (m_whenSaved) that runs after each successful save; loading a
 * file or starting a new list drops it.
 */
#include "ui/editors/frmList.h"

#include "core/Clock.h"
#include "platform/MessageService.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "store/ListFile.h"
#include "ui/CommonDialog.h"
#include "ui/DateBox.h"
#include "ui/DialogParts.h"
#include "ui/GridEditing.h"
#include "ui/WindowSupport.h"
#include "ui/editors/EditorMenus.h"
#include "store/ListEntryText.h"

#include <QCalendarWidget>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QFileInfo>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMenuBar>
#include <QSignalBlocker>
#include <QTableWidget>
#include <QValidator>
#include <QVBoxLayout>

namespace {

const QString kCaption = QStringLiteral("List File Editor");
// The mode names: ClearForm takes one, and mode() returns one, or an empty string when no Format
// item is checked.
const QString kStd = QStringLiteral("Std");
const QString kDate = QStringLiteral("Date");
const QString kDateTime = QStringLiteral("DateTime");
const QString kPrinter = QStringLiteral("Printer");
// The window's first size in twips, passed to setFirstSize.
constexpr int kFirstWidthTwips = 4800;
constexpr int kFirstHeightTwips = 5400;
constexpr Qt::Alignment kEntryAlignment = Qt::AlignLeft | Qt::AlignVCenter;

// An entry is one line of the file: a text pasted or dropped into the text box that holds a line
// break is refused whole (it would read back as more entries than were saved).
class OneLineValidator : public QValidator
{
public:
    using QValidator::QValidator;
    // Returning Invalid makes the line edit refuse the whole change, so the box keeps its previous
    // text rather than a part of the pasted one.
    State validate(QString& input, int&) const override
    {
        return ListFile::holdsLineBreak(input) ? Invalid : Acceptable;
    }
};

} // namespace

frmList::frmList(QWidget* parent)
    : QxMainWindow(parent), m_fgList(new QTableWidget), m_txtEdit(new QLineEdit),
      m_dtList(new DateBox(DateBox::scheduleDates())), m_cmbHours(new QComboBox), m_cmbMins(new QComboBox),
      m_cmbPrinter(new QComboBox)
{
    setObjectName(QStringLiteral("frmList"));
    setWindowTitle(kCaption);
    setFirstSize(kFirstWidthTwips, kFirstHeightTwips);

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_fgList);
    setCentralWidget(central);
    // The editors are children of the central widget but not of its layout, so layoutPickers can
    // place them over a cell by geometry; all of them start hidden.
    for (QWidget* overlay : {static_cast<QWidget*>(m_txtEdit), static_cast<QWidget*>(m_dtList),
                             static_cast<QWidget*>(m_cmbHours), static_cast<QWidget*>(m_cmbMins),
                             static_cast<QWidget*>(m_cmbPrinter)}) {
        overlay->setParent(central);
        overlay->hide();
    }

    m_fgList->setObjectName(QStringLiteral("fgList"));
    m_txtEdit->setObjectName(QStringLiteral("txtEdit"));
    m_dtList->setObjectName(QStringLiteral("dtList"));
    m_cmbHours->setObjectName(QStringLiteral("cmbHours"));
    m_cmbMins->setObjectName(QStringLiteral("cmbMins"));
    m_cmbPrinter->setObjectName(QStringLiteral("cmbPrinter"));
    // The validator is parented to the text box, which owns and deletes it.
    m_txtEdit->setValidator(new OneLineValidator(m_txtEdit));

    m_fgList->setColumnCount(1);
    m_fgList->horizontalHeader()->hide();
    m_fgList->verticalHeader()->hide();
    m_fgList->horizontalHeader()->setStretchLastSection(true);
    m_fgList->setSelectionMode(QAbstractItemView::SingleSelection);

    // Month names in the picker are the program's English ones whatever the locale.
    for (int h = 0; h < ListEntryText::kHours; ++h)
        m_cmbHours->addItem(QString::number(h));
    // Each item's index equals its value (index 7 is "7"), so showDatePicker and pickerText set
    // and read indexes rather than texts.
    for (int m = 0; m < ListEntryText::kMinutes; ++m)
        m_cmbMins->addItem(QString::number(m));
    DialogParts::scrollingList(m_cmbHours);
    DialogParts::scrollingList(m_cmbMins);

    m_editing = new GridEditing(m_fgList, m_txtEdit, this);
    // Installed after the grid's editing, so the window sees the keys first: typing where no row
    // is current starts one, and Return ends an entry.
    m_fgList->installEventFilter(this);
    m_txtEdit->installEventFilter(this);
    connect(m_fgList, &QTableWidget::cellClicked, this, &frmList::onCellClicked);
    connect(m_fgList, &QTableWidget::cellDoubleClicked, this, &frmList::onCellDoubleClicked);
    // While a picker is open, each change of the date box writes the cell; loading the box from
    // the cell is kept out by a signal blocker.
    connect(m_dtList, &QDateTimeEdit::dateTimeChanged, this, &frmList::SetCellFromPicker);
    // A date clicked in the calendar is a pick even when it is the date already shown (today on
    // an empty cell), which changes nothing the date box would report.
    connect(m_dtList->calendarWidget(), &QCalendarWidget::clicked, this, &frmList::pickerDatePicked);
    connect(m_dtList->calendarWidget(), &QCalendarWidget::activated, this, &frmList::pickerDatePicked);
    // The picker lies over the cell that a first click chose: a second click of a double-click
    // lands on it, and opens the text box as a double-click on the cell does.
    m_dtList->installEventFilter(this);
    // The date box's own text child gets the mouse events too, so it is watched as well, or the
    // second click of a double-click would go unseen.
    for (QLineEdit* box : m_dtList->findChildren<QLineEdit*>(Qt::FindDirectChildrenOnly))
        box->installEventFilter(this);
    connect(m_cmbHours, &QComboBox::activated, this, &frmList::SetCellFromPicker);
    connect(m_cmbMins, &QComboBox::activated, this, &frmList::SetCellFromPicker);

    // The menus must exist before ClearForm, which sets the check marks of the Format actions.
    buildMenus();
    ClearForm(kStd);
}

void frmList::buildMenus()
{
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->setObjectName(QStringLiteral("mnuFile"));
    connect(menuItem(file, "mnuNewFile", QStringLiteral("&New")), &QAction::triggered, this,
            &frmList::NewFile);
    connect(menuItem(file, "mnuOpen", QStringLiteral("&Open")), &QAction::triggered, this,
            &frmList::LoadList);
    connect(menuItem(file, "mnuSave", QStringLiteral("&Save")), &QAction::triggered, this,
            &frmList::mnuSave_Click);
    connect(menuItem(file, "mnuSaveAs", QStringLiteral("&Save As...")), &QAction::triggered, this,
            &frmList::mnuSaveAs_Click);
    file->addSeparator();
    connect(menuItem(file, "mnuExit", QStringLiteral("E&xit")), &QAction::triggered, this,
            &frmList::mnuExit_Click);

    QMenu* edit = menuBar()->addMenu(QStringLiteral("&Edit"));
    edit->setObjectName(QStringLiteral("mnuEdit"));
    connect(menuItem(edit, "mnuNewLine", QStringLiteral("&New Line")), &QAction::triggered, this,
            &frmList::mnuNewLine_Click);
    connect(menuItem(edit, "mnuInsertLine", QStringLiteral("&Insert Line")), &QAction::triggered, this,
            &frmList::mnuInsertLine_Click);
    connect(menuItem(edit, "mnuDelLine", QStringLiteral("&DeleteLine")), &QAction::triggered, this,
            &frmList::mnuDelLine_Click);

    QMenu* format = menuBar()->addMenu(QStringLiteral("&Format"));
    format->setObjectName(QStringLiteral("mnuFormat"));
    // The four actions act together as one choice without an action group: ClearForm checks at
    // most one of them.
    m_mnuStdList = menuItem(format, "mnuStdList", QStringLiteral("&Standard List"));
    m_mnuDateList = menuItem(format, "mnuDateList", QStringLiteral("&Date List"));
    m_mnuDateTime = menuItem(format, "mnuDateTime", QStringLiteral("&DateTime List"));
    m_mnuPrinterList = menuItem(format, "mnuPrinterList", QStringLiteral("&Printer List"));
    for (QAction* item : {m_mnuStdList, m_mnuDateList, m_mnuDateTime, m_mnuPrinterList})
        item->setCheckable(true);
    // A checkable item toggles itself when chosen; the commands set every check mark themselves.
    connect(m_mnuStdList, &QAction::triggered, this, [this] { ClearForm(kStd); });
    connect(m_mnuDateList, &QAction::triggered, this, [this] { ClearForm(kDate); });
    connect(m_mnuDateTime, &QAction::triggered, this, [this] { ClearForm(kDateTime); });
    // Printer mode goes through its own command, which also fills the printer drop-down.
    connect(m_mnuPrinterList, &QAction::triggered, this, &frmList::mnuPrinterList_Click);
}

frmList& frmList::showWindow()
{
    // Each open helper below starts from this window.
    return SingleWindow<frmList>::show();
}

frmList& frmList::openNewList()
{
    frmList& window = showWindow();
    window.NewFile();
    return window;
}

frmList& frmList::openPickedList()
{
    frmList& window = showWindow();
    window.LoadList();
    return window;
}

// name is read and written: LoadFile replaces a relative name with the completed path, so the
// caller gets the full path back.
frmList& frmList::openListFile(QString& name, const QString& kind,
                               std::function<void(const QString& path)> saved)
{
    frmList& window = showWindow();
    // When the user cancels, or the save fails, the window, its list and its callback stay as they
    // were.
    if (!window.leaveChanges())
        return window;
    // No file named: what the window showed before belongs to another list.
    if (name.isEmpty())
        window.NewList();
    else
        window.LoadFile(name);
    // The kind is set after loading, and ClearForm also re-aligns the loaded rows.
    window.ClearForm(kind);
    // Set last because LoadFile and NewList both clear the callback.
    window.m_whenSaved = std::move(saved);
    return window;
}

// Leaves the entries in place: it hides the pickers, sets the mode's check marks and re-applies
// the entry alignment to each row.
void frmList::ClearForm(const QString& kind)
{
    hidePickers();
    // An unknown kind leaves every item unchecked; mode() then returns an empty string, and clicks
    // open no picker.
    m_mnuStdList->setChecked(kind == kStd);
    m_mnuDateList->setChecked(kind == kDate);
    m_mnuDateTime->setChecked(kind == kDateTime);
    m_mnuPrinterList->setChecked(kind == kPrinter);
    // In Printer mode a double-click opens the printer drop-down, not the text box.
    m_editing->options().openOnDoubleClick = kind != kPrinter;
    for (int row = 0; row < m_fgList->rowCount(); ++row) {
        if (QTableWidgetItem* item = m_fgList->item(row, 0))
            item->setTextAlignment(kEntryAlignment);
    }
}

QString frmList::mode() const
{
    if (m_mnuStdList->isChecked())
        return kStd;
    if (m_mnuDateList->isChecked())
        return kDate;
    if (m_mnuDateTime->isChecked())
        return kDateTime;
    if (m_mnuPrinterList->isChecked())
        return kPrinter;
    return QString();
}

QStringList frmList::rows() const
{
    QStringList result;
    for (int row = 0; row < m_fgList->rowCount(); ++row)
        result.append(GridEditing::cellText(m_fgList, row, 0));
    return result;
}

// Text still in an open text box counts, so a change the user has typed but not yet entered is not
// lost silently.
bool frmList::holdsChanges() const
{
    QStringList shown = rows();
    if (m_editing->isEditing() && m_editing->editedRow() < shown.size())
        shown[m_editing->editedRow()] = m_txtEdit->text();
    // Rows are compared in order and by count: a new empty row is a change, even though it holds
    // no text.
    return shown != m_savedRows;
}

// True when the caller may go on: Yes saves and returns whether the save worked, No drops the
// changes, and Cancel returns false.
bool frmList::leaveChanges()
{
    if (!holdsChanges())
        return true;
    switch (Messages::show(QStringLiteral("Save changes?"),
                           QStringLiteral("This list has changed. Would you like to save your changes?"),
                           MessageService::Question, MessageService::YesNoCancel,
                           MessageService::AnswerYes)) {
    case MessageService::AnswerYes:
        return saveList();
    case MessageService::AnswerNo:
        return true;
    default:
        return false;
    }
}

// setRowCount grows or shrinks the grid to the list's size, and each row gets a new item.
void frmList::setRows(const QStringList& rows)
{
    m_fgList->setRowCount(rows.size());
    for (int row = 0; row < rows.size(); ++row) {
        auto* item = new QTableWidgetItem(rows.at(row));
        item->setTextAlignment(kEntryAlignment);
        m_fgList->setItem(row, 0, item);
    }
}

void frmList::hidePickers()
{
    m_dtList->hide();
    m_cmbHours->hide();
    m_cmbMins->hide();
    m_cmbPrinter->hide();
    // -1 means no picker is open; SetCellFromPicker and eventFilter both test for it.
    m_pickerRow = -1;
}

void frmList::closeEditors()
{
    // The commit comes first, so an open text box's text reaches its cell before anything else
    // reads the rows.
    m_editing->commit();
    hidePickers();
}

// The saved snapshot is taken from the grid as it is now, so callers set the rows before calling
// this.
void frmList::setListFile(const QString& path, const TextFile::Text& form)
{
    m_savedRows = rows();
    m_listFile = path;
    m_listForm = form;
    setWindowTitle(path.isEmpty() ? kCaption : kCaption + QStringLiteral(" - ") + path);
}

void frmList::NewList()
{
    // A new list has no caller waiting for its saves.
    m_whenSaved = nullptr;
    closeEditors();
    m_fgList->setRowCount(0);
    setListFile(QString(), TextFile::Text());
}

void frmList::NewFile()
{
    if (leaveChanges())
        NewList();
}

void frmList::LoadList()
{
    if (!leaveChanges())
        return;
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName.clear();
    dialog.Filter = kFilter;
    dialog.InitDir = ProgramFolder::path();
    dialog.DialogTitle = QStringLiteral("Open List File");
    if (!dialog.ShowOpen(this))
        return;
    // A copy, because LoadFile takes its name by reference and may rewrite it.
    QString name = dialog.FileName;
    LoadFile(name);
}

void frmList::LoadFile(QString& fileName)
{
    if (fileName.isEmpty())
        return;
    m_whenSaved = nullptr;
    // Tested before completeName, which turns the name into a full path.
    const bool relative = ListFile::isRelativeName(fileName);
    const QString path = ListFile::completeName(fileName);
    if (relative)
        fileName = path;
    closeEditors();
    m_fgList->setRowCount(0);
    // The grid and the file name are cleared before reading, so a missing or unreadable file
    // leaves an empty untitled list, not the previous one.
    setListFile(QString(), TextFile::Text());
    // A name that is no existing file gives an empty untitled list, without a message.
    if (!QFileInfo(path).isFile())
        return;
    QStringList entries;
    TextFile::Text form;
    QString reason;
    if (!ListFile::loadEntries(path, &entries, &form, &reason)) {
        Messages::show(kCaption,
                       QStringLiteral("Cannot read list file: ") + path + QStringLiteral("\r\n") + reason,
                       MessageService::Critical);
        return;
    }
    setRows(entries);
    setListFile(path, form);
}

bool frmList::SaveFile(const QString& fileName)
{
    if (fileName.isEmpty())
        return false;
    // An open text box's text goes into its cell first; the box stays open.
    if (m_editing->isEditing())
        GridEditing::setCellText(m_fgList, m_editing->editedRow(), m_editing->editedColumn(),
                                 m_txtEdit->text());
    QString reason;
    // The current form goes in and the written one comes out; the two are compared below.
    TextFile::Text form = m_listForm;
    if (!ListFile::writeEntries(fileName, rows(), &reason, &form)) {
        Messages::show(kCaption, QStringLiteral("Cannot save list file: ") + fileName + u'\n' + reason,
                       MessageService::Critical);
        return false;
    }
    // The user is told once, when the save moves the file to UTF-8.
    if (TextFile::becameUtf8(m_listForm.encoding, form.encoding))
        Messages::show(kCaption,
                       QStringLiteral("The list holds characters that Windows-1252 cannot hold, so ") +
                           fileName + QStringLiteral(" was saved as UTF-8."),
                       MessageService::Information);
    m_listForm = form;
    m_savedRows = rows();
    // The callback gets the path that was written.
    if (m_whenSaved)
        m_whenSaved(fileName);
    return true;
}

void frmList::mnuSave_Click()
{
    saveList();
}

bool frmList::saveList()
{
    // An untitled list goes through Save As, which returns nothing; success is judged afterwards
    // by a file name now being set and nothing left unsaved. A cancelled dialog leaves the name
    // empty and gives false.
    if (m_listFile.isEmpty()) {
        mnuSaveAs_Click();
        return !m_listFile.isEmpty() && !holdsChanges();
    }
    return SaveFile(m_listFile);
}

void frmList::mnuSaveAs_Click()
{
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName.clear();
    dialog.Filter = kFilter;
    dialog.InitDir = ProgramFolder::path();
    dialog.DialogTitle = QStringLiteral("Save List File");
    if (!dialog.ShowSave(this))
        return;
    // The name is completed as LoadFile does; after a successful save, setListFile takes the new
    // name, updates the title and takes a new snapshot.
    const QString path = ListFile::completeName(dialog.FileName);
    if (SaveFile(path))
        setListFile(path, m_listForm);
}

void frmList::mnuExit_Click()
{
    close();
}

void frmList::mnuNewLine_Click()
{
    closeEditors();
    // The new row always goes at the end, whatever row is current.
    m_fgList->setRowCount(m_fgList->rowCount() + 1);
    const int last = m_fgList->rowCount() - 1;
    auto* item = new QTableWidgetItem;
    item->setTextAlignment(kEntryAlignment);
    m_fgList->setItem(last, 0, item);
    m_fgList->setCurrentCell(last, 0);
}

void frmList::mnuInsertLine_Click()
{
    closeEditors();
    QStringList entries = rows();
    const int current = m_fgList->currentRow();
    // The empty row goes above the current one: with rows a, b, c and row 1 current, the list
    // becomes a, "", b, c, and the current row, 1, is the new empty one. With no current row it is
    // appended.
    if (current >= 0 && current < entries.size())
        entries.insert(current, QString());
    else
        entries.append(QString());
    setRows(entries);
    if (current >= 0)
        m_fgList->setCurrentCell(current, 0);
}

void frmList::mnuDelLine_Click()
{
    const int current = m_fgList->currentRow();
    // With no current row, nothing is deleted.
    if (current < 0 || current >= m_fgList->rowCount())
        return;
    closeEditors();
    QStringList entries = rows();
    entries.removeAt(current);
    setRows(entries);
    if (!entries.isEmpty())
        m_fgList->setCurrentCell(qMin(current, int(entries.size()) - 1), 0);
}

void frmList::mnuPrinterList_Click()
{
    // ClearForm checks Printer first; the drop-down is then emptied and refilled from the printers
    // now installed.
    ClearForm(kPrinter);
    m_cmbPrinter->clear();
    Printers::refresh();
    const QList<PrinterInfo> printers = Printers::installed();
    if (printers.isEmpty()) {
        Messages::show(QStringLiteral("Load Printers"), QStringLiteral("No Printers configured"),
                       MessageService::Critical);
        // With no printers the check is taken off, so mode() returns an empty string and clicks
        // open no picker.
        m_mnuPrinterList->setChecked(false);
        return;
    }
    for (const PrinterInfo& printer : printers)
        m_cmbPrinter->addItem(printer.deviceName);
}

void frmList::onCellClicked(int row, int column)
{
    if (row < 0 || column < 0)
        return;
    // The clicked cell is made current before a picker opens, because the pickers read and place
    // themselves by the current row.
    if (m_fgList->currentRow() != row)
        m_fgList->setCurrentCell(row, column);
    const QString kind = mode();
    if (kind == kPrinter)
        showPrinterPicker();
    else if (kind == kDate)
        showDatePicker(false);
    else if (kind == kDateTime)
        showDatePicker(true);
}

void frmList::onCellDoubleClicked(int row, int column)
{
    // In Printer mode a double-click opens the drop-down as a single click does; in the other
    // modes ClearForm has left double-clicks to the grid's editing.
    if (mode() == kPrinter)
        onCellClicked(row, column);
}

void frmList::showPrinterPicker()
{
    // The drop-down is filled by the Printer List command; an empty one has nothing to offer.
    if (m_cmbPrinter->count() == 0)
        return;
    m_editing->showComboEditor(m_cmbPrinter);
    m_cmbPrinter->setFocus();
}

void frmList::showDatePicker(bool withTime)
{
    // Any open text box is committed first, so the pickers start from the cell's latest text.
    m_editing->commit();
    // The start values come from the cell's text, with the current time given alongside it.
    const ListEntryText::PickerStart start =
        ListEntryText::pickerStart(GridEditing::cellText(m_fgList, m_fgList->currentRow(), 0), qxNow());
    // Loading the pickers from the cell is no choice of the user's: the cell changes only when a
    // value is picked, so texts such as "monday 09:00" survive a click.
    {
        const QSignalBlocker block(m_dtList);
        m_dtList->setDateTime(start.date.toQDateTime());
        m_cmbHours->setCurrentIndex(start.hour);
        m_cmbMins->setCurrentIndex(start.minute);
    }
    // The row is remembered, so later picks are written to the row the pickers were opened for.
    m_pickerRow = m_fgList->currentRow();
    layoutPickers(withTime);
}

void frmList::layoutPickers(bool withTime)
{
    const QRect cell = m_editing->currentCellRect(m_dtList->parentWidget());
    const int width = cell.width() - m_editing->editorInsetPixels();
    if (!withTime) {
        m_dtList->setGeometry(cell.left(), cell.top(), width, cell.height());
        m_cmbHours->hide();
        m_cmbMins->hide();
    } else {
        // The date takes half the cell, the hour and minute lists a quarter each.
        const int w = width / 4;
        m_dtList->setGeometry(cell.left(), cell.top(), 2 * w, cell.height());
        m_cmbHours->setGeometry(cell.left() + 2 * w, cell.top(), w, cell.height());
        m_cmbMins->setGeometry(cell.left() + 3 * w, cell.top(), w, cell.height());
        m_cmbHours->raise();
        m_cmbMins->raise();
        m_cmbHours->show();
        m_cmbMins->show();
    }
    m_dtList->raise();
    m_dtList->show();
}

QString frmList::pickerText() const
{
    const QxDate date = QxDate::fromQDate(m_dtList->date());
    // The mode decides whether the cell gets a date alone or a date with hour and minute.
    if (mode() == kDateTime)
        return ListEntryText::dateTimeEntry(date, m_cmbHours->currentIndex(), m_cmbMins->currentIndex());
    return ListEntryText::dateEntry(date);
}

void frmList::SetCellFromPicker()
{
    // Nothing is written when no picker is open or when its row no longer exists.
    if (m_pickerRow < 0 || m_pickerRow >= m_fgList->rowCount())
        return;
    GridEditing::setCellText(m_fgList, m_pickerRow, 0, pickerText());
}

void frmList::pickerDatePicked(const QDate& date)
{
    {
        // Blocked, so that setDate does not also write the cell through dateTimeChanged; the cell
        // is written once, below.
        const QSignalBlocker block(m_dtList);
        m_dtList->setDate(date);
    }
    SetCellFromPicker();
}

bool frmList::startsEntry(const QKeyEvent* key) const
{
    // Only a plain printable key while no row is current starts an entry; shortcut keys with
    // Control, Alt or Meta do not.
    return m_fgList->currentRow() < 0 && !key->text().isEmpty() && key->text().at(0).isPrint() &&
           !(key->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier));
}

void frmList::endEntry()
{
    // The row is read before the commit, since the commit ends the editing.
    const int row = m_editing->editedRow();
    m_fgList->setFocus(Qt::OtherFocusReason);
    m_editing->commit();
    // The next row takes the next entry; after the last one no row is current, so the next typed
    // key starts a new row.
    if (row + 1 < m_fgList->rowCount())
        m_fgList->setCurrentCell(row + 1, 0);
    else
        m_fgList->setCurrentCell(-1, -1);
}

bool frmList::eventFilter(QObject* watched, QEvent* event)
{
    if (event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<const QKeyEvent*>(event);
        if (watched == m_fgList && startsEntry(key)) {
            // Returning false lets the key go on to the grid, so it becomes the first character of
            // the new row.
            mnuNewLine_Click(); // the grid's editing then opens the new row with the typed key
            return false;
        }
        if (watched == m_txtEdit && (key->key() == Qt::Key_Return || key->key() == Qt::Key_Enter)) {
            endEntry();
            // Consumed, so the grid does not act on Return as well.
            return true;
        }
    }
    // A double-click on any watched object while a picker is open on the current row swaps the
    // picker for the text box.
    if (event->type() == QEvent::MouseButtonDblClick && m_pickerRow >= 0 &&
        m_pickerRow == m_fgList->currentRow()) {
        hidePickers();
        m_editing->showTextEditor(GridEditing::kDoubleClickKey);
        return true;
    }
    return QMainWindow::eventFilter(watched, event);
}

void frmList::resizeEvent(QResizeEvent* event)
{
    QMainWindow::resizeEvent(event);
    // The pickers are placed by the cell's pixel position, which a resize would leave out of
    // place, so they are hidden instead.
    hidePickers();
}
