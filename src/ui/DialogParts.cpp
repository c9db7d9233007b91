/*
 * Builds the controls the windows share, each given an object name so findChild finds it.
 * fillAndSelect loads a combo and then selects an entry or keeps a typed text. ShownValues records
 * each control's value as a string when a dialog loads. changed and anyChanged compare the current
 * values against that record.
 */
#include "ui/DialogParts.h"

#include "store/CommonFile.h"
#include "ui/DateBox.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QRadioButton>

namespace DialogParts {

namespace {
constexpr int kScrollingListEntries = 12;
} // namespace

QLabel* label(QWidget* parent, const QString& name, const QString& caption)
{
    return named(new QLabel(caption, parent), name);
}

QLineEdit* lineEdit(QWidget* parent, const QString& name)
{
    return named(new QLineEdit(parent), name);
}

QPushButton* button(QWidget* parent, const QString& name, const QString& caption)
{
    auto* b = named(new QPushButton(caption, parent), name);
    b->setAutoDefault(false);
    return b;
}

QComboBox* editableCombo(QWidget* parent, const QString& name)
{
    auto* combo = named(new QComboBox(parent), name);
    combo->setEditable(true);
    // Typed text stays text: it never becomes an entry of the list by pressing Enter.
    combo->setInsertPolicy(QComboBox::NoInsert);
    return combo;
}

void scrollingList(QComboBox* combo)
{
    // Some styles open a list as a menu as high as its entries; the sheet makes it a list view,
    // which keeps to the number of entries it is given.
    combo->setStyleSheet(QStringLiteral("combobox-popup: 0;"));
    combo->setMaxVisibleItems(kScrollingListEntries);
}

QDateEdit* datePicker(QWidget* parent, const QString& name, const DateBox::Range& range)
{
    return named(new DateBox(range, parent), name);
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
    // No entry is selected before the edit text is set, so the text shown is not an entry's.
    combo->setCurrentIndex(-1);
    // With a fallback given and still no index, the box is left blank.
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
    // A text 150 px wide against a widest entry of 110 px lacks 40, so the minimum width becomes
    // the size hint plus 40.
    const int lacking = metrics.horizontalAdvance(text) - widestEntry;
    if (lacking > 0)
        combo->setMinimumWidth(combo->sizeHint().width() + lacking);
}

void ShownValues::take(std::initializer_list<const QWidget*> controls)
{
    // Clearing first keeps a control of an earlier snapshot from being compared again.
    m_values.clear();
    for (const QWidget* control : controls)
        m_values.insert(control, valueOf(control));
}

void ShownValues::takeAll(const QWidget& window)
{
    m_values.clear();
    // findChildren searches recursively, so it also finds the line edits inside editable combos
    // and date boxes and records them too.
    for (const QWidget* control : window.findChildren<const QWidget*>()) {
        if (qobject_cast<const QComboBox*>(control) || qobject_cast<const QLineEdit*>(control) ||
            qobject_cast<const QPlainTextEdit*>(control) || qobject_cast<const QDateEdit*>(control) ||
            qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control))
            m_values.insert(control, valueOf(control));
    }
}

bool ShownValues::changed(const QWidget* control) const
{
    // A control never taken is compared with an empty string, so any text or state it shows counts
    // as changed.
    return valueOf(control) != m_values.value(control);
}

bool ShownValues::anyChanged() const
{
    for (auto it = m_values.cbegin(); it != m_values.cend(); ++it) {
        if (changed(it.key()))
            return true;
    }
    return false;
}

QString ShownValues::valueOf(const QWidget* control)
{
    // The order matters. An editable combo is read as a combo, and a check box is read before the
    // general button so that all three of its states stay distinct. Radio buttons fall through to
    // 1 or 0.
    if (const auto* combo = qobject_cast<const QComboBox*>(control))
        return combo->currentText();
    if (const auto* box = qobject_cast<const QLineEdit*>(control))
        return box->text();
    if (const auto* box = qobject_cast<const QPlainTextEdit*>(control))
        return box->toPlainText();
    if (const auto* picker = qobject_cast<const QDateEdit*>(control))
        return picker->date().toString(Qt::ISODate);
    if (const auto* check = qobject_cast<const QCheckBox*>(control))
        return QString::number(check->checkState());
    if (const auto* button = qobject_cast<const QAbstractButton*>(control))
        return button->isChecked() ? QStringLiteral("1") : QStringLiteral("0");
    return QString();
}

} // namespace DialogParts
