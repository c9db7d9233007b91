#include "engine/MultiRun.h"

#include "core/Clock.h"
#include "core/NumberText.h"
#include "core/QxError.h"
#include "engine/Connect9.h"
#include "engine/ExportFormats.h"
#include "engine/MultiRunFile.h"
#include "engine/PathMacros.h"
#include "engine/Printing.h"
#include "engine/ReportJob.h"
#include "engine/ReportParameters.h"
#include "engine/RunContext.h"
#include "engine/RunningJob.h"
#include "engine/RunLogRecords.h"
#include "engine/RunStatus.h"
#include "engine/SMTPMail.h"
#include "engine/TextMacros.h"
#include "platform/ProgramFolder.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "store/clsSchedule.h"
#include "store/CommonFile.h"
#include "store/Recipients.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"

#include <QDir>
#include <QFileInfo>

#include <exception>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kAll = QStringLiteral("*ALL*");
const QString kTableMap = QStringLiteral("{$TableMap}");
const QString kNoServer = QStringLiteral("ERROR: No mail server or sender specified");
const QString kNoAddress = QStringLiteral("ERROR: No address to send email to");
constexpr int kNumberWidth = 5;

clsSchedule& schedule()
{
    return qxShared::Schedule();
}

int pageCountOf(Report& report)
{
    try {
        return report.printingStatus().pageCount;
    } catch (const QxError&) {
        return 0;
    }
}

struct Totals
{
    int16_t reports = 0;
    int32_t errors = 0;
    int32_t pages = 0;
};

// One value line of a run, from the open report to the log-off.
class LineRun
{
public:
    LineRun(RunContext& run, const QStringList& fields, Totals& totals)
        : m_run(run), m_parameter(fields[0]), m_value(fields[1]), m_letter(fields[2]), m_format(fields[3]),
          m_destination(fields[4]), m_extra(fields[5]), m_totals(totals),
          m_description(MultiRun::lineDescription(m_parameter, m_value))
    {
    }

    void execute();

private:
    void prepare();
    void toDisk();
    void toMail();
    void toPrinters();
    // Prints on one printer; false when PrintReport found no such printer (it has recorded that).
    bool printOn(const QString& printer, int copies);
    void record(const QString& text, int pages);
    void successNotice(const QString& secondSubject);
    void errorNotice(const QString& failure);
    void countError(const QString& failure);

    RunContext& m_run;
    Report* m_report = nullptr;
    QString m_parameter, m_value, m_letter, m_format, m_destination, m_extra;
    Totals& m_totals;
    QString m_description;
    QxDate m_lineStart = qxNow();
};

void LineRun::record(const QString& text, int pages)
{
    const clsSchedule& job = schedule();
    basQuilvex7::WriteLogEntry(job.CurrentlyProcessing(), m_lineStart, qxNow(), QString(), text, pages);
}

void LineRun::successNotice(const QString& secondSubject)
{
    ScheduleJob job = RunningJob::current();
    SMTPMail::MailCompletedNotice(job.MultiRunLineSuccessTo(), job.MultiRunLineSuccessMsg(), job.ReportID(),
                                  job.Name() + QStringLiteral(" Multirun: ") + secondSubject);
}

void LineRun::errorNotice(const QString& failure)
{
    ScheduleJob job = RunningJob::current();
    SMTPMail::MailErrorNotice(job.MultiRunLineErrorTo(), job.MultiRunLineErrorMsg() + kCrLf + failure,
                              job.ReportID(), job.Name() + QStringLiteral(" Multirun: ") + m_description);
}

void LineRun::countError(const QString& failure)
{
    record(schedule().CurrentlyProcessingName() + QStringLiteral(": Error - ") + failure +
               QStringLiteral(" on ") + m_description,
           pageCountOf(*m_report));
    errorNotice(failure);
    ++m_totals.errors;
}

