#pragma once

#include "ui/WindowBase.h"

class QLabel;
class QPlainTextEdit;
class QPushButton;

// "Send Help Message": mails a free text to the support mailbox with the stored mail settings.
// The support address is the per-user setting SMTP/SupportMailbox; there is none built in.
class frmSendMail : public QxDialog
{
    Q_OBJECT

public:
    explicit frmSendMail(QWidget* parent = nullptr);
    ~frmSendMail() override;

    void cmdSend_Click();

private:
    // Uses nothing of the dialog, which may be gone by the time the send returns.
    static void sendHelp(const QString& text, const QString& mailbox);

    QPlainTextEdit* m_txtSend;
    QLabel* m_lblSupport;
    QPushButton* m_cmdSend;
    QPushButton* m_cmdExit;
};
