/*
 * Sends one support message through a clsSendMail client configured from the schedule's mail
 * settings, with the recipient read from the SMTP/SupportMailbox setting. The client's signals
 * feed the SMTP log and fill the Outcome. The failure and success handlers also call the caller's
 * saveSmtpLog. The mail gate is held only while Send runs.
 */
#include "engine/SupportMail.h"

#include "mail/MailGate.h"
#include "mail/clsSendMail.h"
#include "store/DTReg.h"
#include "store/SettingKeys.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/clsSchedule.h"

namespace {

// Authentication is switched on only when the setting reads exactly "Yes".
const QString kYes = QStringLiteral("Yes");

} // namespace

QString SupportMail::mailbox()
{
    return DTReg::GetAppSetting(QLatin1String(SettingKeys::kSmtp),
                                QLatin1String(SettingKeys::kSupportMailbox), QString());
}

QString SupportMail::noMailboxText()
{
    return QLatin1String(SettingKeys::kNoSupportMailboxText);
}

SupportMail::Outcome SupportMail::send(const QString& subject, const QString& message,
                                       const QStringList& attachments,
                                       const std::function<void()>& saveSmtpLog)
{
    const clsSchedule& schedule = qxShared::Schedule();
    Outcome outcome;
    // The client lives only for this call. Its connections use the client as their context object,
    // so they are removed when it is destroyed, and the lambdas that capture outcome and
    // saveSmtpLog by reference cannot outlive them.
    clsSendMail client;
    const QString recipient = mailbox();
    // A failure records the client's explanation in the outcome, logs it with a "Send Failed - "
    // prefix and saves the log.
    QObject::connect(&client, &clsSendMail::SendFailed, &client,
                     [&outcome, &saveSmtpLog](const QString& explanation) {
                         outcome.sent = false;
                         outcome.reason = explanation;
                         qxShared::AddSmtpLog(QStringLiteral("Send Failed - ") + explanation);
                         saveSmtpLog();
                     });
    // The recipient is captured by value for the success log line.
    QObject::connect(&client, &clsSendMail::SendSuccesful, &client, [&outcome, &saveSmtpLog, recipient] {
        outcome.sent = true;
        qxShared::AddSmtpLog(QStringLiteral("Message sent to ") + recipient);
        saveSmtpLog();
    });
    QObject::connect(&client, &clsSendMail::Status, &client,
                     [](const QString& status) { qxShared::AddSmtpLog(status); });
    // Host names are not validated, addresses are, and several addresses are separated by ";".
    client.setSMTPHostValidation(clsSendMail::HostValidation::None);
    client.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    client.setDelimiter(QStringLiteral(";"));
    client.setSMTPHost(schedule.sSMTPServer());
    client.setFrom(schedule.sSMTPFrom());
    client.setSMTPPort(schedule.SMTPPort());
    client.setRecipient(recipient);
    if (schedule.SMTPAuthentication() == kYes) {
        client.setUseAuthentication(true);
        client.setUsername(schedule.SMTPUser());
        client.setPassword(schedule.SMTPPassword());
    }
    client.setSubject(subject);
    client.setMessage(message);
    // The attachments are joined with the same ";" delimiter.
    if (!attachments.isEmpty())
        client.setAttachment(attachments.join(u';'));
    {
        // The Hold object keeps the gate for the length of this block and gives it up when the
        // block ends.
        MailGate::Hold onTheWire;
        client.Send();
    }
    // If neither the failure nor the success signal fired, the outcome keeps sent = false and an
    // empty reason.
    return outcome;
}
