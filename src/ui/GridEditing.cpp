/*
 * Turns a QTableWidget with its own editing switched off into a type-in grid by filtering the key
 * and focus events of the grid, its line editor and any drop-down shown. A typed key, Enter or a
 * double-click reaches showTextEditor, which records the cell in m_row and m_column and lays the
 * editor over it. commit writes the editor's text back to that recorded cell through writeBack and
 * setCellText, and cancel drops it. Drop-downs keep their own target in m_pickerRow and
 * m_pickerColumn, so a pick goes to the cell it was opened over.
 */
#include "ui/GridEditing.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>

#include <optional>

namespace {

constexpr int kTwipsPerInch = 1440;
constexpr int kEnterCode = 13;
constexpr int kBackspaceCode = 8;
constexpr int kSpaceCode = 32;

// The character code a key would give a classic key-press handler; none for keys that only
// move or change modes (arrows, Esc, Tab, function keys, shortcuts).
std::optional<int> keyAsciiOf(const QKeyEvent* event)
{
    // Enter, Backspace and Space map to fixed codes whatever text the event carries; Tab and
    // Shift+Tab give none.
    switch (event->key()) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return kEnterCode;
    case Qt::Key_Backspace:
        return kBackspaceCode;
    case Qt::Key_Space:
        return kSpaceCode;
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
        return std::nullopt; // moves the focus, as in every other control
    default:
        break;
    }
    const QString text = event->text();
    // Control codes (Ctrl with a letter, Esc, ...) are key presses of their own: codes 0 to 32
    // open the editor with the cell's text.
    if (!text.isEmpty() && text.at(0).unicode() <= kSpaceCode)
        return static_cast<int>(text.at(0).unicode());
    // A printable key held with Ctrl, Alt or Meta gives none, as it is a shortcut and not typing.
    if (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier | Qt::MetaModifier))
        return std::nullopt;
    // Keys with no text or with non-printable text give none; otherwise the first character's code
    // comes back, so 'a' gives 97.
    if (text.isEmpty() || !text.at(0).isPrint())
        return std::nullopt;
    return static_cast<int>(text.at(0).unicode());
}

} // namespace

GridEditing::GridEditing(QTableWidget* grid, QLineEdit* editor, QObject* parent)
    : GridEditing(grid, editor, Options{}, parent)
{
}

// With no parent given, the object is parented to the grid and so goes with it.
GridEditing::GridEditing(QTableWidget* grid, QLineEdit* editor, const Options& options, QObject* parent)
    : QObject(parent ? parent : grid), m_grid(grid), m_editor(editor), m_options(options)
{
    // The grid's own editors never open, since every edit goes through the line editor. With Tab
    // navigation off, Tab leaves the grid as it leaves any other control.
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setTabKeyNavigation(false);
    m_grid->installEventFilter(this);
    m_editor->installEventFilter(this);
    m_editor->hide();
    // The editor's base colour matches the cyan the current cell is painted with.
    if (m_options.paintCells) {
        QPalette palette = m_editor->palette();
        palette.setColor(QPalette::Base, kCurrentCellColour);
        m_editor->setPalette(palette);
    }
    connect(m_grid, &QTableWidget::currentCellChanged, this, &GridEditing::onCurrentCellChanged);
    connect(m_grid, &QTableWidget::cellDoubleClicked, this, &GridEditing::onCellDoubleClicked);
    // With liveCommit each keystroke writes straight into the edited cell; m_writing skips the
    // text that showTextEditor loads itself.
    connect(m_editor, &QLineEdit::textChanged, this, [this](const QString& text) {
        if (m_options.liveCommit && isEditing() && !m_writing)
            writeBack(m_row, m_column, text);
    });
}

// A cell with no item reads as empty text.
QString GridEditing::cellText(const QTableWidget* grid, int row, int column)
{
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text() : QString();
}

void GridEditing::setCellText(QTableWidget* grid, int row, int column, const QString& text)
{
    // Cells out of range are ignored; a cell with no item gets a new one holding the text.
    if (row < 0 || column < 0 || row >= grid->rowCount() || column >= grid->columnCount())
        return;
    if (QTableWidgetItem* item = grid->item(row, column))
        item->setText(text);
    else
        grid->setItem(row, column, new QTableWidgetItem(text));
}

