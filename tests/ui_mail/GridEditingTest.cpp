/*
 * Runs a GridEditing object attached to a 3 by 2 QTableWidget and a separate QLineEdit. The tests
 * send synthetic key presses and mouse actions, then check the editor's text and caret, the cells'
 * text and the cell colours. Each test builds a fresh Window, so every test starts with cell (0,0)
 * current and unedited. An edit is opened by a key, a double click or a direct
 * showTextEditor/showComboEditor call. It is ended by grid focus, a click on another cell or
 * editor keys, depending on the Options the test passes.
 */
#include "TestSupport.h"

#include "ui/GridEditing.h"
#include "UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTableWidget>
#include <QVBoxLayout>
#include <QWidget>

namespace {

// Test fixture. The top-level widget is held by value, and the grid and editor are created with it
// as parent, so they are destroyed with the fixture.
struct Window
{
    QWidget window;
    QTableWidget* grid = nullptr;
    QLineEdit* editor = nullptr;
    GridEditing* editing = nullptr;

    // Cells are filled before GridEditing is constructed. Focus and the current cell are set after
    // show(), and processEvents() flushes the pending show and focus events before a test sends
    // its first key to the grid.
    explicit Window(const GridEditing::Options& options = {})
    {
        window.resize(400, 300);
        auto* layout = new QVBoxLayout(&window);
        grid = new QTableWidget(3, 2, &window);
        layout->addWidget(grid);
        editor = new QLineEdit(&window);
        // Each cell gets "r<row>c<col>", so (2,1) holds "r2c1"; the tests compare against these
        // texts.
        for (int r = 0; r < 3; ++r)
            for (int c = 0; c < 2; ++c)
                grid->setItem(r, c, new QTableWidgetItem(QStringLiteral("r%1c%2").arg(r).arg(c)));
        editing = new GridEditing(grid, editor, options, &window);
        window.show();
        QApplication::setActiveWindow(&window);
        grid->setFocus();
        grid->setCurrentCell(0, 0);
        QApplication::processEvents();
    }

    // Sends only a KeyPress, synchronously, with no release. The text argument is the character
    // the key produces, such as "x" for Key_X; it is empty for keys like arrows that produce none.
    void key(QWidget* target, int key, const QString& text = QString())
    {
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
    }
    QString cell(int r, int c) const { return GridEditing::cellText(grid, r, c); }
};

} // namespace

TEST(GridEditing, OpeningKeysDecideTheEditorsText)
{
    struct Case
    {
        const char* name;
        int key;
        QString text;
        QString editorText;
        int caret;
    };
    // A printable letter replaces the cell's text, leaving the caret after it at 1. Enter, Space
    // and Backspace instead open the editor on the existing "r0c0", with the caret at its end, 4.
    const Case cases[] = {
        {"a letter starts a new text", Qt::Key_X, "x", "x", 1},
        {"Enter edits the cell's text", Qt::Key_Return, "\r", "r0c0", 4},
        {"Space edits the cell's text", Qt::Key_Space, " ", "r0c0", 4},
        {"Backspace edits the cell's text", Qt::Key_Backspace, "\b", "r0c0", 4},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w;
        w.key(w.grid, c.key, c.text);
        ASSERT_TRUE(w.editing->isEditing());
        EXPECT_EQ(w.editor->text(), c.editorText);
        EXPECT_EQ(w.editor->cursorPosition(), c.caret);
        EXPECT_EQ(w.cell(0, 0), QStringLiteral("r0c0")) << "the cell keeps its text until the commit";
    }
}

TEST(GridEditing, DoubleClickEditsTheCellAndAnArrowKeyOpensNothing)
{
    Window w;
    // Right carries no text and must not open an edit. Only the double click on (1,1) does, and it
    // loads that cell's text.
    w.key(w.grid, Qt::Key_Right);
    EXPECT_FALSE(w.editing->isEditing());
    UserInput::doubleClickCell(w.grid, 1, 1);
    ASSERT_TRUE(w.editing->isEditing());
    EXPECT_EQ(w.editor->text(), QStringLiteral("r1c1"));
}

TEST(GridEditing, CaretStopsAtPositionThousand)
{
    Window w;
    w.grid->item(0, 0)->setText(QString(1200, u'a'));
    // The cell holds 1200 characters, but the caret is expected at 1000, not at the text's end.
    w.editing->showTextEditor(GridEditing::kDoubleClickKey);
    EXPECT_EQ(w.editor->cursorPosition(), 1000);
}

