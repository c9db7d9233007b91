/*
 * Mails the report output and the run's notices through the shared MailDispatch client, using the
 * schedule's server and sender. MailReportOutput and the notices show the client, start a message,
 * and set the server, sender, recipients and subject. They then add the body and files, send, and
 * close the form. Afterwards they wait the SMTP delay and save the SMTP log, and a failed save
 * becomes a run-log record rather than an exception. MailReportOutput picks how the output file
 * travels from the open report's export format and the job's attach setting. HandleNoDataReport
 * acts on the job's no-records rule and writes one run-log record for each case.
 */
#include "engine/SMTPMail.h"

#include "core/Clock.h"
#include "engine/MailDispatch.h"
#include "engine/RunContext.h"
#include "engine/RunLogRecords.h"
#include "engine/RunningJob.h"
#include "engine/TextMacros.h"
#include "platform/ProgramFolder.h"
#include "platform/report/Report.h"
#include "store/clsSchedule.h"
#include "store/Recipients.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"

#include <QCoreApplication>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

namespace SMTPMail {

namespace {

const QString kInBody = QStringLiteral("In Body");
const QString kHtmlFormat = QStringLiteral("HTML");
const QString kNoDataSubject = QStringLiteral("No Data when processing report");

// These export formats are plain text, so they can go straight into the message body.
bool isTextBodyType(int type)
{
    return type == ExportOptions::CharSeparated || type == ExportOptions::Text;
}

bool isHtmlType(int type)
{
    return type == ExportOptions::Html || type == ExportOptions::DHtml;
}

// The export format type of the report the run has open; 0 when none is open.
int openReportFormatType()
{
    Report* report = qxShared::CrystalReport();
    // NoFormat is also the result outside any run.
    return report ? report->exportOptions().formatType : ExportOptions::NoFormat;
}

void pumpMessages()
{
    // Lets queued events run, such as repaints of the progress form; other queued work, a timer
    // tick say, may run here too.
    QCoreApplication::processEvents();
}

// Sends the message built so far and closes the progress.
bool sendBuilt(MailDispatch& mail)
{
    // The form closes whether or not the send succeeded.
    const bool sent = mail.SendMail();
    mail.CloseForm();
    return sent;
}

void recordBuildFailure(MailDispatch& mail, const MailDispatch::BuildError& error)
{
    // The build error's text becomes the client's recorded failure before the form closes.
    mail.recordFailure(error.text());
    mail.CloseForm();
}

bool mailNotice(const QString& prefix, const QString& recipients, const QString& body,
                const QString& subject1, const QString& subject2)
{
    // With no recipients, nothing is shown or sent, there is no delay and no log save.
    if (recipients.isEmpty())
        return false;
    const clsSchedule& schedule = qxShared::Schedule();
    MailDispatch& mail = MailDispatch::instance();
    mail.Show();
    mail.StartMail();
    mail.setSServer(schedule.sSMTPServer());
    mail.setSFrom(schedule.sSMTPFrom());
    mail.setSTo(qxShared::ExpandRecipients(recipients));
    // For prefix "Error Processing ", subject1 "Sales" and subject2 "Timeout", the subject is
    // "Error Processing Sales: Timeout".
    mail.setSSubject(prefix + subject1 + QStringLiteral(": ") + subject2);
    mail.setSBody(body);
    const bool sent = sendBuilt(mail);
    WaitMailDelay();
    basQuilvex7::SaveSmtpLog();
    return sent;
}

void writeNoDataRecord(const QString& text)
{
    const QxDate now = qxNow();
    // Stamped as started and finished now, under the in-progress report id, which is empty once an
    // outcome record has cleared the mark.
    basQuilvex7::WriteLogEntry(qxShared::Schedule().CurrentlyProcessing(), now, now, QString(), text, 0);
}

} // namespace

bool MailReportOutput(const QString& recipients, const QString& outputFile, const QString& subject,
                      const QString& extraAttachments, QString* reason)
{
    clsSchedule& schedule = qxShared::Schedule();
    ScheduleJob job = RunningJob::current();
    // Both server and sender are needed. Without either, the client is never shown and no log is
    // saved.
    if (schedule.sSMTPServer().isEmpty() || schedule.sSMTPFrom().isEmpty()) {
        if (reason)
            *reason = QStringLiteral("No mail server or sender specified");
        return false;
    }
    QStringList problems;
    // Appends the trimmed, non-blank lines of the client's failure to any recipient problems
    // gathered earlier, then joins everything with "; ". For example, "Bad host\r\n\r\nRefused"
    // adds "Bad host" and "Refused". Always returns false.
    const auto failed = [&](MailDispatch& mail) {
        if (reason) {
            // The client's explanation may hold several checks, one a line: one record line.
            for (const QString& line :
                 mail.lastFailure().split(QRegularExpression(QStringLiteral("[\r\n]+"))))
                if (!line.trimmed().isEmpty())
                    problems << line.trimmed();
            *reason = problems.join(QStringLiteral("; "));
        }
        return false;
    };

    MailDispatch& mail = MailDispatch::instance();
    mail.Show();
    mail.StartMail();
    // A caller told why records the failure itself: one record for one mail.
    if (reason)
        mail.leaveFailureRecordToCaller();
    mail.setSServer(schedule.sSMTPServer());
    // The job's own sender, when set, replaces the schedule's.
    mail.setSFrom(job.RptFrom().isEmpty() ? schedule.sSMTPFrom() : job.RptFrom());
    mail.setSTo(qxShared::ExpandRecipients(recipients, &problems));
    mail.setSCC(qxShared::ExpandRecipients(job.RptToCC(), &problems));
    mail.setSBCC(qxShared::ExpandRecipients(job.RptToBCC(), &problems));
    // An empty subject falls back to the job name as it stands. A given subject has its macros
    // expanded.
    mail.setSSubject(subject.isEmpty() ? job.Name() : basQuilvex7::ExpandTextMacros(subject));

    bool sent = false;
    try {
        // The job's message wins over the schedule's default. Only the job's message is
        // macro-expanded.
        if (!job.RptMessage().isEmpty())
            mail.AppendTextMsg(basQuilvex7::ExpandTextMacros(job.RptMessage()));
        else if (!schedule.sSMTPMessage().isEmpty())
            mail.AppendTextMsg(schedule.sSMTPMessage());

        const int type = openReportFormatType();
        // With "In Body", text exports become the message text and HTML exports become an HTML
        // body. Any other format is attached. Without "In Body", HTML goes through
        // AppendHTMLFolder with an empty second argument, and everything else is attached.
        if (job.EMailAttach() == kInBody) {
            if (isTextBodyType(type)) {
                mail.AppendTextFile(outputFile);
            } else if (isHtmlType(type)) {
                mail.setSFormat(kHtmlFormat);
                mail.AppendHTMLFolder(outputFile, outputFile);
            } else {
                mail.AppendFile(outputFile);
            }
        } else if (isHtmlType(type)) {
            mail.AppendHTMLFolder(outputFile, QString());
        } else {
            mail.AppendFile(outputFile);
        }

        if (!extraAttachments.isEmpty()) {
            // Entries are split on ";". Empty ones, and those that do not locate to an existing
            // file, are skipped silently. The check uses the located path, but the entry is
            // attached as written.
            for (const QString& entry : extraAttachments.split(u';')) {
                if (!entry.isEmpty() && QFileInfo(ProgramFolder::locate(entry)).isFile())
                    mail.AppendFile(entry);
            }
        }
        sent = sendBuilt(mail);
    } catch (const MailDispatch::BuildError& error) {
        recordBuildFailure(mail, error);
        basQuilvex7::SaveSmtpLog();
        return failed(mail);
    }
    WaitMailDelay();
    basQuilvex7::SaveSmtpLog();
    // A send that returned false goes through failed, which fills the reason.
    return sent || failed(mail);
}

bool MailCompletedNotice(const QString& recipients, const QString& body, const QString& subject1,
                         const QString& subject2)
{
    return mailNotice(QStringLiteral("Completed Processing "), recipients, body, subject1, subject2);
}

bool MailErrorNotice(const QString& recipients, const QString& body, const QString& subject1,
                     const QString& subject2)
{
    return mailNotice(QStringLiteral("Error Processing "), recipients, body, subject1, subject2);
}

void HandleNoDataReport()
{
    clsSchedule& schedule = qxShared::Schedule();
    ScheduleJob job = RunningJob::current();
    MailDispatch& mail = MailDispatch::instance();
    mail.StartMail();
    mail.Show();
    mail.setSServer(schedule.sSMTPServer());
    mail.setSFrom(schedule.sSMTPFrom());
    mail.setSSubject(kNoDataSubject);

    // The rule is compared in lower case. An unknown rule is recorded in the job's own spelling.
    const QString rule = job.NoRecords().toLower();
    if (rule == QStringLiteral("notify administrator")) {
        mail.AppendTextMsg(QStringLiteral("No data found when processing the report:") + job.Name() +
                           QStringLiteral("  (ID=") + job.ReportID() + u')');
        // The administrator is the schedule's sender address.
        mail.setSTo(qxShared::ExpandRecipients(schedule.sSMTPFrom()));
        mail.SendMail();
        writeNoDataRecord(
            QStringLiteral("No Data found when processing the Report.  Sending message to administrator=") +
            schedule.sSMTPFrom());
    } else if (rule == QStringLiteral("notify recipient")) {
        mail.AppendTextMsg(QStringLiteral("No data found when processing report:") + job.File() +
                           QStringLiteral("  (ID=") + schedule.CurrentlyProcessing() + u')');
        mail.setSTo(qxShared::ExpandRecipients(job.Email()));
        mail.SendMail();
        writeNoDataRecord(QStringLiteral("No Data in Report.  Sending message to recipients=") + job.Email());
    } else if (rule == QStringLiteral("no report is sent")) {
        writeNoDataRecord(QStringLiteral("No Data in Report.  No ouput generated and processed"));
    } else {
        writeNoDataRecord(QStringLiteral("No Data in Report.  Invalid option selected=") + job.NoRecords());
    }
    // The form closes and the delay runs for every rule, even when no mail went out.
    mail.CloseForm();
    WaitMailDelay();
}

void WaitMailDelay()
{
    // A zero or negative delay returns at once and adds no log line.
    const int seconds = qxShared::Schedule().SMTPDelay();
    if (seconds <= 0)
        return;
    qxShared::AddSmtpLog(QStringLiteral("Now waiting for ") + QString::number(seconds) +
                         QStringLiteral(" seconds before processing any more mail messages\r\n"));
    pumpMessages();
    // The sleep blocks this thread for the whole delay; events are pumped only before and after
    // it.
    QThread::sleep(static_cast<unsigned long>(seconds));
    pumpMessages();
}

} // namespace SMTPMail
