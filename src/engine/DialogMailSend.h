#pragma once

#include <QString>

#include <functional>
#include <memory>

class clsSendMail;

// One message sent from a dialog (the SMTP test message, the help request): a client with the
// dialogs' checks set, the mail gate held while it is on the wire, each step in the SMTP log,
// and one box with the outcome once Send has returned. The window saves the SMTP log after each
// outcome through saveSmtpLog, so a log it cannot write is said as the window's saves are.
class DialogMailSend
{
public:
    explicit DialogMailSend(std::function<void()> saveSmtpLog);
    ~DialogMailSend();

    clsSendMail& client() { return *m_client; }
    void send(); // sends, drops the client, then shows the outcome

private:
    std::unique_ptr<clsSendMail> m_client;
    std::function<void()> m_saveSmtpLog;
    QString m_outcomeText;
};