bool GridEditing::isEditing() const
{
    // An edit needs both a recorded cell and a shown editor; commit and cancel reset the cell and
    // hide the editor together.
    return m_row >= 0 && !m_editor->isHidden();
}

bool GridEditing::editable(int column) const
{
    return column >= m_options.firstEditableColumn;
}

int GridEditing::editorInsetPixels() const
{
    // Converts twips to device pixels at the grid's horizontal DPI: 8 twips at 96 DPI is 8 × 96 /
    // 1440 ≈ 0.53, which rounds to 1 pixel.
    return qRound(double(kEditorInsetTwips) * m_grid->logicalDpiX() / kTwipsPerInch);
}

QRect GridEditing::currentCellRect(const QWidget* in) const
{
    const QModelIndex index = m_grid->currentIndex();
    if (!index.isValid())
        return {};
    // Scrolling first makes visualRect the on-screen place of the cell. The viewport's coordinates
    // then pass through global coordinates into those of in.
    m_grid->scrollTo(index);
    const QRect cell = m_grid->visualRect(index);
    const QPoint topLeft = in->mapFromGlobal(m_grid->viewport()->mapToGlobal(cell.topLeft()));
    return QRect(topLeft, cell.size());
}

void GridEditing::showTextEditor(int keyAscii)
{
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    // With no current cell, a column before firstEditableColumn, or one after lastTextColumn when
    // that is set, nothing opens and the edit state stays as it was.
    if (row < 0 || column < 0 || !editable(column) ||
        (m_options.lastTextColumn >= 0 && column > m_options.lastTextColumn))
        return;
    m_row = row;
    m_column = column;

    m_writing = true;
    // Codes 0..32 (Enter 13, Backspace 8, Space and a double-click 32) load the cell's text, with
    // the caret at min(1000, length), the end for any text up to 1000 characters. Any other code
    // replaces the text with that one character and puts the caret after it, so typing 'x' starts
    // the editor as "x" with the caret at 1.
    if (keyAscii >= 0 && keyAscii <= kLastCellTextKey) {
        m_editor->setText(cellText(m_grid, row, column));
        m_editor->setCursorPosition(qMin(kCaretAtEnd, int(m_editor->text().size())));
    } else {
        m_editor->setText(QString(QChar(keyAscii)));
        m_editor->setCursorPosition(kCaretAfterTypedKey);
    }
    m_writing = false;

    // The rectangle is taken in the editor's parent's coordinates, where setGeometry places it.
    // With gridKeys the editor keeps the cell's exact size and font. Otherwise it loses the inset
    // in width and height, so a 100×20 cell gives 99×19 at 96 DPI.
    QRect rect = currentCellRect(m_editor->parentWidget());
    if (m_options.gridKeys) {
        const QTableWidgetItem* item = m_grid->item(row, column);
        m_editor->setFont(item ? item->font() : m_grid->font());
    } else {
        const int inset = editorInsetPixels();
        rect.setSize(QSize(rect.width() - inset, rect.height() - inset));
    }
    m_editor->setGeometry(rect);
    m_editor->raise();
    m_editor->show();
    m_editor->setFocus(Qt::OtherFocusReason);
    // With liveCommit the loaded or typed text goes into the cell at once, since the textChanged
    // handler was kept out of the loading above.
    if (m_options.liveCommit)
        writeBack(m_row, m_column, m_editor->text());
}

void GridEditing::writeBack(int row, int column, const QString& text)
{
    // A cell not yet recorded (-1) writes nothing.
    if (row < 0 || column < 0)
        return;
    setCellText(m_grid, row, column, text);
}

bool GridEditing::commit()
{
    if (!isEditing())
        return false;
    // The target is copied and the edit state reset before the write, so isEditing is already
    // false while the cell changes.
    const int row = m_row;
    const int column = m_column;
    const QString text = m_editor->text();
    m_editor->hide();
    m_row = m_column = -1;
    writeBack(row, column, text);
    return true;
}

