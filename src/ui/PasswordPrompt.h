#pragma once

#include <QString>

#include <functional>
#include <optional>

class QWidget;

// A prompt for a password whose entry masks the typed characters. Cancel gives no value.
// Tests answer it through setAnswer, as they answer message boxes.
namespace PasswordPrompt {

using Answer = std::function<std::optional<QString>(const QString& title, const QString& text)>;

std::optional<QString> ask(const QString& title, const QString& text, QWidget* parent = nullptr);
// Test hook: answers every prompt from the function until it is cleared (empty function: real
// prompts); std::nullopt cancels.
void setAnswer(Answer answer);

} // namespace PasswordPrompt
