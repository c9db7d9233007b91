#pragma once

#include "core/QxDate.h"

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

// The controls the settings dialogs build again and again, each named for findChild.
namespace DialogParts {

QLabel* label(QWidget* parent, const char* name, const QString& caption);
QLineEdit* lineEdit(QWidget* parent, const char* name);
QPushButton* button(QWidget* parent, const char* name, const QString& caption);
// A drop-down that accepts typed text as well as its entries.
QComboBox* editableCombo(QWidget* parent, const char* name);
// A date picker showing dates as 05-Mar-2007 whatever the machine's language.
QDateEdit* datePicker(QWidget* parent, const char* name);

// Replaces the entries and selects the first one equal to the text (letter case included);
// none equal: the entry at fallback, or, with fallback -1, the text itself as the box's text.
void fillAndSelect(QComboBox* combo, const QStringList& entries, const QString& text, int fallback);

// The day at the hour and minute of the two boxes; false, after telling the user and focusing
// the box to fix, when either is not a whole number in its range.
bool readMoment(const QDate& day, QComboBox* hour, QComboBox* minute, const QString& title, QxDate* when);

// What a dialog's controls showed when it was loaded, so that Save stores only what the user
// changed: the text of a box, list or date picker, the state of a check or option button.
class ShownValues
{
public:
    void take(std::initializer_list<const QWidget*> controls);
    bool changed(const QWidget* control) const;
    bool anyChanged() const;

private:
    static QString valueOf(const QWidget* control);
    QHash<const QWidget*, QString> m_values;
};

} // namespace DialogParts
