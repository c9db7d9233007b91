#include "engine/ReportJob.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/Connect9.h"
#include "engine/ExportFormats.h"
#include "engine/OutputFileRules.h"
#include "engine/PathMacros.h"
#include "engine/Printing.h"
#include "engine/ReportParameters.h"
#include "engine/RunContext.h"
#include "engine/RunLogRecords.h"
#include "engine/RunningJob.h"
#include "engine/SMTPMail.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"
#include "platform/SaveFile.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "store/clsSchedule.h"
#include "store/CommonFile.h"
#include "store/Recipients.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"

#include <QFile>
#include <QFileInfo>

#include <exception>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kTempControlFile = QStringLiteral("Output/Temp.ctl");
const QString kSmtpFolder = QStringLiteral("SMTP");
const QString kSendEmptyReport = QStringLiteral("Send Empty Report");

QString defaultLogon(Report& report, const QString& reportId)
{
    return Connect9::LogonReport(report, reportId);
}

clsSchedule& schedule()
{
    return qxShared::Schedule();
}

QString noticeOrDefault(const QString& own, const QString& fallback)
{
    const QString text = own.trimmed();
    return text.isEmpty() ? fallback : text;
}

// A job removed while it ran has no notice addresses left: it gets no notice.
void sendErrorNotice(const QString& failure)
{
    ScheduleJob job = RunningJob::current();
    if (!job.exists())
        return;
    const QString body =
        noticeOrDefault(job.ErrorMsg(), ReportJob::errorNoticeText(job.ReportID(), job.Name(), failure));
    SMTPMail::MailErrorNotice(job.ErrorTo(), body, job.ReportID(), job.Name());
}

void sendCompletedNotice(const QString& fallback)
{
    ScheduleJob job = RunningJob::current();
    if (!job.exists())
        return;
    SMTPMail::MailCompletedNotice(job.NotifyTo(), noticeOrDefault(job.NotifyMsg(), fallback), job.ReportID(),
                                  job.Name());
}

// The pages of the output, kept with the job unless the job was removed while it ran.
void keepPageCount(ScheduleJob& job, int pages)
{
    if (job.exists())
        job.setPageCount(int16_t(pages));
}

int pageCountOf(Report& report)
{
    try {
        return report.printingStatus().pageCount;
    } catch (const QxError&) {
        return 0;
    }
}

// A failure shows when the mail's file is written there.
void emptyFolder(const QString& folder)
{
    QString reason;
    SafeOpen::clearFolder(folder, &reason);
}

// One run of the current job. Steps that end the run early return; the caller does the end.
class ReportRun
{
public:
    explicit ReportRun(RunContext& run) : m_run(run) {}

    void execute();
    // The end of every run that opened its report: log-off, release, LastRun (only after the
    // destination step), the schedule saved, the report file refreshed from its own export.
    void finish();

private:
    bool streamOutput();
    bool streamToDisk();
    bool streamToMail();
    QString diskOutputPath();
    void toDisk();
    void diskWritten(const QString& outputPath);
    QString mailFileFor(ExportOptions& options) const;
    void startMail(const QString& smtpFolder);
    void toMail();
    void sendMail(const QString& mailFile, QString failure);
    void toPrinters();
    void recordFailure(const QString& text, const QString& noticeFailure);
    QString askedFile();

    RunContext& m_run;
    Report* m_report = nullptr;
    QxDate m_start = qxNow();
    QString m_tempCopy;
    bool m_tempCopyExported = false;
    bool m_reachedEnd = false;
    QString m_streamPath; // the disk file written while the rows were read
    QString m_mailFile;   // the mail's file written while the rows were read
    bool m_streamOpened = false;
};

void ReportRun::recordFailure(const QString& text, const QString& noticeFailure)
{
    basQuilvex7::RecordJobResult(m_start, text, 0);
    sendErrorNotice(noticeFailure);
}

