#pragma once

#include <QString>

class QWidget;

// The access password that guards the stored database logons: the connection editor and turning
// password scrambling off both pass through here. With no password set access is granted; else
// the user types it into a masked prompt and only an exact match is granted (an empty entry or
// Cancel included, without a message). Tests answer the prompt through PasswordPrompt.
namespace ConnectionAccess {

inline const QString kPromptText = QStringLiteral("Enter password to use this option");

bool granted(QWidget* parent = nullptr);

} // namespace ConnectionAccess
