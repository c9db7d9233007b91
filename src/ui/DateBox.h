#pragma once

#include <QDateEdit>

// A date box in the program's date form (05-Mar-2007) that also takes a typed date. The first
// typed character starts a new text in place of the shown date; the date is taken as soon as the
// text is a whole date the program's date parser reads, and a text that is none when the typing
// ends (Enter, any other key, leaving the box) puts the date back as it was. The arrow keys and
// the calendar work as in any date box.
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
    // Ends a typed entry: a whole date stays, anything else shows the date as it was.
    void endTyping();

    bool m_typing = false;
};
