// The multi-run editor's grid: its rows and row commands, the clicks that open the pickers over
// a cell, and the combined-values sub-grid.
#include "ui/editors/frmMulti.h"

#include "platform/MessageService.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/SettingKeys.h"
#include "ui/CommonDialog.h"
#include "ui/GridEditing.h"

#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QScrollBar>
#include <QTableWidget>

#include <optional>

using namespace MultiRunRules;

namespace {

constexpr int kSubGridInsetTwips = 200;
constexpr int kSubGridColumnInsetTwips = 50;
constexpr int kSubGridHeightTwips = 1215;

} // namespace

void frmMulti::spanComment(int row)
{
    if (row < 0 || row >= m_fgMulti->rowCount())
        return;
    GridRow cells;
    for (int c = 0; c < kWrittenColumns; ++c)
        cells << cell(row, c);
    const bool comment = isComment(cells);
    const bool spanned = m_fgMulti->columnSpan(row, kValue) > 1;
    if (comment != spanned)
        m_fgMulti->setSpan(row, kValue, 1, comment ? int(kExtra) : 1);
}

// ---- Rows ---------------------------------------------------------------------------------

QString frmMulti::cell(int row, int column) const
{
    return GridEditing::cellText(m_fgMulti, row, column);
}

void frmMulti::setCell(int row, int column, const QString& text)
{
    GridEditing::setCellText(m_fgMulti, row, column, text);
}

QList<GridRow> frmMulti::rows() const
{
    QList<GridRow> result;
    for (int r = 0; r < m_fgMulti->rowCount(); ++r) {
        GridRow row;
        for (int c = 0; c < kWrittenColumns; ++c)
            row << cell(r, c);
        result << row;
    }
    return result;
}

void frmMulti::appendRow(const GridRow& row)
{
    const int r = m_fgMulti->rowCount();
    m_fgMulti->insertRow(r);
    for (int c = 0; c < m_fgMulti->columnCount(); ++c)
        setCell(r, c, row.value(c));
}

void frmMulti::setRows(const QList<GridRow>& rows)
{
    m_fgMulti->setRowCount(0);
    for (const GridRow& row : rows)
        appendRow(row);
}

void frmMulti::closeEditors()
{
    // An open editor writes into the row it was opened for before rows move.
    m_edit->commit();
    m_listEdit->commit();
    m_cmbMulti->hide();
    m_fgList->hide();
    m_pickRow = -1;
}

void frmMulti::mnuNewValue_Click()
{
    closeEditors();
    const QString kind =
        m_cmbOutput->currentText() == kCustom ? outputKinds().first() : m_cmbOutput->currentText();
    const QString format =
        m_cmbFormat->currentText() == kCustom ? outputFormats().first() : m_cmbFormat->currentText();
    appendRow({QString(), kind, format, QString(), QString()});
    m_fgMulti->setCurrentCell(m_fgMulti->rowCount() - 1, kValue);
    // The value cell shown as current takes what is typed next.
    m_fgMulti->setFocus(Qt::OtherFocusReason);
}

void frmMulti::mnuNewComment_Click()
{
    closeEditors();
    appendRow({QString(), QString(), QString(), QString(), kComment});
    m_fgMulti->setCurrentCell(m_fgMulti->rowCount() - 1, kValue);
    m_fgMulti->setFocus(Qt::OtherFocusReason);
}

void frmMulti::mnuCopyValue_Click()
{
    closeEditors();
    const QString title = QStringLiteral("Copy Schedule Item");
    if (m_fgMulti->rowCount() == 0) {
        Messages::show(title, QStringLiteral("No value to copy"));
        return;
    }
    const int current = m_fgMulti->currentRow();
    if (current < 0) {
        Messages::show(title, QStringLiteral("Please select a row to copy"));
        return;
    }
    appendRow(rows().at(current));
    m_fgMulti->setCurrentCell(m_fgMulti->rowCount() - 1, m_fgMulti->currentColumn());
}

void frmMulti::mnuDelValue_Click()
{
    closeEditors();
    const QString title = QStringLiteral("Delete Multirun Item");
    if (m_fgMulti->rowCount() == 0) {
        Messages::show(title, QStringLiteral("No Values to Delete"));
        return;
    }
    const int current = m_fgMulti->currentRow();
    if (current < 0) {
        Messages::show(title, QStringLiteral("Please select a value to delete"));
        return;
    }
    m_fgMulti->removeRow(current);
}

void frmMulti::SortRows(int column)
{
    closeEditors();
    if (m_fgMulti->rowCount() < 2) {
        Messages::show(QStringLiteral("Sort Schedule"), QStringLiteral("No rows to sort"));
        return;
    }
    QList<GridRow> sorted = rows();
    sortRows(sorted, column);
    for (int r = 0; r < sorted.size(); ++r) {
        for (int c = 0; c < kWrittenColumns; ++c)
            setCell(r, c, sorted[r].value(c));
    }
}

