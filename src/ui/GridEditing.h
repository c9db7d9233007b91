#pragma once

#include <QColor>
#include <QObject>
#include <QPointer>

class QComboBox;
class QKeyEvent;
class QLineEdit;
class QTableWidget;
class QWidget;

// Typing straight into a grid: the grid itself never edits. Enter, a double-click or a typed key
// lays a hidden single-line editor over the current cell; the editor's text goes back into the
// cell it was opened over when the grid gets the focus again or its current cell changes. The
// same object lays drop-downs over a cell for the windows that offer them.
//
// Tab is no cell key: the arrows move between cells, and Tab and Shift+Tab leave the grid for the
// window's next and previous controls, so the keyboard is never caught in a grid. Tab in an open
// editor puts its text into the cell and goes on to the control after the grid; Shift+Tab there
// goes back to the grid. A key with Alt types nothing into an open editor.
class GridEditing : public QObject
{
    Q_OBJECT

public:
    struct Options
    {
        bool paintCells = true;    // current cell cyan, a cell left behind white
        bool commitOnFocus = true; // the grid getting the focus ends an edit
        bool commitOnLeave = true; // the current cell changing ends an edit
        bool openOnDoubleClick = true;
        bool liveCommit = false;     // every change of the editor's text goes into the cell at once
        int firstEditableColumn = 0; // columns before it are neither edited nor painted
        int lastTextColumn = -1;     // columns after it open no text editor (-1: none is after it)
        // The domain-shortcut style: the editor takes the cell's font and exactly its size, and
        // Esc (cancel), Enter, Up and Down (end the edit, Up/Down move one row) act on the grid;
        // Esc on the grid itself is the window's.
        bool gridKeys = false;
    };

    static constexpr int kDoubleClickKey = 32;
    static constexpr int kLastCellTextKey = 32; // codes 0..32 open the editor with the cell's text
    static constexpr int kCaretAtEnd = 1000;
    static constexpr int kCaretAfterTypedKey = 1;
    static constexpr int kEditorInsetTwips = 8;
    static inline const QColor kCurrentCellColour{0, 255, 255};
    static inline const QColor kLeftCellColour{255, 255, 255};

    GridEditing(QTableWidget* grid, QLineEdit* editor, const Options& options, QObject* parent = nullptr);
    GridEditing(QTableWidget* grid, QLineEdit* editor, QObject* parent = nullptr);

    // Opens the text editor over the current cell, as a key with this character code would.
    void showTextEditor(int keyAscii);
    // Writes an open editor's text into the cell it was opened over and hides it; false when
    // no edit was open.
    bool commit();
    // Hides an open editor without taking its text.
    void cancel();
    bool isEditing() const;
    // The window may change its choices while it runs (a list kind that opens no text editor
    // on a double-click, for instance).
    Options& options() { return m_options; }
    int editedRow() const { return m_row; }
    int editedColumn() const { return m_column; }

    // A drop-down over the current cell (the cell's width less the inset, its own height), not
    // taking the focus: the entry equal to the cell's text is selected (the first entry for an
    // empty cell; no equal entry keeps the selection). Choosing an entry writes it into that
    // cell at once; the drop-down hides when it loses the focus.
    void showComboEditor(QComboBox* combo);

    // The current cell's rectangle in the coordinates of `in`, scrolled into view first.
    QRect currentCellRect(const QWidget* in) const;
    int editorInsetPixels() const;

    static QString cellText(const QTableWidget* grid, int row, int column);
    static void setCellText(QTableWidget* grid, int row, int column, const QString& text);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void onCurrentCellChanged(int row, int column, int previousRow, int previousColumn);
    void onCellDoubleClicked(int row, int column);
    bool handleGridKey(QKeyEvent* event);
    bool handleEditorKey(QKeyEvent* event);
    bool handleNavigationKey(int key);
    void leaveGrid(bool forward); // an open editor's Tab: commit, then the control after (before) the grid
    void moveRow(int step);
    void paint(int row, int column, const QColor& colour);
    bool editable(int column) const;
    void writeBack(int row, int column, const QString& text);

    QTableWidget* m_grid;
    QLineEdit* m_editor;
    Options m_options;
    int m_row = -1;
    int m_column = -1;
    bool m_writing = false;
    QPointer<QComboBox> m_combo;
    int m_pickerRow = -1;
    int m_pickerColumn = -1;
};
