#pragma once

#include <QObject>
#include <QString>

#include <memory>
#include <stdexcept>

class clsSendMail;

// The scheduler's message in the making: what the progress window "SMTP Mail Progress" holds
// and does, without the window. One process-wide instance builds and sends one message at a
// time through a fresh clsSendMail, and handles that client's events: status lines go to the
// progress text and the SMTP log, the outcome to the SMTP log and, on failure, the run log.
class MailDispatch : public QObject
{
    Q_OBJECT

public:
    // What shows the progress: the progress window registers itself here.
    class View
    {
    public:
        virtual ~View() = default;
        virtual void showProgress() = 0;
        virtual void setStatusText(const QString& text) = 0;
        virtual void closeProgress() = 0;
    };

    // A message that cannot be built (a body file that cannot be read).
    class BuildError : public std::runtime_error
    {
    public:
        explicit BuildError(const QString& text) : std::runtime_error(text.toStdString()), m_text(text) {}
        QString text() const { return m_text; }

    private:
        QString m_text;
    };

    static MailDispatch& instance();
    static void setView(View* view); // not owned; nullptr: no window

    void setSServer(const QString& v) { m_sServer = v; }
    void setSFrom(const QString& v) { m_sFrom = v; }
    void setSTo(const QString& v) { m_sTo = v; }
    void setSCC(const QString& v) { m_sCC = v; }
    void setSBCC(const QString& v) { m_sBCC = v; }
    void setSSubject(const QString& v) { m_sSubject = v; }
    void setSBody(const QString& v) { m_sBody = v; }
    void setSFormat(const QString& v) { m_sFormat = v; } // "HTML" for an HTML body

    // Shows the progress (loading it with an empty status when it was closed).
    void Show();
    // A new client; clears the message fields (sServer and sFrom keep their values).
    void StartMail();
    // Hands the message to the client and sends it; true when the server accepted it. Every
    // failure is in the SMTP log and the run log when this returns false.
    bool SendMail();
    void AppendFile(const QString& path);
    // Appends the file's lines to the body, each after a CR LF. BuildError when it cannot be read.
    void AppendTextFile(const QString& path);
    // The main page into the body (when it is in the folder), every other file of the folder
    // attached, replacing the attachments added before.
    void AppendHTMLFolder(const QString& path, const QString& mainPage);
    void AppendTextMsg(const QString& text);
    void CloseForm();

    // Why the last message was not sent (the explanation its failure record gave); empty after
    // StartMail and after a message that went out.
    QString lastFailure() const { return m_lastFailure; }

    // For the message being built: its failure goes to the SMTP log only, and the caller writes the
    // one run-log record that says what the failure meant (a report mail that did not go out).
    // StartMail ends it.
    void leaveFailureRecordToCaller() { m_callerRecords = true; }

    // Writes the failure of a send that never reached the client (a message that could not be
    // built, a send refused because another is on the wire) as the client's failure would be.
    void recordFailure(const QString& explanation);

    ~MailDispatch() override;

private:
    MailDispatch() = default;
    void poSendMail_SendFailed(const QString& explanation);
    void poSendMail_SendSuccesful();
    void poSendMail_Status(const QString& status);
    clsSendMail& ensureClient();

    QString m_sServer;
    QString m_sFrom;
    QString m_sTo;
    QString m_sCC;
    QString m_sBCC;
    QString m_sSubject;
    QString m_sBody;
    QString m_sFormat;
    QString m_status;
    QString m_lastFailure;
    bool m_shown = false;
    bool m_succeeded = false;
    bool m_failed = false;
    bool m_callerRecords = false;
    std::unique_ptr<clsSendMail> m_poSendMail;
};
