/*
 * Builds named controls for the settings dialogs, plus helpers that fill a combo box, read an hour
 * and a minute, and detect edits. ShownValues works in two steps: take() records each control's
 * value as shown after loading, and changed or anyChanged later compare the current value with
 * that record, both as text.
 */
#include "ui/main/DialogParts.h"

#include "core/NumberText.h"
#include "platform/MessageService.h"
#include "store/CommonFile.h"
#include "ui/main/SettingValues.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace DialogParts {

QLabel* label(QWidget* parent, const char* name, const QString& caption)
{
    auto* l = new QLabel(caption, parent);
    l->setObjectName(QString::fromLatin1(name));
    return l;
}

QLineEdit* lineEdit(QWidget* parent, const char* name)
{
    auto* box = new QLineEdit(parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

QPushButton* button(QWidget* parent, const char* name, const QString& caption)
{
    auto* b = new QPushButton(caption, parent);
    b->setObjectName(QString::fromLatin1(name));
    // With autoDefault off, a focused button does not become the default that Enter presses in a
    // dialog.
    b->setAutoDefault(false);
    return b;
}

QComboBox* editableCombo(QWidget* parent, const char* name)
{
    auto* combo = new QComboBox(parent);
    combo->setObjectName(QString::fromLatin1(name));
    combo->setEditable(true);
    // Typed text stays text: it never becomes an entry of the list by pressing Enter.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

QDateEdit* datePicker(QWidget* parent, const char* name)
{
    auto* picker = new QDateEdit(parent);
    picker->setObjectName(QString::fromLatin1(name));
    // The C locale keeps the MMM month abbreviations in English, so a day shows as 05-Mar-2007.
    picker->setLocale(QLocale::c());
    picker->setDisplayFormat(QStringLiteral("dd-MMM-yyyy"));
    picker->setCalendarPopup(true);
    return picker;
}

void fillAndSelect(QComboBox* combo, const QStringList& entries, const QString& text, int fallback)
{
    combo->clear();
    combo->addItems(entries);
    const int index = CommonFile::FindListItem(entries, text, int16_t(fallback));
    if (index >= 0) {
        combo->setCurrentIndex(index);
        return;
    }
    // No match and no usable fallback: nothing is selected. With a fallback of 0 or more the box
    // is left blank; only with a negative fallback is the text kept.
    combo->setCurrentIndex(-1);
    if (fallback >= 0) {
        combo->setEditText(QString());
        return;
    }
    combo->setEditText(text);
    // A kept text longer than every entry still shows whole: the box grows by what it lacks.
    const QFontMetrics metrics = combo->fontMetrics();
    int widestEntry = 0;
    for (const QString& entry : entries)
        widestEntry = qMax(widestEntry, metrics.horizontalAdvance(entry));
    const int lacking = metrics.horizontalAdvance(text) - widestEntry;
    if (lacking > 0)
        combo->setMinimumWidth(combo->sizeHint().width() + lacking);
}

bool readMoment(const QDate& day, QComboBox* hour, QComboBox* minute, const QString& title, QxDate* when)
{
    if (SettingValues::moment(day, hour->currentText(), minute->currentText(), when))
        return true;
    // The hour is blamed when it is not a whole number from 0 to 23, otherwise the minute: hour 7
    // with minute 75 warns about and focuses the minute, and hour 25 warns about the hour whatever
    // the minute is.
    const bool hourOk = NumberText::wholeNumberIn(hour->currentText(), 0, 23).has_value();
    Messages::show(title,
                   hourOk ? QStringLiteral("The minute must be a whole number from 0 to 59")
                          : QStringLiteral("The hour must be a whole number from 0 to 23"),
                   MessageService::Warning);
    (hourOk ? minute : hour)->setFocus();
    return false;
}

// Clears first, so a second call replaces the record and controls not passed again stop being
// tracked.
void ShownValues::take(std::initializer_list<const QWidget*> controls)
{
    m_values.clear();
    for (const QWidget* control : controls)
        m_values.insert(control, valueOf(control));
}

bool ShownValues::changed(const QWidget* control) const
{
    // A control never passed to take is compared with an empty string, so it counts as changed
    // whenever it shows any value.
    return valueOf(control) != m_values.value(control);
}

bool ShownValues::anyChanged() const
{
    // Only the controls recorded by take are checked.
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (changed(it.key()))
            return true;
    }
    return false;
}

QString ShownValues::valueOf(const QWidget* control)
{
    // Order matters: a QCheckBox is also a QAbstractButton, so it is tested first, and checkState
    // keeps partially checked (1) apart from checked (2), which isChecked cannot. Dates compare as
    // ISO text, such as 2007-03-05, whatever the display format. A widget of no listed type gives
    // empty text, so it never counts as changed once recorded.
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* box = qobject_cast<const QLineEdit*>(control))
        return box->text();
    if (const auto* picker = qobject_cast<const QDateEdit*>(control))
        return picker->date().toString(Qt::ISODate);
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        return QString::number(check->checkState());
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

} // namespace DialogParts