void GridEditing::cancel()
{
    // The editor keeps its text, but nothing is written; the next showTextEditor replaces that
    // text.
    m_editor->hide();
    m_row = m_column = -1;
}

void GridEditing::paint(int row, int column, const QColor& colour)
{
    // Nothing changes when painting is off, or the cell is out of range or before
    // firstEditableColumn. A cell with no item gets an empty one so that it can carry a
    // background.
    if (!m_options.paintCells || row < 0 || column < 0 || !editable(column))
        return;
    if (row >= m_grid->rowCount() || column >= m_grid->columnCount())
        return;
    QTableWidgetItem* item = m_grid->item(row, column);
    if (!item) {
        item = new QTableWidgetItem;
        m_grid->setItem(row, column, item);
    }
    item->setBackground(colour);
}

void GridEditing::onCurrentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    // The edit belongs to the cell it was opened over, whichever cell is now current.
    paint(previousRow, previousColumn, kLeftCellColour);
    if (m_options.commitOnLeave)
        commit();
    paint(row, column, kCurrentCellColour);
}

void GridEditing::onCellDoubleClicked(int row, int column)
{
    // The double-clicked cell must be the current one; it opens with the cell's text, as code 32
    // does.
    if (m_options.openOnDoubleClick && row == m_grid->currentRow() && column == m_grid->currentColumn())
        showTextEditor(kDoubleClickKey);
}

void GridEditing::moveRow(int step)
{
    // Pending events are handled before the current row is read. A step past the first or last row
    // does nothing, and the column always stays the same.
    QApplication::processEvents();
    const int row = m_grid->currentRow();
    const int target = row + step;
    if (target < 0 || target >= m_grid->rowCount())
        return;
    m_grid->setCurrentCell(target, m_grid->currentColumn());
}

bool GridEditing::handleNavigationKey(int key)
{
    // Returns true for each key it consumes: Esc drops the edit, Enter keeps it, and Up or Down
    // keep it and move one row. Each of these gives the focus back to the grid, and commit with no
    // open edit just returns false.
    switch (key) {
    case Qt::Key_Escape:
        cancel();
        m_grid->setFocus(Qt::OtherFocusReason);
        return true;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        m_grid->setFocus(Qt::OtherFocusReason);
        commit();
        return true;
    case Qt::Key_Up:
    case Qt::Key_Down:
        m_grid->setFocus(Qt::OtherFocusReason);
        commit();
        moveRow(key == Qt::Key_Up ? -1 : 1);
        return true;
    default:
        return false;
    }
}

bool GridEditing::handleGridKey(QKeyEvent* event)
{
    if (m_options.gridKeys) {
        const int key = event->key();
        // Enter on the grid itself opens the editor; on the editor it ends the edit. Esc on the
        // grid, with no edit open, is the window's: it closes a dialog as anywhere else in it.
        if (key == Qt::Key_Escape)
            return false;
        if (key == Qt::Key_Up || key == Qt::Key_Down)
            return handleNavigationKey(key);
    }
    // Any key with a character code opens the editor. Keys with none, such as Tab, arrows and
    // shortcuts, return false and reach the grid.
    const std::optional<int> code = keyAsciiOf(event);
    if (!code)
        return false;
    showTextEditor(*code);
    // The grid's own Enter would press the window's default button.
    return true;
}

void GridEditing::leaveGrid(bool forward)
{
    // The editor is no stop of its own: the control after the grid is the next one that takes
    // Tab, in the grid's window.
    QWidget* next = m_grid;
    if (forward) {
        // Walks the focus chain from the grid, skipping the editor, widgets of other windows, and
        // any that take no Tab or are hidden or disabled. Coming back round to the grid stops the
        // walk. Going backward, next stays the grid itself, so Shift+Tab lands on the grid.
        do
            next = next->nextInFocusChain();
        while (next != m_grid && (next == m_editor || next->window() != m_grid->window() ||
                                  !(next->focusPolicy() & Qt::TabFocus) ||
                                  !next->isVisibleTo(m_grid->window()) || !next->isEnabled()));
    }
    // The commit comes before the focus change, so the text is already in the cell when the next
    // control gets the focus.
    commit();
    next->setFocus(forward ? Qt::TabFocusReason : Qt::BacktabFocusReason);
}

