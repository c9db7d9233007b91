#pragma once

#include "engine/MailDispatch.h"

#include "ui/WindowBase.h"

class QLabel;

// "SMTP Mail Progress": shows the status lines of the scheduler's message being sent. One
// process-wide window; the message itself is built and sent by MailDispatch.
class frmSMTPSendMail : public QxWidget, public MailDispatch::View
{
    Q_OBJECT

public:
    // Creates the window (once) and makes it the progress view of the scheduler's mail.
    static frmSMTPSendMail& install();

    void showProgress() override;
    void setStatusText(const QString& text) override;
    void closeProgress() override;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    frmSMTPSendMail();
    QLabel* m_lStatus;
};
