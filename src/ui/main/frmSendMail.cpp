/*
 * Dialog that mails a free text to the support mailbox using the SMTP settings stored in the
 * shared schedule. The constructor shows the no-mailbox notice at once when SupportMail::mailbox()
 * is empty. cmdSend_Click checks the text and the mailbox again, then passes the send to
 * MailGate::runWhenFree, which runs it at once or later. sendHelp is static and builds the client
 * only from the schedule, because the dialog deletes itself on close and may be gone while the
 * send pumps events.
 */
#include "ui/main/frmSendMail.h"

#include "mail/MailGate.h"
#include "mail/clsSendMail.h"
#include "platform/MessageService.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/clsSchedule.h"
#include "engine/DialogMailSend.h"
#include "engine/SupportMail.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include "ui/DialogParts.h"
#include "ui/WindowSupport.h"

#include <QPointer>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

const QString kTitle = QStringLiteral("Send Help message");
const QString kYes = QStringLiteral("Yes");

} // namespace

frmSendMail::frmSendMail(QWidget* parent)
    : QxDialog(parent), m_txtSend(new QPlainTextEdit(this)), m_lblSupport(new QLabel(this)),
      m_cmdSend(DialogParts::button(this, QStringLiteral("cmdSend"), QStringLiteral("&Send"))),
      m_cmdExit(DialogParts::button(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmSendMail"));
    setWindowTitle(QStringLiteral("Send Help Message"));
    // Closing deletes the dialog, which is why the send closure holds a QPointer and a WindowGuard
    // rather than relying on this.
    setAttribute(Qt::WA_DeleteOnClose);
    m_txtSend->setObjectName(QStringLiteral("txtSend"));
    // Tab goes on to Send and Exit, as in every box of the program's dialogs.
    m_txtSend->setTabChangesFocus(true);
    m_lblSupport->setObjectName(QStringLiteral("lblSupport"));
    m_lblSupport->setWordWrap(true);

    // The notice is set only here. A mailbox set while the dialog is open is still found, because
    // cmdSend_Click reads it again.
    const bool noMailbox = SupportMail::mailbox().isEmpty();
    m_lblSupport->setText(noMailbox ? SupportMail::noMailboxText() : QString());
    m_lblSupport->setVisible(noMailbox);

    auto* buttons = buttonRow({m_cmdSend, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lblSupport);
    layout->addWidget(m_txtSend);
    layout->addLayout(buttons);

    connect(m_cmdSend, &QPushButton::clicked, this, &frmSendMail::cmdSend_Click);
    closeOn(m_cmdExit);
}

frmSendMail::~frmSendMail() = default;

void frmSendMail::cmdSend_Click()
{
    const QString text = m_txtSend->toPlainText();
    // Only a text with no characters counts as empty; whitespace alone is sent. An empty text also
    // closes the dialog.
    if (text.isEmpty()) {
        Messages::show(kTitle, QStringLiteral("No Message to send"));
        close();
        return;
    }
    const QString mailbox = SupportMail::mailbox();
    if (mailbox.isEmpty()) {
        Messages::show(kTitle, SupportMail::noMailboxText());
        return;
    }
    // self turns null once the dialog is deleted, so a closure that runs later can tell whether
    // there is still a dialog to work on.
    QPointer<frmSendMail> self(this);
    // The return value tells whether the closure ran during this call. When it is false, the
    // closure runs later, and by then the dialog may already be deleted.
    const bool sentNow = MailGate::runWhenFree([self, text, mailbox] {
        if (!self)
            return;
        // The send pumps events: Exit or the close box may close (and delete) the dialog
        // meanwhile. The message still goes and its outcome is still logged and shown; the
        // dialog is touched afterwards only when it is still open.
        WindowGuard guard(self);
        const bool shown = self->isVisible();
        self->m_cmdSend->setEnabled(false);
        sendHelp(text, mailbox);
        // After the send, the dialog closes when the guard reports it alive, or when it was hidden
        // before the send and the pointer is still set.
        if (guard.alive() || (!shown && self))
            self->close();
    });
    // The Send button stays disabled while the message waits, so another click cannot queue a
    // second one.
    if (!sentNow)
        m_cmdSend->setEnabled(false); // waiting for the scheduler's message to be done
}

void frmSendMail::sendHelp(const QString& text, const QString& mailbox)
{
    const clsSchedule& schedule = qxShared::Schedule();
    // The log is started before the mail object exists, so the whole send is recorded under this
    // heading. The callback handed to DialogMailSend saves that log through WindowSupport.
    qxShared::StartSmtpLog(QStringLiteral("Sending Help Message"));
    DialogMailSend mail([] { WindowSupport::saveSmtpLog(); });
    clsSendMail& client = mail.client();
    client.setSMTPHost(schedule.sSMTPServer());
    client.setFrom(schedule.sSMTPFrom());
    client.setRecipient(mailbox);
    client.setSMTPPort(schedule.SMTPPort());
    // Authentication is used only when the stored flag is exactly "Yes". Any other text, "yes"
    // included, sends without a user name and password.
    if (schedule.SMTPAuthentication() == kYes) {
        client.setUseAuthentication(true);
        client.setUsername(schedule.SMTPUser());
        client.setPassword(schedule.SMTPPassword());
    }
    client.setSubject(QStringLiteral("QuilvexMANAGER help request "));
    client.setMessage(text);
    mail.send();
}