void LineRun::prepare()
{
    ScheduleJob job = RunningJob::current();
    if (m_report->hasSavedData())
        m_report->discardSavedData();
    for (int i = 1; i <= m_report->parameterFieldCount(); ++i)
        m_report->parameterField(i).clearCurrentValues();
    const QString logonError = JobSteps::hooks().logon(*m_report, job.ReportID());
    if (!logonError.isEmpty())
        record(schedule().CurrentlyProcessingName() + QStringLiteral(": ") + logonError, 0);
    basQuilvex7::ApplyReportParameters(*m_report, m_parameter);

    for (int i = 1; i <= m_report->parameterFieldCount(); ++i) {
        ParameterField& field = m_report->parameterField(i);
        const QString name = field.formulaName();
        if (name != m_parameter && m_parameter != kAll)
            continue;
        QString value = m_parameter == kAll ? basQuilvex7::ParseParmAssignment(name, m_value) : m_value;
        value = qxShared::ExpandRecipients(value);
        const QStringList pieces =
            value.contains(u';') ? value.split(u';', Qt::SkipEmptyParts) : QStringList{value};
        for (const QString& piece : pieces) {
            const QVariant converted = basQuilvex7::ConvertParmValue(piece, field.valueType());
            if (converted.isValid())
                field.addCurrentValue(converted);
        }
    }

    QString rule;
    if (m_parameter == kAll)
        rule = basQuilvex7::ParseParmAssignment(kTableMap, m_value);
    else if (m_parameter == kTableMap)
        rule = m_value;
    if (!rule.isEmpty())
        basQuilvex7::ApplyTableMap(*m_report, rule);
    basQuilvex7::SetExportFormat(*m_report, m_format);
}

void LineRun::execute()
{
    ScheduleJob job = RunningJob::current();
    m_report = &m_run.openReport(job.File());
    prepare();
    try {
        m_report->readRecords();
    } catch (const QxError& error) {
        const QString text = ReportJob::errorText(error.number(), error.description());
        record(schedule().CurrentlyProcessingName() + QStringLiteral(": ERROR: ") + text +
                   QStringLiteral(" for disk file ") + m_destination,
               0);
        SMTPMail::MailErrorNotice(job.MultiRunLineErrorTo(), text, job.ReportID(), job.Name());
        ++m_totals.errors;
        return;
    }
    if (m_report->printingStatus().recordCount == 0 && job.NoRecords().toLower() != u"send empty report") {
        SMTPMail::HandleNoDataReport();
        return;
    }
    if (m_letter == u"D" || m_letter == u"B" || m_letter == u"Disk" || m_letter == u"Both")
        toDisk();
    if (m_letter == u"E" || m_letter == u"B" || m_letter == u"EMail" || m_letter == u"Both")
        toMail();
    if (m_letter == u"P" || m_letter == u"Printer")
        toPrinters();
}

void LineRun::toDisk()
{
    const QString name = schedule().CurrentlyProcessingName();
    if (m_destination.trimmed().isEmpty()) {
        record(QStringLiteral("ERROR: (") + name + QStringLiteral(") No file name specified on ") +
                   m_description,
               pageCountOf(*m_report));
        errorNotice(QString());
        ++m_totals.errors;
        return;
    }
    QString destination = m_destination;
    try {
        ExportOptions& options = m_report->exportOptions();
        options.destinationType = ExportOptions::DiskFile;
        destination = basQuilvex7::ExpandPathMacros(m_destination);
        options.diskFileName = destination;
        // Each line's HTML and XML output goes where the line says, not to the job's location.
        if (options.formatType == ExportOptions::Html || options.formatType == ExportOptions::DHtml)
            options.htmlFileName = destination;
        else if (options.formatType == ExportOptions::Xml)
            options.xmlFileName = destination;
        m_report->exportReport(false);
    } catch (const QxError& error) {
        countError(error.description());
        return;
    }
    const int pages = pageCountOf(*m_report);
    record(name + QStringLiteral(": Successful multirun output to ") + destination + QStringLiteral(" for ") +
               m_description,
           pages);
    successNotice(m_parameter);
    m_totals.pages += pages;
}

