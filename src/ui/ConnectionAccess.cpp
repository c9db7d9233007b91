/*
 * Reads the stored access password on each call; an empty one grants access, otherwise the masked
 * prompt's entry must equal it exactly.
 */
#include "ui/ConnectionAccess.h"

#include "store/clsConnect.h"
#include "ui/PasswordPrompt.h"

namespace ConnectionAccess {

namespace {
const QString kTitle = QStringLiteral("Database Connection");
} // namespace

bool granted(QWidget* parent)
{
    const QString password = qxShared::Connect().ConnectPass();
    if (password.isEmpty())
        return true;
    const std::optional<QString> entry = PasswordPrompt::ask(kTitle, kPromptText, parent);
    return entry && *entry == password;
}

} // namespace ConnectionAccess