void ReportRun::execute()
{
    ScheduleJob job = RunningJob::current();
    schedule().setErrorReportMsg(QString());
    try {
        m_report = &m_run.openReport(job.File());
    } catch (const QxError& error) {
        basQuilvex7::RecordJobResult(
            m_start,
            QStringLiteral("ERROR: ") + error.description() + QStringLiteral(" for report ") + job.File(), 0);
        return;
    }

    const QString logonError = JobSteps::hooks().logon(*m_report, job.ReportID());
    // Saved rows the job keeps are read without the database: a logon that failed is no failure
    // of such a run, and a read that fails all the same is recorded as its outcome.
    const bool savedRows = m_report->hasSavedData() && job.RetainData() == u"Yes";
    if (!logonError.isEmpty() && !savedRows) {
        basQuilvex7::RecordJobResult(m_start, logonError, 0);
        sendErrorNotice(logonError);
    }
    if (m_report->hasSavedData() && !savedRows)
        m_report->discardSavedData();

    basQuilvex7::ApplyReportParameters(*m_report, QString());
    if (!schedule().ErrorReportMsg().isEmpty()) {
        const QString message = schedule().ErrorReportMsg();
        recordFailure(message, message);
        return;
    }
    basQuilvex7::SetExportFormat(*m_report, job.OutputFormat());

    job.setPageCount(0);
    try {
        if (!streamOutput())
            m_report->readRecords();
    } catch (const QxError& error) {
        const QString text = ReportJob::errorText(error.number(), error.description());
        if (!m_mailFile.isEmpty() && m_streamOpened && ReportJob::isWriteFailure(error.number())) {
            // As a mail whose file could not be written after the read: nothing is sent.
            sendMail(m_mailFile, error.description());
            m_reachedEnd = true;
            return;
        }
        if (m_streamOpened && ReportJob::isWriteFailure(error.number())) {
            // As a disk file that failed after the read: the run went to its end.
            recordFailure(QStringLiteral("ERROR: ") + text + QStringLiteral(" for disk file ") + m_streamPath,
                          text);
            m_reachedEnd = true;
            return;
        }
        // The file the job asked for, which the engine's message does not name.
        const QString asked = askedFile();
        recordFailure(QStringLiteral("ERROR: ") + text +
                          (asked.isEmpty() ? QString() : QStringLiteral(" for disk file ") + asked),
                      text);
        return;
    }
    if (m_report->printingStatus().recordCount == 0 && job.NoRecords() != kSendEmptyReport) {
        SMTPMail::HandleNoDataReport();
        return;
    }

    const QString dest = job.Dest();
    if (!m_streamPath.isEmpty())
        diskWritten(m_streamPath);
    else if (!m_mailFile.isEmpty())
        sendMail(m_mailFile, QString());
    else if (dest == u"D" || dest.isEmpty())
        toDisk();
    else if (dest == u"E")
        toMail();
    else if (dest == u"P")
        toPrinters();
    m_reachedEnd = true;
}

// The file a run that failed before its output was written would have written: a disk job's
// output, a mailed job's file in the SMTP folder; none for printers.
QString ReportRun::askedFile()
{
    if (!m_streamPath.isEmpty())
        return m_streamPath;
    if (!m_mailFile.isEmpty())
        return m_mailFile;
    const QString dest = RunningJob::current().Dest();
    if (dest == u"D" || dest.isEmpty()) {
        const QString location = diskOutputPath();
        return location.isEmpty() ? QString()
                                  : PathMacros::expandCodes(location, qxNow(), basQuilvex7::CollectionName);
    }
    if (dest == u"E")
        return mailFileFor(m_report->exportOptions());
    return QString();
}

// True when a disk job's output is its own report file, however its name is spelt.
bool namesReportFile(const QString& location)
{
    const QString file = RunningJob::current().File();
    return location == file || ProgramFolder::locate(location) == ProgramFolder::locate(file);
}