TEST(GridEditing, TextLandsInTheEditedCellWhenAnotherCellIsEntered)
{
    Window w;
    w.key(w.grid, Qt::Key_N, "n");
    // The cell is expected to be "new" rather than "nnew", so typeInto replaces the editor's whole
    // text, including the opening "n".
    UserInput::typeInto(w.editor, QStringLiteral("new"));
    // The click on (2,1) commits into (0,0) and ends the edit. The clicked cell keeps its text and
    // takes the current colour, while the left cell gets kLeftCellColour.
    UserInput::clickCell(w.grid, 2, 1);
    EXPECT_FALSE(w.editing->isEditing());
    EXPECT_EQ(w.cell(0, 0), QStringLiteral("new"));
    EXPECT_EQ(w.cell(2, 1), QStringLiteral("r2c1"));
    EXPECT_EQ(w.grid->item(2, 1)->background().color(), GridEditing::kCurrentCellColour);
    EXPECT_EQ(w.grid->item(0, 0)->background().color(), GridEditing::kLeftCellColour);
}

TEST(GridEditing, GridFocusCommitsAndEditorKeysDoNotEndTheEdit)
{
    Window w;
    w.key(w.grid, Qt::Key_A, "a");
    ASSERT_TRUE(w.editor->hasFocus());
    // Under default Options, Return and Escape typed in the editor do not close it; only focus
    // returning to the grid commits "a".
    w.key(w.editor, Qt::Key_Return, "\r");
    w.key(w.editor, Qt::Key_Escape);
    EXPECT_TRUE(w.editing->isEditing());
    w.grid->setFocus();
    EXPECT_FALSE(w.editing->isEditing());
    EXPECT_EQ(w.cell(0, 0), QStringLiteral("a"));
}

TEST(GridEditing, GridKeysStyle)
{
    GridEditing::Options options;
    options.paintCells = false;
    options.gridKeys = true;
    // Column 0 is below firstEditableColumn, so only column 1 can be edited in this style.
    options.firstEditableColumn = 1;
    struct Case
    {
        const char* name;
        int key;
        QString cell01;
        int rowAfter;
    };
    // Esc keeps "r0c1". Enter, Down and Up all commit "z". Down moves to row 1, while Up on row 0
    // stays on row 0.
    const Case cases[] = {
        {"Esc drops the edit", Qt::Key_Escape, "r0c1", 0},
        {"Enter takes the edit", Qt::Key_Return, "z", 0},
        {"Down takes the edit and moves one row", Qt::Key_Down, "z", 1},
        {"Up on the first row takes the edit and stays", Qt::Key_Up, "z", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Window w(options);
        UserInput::clickCell(w.grid, 0, 1);
        w.key(w.grid, Qt::Key_Z, "z");
        ASSERT_TRUE(w.editing->isEditing());
        // In this style the editor must cover exactly the edited cell's visual rectangle.
        EXPECT_EQ(w.editor->size(), w.grid->visualItemRect(w.grid->item(0, 1)).size());
        // Only Return is sent with text ("\r"); the other keys carry none.
        w.key(w.editor, c.key, c.key == Qt::Key_Return ? "\r" : QString());
        EXPECT_FALSE(w.editing->isEditing());
        EXPECT_EQ(w.cell(0, 1), c.cell01);
        EXPECT_EQ(w.grid->currentRow(), c.rowAfter);
    }
    // Clicking column 0 and typing tests the column below firstEditableColumn.
    Window w(options);
    UserInput::clickCell(w.grid, 0, 0);
    w.key(w.grid, Qt::Key_Z, "z");
    EXPECT_FALSE(w.editing->isEditing()) << "the shortcut column is not edited";
}

TEST(GridEditing, LiveCommitWritesEveryChange)
{
    GridEditing::Options options;
    options.liveCommit = true;
    // With liveCommit on, each change in the editor is written to the cell at once, without
    // waiting for focus to leave. So "q" then an inserted "r" gives "qr".
    options.commitOnFocus = false;
    Window w(options);
    w.key(w.grid, Qt::Key_Q, "q");
    EXPECT_EQ(w.cell(0, 0), QStringLiteral("q"));
    w.editor->insert(QStringLiteral("r"));
    EXPECT_EQ(w.cell(0, 0), QStringLiteral("qr"));
}

TEST(GridEditing, DropDownWritesIntoItsCellAtOnce)
{
    Window w;
    auto* combo = new QComboBox(&w.window);
    combo->addItems({QStringLiteral("first"), QStringLiteral("r1c0"), QStringLiteral("third")});
    combo->setCurrentIndex(2);
    UserInput::clickCell(w.grid, 1, 0);
    // The combo box starts at index 2, but showComboEditor must select the entry equal to the
    // cell's text, "r1c0" at index 1. Picking "third" then writes it into the cell.
    w.editing->showComboEditor(combo);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentIndex(), 1) << "the entry equal to the cell's text";
    UserInput::pickByKeys(combo, QStringLiteral("third"));
    EXPECT_EQ(w.cell(1, 0), QStringLiteral("third"));

    // The cell is emptied so that reopening the combo box checks the empty-cell case.
    GridEditing::setCellText(w.grid, 2, 0, QString());
    UserInput::clickCell(w.grid, 2, 0);
    w.editing->showComboEditor(combo);
    EXPECT_EQ(combo->currentIndex(), 0) << "an empty cell selects the first entry";
}