void LineRun::toMail()
{
    ScheduleJob job = RunningJob::current();
    QString failure;
    QString mailError;
    const QString folder = basQuilvex7::PrepareMultirunFolder(m_totals.reports);
    const QString mailFile = folder + CommonFile::ChangeFileExtension(CommonFile::GetFileName(job.File()),
                                                                      basQuilvex7::OutputExtension);
    try {
        ExportOptions& options = m_report->exportOptions();
        if (options.formatType == ExportOptions::Html || options.formatType == ExportOptions::DHtml) {
            options.htmlFileName = mailFile;
        } else {
            options.diskFileName = mailFile;
            if (options.formatType == ExportOptions::Xml)
                options.xmlFileName = mailFile;
        }
        options.destinationType = ExportOptions::DiskFile;
        m_report->exportReport(false);
    } catch (const QxError& error) {
        failure = error.description();
    }

    QString subject =
        job.RptSubject().isEmpty() ? job.Name() : basQuilvex7::ExpandTextMacros(job.RptSubject());
    QString recipients;
    if (m_letter == u"E" || m_letter == u"EMail") {
        recipients = m_destination;
        if (!m_extra.isEmpty())
            subject = basQuilvex7::ExpandTextMacros(m_extra);
    } else {
        recipients = m_extra;
    }

    if (failure.isEmpty()) {
        if (schedule().sSMTPServer().isEmpty() || schedule().sSMTPFrom().isEmpty())
            mailError = kNoServer;
        else if (recipients.isEmpty())
            mailError = kNoAddress;
        if (!mailError.isEmpty())
            record(mailError, 0);
        else {
            QString reason;
            if (!SMTPMail::MailReportOutput(recipients, mailFile, subject, job.MailAttach(), &reason))
                failure = ReportJob::mailFailureText(recipients, reason);
        }
    }

    if (failure.isEmpty() && mailError.isEmpty()) {
        const int pages = pageCountOf(*m_report);
        record(schedule().CurrentlyProcessingName() + QStringLiteral(": Successful multirun email to ") +
                   recipients + QStringLiteral(" for ") + m_description,
               pages);
        successNotice(m_parameter);
        m_totals.pages += pages;
    } else {
        countError(failure);
    }
}

bool LineRun::printOn(const QString& printer, int copies)
{
    clsSchedule& job = schedule();
    const QString id = job.CurrentlyProcessing();
    const QString name = job.CurrentlyProcessingName();
    if (basQuilvex7::PrintReport(*m_report, printer, copies))
        return true;
    // The missing printer is recorded as the job's outcome, which ends the in-progress mark; the
    // multi-run goes on, and its later records and summary still belong to the job.
    job.setCurrentlyProcessing(id);
    job.setCurrentlyProcessingName(name);
    errorNotice(ReportJob::missingPrinterText(printer));
    ++m_totals.errors;
    return false;
}

void LineRun::toPrinters()
{
    const clsSchedule& job = schedule();
    int copies = 1;
    try {
        copies = NumberText::toInt16(NumberText::leadingNumber(m_extra));
    } catch (const QxError&) {
        copies = 1;
    }
    if (copies < 1)
        copies = 1;
    const QString printers = qxShared::ExpandRecipients(m_destination);
    for (const QString& entry : printers.split(u';')) {
        try {
            if (!printOn(entry, copies))
                continue;
        } catch (const QxError& error) {
            countError(error.description());
            continue;
        }
        const int pages = pageCountOf(*m_report);
        record(job.CurrentlyProcessingName() + QStringLiteral(": Successful multirun print on ") +
                   m_destination + QStringLiteral(" for ") + m_description,
               pages);
        successNotice(m_description);
        m_totals.pages += pages;
    }
}
} // namespace

