#include "ui/DateBox.h"

#include "core/DateText.h"
#include "core/QxDate.h"
#include "engine/ParameterValueText.h"
#include "platform/MessageService.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QLocale>
#include <QRegularExpression>

namespace {

const QString kDateForm = QStringLiteral("dd-MMM-yyyy");
constexpr QChar kSeparator = u'-';

// A key that only holds a modifier for the next one (Shift for a capital) ends no typing.
bool modifierOnly(int key)
{
    return key == Qt::Key_Shift || key == Qt::Key_Control || key == Qt::Key_Alt || key == Qt::Key_AltGr ||
           key == Qt::Key_Meta || key == Qt::Key_CapsLock;
}

// A day of the box's form with a year of more than four digits (01-Jan-10000): a date, but none
// the box takes.
bool longYear(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^(\\d{1,2})-([A-Za-z]{3})-(\\d{5,9})$"));
    const QRegularExpressionMatch m = form.match(text.trimmed());
    if (!m.hasMatch())
        return false;
    const int month = DateText::monthFromAbbreviation(m.captured(2));
    return month != 0 && QDate(m.captured(3).toInt(), month, m.captured(1).toInt()).isValid();
}

} // namespace

DateBox::Range DateBox::scheduleDates()
{
    return {QDate(QxDates::kLastYearWithoutDate + 1, 1, 1), QDate(QxDates::kLastFourDigitYear, 12, 31)};
}

DateBox::Range DateBox::parameterDates()
{
    return {QDate(ParameterValueText::kLastNoDateYear + 1, 1, 1), QDate(QxDates::kLastFourDigitYear, 12, 31)};
}

DateBox::DateBox(const Range& range, QWidget* parent) : QDateEdit(parent)
{
    // The box's own section editing cannot take a whole typed date ("01-Feb-2026" came out as
    // "15-Feb--"): typing is handled here, the sections only step with the arrow keys.
    setLocale(QLocale::c());
    setDisplayFormat(kDateForm);
    setCalendarPopup(true);
    setDateRange(range.first, range.last);
}

DateBox::Typed DateBox::typedDate(const QString& text, QDate* date) const
{
    QxDate parsed;
    if (!DateText::parse(text, &parsed) || !parsed.date().isValid())
        return longYear(text) ? Typed::OutOfRange : Typed::NoDate;
    *date = parsed.date();
    return *date < minimumDate() || *date > maximumDate() ? Typed::OutOfRange : Typed::Taken;
}

bool DateBox::event(QEvent* event)
{
    if (event->type() != QEvent::ShortcutOverride || !m_typing)
        return QDateEdit::event(event);
    const bool handled = QDateEdit::event(event);
    const auto* key = static_cast<const QKeyEvent*>(event);
    if (event->isAccepted() || modifierOnly(key->key()))
        return handled; // a key of the typing itself
    // A window shortcut is about to run (Alt+A, Alt+S, a menu's letter) and may read the date:
    // the typing ends first, so it reads the date typed, and the next character starts anew.
    QDate date;
    if (typedDate(lineEdit()->text(), &date) == Typed::Taken) {
        endTyping();
        return handled;
    }
    // A text that is no date of the box: the key comes to the box instead, whose refusal keeps
    // the date of before, and the shortcut does not run on a date the user did not see.
    event->accept();
    return true;
}

void DateBox::keyPressEvent(QKeyEvent* event)
{
    const Qt::KeyboardModifiers extra = event->modifiers() & ~(Qt::ShiftModifier | Qt::KeypadModifier);
    const bool character = !event->text().isEmpty() && event->text().at(0).isPrint() && extra == 0;
    const int key = event->key();
    const bool erase = key == Qt::Key_Backspace || key == Qt::Key_Delete;
    const bool caret =
        key == Qt::Key_Home || key == Qt::Key_End || key == Qt::Key_Left || key == Qt::Key_Right;
    if (character && !m_typing && event->text() == kSeparator) {
        // No date starts with it: on to the next part of the date shown.
        setCurrentSectionIndex(qMin(currentSectionIndex() + 1, sectionCount() - 1));
        setSelectedSection(currentSection());
        return;
    }
    if (character || ((erase || caret) && extra == 0)) {
        if (!m_typing)
            beginTyping(character);
        // Straight into the text box, past the section handling of the date box.
        QAbstractSpinBox::keyPressEvent(event);
        return;
    }
    if (!modifierOnly(key) && !endTyping()) {
        event->accept(); // refused: the date stays as it was, the key does nothing more
        return;
    }
    QDateEdit::keyPressEvent(event);
}

void DateBox::focusOutEvent(QFocusEvent* event)
{
    endTyping();
    QDateEdit::focusOutEvent(event);
}

bool DateBox::focusNextPrevChild(bool next)
{
    // Tab leaves the box (QDateEdit's own Tab walks day, month and year first); after a refused
    // text the focus stays with the date shown again.
    if (!endTyping())
        return true;
    return QAbstractSpinBox::focusNextPrevChild(next);
}

QValidator::State DateBox::validate(QString& input, int& pos) const
{
    if (!m_typing)
        return QDateEdit::validate(input, pos);
    QDate date;
    return typedDate(input, &date) == Typed::Taken ? QValidator::Acceptable : QValidator::Intermediate;
}

QDateTime DateBox::dateTimeFromText(const QString& text) const
{
    if (!m_typing)
        return QDateEdit::dateTimeFromText(text);
    QDate date;
    return typedDate(text, &date) == Typed::Taken ? QDateTime(date, time()) : dateTime();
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

bool DateBox::endTyping()
{
    if (!m_typing)
        return true;
    const QString typed = lineEdit()->text();
    QDate date;
    const Typed result = typedDate(typed, &date);
    if (result != Typed::Taken)
        date = m_before;
    // Taken through the box's own reading of its text, still in typing mode, so that what the
    // sections held while the text was typed (a day of 30 over a February) is forgotten and never
    // moved into the date shown.
    const QString shown = textFromDateTime(QDateTime(date, time()));
    if (lineEdit()->text() != shown)
        lineEdit()->setText(shown);
    interpretText();
    m_typing = false;
    if (result == Typed::Taken)
        return true;
    const auto shownText = [this](const QDate& day) { return textFromDateTime(QDateTime(day, time())); };
    const QString text =
        result == Typed::NoDate
            ? QStringLiteral("\"%1\" is not a date. The date stays %2.")
                  .arg(typed.trimmed(), shownText(m_before))
            : QStringLiteral("\"%1\" is outside the dates this box takes, %2 to %3. The date stays %4.")
                  .arg(typed.trimmed(), shownText(minimumDate()), shownText(maximumDate()),
                       shownText(m_before));
    Messages::show(QStringLiteral("Date"), text, MessageService::Warning);
    return false;
}
