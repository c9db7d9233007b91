#pragma once

#include <QDate>
#include <QDateEdit>

// A date box in the program's date form (05-Mar-2007) that also takes a typed date. The first
// typed character starts a new text in place of the shown date; a key that moves the caret or
// erases first (Home, End, Left, Right, Backspace, Delete) edits the shown text where the caret
// is instead, and the part of the date the caret is in is the one the arrow keys step. The
// separator typed before any other character moves on to the next part. Tab and Shift+Tab leave
// the box in one press, as they leave any other box. The date is taken as soon as the text is a
// whole date of the box's range that the program's date parser reads. The typing ends on Enter,
// Tab or any other key, on leaving the box, and on a window shortcut (Alt+A, Alt+S, a menu's
// letter), so a window that reads or saves the date reads the date typed; the next typed
// character then starts a new text again. A text that is no date, a day its month does not have
// or a date outside the range is refused with a message naming it, and the date stays as it was
// when the typing began: the key that ended such a typing does nothing more (no step, no leaving
// the box, no default button, no shortcut), so nothing is saved from a date the user did not see.
// The arrow keys and the calendar work as in any date box, within the range.
class DateBox : public QDateEdit
{
    Q_OBJECT

public:
    // The first and last date a box takes.
    struct Range
    {
        QDate first;
        QDate last;
    };
    // Dates the schedule and the settings keep (next runs, backups, timers, the log, the dynamic
    // dates, list entries): a date of 1900 or before is read back as no date.
    static Range scheduleDates();
    // Dates a run gives a report parameter: a date of 1500 or before is given none.
    static Range parameterDates();

    explicit DateBox(const Range& range, QWidget* parent = nullptr);

protected:
    bool event(QEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool focusNextPrevChild(bool next) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void fixup(QString& input) const override;

private:
    enum class Typed { NoDate, OutOfRange, Taken };
    Typed typedDate(const QString& text, QDate* date) const;
    void beginTyping(bool replaceShownText);
    // Ends a typed entry: a whole date of the range stays, anything else is refused and the date
    // before the typing shows again. False when it refused the text.
    bool endTyping();

    bool m_typing = false;
    QDate m_before; // the date when the typing began
};