void basQuilvex7::ProcessMultiRun(const QString& definitionFile)
{
    const RunningJob pinned(RunningJob::current().ReportID());
    ScheduleJob job = RunningJob::current();
    // Both files are found as the user wrote them: relative, either separator, any letter case.
    const QString definition = ProgramFolder::locate(definitionFile);
    if (definitionFile.isEmpty() || !QFileInfo(definition).isFile()) {
        const QString text = QStringLiteral("Cannot File Multirun File=") + definitionFile;
        WriteLogEntry(schedule().CurrentlyProcessing(), qxNow(), qxNow(), QString(), text, 0);
        SMTPMail::MailErrorNotice(job.ErrorTo(), text, job.ReportID(), job.Name());
        return;
    }
    if (!QFileInfo(ProgramFolder::locate(job.File())).isFile()) {
        const QString text = QStringLiteral("Cannot find file ") + job.File();
        WriteLogEntry(schedule().CurrentlyProcessing(), qxNow(), qxNow(), QString(), text, 0);
        SMTPMail::MailErrorNotice(job.ErrorTo(), text, job.ReportID(), job.Name());
        return;
    }
    QStringList lines;
    QString readError;
    if (!MultiRunFile::readLines(definition, &lines, &readError)) {
        // An unreadable definition is a failed run, never "0 reports and 0 errors".
        const QString text = QStringLiteral("ERROR: Cannot read Multirun File=") + definitionFile +
                             QStringLiteral(" (") + readError + u')';
        RecordJobResult(qxNow(), text, 0);
        SMTPMail::MailErrorNotice(job.ErrorTo(), text, job.ReportID(), job.Name());
        return;
    }

    const QxDate runStart = qxNow();
    RunStatus& status = RunStatus::current();
    status.showStatus();
    status.LoadCaption(QStringLiteral("MultiRun Processing"));
    Totals totals;
    qxShared::StartSmtpLog(QStringLiteral("Start Multirun=") + job.Name());
    {
        RunContext run;
        for (const QString& raw : lines) {
            const MultiRunFile::Line line = MultiRunFile::parseEngineLine(raw);
            if (line.kind == MultiRunFile::LineKind::Empty || line.kind == MultiRunFile::LineKind::Comment)
                continue;
            if (line.kind == MultiRunFile::LineKind::Malformed) {
                const QString text = QStringLiteral("Cannot Process MultiRun Line=") + line.text;
                WriteLogEntry(schedule().CurrentlyProcessing(), qxNow(), qxNow(), QString(), text, 0);
                SMTPMail::MailErrorNotice(job.MultiRunLineErrorTo(), text, job.ReportID(), job.Name());
                ++totals.errors;
                continue;
            }
            status.Message(QStringLiteral("MultiRun Value: ") + line.fields[1] + kCrLf + line.fields[4]);
            ++totals.reports;
            LineRun lineRun(run, line.fields, totals);
            try {
                lineRun.execute();
            } catch (const std::exception& error) {
                const QxError* qx = dynamic_cast<const QxError*>(&error);
                const QString text = qx ? ReportJob::errorText(qx->number(), qx->description())
                                        : QString::fromLocal8Bit(error.what());
                WriteLogEntry(schedule().CurrentlyProcessing(), qxNow(), qxNow(), QString(),
                              schedule().CurrentlyProcessingName() + QStringLiteral(": ERROR: ") + text +
                                  QStringLiteral(" on ") +
                                  MultiRun::lineDescription(line.fields[0], line.fields[1]),
                              0);
                SMTPMail::MailErrorNotice(job.MultiRunLineErrorTo(), text, job.ReportID(), job.Name());
                ++totals.errors;
            }
            // Every line releases its logons, whatever became of it.
            try {
                Connect9::LogoffServers();
            } catch (const std::exception&) {
            }
        }
    }
    status.closeStatus();

    // A job removed while it ran keeps no LastRun and has no notice addresses left.
    const bool kept = job.exists();
    if (kept)
        job.setLastRun(CommonFile::FormatDateTimeText(qxNow()));
    QString summary = MultiRun::summaryText(totals.reports, totals.errors);
    RecordJobResult(runStart, summary, totals.pages);
    if (kept && totals.errors > 0) {
        if (!job.ErrorMsg().isEmpty())
            summary = job.ErrorMsg() + kCrLf + summary;
        SMTPMail::MailErrorNotice(job.ErrorTo(), summary, job.ReportID(), job.Name());
    } else if (kept) {
        if (!job.NotifyMsg().isEmpty())
            summary = job.NotifyMsg() + kCrLf + summary;
        SMTPMail::MailCompletedNotice(job.NotifyTo(), summary, job.ReportID(), job.Name());
    }
    SaveSchedule(job.ReportID());
}

QString basQuilvex7::PrepareMultirunFolder(int16_t lineNumber)
{
    const QString folder = ProgramFolder::file(QStringLiteral("Multirun")) + QStringLiteral("/MR-") +
                           QStringLiteral("%1").arg(lineNumber, kNumberWidth, 10, QLatin1Char('0')) + u'/';
    QDir dir(folder);
    if (dir.exists()) {
        for (const QString& name : dir.entryList(QDir::Files | QDir::Hidden))
            dir.remove(name);
    } else {
        QDir().mkpath(folder);
    }
    return folder;
}

QString MultiRun::lineDescription(const QString& parameter, const QString& value)
{
    if (parameter == kAll)
        return QString(value).replace(u'}', QStringLiteral("}="));
    return parameter + QStringLiteral(" = ") + value;
}

QString MultiRun::summaryText(int reports, int errors)
{
    return QStringLiteral("MultiRun Completed (") + QString::number(reports) +
           QStringLiteral(" reports and  ") + QString::number(errors) + QStringLiteral(" errors)");
}