bool GridEditing::handleEditorKey(QKeyEvent* event)
{
    const int key = event->key();
    if (key == Qt::Key_Tab || key == Qt::Key_Backtab) {
        // Shift+Tab may arrive either as Backtab or as Tab with Shift, and both count as backward.
        leaveGrid(key == Qt::Key_Tab && !(event->modifiers() & Qt::ShiftModifier));
        return true;
    }
    // A key with Alt is a window's shortcut or none at all: it types nothing into the cell.
    if ((event->modifiers() & Qt::AltModifier) && !(event->modifiers() & Qt::ControlModifier) &&
        !event->text().isEmpty())
        return true;
    // With gridKeys, Esc, Enter, Up and Down act on the grid and are eaten; any other key types
    // into the editor.
    if (m_options.gridKeys)
        return handleNavigationKey(key);
    // Enter and Esc neither end nor cancel the edit here, and must not reach the window's
    // default or cancel button either.
    return key == Qt::Key_Return || key == Qt::Key_Enter || key == Qt::Key_Escape;
}

bool GridEditing::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_grid) {
        // With commitOnFocus, the grid's focus-in ends an open edit, and the event still reaches
        // the grid.
        if (event->type() == QEvent::FocusIn && m_options.commitOnFocus)
            commit();
        else if (event->type() == QEvent::KeyPress)
            return handleGridKey(static_cast<QKeyEvent*>(event));
    } else if (watched == m_editor) {
        if (event->type() == QEvent::KeyPress)
            return handleEditorKey(static_cast<QKeyEvent*>(event));
        // Accepting Esc's shortcut override makes Esc arrive as a key press, so handleEditorKey
        // sees it instead of a window shortcut.
        if (event->type() == QEvent::ShortcutOverride) {
            const int key = static_cast<QKeyEvent*>(event)->key();
            if (key == Qt::Key_Escape) {
                event->accept();
                return true;
            }
        }
    } else if (watched == m_combo && event->type() == QEvent::FocusOut) {
        // While its list is open the drop-down may lose the focus to that list, so only a focus
        // loss with the list closed hides it.
        if (!m_combo->view()->isVisible())
            m_combo->hide();
    }
    return QObject::eventFilter(watched, event);
}

void GridEditing::showComboEditor(QComboBox* combo)
{
    const int row = m_grid->currentRow();
    const int column = m_grid->currentColumn();
    if (row < 0 || column < 0 || !editable(column))
        return;
    // A new drop-down takes over the filter and the activated handler from the previous one, which
    // keeps neither. Because m_combo is a QPointer, the handler sees a deleted drop-down as null.
    if (combo != m_combo) {
        if (m_combo) {
            m_combo->removeEventFilter(this);
            disconnect(m_combo, nullptr, this, nullptr);
        }
        m_combo = combo;
        combo->installEventFilter(this);
        connect(combo, &QComboBox::activated, this, [this](int index) {
            if (m_combo && index >= 0)
                writeBack(m_pickerRow, m_pickerColumn, m_combo->itemText(index));
        });
    }
    // The pick goes to this cell even if the current cell changes while the list is open.
    m_pickerRow = row;
    m_pickerColumn = column;

    const QString text = cellText(m_grid, row, column);
    // An empty cell selects the first entry, or -1 for an empty list. A text with no exact,
    // case-sensitive match leaves the selection unchanged.
    if (text.isEmpty()) {
        combo->setCurrentIndex(combo->count() > 0 ? 0 : -1);
    } else {
        const int found = combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (found >= 0)
            combo->setCurrentIndex(found);
    }
    const QRect cell = currentCellRect(combo->parentWidget());
    // The width is the cell's less the inset and the height is the drop-down's own; the drop-down
    // is not given the focus.
    combo->setGeometry(cell.left(), cell.top(), cell.width() - editorInsetPixels(),
                       combo->sizeHint().height());
    combo->raise();
    combo->show();
}
