#pragma once

#include <QDate>
#include <QDateEdit>

// A date box in the program's date form (05-Mar-2007) that also takes a typed date. The first
// typed character starts a new text in place of the shown date; a key that moves the caret or
// erases first (Home, End, Left, Right, Backspace, Delete) edits the shown text where the caret
// is instead. The date is taken as soon as the text is a whole date the program's date parser
// reads. When the typing ends (Enter, Tab, any other key, leaving the box) a text that is no date,
// or a day its month does not have, is refused with a message naming it, and the date stays as it
// was before the typing. The arrow keys and the calendar work as in any date box.
class DateBox : public QDateEdit
{
    Q_OBJECT

public:
    explicit DateBox(QWidget* parent = nullptr);

    // True while the user is typing a date into the box.
    bool isTyping() const { return m_typing; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    QValidator::State validate(QString& input, int& pos) const override;
    QDateTime dateTimeFromText(const QString& text) const override;
    void fixup(QString& input) const override;

private:
    void beginTyping(bool replaceShownText);
    // Ends a typed entry: a whole date stays, anything else is refused and the date before the
    // typing shows again.
    void endTyping();

    bool m_typing = false;
    QDate m_before; // the date when the typing began
};
