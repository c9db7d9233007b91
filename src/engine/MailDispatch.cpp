/*
 * Composes and sends one e-mail at a time through a single shared instance. StartMail makes a
 * fresh client and clears the recipients, subject, body and format, and the Append methods add
 * body text and attachments. SendMail configures the client from the members and the shared
 * schedule, sends, and then drops the client. The client's events set the success and failure
 * flags and feed the status text, which Show and CloseForm pass to an optional view. Each failure
 * goes to the SMTP log and, unless m_callerRecords is set, to the run log.
 */
#include "engine/MailDispatch.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/RunLogRecords.h"
#include "engine/RunningJob.h"
#include "engine/TextMacros.h"
#include "mail/clsSendMail.h"
#include "mail/MailGate.h"
#include "platform/ProgramFolder.h"
#include "store/clsSchedule.h"
#include "store/CommonFile.h"
#include "store/RunLogFile.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/TextFile.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QString kLineBreak = QStringLiteral("\r\n");
const QString kHtmlFormat = QStringLiteral("HTML");
const QString kAuthenticationOn = QStringLiteral("Yes");
// Joins the attachment paths here and is also handed to the client as its delimiter.
const QString kListDelimiter = QStringLiteral(";");

MailDispatch::View* g_view = nullptr;

// Both sides of a comparison go through this, so differing separators or "." and ".." segments do
// not make the same file look different.
QString samePath(const QString& path)
{
    return QDir::cleanPath(ProgramFolder::toSlashes(path));
}

QString currentJobNextRun()
{
    try {
        return RunningJob::current().NextRun();
    } catch (const QxError&) {
        return {};
    }
}

} // namespace

// Out of line: the client type is complete only here.
MailDispatch::~MailDispatch() = default;

MailDispatch& MailDispatch::instance()
{
    static MailDispatch dispatch;
    return dispatch;
}

void MailDispatch::setView(View* view)
{
    g_view = view;
}

void MailDispatch::Show()
{
    // Status is cleared only on the first Show after a CloseForm, so showing again during a send
    // keeps the lines gathered so far.
    if (!m_shown)
        m_status.clear();
    m_shown = true;
    if (g_view) {
        g_view->setStatusText(m_status);
        g_view->showProgress();
    }
}

void MailDispatch::CloseForm()
{
    m_shown = false;
    m_status.clear();
    if (g_view)
        g_view->closeProgress();
}

clsSendMail& MailDispatch::ensureClient()
{
    // Creating the client here runs StartMail, which empties the recipients, subject, body and
    // format. Set those after the client exists or they are lost.
    if (!m_poSendMail)
        StartMail();
    return *m_poSendMail;
}

void MailDispatch::StartMail()
{
    m_poSendMail = std::make_unique<clsSendMail>();
    connect(m_poSendMail.get(), &clsSendMail::SendFailed, this, &MailDispatch::poSendMail_SendFailed);
    connect(m_poSendMail.get(), &clsSendMail::SendSuccesful, this, &MailDispatch::poSendMail_SendSuccesful);
    connect(m_poSendMail.get(), &clsSendMail::Status, this, &MailDispatch::poSendMail_Status);
    m_lastFailure.clear();
    // Reset with each new client, so a caller that writes its own run-log entries must set it
    // again after StartMail.
    m_callerRecords = false;
    m_sTo.clear();
    m_sCC.clear();
    m_sBCC.clear();
    m_sSubject.clear();
    m_sBody.clear();
    m_sFormat.clear();
}

bool MailDispatch::SendMail()
{
    clsSendMail& client = ensureClient();
    const clsSchedule& schedule = qxShared::Schedule();
    // While another message holds the gate, this one is refused and its client dropped. The next
    // call then starts over with cleared fields.
    if (MailGate::busy()) {
        recordFailure(QStringLiteral("another message is being sent"));
        m_poSendMail.reset();
        return false;
    }

    client.setSMTPHostValidation(clsSendMail::HostValidation::None);
    client.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    client.setDelimiter(kListDelimiter);
    client.setSMTPHost(m_sServer);
    client.setFrom(m_sFrom);
    client.setRecipient(m_sTo);
    client.setSMTPPort(schedule.SMTPPort());
    if (schedule.SMTPAuthentication() == kAuthenticationOn) {
        client.setUseAuthentication(true);
        client.setUsername(schedule.SMTPUser());
        client.setPassword(schedule.SMTPPassword());
    }
    if (!m_sCC.isEmpty())
        client.setCcRecipient(m_sCC);
    if (!m_sBCC.isEmpty())
        client.setBccRecipient(m_sBCC);
    // Text macros are expanded at send time, not when the subject and body are built.
    client.setSubject(basQuilvex7::ExpandTextMacros(m_sSubject));
    client.setMessage(basQuilvex7::ExpandTextMacros(m_sBody));
    client.setAsHTML(m_sFormat == kHtmlFormat);

    // Reset before each send so that flags from an earlier message cannot decide this one.
    m_succeeded = false;
    m_failed = false;
    {
        // The gate is held only for the duration of Send, so MailGate::busy reports this message
        // to other senders meanwhile.
        MailGate::Hold onTheWire;
        client.Send();
    }
    // A send that raised neither event counts as a failure and is recorded like one.
    if (!m_succeeded && !m_failed)
        poSendMail_SendFailed(QStringLiteral("the session ended without an answer"));
    // Release the client only after its events are handled, never from inside them.
    m_poSendMail.reset();
    return m_succeeded && !m_failed;
}

