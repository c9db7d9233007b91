#include "ui/DateBox.h"

#include "core/DateText.h"
#include "platform/MessageService.h"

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
    const int key = event->key();
    const bool erase = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    const bool caret =
        key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right;
    if (character || ((erase || caret) && extra == 0)) {
        if (!m_typing)
            beginTyping(character);
        // Straight into the text box, past the section handling of the date box.
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    // A modifier held for the next character (Shift for a capital) does not end the typing.
    const bool modifierOnly = key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt ||
                              key == Qt::Key_AltGr || key == Qt::Key_Meta || key == Qt::Key_CapsLock;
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

void DateBox::beginTyping(bool replaceShownText)
{
    m_typing = true;
    m_before = date();
    if (replaceShownText)
        lineEdit()->selectAll();
}

void DateBox::endTyping()
{
    if (!m_typing)
        return;
    const QString typed = lineEdit()->text();
    QDate date;
    const bool whole = typedDate(typed, &date);
    if (!whole)
        date = m_before;
    // Taken through the box's own reading of its text, still in typing mode, so that what the
    // sections held while the text was typed (a day of 30 over a February) is forgotten and never
    // moved into the date shown.
    const QString shown = textFromDateTime(QDateTime(date, time()));
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
    interpretText();
    m_typing = false;
    if (!whole)
        Messages::show(QStringLiteral("Date"),
                       QStringLiteral("\"%1\" is not a date. The date stays %2.")
                           .arg(typed.trimmed(), textFromDateTime(QDateTime(m_before, time()))),
                       MessageService::Warning);
}
