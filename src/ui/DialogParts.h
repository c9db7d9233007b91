#pragma once

#include "ui/DateBox.h"

#include <QHash>
#include <QString>
#include <QStringList>

#include <initializer_list>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QWidget;

// The controls the windows build again and again, each named for findChild.
namespace DialogParts {

// The widget, or action, given its object name.
template <class W> W* named(W* widget, const QString& name)
{
    widget->setObjectName(name);
    return widget;
}

QLabel* label(QWidget* parent, const QString& name, const QString& caption = QString());
QLineEdit* lineEdit(QWidget* parent, const QString& name);
// A button that Enter in another control does not press.
QPushButton* button(QWidget* parent, const QString& name, const QString& caption);
// A drop-down that accepts typed text as well as its entries.
QComboBox* editableCombo(QWidget* parent, const QString& name);
// A list of many short entries (the hours of a day, the minutes of an hour) that opens as a list
// of twelve entries that scrolls, not one as high as the screen.
void scrollingList(QComboBox* combo);
// A date picker showing dates as 05-Mar-2007 whatever the machine's language; it also takes a
// date typed in that form (DateBox), and only dates of the range.
QDateEdit* datePicker(QWidget* parent, const QString& name, const DateBox::Range& range);

// Replaces the entries and selects the first one equal to the text (letter case included);
// none equal: the entry at fallback, or, with fallback -1, the text itself as the box's text.
void fillAndSelect(QComboBox* combo, const QStringList& entries, const QString& text, int fallback);

// What a dialog's controls showed when it was loaded, so that Save stores only what the user
// changed: the text of a box, list or date picker, the state of a check or option button.
class ShownValues
{
public:
    void take(std::initializer_list<const QWidget*> controls);
    // Every box, list, date picker, check and option button of the window.
    void takeAll(const QWidget& window);
    bool changed(const QWidget* control) const;
    bool anyChanged() const;

private:
    static QString valueOf(const QWidget* control);
    QHash<const QWidget*, QString> m_values;
};

} // namespace DialogParts