// The output file of a disk job; the report file itself is refreshed through Temp.ctl.
QString ReportRun::diskOutputPath()
{
    QString outputPath = OutputFileRules::outputFile(RunningJob::current());
    if (namesReportFile(outputPath)) {
        outputPath = ProgramFolder::file(kTempControlFile);
        m_tempCopy = outputPath;
    }
    return outputPath;
}

// A disk file or a mailed file in a format written row by row is written while the rows are
// read, so a long result is never held whole. False leaves the run to read first and write after
// (printers, and every format that needs the whole result).
bool ReportRun::streamOutput()
{
    const QString dest = RunningJob::current().Dest();
    if (!ReportExport::streams(m_report->exportOptions()))
        return false;
    if (dest == u"D" || dest.isEmpty())
        return streamToDisk();
    if (dest == u"E")
        return streamToMail();
    return false;
}

// The disk file's folders are made only when the first rows have come (or the empty report is
// sent); the file is opened then, never through a link of another user (SaveFile).
bool ReportRun::streamToDisk()
{
    ScheduleJob job = RunningJob::current();
    if (OutputFileRules::outputFile(job).isEmpty())
        return false;
    const QString outputPath =
        PathMacros::expandCodes(diskOutputPath(), qxNow(), basQuilvex7::CollectionName);
    ExportOptions& options = m_report->exportOptions();
    options.destinationType = ExportOptions::DiskFile;
    options.diskFileName = outputPath;
    m_streamPath = outputPath;
    m_report->readAndExport(job.NoRecords() == kSendEmptyReport, [this] {
        m_streamOpened = true;
        basQuilvex7::MakeFolderPath(m_streamPath);
    });
    return true;
}

// The SMTP folder is emptied and the mail's log started only when the first rows have come (or
// the empty report is sent), as after a whole read.
bool ReportRun::streamToMail()
{
    ScheduleJob job = RunningJob::current();
    ExportOptions& options = m_report->exportOptions();
    m_mailFile = mailFileFor(options);
    options.destinationType = ExportOptions::DiskFile;
    m_report->readAndExport(job.NoRecords() == kSendEmptyReport, [this] {
        m_streamOpened = true;
        startMail(ProgramFolder::file(kSmtpFolder));
    });
    return true;
}

void ReportRun::toDisk()
{
    QString outputPath = diskOutputPath();
    if (outputPath.isEmpty())
        return;
    try {
        outputPath = basQuilvex7::ExpandPathMacros(outputPath);
        ExportOptions& options = m_report->exportOptions();
        options.destinationType = ExportOptions::DiskFile;
        options.diskFileName = outputPath;
        m_report->exportReport(false);
    } catch (const QxError& error) {
        const QString text = ReportJob::errorText(error.number(), error.description());
        recordFailure(QStringLiteral("ERROR: ") + text + QStringLiteral(" for disk file ") + outputPath,
                      text);
        return;
    }
    diskWritten(outputPath);
}

void ReportRun::diskWritten(const QString& outputPath)
{
    ScheduleJob job = RunningJob::current();
    const int type = m_report->exportOptions().formatType;
    m_tempCopyExported = !m_tempCopy.isEmpty() &&
                         (type == ExportOptions::ReportFile || type == ExportOptions::ReportFileOlder);
    const int pages = pageCountOf(*m_report);
    basQuilvex7::RecordJobResult(m_start, QStringLiteral("Successful output to ") + outputPath, pages);
    keepPageCount(job, pages);
    sendCompletedNotice(ReportJob::diskNoticeText(job.ReportID(), job.Name()));
}

// The file a mailed job's export goes to in the SMTP folder, named in the options.
QString ReportRun::mailFileFor(ExportOptions& options) const
{
    const QString smtpFolder = ProgramFolder::file(kSmtpFolder);
    const QString reportName = CommonFile::GetFileName(RunningJob::current().File());
    if (options.formatType == ExportOptions::Xml) {
        QString name = reportName;
        name.remove(u' ');
        const QString mailFile =
            smtpFolder + u'/' + CommonFile::ChangeFileExtension(name, QStringLiteral("xml"));
        options.xmlFileName = mailFile;
        return mailFile;
    }
    const QString mailFile =
        smtpFolder + u'/' + CommonFile::ChangeFileExtension(reportName, basQuilvex7::OutputExtension);
    if (options.formatType == ExportOptions::Html || options.formatType == ExportOptions::DHtml)
        options.htmlFileName = mailFile;
    else
        options.diskFileName = mailFile;
    return mailFile;
}

