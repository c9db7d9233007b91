#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The access password that guards the stored database logons: the connection editor and turning
// password scrambling off both pass through here. With no password set access is granted; else
// the user types it into a masked prompt and only an exact match is granted (an empty entry or
// Cancel included, without a message).
namespace ConnectionAccess {

inline const QString kPromptText = QStringLiteral("Enter password to use this option");

bool granted(QWidget* parent = nullptr);

// Test hook: what a test sees of the prompt and how it answers: std::nullopt cancels. An empty
// function gives the real prompt.
using Prompt = std::function<std::optional<QString>(const QString& title, const QString& text)>;
void setPrompt(Prompt prompt);

} // namespace ConnectionAccess
