#pragma once

#include "store/TextFile.h"
#include "ui/WindowBase.h"

#include <QString>
#include <QStringList>

#include <functional>

class GridEditing;
class QAction;
class QComboBox;
class QDateTimeEdit;
class QKeyEvent;
class QLineEdit;
class QTableWidget;

// "List File Editor": one list file (recipients, printers, holidays, custom calendar times) as a
// one-column grid of entries. The Format menu chooses how cells are filled; the file written is
// the same plain list in every mode.
//
// The window's file is the one it loaded or last saved as, named in its caption: Save writes to
// it, Save As makes the new name current, New, a failed load and an opener without a file forget
// it. A window opened afresh has none, so Save never writes into a list the window did not show.
//
// Typing where no row is current starts a new row with the typed key, as New Line would; Return
// ends an entry and makes the next row current (none after the last, so typing goes on in a new
// row).
//
// Rows the user changed are never replaced without a word: every opener, New and Open first ask
// Save / Discard / Cancel, and Cancel keeps the window as it was.
class frmList : public QxMainWindow
{
    Q_OBJECT

public:
    static inline const QString kFilter = QStringLiteral("List Files (*.lst)|*.lst|All Files|*.*");

    explicit frmList(QWidget* parent = nullptr);

    // How the other windows open the editor (one shared instance, brought to the front).
    static frmList& showWindow();
    // Main window, New List: an empty list with no file.
    static frmList& openNewList();
    // Main window, Edit List: asks for a list file and loads it.
    static frmList& openPickedList();
    // Business calendar ("Date", the holiday list) and job editor ("DateTime", a custom calendar
    // file): loads the named file (a name without a folder means the program folder; `name`
    // receives the completed name) and sets the mode. An empty name opens an empty list with no
    // file. `saved`, when given, is told the path of every save of that list, under its name or
    // another, until the window shows another list; it is not kept when the user keeps the rows
    // the window held (Cancel to saving them).
    static frmList& openListFile(QString& name, const QString& kind,
                                 std::function<void(const QString& path)> saved = {});

    // True when the rows shown (an open text box's text included) differ from the ones last
    // loaded or saved.
    bool holdsChanges() const;
    // Before the rows are replaced: with changes, asks whether to save them. True when the window
    // may go on (saved, or the user discards them); false when the user cancelled or the save
    // failed, and the window stays as it was.
    bool leaveChanges();

    // Sets the editing mode: "Std", "Date", "DateTime" or "Printer" (any other text checks no
    // mode). Hides the pickers; rows and the current file stay.
    void ClearForm(const QString& kind);
    // Empties the grid and forgets the current file.
    void NewList();
    // Asks for a file with the open dialog and loads it.
    void LoadList();
    // Loads the file; an empty name changes nothing. A file that does not exist or cannot be
    // read leaves the grid empty and no current file (an unreadable one is reported).
    void LoadFile(QString& fileName);
    // File > New: empties the grid and forgets the current file.
    void NewFile();

    // The menu commands.
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuExit_Click();
    void mnuNewLine_Click();
    void mnuInsertLine_Click();
    void mnuDelLine_Click();
    void mnuPrinterList_Click();

    QString mode() const; // the checked Format item's kind, empty when none is checked
    QStringList rows() const;

private:
    void buildMenus();
    bool SaveFile(const QString& fileName);
    bool
    saveList(); // Save: to the window's file, or Save As when it has none; false when nothing was written
    // Makes the file (empty: none) the window's own and names it in the caption.
    void setListFile(const QString& path, const TextFile::Text& form);
    void setRows(const QStringList& rows);
    void hidePickers();
    void closeEditors(); // an open text box commits; pickers hide
    void onCellClicked(int row, int column);
    void onCellDoubleClicked(int row, int column);
    void showPrinterPicker();
    void showDatePicker(bool withTime);
    QString pickerText() const;
    void SetCellFromPicker();
    void layoutPickers(bool withTime);
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // True for a typed character while no row is current: it starts a new row.
    bool startsEntry(const QKeyEvent* key) const;
    // Return in the text box: the entry goes into its cell and the next row becomes current.
    void endEntry();
    void pickerDatePicked(const QDate& date);

    // The file this window loaded or saved as; a window opened after a close starts with none.
    QString m_listFile;
    // How that file was written (its encoding and line ends), so a save writes it back the same way.
    TextFile::Text m_listForm;
    std::function<void(const QString& path)> m_whenSaved;
    // The rows as last loaded or saved, to tell whether the user changed them.
    QStringList m_savedRows;

    QTableWidget* m_fgList;
    QLineEdit* m_txtEdit;
    QDateTimeEdit* m_dtList;
    QComboBox* m_cmbHours;
    QComboBox* m_cmbMins;
    QComboBox* m_cmbPrinter;
    GridEditing* m_editing;
    QAction* m_mnuStdList = nullptr;
    QAction* m_mnuDateList = nullptr;
    QAction* m_mnuDateTime = nullptr;
    QAction* m_mnuPrinterList = nullptr;
    int m_pickerRow = -1; // the row the date pickers were opened over
};
