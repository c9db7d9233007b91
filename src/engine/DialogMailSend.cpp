/*
 * Sends one message from a dialog through an owned clsSendMail whose signals turn into outcome
 * text and SMTP log records, each record followed by a save through the window's callback. The
 * constructor wires the signals and sets the address checks; the caller sets up the message
 * through client(), then calls send() once. send() clears the outcome, runs Send while MailGate is
 * held, destroys the client and shows a box only if a signal gave an outcome, so client() must not
 * be used after send().
 */
#include "engine/DialogMailSend.h"

#include "mail/MailGate.h"
#include "mail/clsSendMail.h"
#include "platform/MessageService.h"
#include "store/SmtpLog.h"

namespace {

const QString kOutcomeTitle = QStringLiteral("SMTP Message");
const QString kLineBreak = QStringLiteral("\r\n");

} // namespace

DialogMailSend::DialogMailSend(std::function<void()> saveSmtpLog)
    : m_client(std::make_unique<clsSendMail>()), m_saveSmtpLog(std::move(saveSmtpLog))
{
    clsSendMail* client = m_client.get();
    // The client is the context object of each connection, so all three lambdas are disconnected
    // when send() destroys the client.
    QObject::connect(client, &clsSendMail::SendFailed, client, [this](const QString& explanation) {
        m_outcomeText = QStringLiteral("Send Failed") + kLineBreak + explanation;
        qxShared::AddSmtpLog(QStringLiteral("Send Failed - ") + explanation);
        m_saveSmtpLog();
    });
    QObject::connect(client, &clsSendMail::SendSuccesful, client, [this] {
        m_outcomeText = QStringLiteral("Message Sent");
        // Runs while Send is still on the stack, before send() resets m_client, so the pointer is
        // valid here.
        qxShared::AddSmtpLog(QStringLiteral("Message sent to ") + m_client->Recipient());
        m_saveSmtpLog();
    });
    QObject::connect(client, &clsSendMail::Status, client,
                     [](const QString& status) { qxShared::AddSmtpLog(status); });
    client->setSMTPHostValidation(clsSendMail::HostValidation::None);
    client->setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    client->setDelimiter(QStringLiteral(";"));
}

DialogMailSend::~DialogMailSend() = default;

void DialogMailSend::send()
{
    m_outcomeText.clear();
    {
        MailGate::Hold onTheWire;
        m_client->Send();
    }
    // The client goes before the box is shown, so a signal can no longer change m_outcomeText
    // while the box is up.
    m_client.reset();
    // When neither SendFailed nor SendSuccesful fired during Send, the text stays empty and no box
    // appears.
    if (!m_outcomeText.isEmpty())
        Messages::show(kOutcomeTitle, m_outcomeText);
}
