#include "ui/DialogParts.h"

#include "store/CommonFile.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace DialogParts {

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

QDateEdit* datePicker(QWidget* parent, const QString& name)
{
    auto* picker = named(new QDateEdit(parent), name);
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
    combo->setCurrentIndex(-1);
    combo->setEditText(fallback < 0 ? text : QString());
}

} // namespace DialogParts
