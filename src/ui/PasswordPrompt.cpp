/*
 * Asks for a password through a masked input dialog, unless a test function set by setAnswer
 * answers in its place.
 */
#include "ui/PasswordPrompt.h"

#include <QGuiApplication>
#include <QInputDialog>
#include <QLineEdit>

namespace {
PasswordPrompt::Answer& scripted()
{
    // One answer function serves the whole process; an empty one means there is no test hook.
    static PasswordPrompt::Answer answer;
    return answer;
}
} // namespace

void PasswordPrompt::setAnswer(Answer answer)
{
    scripted() = std::move(answer);
}

std::optional<QString> PasswordPrompt::ask(const QString& title, const QString& text, QWidget* parent)
{
    if (scripted())
        return scripted()(title, text);
    // Offscreen nobody can type: the prompt is cancelled.
    if (QGuiApplication::platformName() == QLatin1String("offscreen"))
        return std::nullopt;
    bool ok = false;
    // Pressing OK with nothing typed gives an empty string, not the absence of a value.
    const QString entry = QInputDialog::getText(parent, title, text, QLineEdit::Password, QString(), &ok);
    if (!ok)
        return std::nullopt;
    return entry;
}