void frmMulti::mnuTableMap_Click()
{
    QStringList items = parameterItems();
    int selected = m_cmbParameter->currentIndex();
    switchTableMap(items, selected, m_mnuTableMap->isChecked());
    setParameterItems(items, selected);
}

void frmMulti::cmbParameter_Click()
{
    if (m_cmbParameter->currentText() == kTableMap) {
        if (QTableWidgetItem* heading = m_fgMulti->horizontalHeaderItem(kValue))
            heading->setText(QStringLiteral("Map"));
    }
}

void frmMulti::cmbFormat_Click()
{
    const QString format = m_cmbFormat->currentText();
    if (format == kCustom)
        return;
    closeEditors();
    for (int r = 0; r < m_fgMulti->rowCount(); ++r)
        setCell(r, kFormat, format);
}

// ---- Clicks, pickers and the combined-value sub-grid --------------------------------------

void frmMulti::fgMulti_Click(int row, int column)
{
    m_cmbMulti->hide();
    m_listEdit->cancel();
    m_fgList->hide();
    if (row < 0)
        return;
    const GridRow values = rows().at(row);
    if (isComment(values)) {
        if (column != kValue)
            m_fgMulti->setCurrentCell(row, kValue);
        return;
    }
    switch (column) {
    case kValue:
        if (m_cmbParameter->currentText() == kAll)
            openAllList(row);
        break;
    case kOutput:
        showPicker(kOutput, outputPicker(), preselected(outputPicker(), values[kOutput]));
        break;
    case kFormat:
        showPicker(kFormat, formatPicker(), preselected(formatPicker(), values[kFormat]));
        break;
    case kDestination:
        if (values[kOutput] == QLatin1String("Printer")) {
            QStringList installed;
            for (const PrinterInfo& printer : Printers::installed())
                installed << printer.deviceName;
            const Picker picker = printerPicker(installed, values[kDestination]);
            showPicker(kDestination, picker.items, picker.selected);
        }
        break;
    case kBrowse:
        destinationBrowse(row);
        break;
    default:
        break;
    }
}

void frmMulti::showPicker(int column, const QStringList& items, int selected)
{
    const int row = m_fgMulti->currentRow();
    if (row < 0)
        return;
    if (m_fgMulti->currentColumn() != column)
        m_fgMulti->setCurrentCell(row, column);
    m_iPickCol = column;
    m_pickRow = row;
    m_cmbMulti->clear();
    m_cmbMulti->addItems(items);
    m_cmbMulti->setCurrentIndex(selected);
    const QRect cellRect = m_edit->currentCellRect(this);
    // A cell narrower than the longest entry gets a box that reaches over the cells beside it,
    // so the entry shown is whole; it stays inside the window.
    const int boxWidth = qMin(width(), qMax(m_fgMulti->columnWidth(column) - m_edit->editorInsetPixels(),
                                            widthForEntries(m_cmbMulti)));
    m_cmbMulti->setGeometry(qMax(0, qMin(cellRect.left(), width() - boxWidth)), cellRect.top(), boxWidth,
                            m_cmbMulti->sizeHint().height());
    // The list opens as wide as its longest entry, however narrow the cell.
    m_cmbMulti->view()->setMinimumWidth(m_cmbMulti->view()->sizeHintForColumn(0) +
                                        m_cmbMulti->view()->verticalScrollBar()->sizeHint().width());
    m_cmbMulti->raise();
    m_cmbMulti->show();
    m_cmbMulti->setFocus(Qt::OtherFocusReason);
}

void frmMulti::pickerChosen(int index)
{
    const int row = m_pickRow;
    if (row < 0 || row >= m_fgMulti->rowCount() || index < 0)
        return;
    setCell(row, m_iPickCol, m_cmbMulti->itemText(index));
    m_cmbMulti->hide();
    m_pickRow = -1;
    if (!cell(row, kOutput).startsWith(u'D'))
        return;
    const std::optional<QString> destination = destinationForFormat(
        cell(row, kDestination), ProgramFolder::locate(m_sControlFile), cell(row, kFormat));
    // A name beside a control file in the program folder stays relative to the folder.
    if (destination)
        setCell(row, kDestination, ProgramFolder::relativeName(*destination));
}

void frmMulti::pickerTyped(const QString& text)
{
    if (m_pickRow >= 0 && m_pickRow < m_fgMulti->rowCount())
        setCell(m_pickRow, m_iPickCol, text);
}

