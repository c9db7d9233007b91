#pragma once

#include <QString>

#include <memory>

class clsSendMail;

// One message sent from a dialog (the SMTP test message, the help request): a client with the
// dialogs' checks set, the mail gate held while it is on the wire, each step in the SMTP log,
// and one box with the outcome once Send has returned.
class DialogMailSend
{
public:
    DialogMailSend();
    ~DialogMailSend();

    clsSendMail& client() { return *m_client; }
    void send(); // sends, drops the client, then shows the outcome

private:
    std::unique_ptr<clsSendMail> m_client;
    QString m_outcomeText;
};
