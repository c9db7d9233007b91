#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>

// The mails the Help menu sends to the support mailbox (setting SMTP/SupportMailbox, the one the
// help-message dialog uses) with the mail settings of the schedule file. What they carry is
// made safe first: the XML files as copies without their secrets (SupportFiles), connection
// details with their passwords masked (SupportRedaction).
namespace SupportMail {

inline constexpr auto kSmtpLogStart = "Sending XML Files";
inline constexpr auto kXmlSubject = "QuilvexMANAGER XML Files";
inline constexpr auto kXmlMessage = "Here are the XML Files";
inline constexpr auto kConnectionSubject = "Connection information for ";

// The mailbox; empty when none is set.
QString mailbox();
// The text shown when no mailbox is set.
QString noMailboxText();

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