void ReportRun::startMail(const QString& smtpFolder)
{
    emptyFolder(smtpFolder);
    qxShared::StartSmtpLog(QStringLiteral("Send Report: ") + RunningJob::current().Name());
}

void ReportRun::toMail()
{
    startMail(ProgramFolder::file(kSmtpFolder));
    ExportOptions& options = m_report->exportOptions();
    const QString mailFile = mailFileFor(options);
    QString failure;
    try {
        options.destinationType = ExportOptions::DiskFile;
        m_report->exportReport(false);
    } catch (const QxError& error) {
        failure = error.description();
    }
    sendMail(mailFile, failure);
}

// Mails the written file, or records why its export failed; every outcome is one record.
void ReportRun::sendMail(const QString& mailFile, QString failure)
{
    ScheduleJob job = RunningJob::current();
    const QString mailList = job.Email();
    if (failure.isEmpty()) {
        if (schedule().sSMTPServer().isEmpty() || schedule().sSMTPFrom().isEmpty()) {
            // Without a server nothing went out: the run fails and its outcome record says why.
            failure = QStringLiteral("No mail server or sender specified");
        } else {
            QString reason;
            if (!SMTPMail::MailReportOutput(mailList, mailFile, job.RptSubject(), job.MailAttach(), &reason))
                failure = ReportJob::mailFailureText(mailList, reason);
        }
    }

    const int pages = pageCountOf(*m_report);
    if (failure.isEmpty()) {
        basQuilvex7::RecordJobResult(m_start, QStringLiteral("Successful email to ") + mailList, pages);
        keepPageCount(job, pages);
        sendCompletedNotice(ReportJob::deliveryNoticeText(job.ReportID(), job.Name()));
    } else {
        // The record names the job once, before the text ("name: ERROR: ...").
        basQuilvex7::RecordJobResult(m_start, QStringLiteral("ERROR: ") + failure, pages);
        sendErrorNotice(failure);
    }
}

void ReportRun::toPrinters()
{
    ScheduleJob job = RunningJob::current();
    const QString printerList = qxShared::ExpandRecipients(job.Printer());
    const int copies = job.PrinterCopies();
    for (const QString& entry : printerList.split(u';')) {
        QString failure;
        try {
            if (!basQuilvex7::PrintReport(*m_report, entry, copies)) {
                // PrintReport has recorded the missing printer: no record of ours, no success.
                SMTPMail::MailErrorNotice(job.ErrorTo(),
                                          job.ErrorMsg() + kCrLf + ReportJob::missingPrinterText(entry),
                                          job.ReportID(), job.Name());
                continue;
            }
        } catch (const QxError& error) {
            failure = error.description();
        }
        const int pages = pageCountOf(*m_report);
        if (failure.isEmpty()) {
            basQuilvex7::RecordJobResult(m_start, QStringLiteral("Successful print on ") + printerList,
                                         pages);
            keepPageCount(job, pages);
            sendCompletedNotice(ReportJob::deliveryNoticeText(job.ReportID(), job.Name()));
        } else {
            basQuilvex7::RecordJobResult(m_start,
                                         QStringLiteral("ERROR: printing to  ") + job.Printer() +
                                             QStringLiteral(" - ") + failure,
                                         pages);
            SMTPMail::MailErrorNotice(job.ErrorTo(), job.ErrorMsg() + kCrLf + failure, job.ReportID(),
                                      job.Name());
        }
    }
}

