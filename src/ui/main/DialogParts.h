#pragma once

#include "core/QxDate.h"

#include <QString>
#include <QStringList>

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

} // namespace DialogParts
