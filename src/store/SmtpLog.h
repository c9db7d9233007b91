#pragma once

#include <QString>

// The log of the current mail session: built line by line while messages are sent and written
// to "SMTP.Log" in the program folder. Each line starts with the time of day ("HH:mm   ").
namespace qxShared {

inline constexpr auto kSmtpLogFileName = "SMTP.Log";
inline constexpr auto kNewMessageLine = "Starting new message";

// Starts a new log text; an empty text starts it with "Starting new message" (no line break).
void StartSmtpLog(const QString& text);
// Appends a line break and one line.
void AddSmtpLog(const QString& text);
// Rewrites "SMTP.Log" with the log text and a final line break. A file that cannot be written
// throws QxError::fileSave (the old file stays).
void SaveSmtpLog();

} // namespace qxShared
