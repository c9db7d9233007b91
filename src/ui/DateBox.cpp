#include "ui/DateBox.h"

#include "core/DateText.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>

namespace {

const QString kDateForm = QStringLiteral("dd-MMM-yyyy");

bool typedDate(const QString& text, QDate* date)
{
    QxDate parsed;
    if (!DateText::parse(text, &parsed))
        return false;
    *date = parsed.date();
    return date->isValid();
}

} // namespace

DateBox::DateBox(QWidget* parent) : QDateEdit(parent)
{
    // The box's own section editing cannot take a whole typed date ("01-Feb-2026" came out as
    // "15-Feb--"): typing is handled here, the sections only step with the arrow keys.
    setLocale(QLocale::c());
    setDisplayFormat(kDateForm);
    setCalendarPopup(true);
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers extra = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool character = !event->text().isEmpty() && event->text().at(0).isPrint() && extra == 0;
    const bool erase = event->key() == Qt::Key_Backspace || event->key() == Qt::Key_Delete;
    if (character || (m_typing && erase)) {
        if (!m_typing) {
            m_typing = true;
            lineEdit()->selectAll();
        }
        // Straight into the text box, past the section handling of the date box.
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    // A modifier held for the next character (Shift for a capital) does not end the typing.
    const bool modifierOnly = event->key() == Qt::Key_Shift || event->key() == Qt::Key_Control ||
                              event->key() == Qt::Key_Alt || event->key() == Qt::Key_AltGr ||
                              event->key() == Qt::Key_Meta || event->key() == Qt::Key_CapsLock;
    if (!modifierOnly)
        endTyping();
    QDateEdit::keyPressEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    endTyping();
    QDateEdit::focusOutEvent(event);
}

QValidator::State DateBox::validate(QString& input, int& pos) const
{
    if (!m_typing)
        return QDateEdit::validate(input, pos);
    QDate date;
    return typedDate(input, &date) ? QValidator::Acceptable : QValidator::Intermediate;
}

QDateTime DateBox::dateTimeFromText(const QString& text) const
{
    if (!m_typing)
        return QDateEdit::dateTimeFromText(text);
    QDate date;
    return typedDate(text, &date) ? QDateTime(date, time()) : dateTime();
}

void DateBox::fixup(QString& input) const
{
    if (!m_typing)
        QDateEdit::fixup(input);
}

void DateBox::endTyping()
{
    if (!m_typing)
        return;
    QDate date;
    const bool whole = typedDate(lineEdit()->text(), &date);
    m_typing = false;
    if (whole)
        setDate(date);
    // The date in the box's own form, whether taken or kept.
    lineEdit()->setText(textFromDateTime(dateTime()));
}