void MailDispatch::AppendFile(const QString& path)
{
    if (path.isEmpty()) {
        qxShared::AddSmtpLog(QStringLiteral("Request to load File-but no file specified"));
        return;
    }
    if (!QFileInfo(ProgramFolder::locate(path)).isFile()) {
        qxShared::AddSmtpLog(QStringLiteral("Cannot Find File: ") + path);
        return;
    }
    clsSendMail& client = ensureClient();
    // Attachments accumulate, so "a.pdf" then "b.txt" give "a.pdf;b.txt". A missing or empty path
    // is only logged.
    const QString file = ProgramFolder::locate(path);
    const QString attached = client.Attachment();
    client.setAttachment(attached.isEmpty() ? file : attached + kListDelimiter + file);
}

void MailDispatch::AppendTextFile(const QString& path)
{
    if (path.isEmpty()) {
        qxShared::AddSmtpLog(QStringLiteral("Request to load Text File - but no file specified"));
        return;
    }
    QFile file(ProgramFolder::locate(path));
    if (!file.exists()) {
        qxShared::AddSmtpLog(QStringLiteral("Cannot Find Text File: ") + path);
        return;
    }
    TextFile::Text text;
    QString error;
    // An unreadable file throws BuildError, while a missing one above is only logged.
    if (!TextFile::read(file.fileName(), CommonFile::kMaxTextFileBytes, &text, &error))
        throw BuildError(QStringLiteral("Cannot read %1: %2").arg(path, error));
    // Each line is preceded by CRLF, so appended text always starts on a new line, the body's
    // first line included.
    for (const QString& line : text.lines())
        m_sBody += kLineBreak + line;
}

void MailDispatch::AppendHTMLFolder(const QString& path, const QString& mainPage)
{
    if (path.isEmpty()) {
        qxShared::AddSmtpLog(QStringLiteral("Request to load HTML Folder - but no file specified"));
        return;
    }
    const QString resolved = ProgramFolder::locate(path);
    if (!QFileInfo(resolved).isFile()) {
        qxShared::AddSmtpLog(QStringLiteral("Cannot Find HTML Folder: ") + path);
        return;
    }
    // path must name a file. Every file in its folder, hidden ones too, is taken in name order.
    const QString folder = QFileInfo(resolved).absolutePath() + u'/';
    const QString page = mainPage.isEmpty() ? QString() : samePath(ProgramFolder::locate(mainPage));
    QStringList attachments;
    const QStringList names = QDir(folder).entryList(QDir::Files | QDir::Hidden, QDir::Name);
    for (const QString& name : names) {
        const QString full = folder + name;
        // The file matching mainPage becomes body text and every other file an attachment. An
        // empty mainPage attaches them all.
        if (!page.isEmpty() && samePath(full) == page)
            AppendTextFile(full);
        else
            attachments << full;
    }
    // Replaces any attachments added earlier instead of appending to them.
    ensureClient().setAttachment(attachments.join(kListDelimiter));
}

void MailDispatch::AppendTextMsg(const QString& text)
{
    m_sBody += kLineBreak + text;
}

void MailDispatch::poSendMail_Status(const QString& status)
{
    m_status += kLineBreak + status;
    if (g_view)
        g_view->setStatusText(m_status);
    qxShared::AddSmtpLog(status);
}

void MailDispatch::poSendMail_SendSuccesful()
{
    m_succeeded = true;
    qxShared::AddSmtpLog(QStringLiteral("Message sent to ") + m_sTo + kLineBreak);
    basQuilvex7::SaveSmtpLog();
}

void MailDispatch::poSendMail_SendFailed(const QString& explanation)
{
    m_failed = true;
    recordFailure(explanation);
}

void MailDispatch::recordFailure(const QString& explanation)
{
    m_lastFailure = explanation;
    qxShared::AddSmtpLog(QStringLiteral("Send failed to ") + m_sTo + QStringLiteral("  Failure=") +
                         explanation + kLineBreak);
    basQuilvex7::SaveSmtpLog();
    // A caller that sets m_callerRecords writes its own run-log entry. Otherwise the entry goes to
    // the job currently processing, with the current time in both date places.
    if (m_callerRecords)
        return;
    const clsSchedule& schedule = qxShared::Schedule();
    const QxDate now = qxNow();
    basQuilvex7::WriteLogEntry(schedule.CurrentlyProcessing(), now, now, currentJobNextRun(),
                               schedule.CurrentlyProcessingName() +
                                   QStringLiteral(": Error Sending Email (") +
                                   RunLogFile::oneLine(explanation) + u')',
                               0);
}
