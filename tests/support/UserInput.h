#pragma once

#include <QFileDialog>
#include <QPointer>
#include <QString>
#include <QTest>
#include <QTimer>
#include <Qt>

class QAbstractItemView;
class QComboBox;
class QDate;
class QDateEdit;
class QLineEdit;
class QObject;
class QTabWidget;
class QWidget;

// Input as a user gives it: mouse clicks and key presses sent to the widgets, so validators,
// masks, focus and edit handlers run as they do for a person. No test sets a control's value or
// emits its signals itself.
namespace UserInput {

// A click into the box, Ctrl+A, then the keys of the text; an empty text deletes what was there.
// An editable combo box takes the keys in its line edit.
void typeInto(QWidget* box, const QString& text);
// The date typed into a date box that takes a whole typed date (the program's DateBox): a click
// into its text, the date's keys in the box's own display form (07-Mar-2006), then Tab, which
// ends the typing. The box must be shown; its window is made the active one first.
void typeDate(QDateEdit* box, const QDate& date);
// The text key by key, also characters that have no key of their own on a US keyboard.
void typeCharacters(QWidget* widget, const QString& text);
// The entry of exactly that text, taken from the combo's list by keys: F4 opens it, the arrows
// reach the entry, Enter takes it. The test fails when there is no such entry.
void pickByKeys(QComboBox* combo, const QString& text);
// A mouse click (or double-click) at the middle of the cell's rectangle.
void clickCell(QAbstractItemView* view, int row, int column);
void doubleClickCell(QAbstractItemView* view, int row, int column);
// The keys of the text, each to the widget that has the focus when it is typed (a key that opens
// an editor sends the next keys into it); a capital comes with Shift pressed first. The test fails
// when no widget has the focus: the keys would reach nothing.
void typeText(const QString& text);
// One key to the widget that has the focus; the test fails when none has it.
void pressKey(Qt::Key key, Qt::KeyboardModifiers modifiers = {});
// A mouse click on the tab of that title, which brings its page up.
void clickTab(QTabWidget* tabs, const QString& title);
// A mouse click on the button (any QAbstractButton) of that object name in the window.
void clickButton(const QObject& window, const char* name);
void clickButton(const QObject* window, const char* name);
// The menu command of that object name chosen as a user does: Alt and the menu's letter open the
// menu bar's menu, the arrows walk to the entry (through submenus), Enter chooses it. An entry in
// no menu bar is run by its shortcut. A disabled or hidden entry cannot be chosen: nothing runs.
void trigger(const QObject& window, const char* name);

// Opens the drop-down list by F4 as a user does, checks that it opens within the screen and
// scrolls rather than filling it (under half its height), and closes it with Escape.
void checkListOpensWithinTheScreen(QComboBox* list);

// Answers the file dialog the program shows while it lives, as a user does: the name typed into
// its file name box by keys, then Enter. Made before the command that shows the dialog; when it
// goes out of scope it answers nothing more, and the test fails if no dialog came.
class FileDialogAnswer
{
public:
    explicit FileDialogAnswer(const QString& typed);
    ~FileDialogAnswer();
    FileDialogAnswer(const FileDialogAnswer&) = delete;
    FileDialogAnswer& operator=(const FileDialogAnswer&) = delete;

private:
    static constexpr int kMaxPresses = 100; // a second at the poll's pace

    void answer();
    static void pressEnter(QLineEdit* name);

    QString m_typed;
    QTimer m_poll;
    bool m_answered = false;
    QPointer<QFileDialog> m_dialog; // the dialog answered
    int m_presses = 0;              // Enter pressed again while it stayed
};

} // namespace UserInput
