/*
 * Asks for the connection password through a Qt password dialog, or through a replacement prompt
 * function when one has been set.
 */
#include "ui/editors/ConnectionAccess.h"

#include "store/clsConnect.h"

#include <QInputDialog>
#include <QLineEdit>

namespace ConnectionAccess {

namespace {
const QString kTitle = QStringLiteral("Database Connection");
Prompt g_prompt;

std::optional<QString> ask(QWidget* parent)
{
    // A set prompt replaces the dialog entirely.
    if (g_prompt)
        return g_prompt(kTitle, kPromptText);
    bool ok = false;
    const QString entry =
        QInputDialog::getText(parent, kTitle, kPromptText, QLineEdit::Password, QString(), &ok);
    return ok ? std::optional<QString>(entry) : std::nullopt;
}
} // namespace

bool granted(QWidget* parent)
{
    const QString password = qxShared::Connect().ConnectPass();
    // With no stored password, access is granted without asking.
    if (password.isEmpty())
        return true;
    const std::optional<QString> entry = ask(parent);
    // A cancelled prompt or a wrong entry denies access.
    return entry && *entry == password;
}

void setPrompt(Prompt prompt)
{
    g_prompt = std::move(prompt);
}

} // namespace ConnectionAccess