void ReportRun::finish()
{
    ScheduleJob job = RunningJob::current();
    try {
        Connect9::LogoffServers();
    } catch (const std::exception&) {
        // A server that will not log off leaves nothing for this run to do.
    }
    if (m_reachedEnd && job.exists())
        job.setLastRun(CommonFile::FormatDateTimeText(qxNow()));
    basQuilvex7::SaveSchedule(job.ReportID());
    if (m_tempCopy.isEmpty() || !m_reachedEnd)
        return;
    if (!m_tempCopyExported || !QFileInfo::exists(m_tempCopy)) {
        // Only a report file this run wrote may replace the job's report file.
        basQuilvex7::RecordForJob(m_start, QStringLiteral("ERROR: ") + job.File() +
                                               QStringLiteral(" not refreshed: no report file was exported"));
        return;
    }
    const QString target = ProgramFolder::locate(OutputFileRules::outputFile(job));
    if (!SaveFiles::copy(m_tempCopy, target).isEmpty()) {
        basQuilvex7::RecordForJob(m_start, QStringLiteral("ERROR: ") + job.File() +
                                               QStringLiteral(" could not be replaced"));
    }
}
} // namespace

JobSteps::Hooks& JobSteps::hooks()
{
    static Hooks steps{defaultLogon};
    return steps;
}

void JobSteps::resetHooks()
{
    hooks() = Hooks{defaultLogon};
}

QString ReportJob::missingPrinterText(const QString& printer)
{
    // In the words of the record PrintReport wrote.
    return Printers::installed().isEmpty() ? QStringLiteral("Could not print to ") + printer
                                           : QStringLiteral("Could not find printer=") + printer;
}

void basQuilvex7::RunReportJob()
{
    const RunningJob pinned(RunningJob::current().ReportID());
    const QxDate start = qxNow();
    RunContext run;
    ReportRun job(run);
    try {
        job.execute();
    } catch (const QxError& error) {
        basQuilvex7::RecordJobResult(
            start, QStringLiteral("ERROR: ") + ReportJob::errorText(error.number(), error.description()), 0);
        sendErrorNotice(error.description());
    } catch (const std::exception& error) {
        basQuilvex7::RecordJobResult(start, QStringLiteral("ERROR: ") + QString::fromLocal8Bit(error.what()),
                                     0);
        sendErrorNotice(QString::fromLocal8Bit(error.what()));
    }
    try {
        job.finish();
    } catch (const std::exception& error) {
        basQuilvex7::RecordForJob(start, QStringLiteral("ERROR: ") + QString::fromLocal8Bit(error.what()));
    }
}

QString ReportJob::errorNoticeText(const QString& reportId, const QString& name, const QString& failure)
{
    return QStringLiteral("Error occured ") + kCrLf + QStringLiteral("while processing ScheduleID=") +
           reportId + QStringLiteral(": ") + name + kCrLf + failure;
}

QString ReportJob::diskNoticeText(const QString& reportId, const QString& name)
{
    return QStringLiteral("Completed processing ") + kCrLf + QStringLiteral("ScheduleID=") + reportId +
           QStringLiteral(": ") + name;
}

QString ReportJob::deliveryNoticeText(const QString& reportId, const QString& name)
{
    return QStringLiteral("Report completed processing ") + kCrLf + QStringLiteral("ScheduleID=") + reportId +
           QStringLiteral(": ") + name;
}

QString ReportJob::errorText(int number, const QString& description)
{
    return u'(' + QString::number(number) + QStringLiteral(") ") + description;
}

bool ReportJob::isWriteFailure(int number)
{
    return number == ReportError::ExportFailed || number == ReportError::NoFileName ||
           number == ReportError::UnknownFormat || number == basQuilvex7::kPathAccessError;
}

QString ReportJob::mailFailureText(const QString& recipients, const QString& reason)
{
    QString text = QStringLiteral("Mail could not be sent to ") + recipients;
    if (!reason.isEmpty())
        text += QStringLiteral(" - ") + reason;
    return text;
}
