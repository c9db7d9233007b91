#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The mails the Help menu sends to the support mailbox (setting SMTP/SupportMailbox, the one the
// help-message dialog uses) with the mail settings of the schedule file. Password values never
// leave the machine: the XML files go as copies with their passwords removed, and connection
// texts lose the values of "PWD=" and "Password=".
namespace SupportMail {

inline constexpr auto kSmtpLogStart = "Sending XML Files";
inline constexpr auto kXmlSubject = "QuilvexMANAGER XML Files";
inline constexpr auto kXmlMessage = "Here are the XML Files";
inline constexpr auto kConnectionSubject = "Connection information for ";

// The mailbox; empty when none is set.
QString mailbox();
// The text shown when no mailbox is set.
QString noMailboxText();

// The names of the folder's files that match "*.xml" (any letter case), as the file system
// lists them.
QStringList xmlFiles(const QString& folder);

// The file's text with the value of every element the secret-name rule names emptied (CDATA
// too) and the values of "PWD=" and "Password=" in connection texts masked. Nothing when the text
// cannot be redacted with certainty (a secret element never closed, an unclosed CDATA section or
// tag, a secret key left unmasked): such a file is not sent.
std::optional<QByteArray> redact(const QByteArray& xml);
std::optional<QString> redactText(const QString& text);

struct Outcome
{
    bool sent = false;
    QString reason; // the client's explanation when the send failed
};

// Sends one message with the stored mail settings to the mailbox; the attachments are full paths.
// Each step goes to the SMTP log, which the caller has started. Holds the mail gate while on the
// wire; the caller makes sure the gate is free.
// The window saves the SMTP log after the outcome through saveSmtpLog, so a log it cannot write is
// said as the window's saves are.
Outcome send(const QString& subject, const QString& message, const QStringList& attachments,
             const std::function<void()>& saveSmtpLog);

} // namespace SupportMail
