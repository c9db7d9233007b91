#pragma once

#include <QString>

// Every mail the scheduler sends while it runs jobs: the job's output, the completion and error
// notices and the no-data notices. Each message is built and sent through MailDispatch, one at a
// time, followed by the configured pause. Nothing here raises to the caller: failures are in the
// SMTP log and the run log.
namespace SMTPMail {

// Mails the running job's output file to the recipients. False when nothing was sent (no mail
// server or sender configured, a message that could not be built or was refused); then *reason,
// when given, says why: a list file that added no one, and the failure of the send. A caller that
// asks why writes the failure's run-log record itself; without *reason the send's failure record is
// written here.
bool MailReportOutput(const QString& recipients, const QString& outputFile, const QString& subject,
                      const QString& extraAttachments, QString* reason = nullptr);
// "Completed Processing " / "Error Processing " + subject1 + ": " + subject2, from the
// program's sender. An empty recipient list sends nothing (and gives false).
bool MailCompletedNotice(const QString& recipients, const QString& body, const QString& subject1,
                         const QString& subject2);
bool MailErrorNotice(const QString& recipients, const QString& body, const QString& subject1,
                     const QString& subject2);
// Applies the running job's no-records rule: notice to the administrator or the recipients, or
// only a run-log record.
void HandleNoDataReport();
// The pause after each message: the schedule's SMTPDelay seconds (none when 0 or less).
void WaitMailDelay();

} // namespace SMTPMail