void frmMulti::openAllList(int row)
{
    const QStringList names = allNames(parameterItems());
    const QStringList values = parseAll(names, cell(row, kValue));
    m_fgList->setRowCount(0);
    for (int i = 0; i < names.size(); ++i) {
        m_fgList->insertRow(i);
        auto* name = new QTableWidgetItem(names[i]);
        name->setFlags(Qt::ItemIsEnabled);
        m_fgList->setItem(i, 0, name);
        m_fgList->setItem(i, 1, new QTableWidgetItem(values[i]));
    }
    m_iAllRow = row;
    const QRect cellRect = m_edit->currentCellRect(this);
    const int width = m_fgMulti->width() / 2;
    // Every row shows when the grid is tall enough: the sub-grid opens at the cell and moves up
    // as far as it needs to end within the grid, so no name is hidden below it; a longer list
    // scrolls inside it.
    const int frame = 2 * m_fgList->frameWidth();
    int rowsHeight = frame;
    for (int r = 0; r < m_fgList->rowCount(); ++r)
        rowsHeight += m_fgList->rowHeight(r);
    const QRect gridRect = m_fgMulti->geometry();
    const int height = qMin(qMax(pixels(kSubGridHeightTwips), rowsHeight), gridRect.height());
    const int top = qMax(gridRect.top(), qMin(cellRect.top(), gridRect.bottom() + 1 - height));
    m_fgList->setGeometry(cellRect.left() + pixels(kSubGridInsetTwips), top, width, height);
    // The names show whole; the values take the rest of the width (the last column stretches),
    // so nothing scrolls sideways: a sideways scroll hid the first letters of the names.
    m_fgList->resizeColumnToContents(0);
    m_fgList->setColumnWidth(0, qMax(width / 2 - pixels(kSubGridColumnInsetTwips), m_fgList->columnWidth(0)));
    m_fgList->raise();
    m_fgList->show();
    if (m_fgList->rowCount() > 0)
        m_fgList->setCurrentCell(0, 1);
    // What the user types next goes into the sub-grid, not to the main grid's editor under it.
    m_fgList->setFocus(Qt::OtherFocusReason);
}

void frmMulti::allValueTyped(const QString& text)
{
    // Only a change reaches the cell: opening the sub-grid or its editor on a value changes
    // nothing, a typed key that opens the editor does.
    const int row = m_listEdit->editedRow();
    if (row < 0 || m_iAllRow < 0 || m_iAllRow >= m_fgMulti->rowCount() || m_fgList->isHidden())
        return;
    if (GridEditing::cellText(m_fgList, row, 1) == text)
        return;
    GridEditing::setCellText(m_fgList, row, 1, text);
    QStringList names;
    QStringList values;
    for (int r = 0; r < m_fgList->rowCount(); ++r) {
        names << GridEditing::cellText(m_fgList, r, 0);
        values << GridEditing::cellText(m_fgList, r, 1);
    }
    setCell(m_iAllRow, kValue, composeAll(names, values));
}

void frmMulti::destinationBrowse(int row)
{
    const QString kind = cell(row, kOutput);
    if (kind == QLatin1String("EMail"))
        return;
    if (kind == QLatin1String("Printer")) {
        fgMulti_Click(row, kDestination);
        return;
    }
    QString start = cell(row, kDestination);
    if (start.isEmpty())
        start = DTReg::GetAppSetting(QLatin1String(SettingKeys::kSystem),
                                     QLatin1String(SettingKeys::kLoadMulti), QString());
    CommonDialog& dialog = CommonDialog::shared();
    dialog.InitDir = CommonFile::GetFolderName(start);
    dialog.FileName = start;
    dialog.Filter = destinationFilter(cell(row, kFormat));
    dialog.DialogTitle = QString();
    if (!dialog.ShowSave(this))
        return;
    setCell(row, kDestination, dialog.FileName);
}

bool frmMulti::eventFilter(QObject* watched, QEvent* event)
{
    // Esc on either grid is the window's Esc, not a key that opens the cell's editor: it puts an
    // open picker or sub-grid away, and with none open closes the window.
    if ((watched == m_fgMulti || watched == m_fgList) && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Escape) {
        reject();
        return true;
    }
    // A click anywhere on the grid, its empty part too, puts the combined-values sub-grid away.
    if (watched == m_fgMulti->viewport() && event->type() == QEvent::MouseButtonPress &&
        m_fgList->isVisible()) {
        m_listEdit->cancel();
        m_fgList->hide();
    }
    if (watched == m_fgMulti && event->type() == QEvent::FocusIn) {
        m_cmbMulti->hide();
        if (m_edit->isEditing()) {
            m_listEdit->cancel();
            m_fgList->hide();
        }
    }
    return QxDialog::eventFilter(watched, event);
}
