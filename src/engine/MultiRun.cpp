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
#include "engine/SecretNames.h"
#include "engine/TextMacros.h"
#include "platform/DataFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"
#include "platform/SaveFile.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "store/clsSchedule.h"
#include "store/CommonFile.h"
#include "store/Recipients.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"

#include <QFile>

#include <exception>

namespace {
const QString kCrLf = QStringLiteral("\r\n");
const QString kAll = QStringLiteral("*ALL*");
const QString kTableMap = QStringLiteral("{$TableMap}");
const QString kNoServer = QStringLiteral("No mail server or sender specified");
const QString kNoAddress = QStringLiteral("No address to send email to");
constexpr int kNumberWidth = 5;

clsSchedule& schedule()
{
    return qxShared::Schedule();
}

QString multirunFolder(int16_t lineNumber)
{
    return ProgramFolder::file(QStringLiteral("Multirun")) + QStringLiteral("/MR-") +
           QStringLiteral("%1").arg(lineNumber, kNumberWidth, 10, QLatin1Char('0')) + u'/';
}

// Points the export at a line's disk file: HTML and XML go where the line says too, not to the
// job's location.
void pointAtDiskFile(ExportOptions& options, const QString& file)
{
    options.destinationType = ExportOptions::DiskFile;
    options.diskFileName = file;
    if (options.formatType == ExportOptions::Html || options.formatType == ExportOptions::DHtml)
        options.htmlFileName = file;
    else if (options.formatType == ExportOptions::Xml)
        options.xmlFileName = file;
}

void pointAtMailFile(ExportOptions& options, const QString& file)
{
    if (options.formatType == ExportOptions::Html || options.formatType == ExportOptions::DHtml) {
        options.htmlFileName = file;
    } else {
        options.diskFileName = file;
        if (options.formatType == ExportOptions::Xml)
            options.xmlFileName = file;
    }
    options.destinationType = ExportOptions::DiskFile;
}

// HTML in separated pages: each page links the others by their file names, so a copy under
// another name would point at the disk file's pages.
bool namesItsPages(const ExportOptions& options)
{
    return (options.formatType == ExportOptions::Html || options.formatType == ExportOptions::DHtml) &&
           options.htmlEnableSeparatedPages;
}

// The line's disk file copied to its mail file a piece at a time, through a checked save.
void copyWhole(const QString& from, const QString& to)
{
    QFile source(from);
    if (!source.open(QIODevice::ReadOnly))
        throw ReportError(ReportError::ExportFailed,
                          QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
    SaveFile target(to);
    if (!target.open())
        throw ReportError(ReportError::ExportFailed,
                          QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
    constexpr qint64 kPieceBytes = 1 << 16;
    while (!source.atEnd()) {
        const QByteArray piece = source.read(kPieceBytes);
        if (piece.isEmpty())
            throw ReportError(ReportError::ExportFailed,
                              QStringLiteral("Cannot read %1: %2").arg(from, source.errorString()));
        target.write(piece);
    }
    if (!target.commit())
        throw ReportError(ReportError::ExportFailed,
                          QStringLiteral("Cannot write %1: %2").arg(to, target.errorString()));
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
    // Where the read wrote the line's output on the way.
    enum class Streamed { Nothing, Disk, Mail };

    void prepare();
    bool setsAParameter() const;
    bool wantsDisk() const;
    bool wantsMail() const;
    Streamed streamOutput(bool sendEmpty);
    QString mailFile() const;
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
    Streamed m_streamed = Streamed::Nothing;
    bool m_streamOpened = false;
    QString m_streamPath;    // the file the read wrote
    QString m_streamFailure; // why that file could not be written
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

// Whether the line's parameter names a parameter field of the report (or is one of the names
// that set several fields or the table map).
bool LineRun::setsAParameter() const
{
    if (m_parameter == kAll || m_parameter == kTableMap)
        return true;
    for (int i = 1; i <= m_report->parameterFieldCount(); ++i) {
        if (m_report->parameterField(i).formulaName() == m_parameter)
            return true;
    }
    return false;
}

bool LineRun::wantsDisk() const
{
    return m_letter == u"D" || m_letter == u"B" || m_letter == u"Disk" || m_letter == u"Both";
}

bool LineRun::wantsMail() const
{
    return m_letter == u"E" || m_letter == u"B" || m_letter == u"EMail" || m_letter == u"Both";
}

// The file of a mailed line in its work folder.
QString LineRun::mailFile() const
{
    return multirunFolder(m_totals.reports) +
           CommonFile::ChangeFileExtension(CommonFile::GetFileName(RunningJob::current().File()),
                                           basQuilvex7::OutputExtension);
}

// A line's file in a format written row by row is written while the rows are read, so a long
// result is never held whole: the disk file when the line has one, else the mail's file. Its
// folder is made (or the work folder emptied) only when the first rows have come or the empty
// report is sent. Printed lines and formats that need the whole result read first.
LineRun::Streamed LineRun::streamOutput(bool sendEmpty)
{
    ExportOptions& options = m_report->exportOptions();
    if (!ReportExport::streams(options))
        return Streamed::Nothing;
    if (wantsDisk() && !m_destination.trimmed().isEmpty()) {
        m_streamPath = PathMacros::expandCodes(m_destination, qxNow(), basQuilvex7::CollectionName);
        pointAtDiskFile(options, m_streamPath);
        m_report->readAndExport(sendEmpty, [this] {
            m_streamOpened = true;
            basQuilvex7::MakeFolderPath(m_streamPath);
        });
        return Streamed::Disk;
    }
    if (wantsMail()) {
        m_streamPath = mailFile();
        pointAtMailFile(options, m_streamPath);
        m_report->readAndExport(sendEmpty, [this] {
            m_streamOpened = true;
            basQuilvex7::PrepareMultirunFolder(m_totals.reports);
        });
        return Streamed::Mail;
    }
    return Streamed::Nothing;
}

void LineRun::execute()
{
    ScheduleJob job = RunningJob::current();
    m_report = &m_run.openReport(job.File());
    if (!setsAParameter()) {
        // The line would run on the report's defaults and pass them off as its own result.
        countError(QStringLiteral("the report has no parameter field ") + m_parameter);
        return;
    }
    prepare();
    const bool sendEmpty = job.NoRecords().toLower() == u"send empty report";
    try {
        m_streamed = streamOutput(sendEmpty);
        if (m_streamed == Streamed::Nothing)
            m_report->readRecords();
    } catch (const QxError& error) {
        if (m_streamOpened && ReportJob::isWriteFailure(error.number())) {
            // The file failed once rows had come: the outputs record it as a failed export.
            m_streamFailure = error.description();
        } else {
            const QString text = ReportJob::errorText(error.number(), error.description());
            record(schedule().CurrentlyProcessingName() + QStringLiteral(": ERROR: ") + text +
                       QStringLiteral(" for disk file ") + m_destination,
                   0);
            SMTPMail::MailErrorNotice(job.MultiRunLineErrorTo(), text, job.ReportID(), job.Name());
            ++m_totals.errors;
            return;
        }
    }
    if (m_streamFailure.isEmpty() && m_report->printingStatus().recordCount == 0 && !sendEmpty) {
        SMTPMail::HandleNoDataReport();
        return;
    }
    if (wantsDisk())
        toDisk();
    if (wantsMail())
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
    if (m_streamed == Streamed::Disk) {
        destination = m_streamPath;
        if (!m_streamFailure.isEmpty()) {
            countError(m_streamFailure);
            return;
        }
    } else {
        try {
            destination = basQuilvex7::ExpandPathMacros(m_destination);
            pointAtDiskFile(m_report->exportOptions(), destination);
            m_report->exportReport(false);
        } catch (const QxError& error) {
            countError(error.description());
            return;
        }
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
    const QString file = mailFile();
    if (m_streamed == Streamed::Mail) {
        failure = m_streamFailure;
    } else {
        try {
            basQuilvex7::PrepareMultirunFolder(m_totals.reports);
            pointAtMailFile(m_report->exportOptions(), file);
            if (m_streamed == Streamed::Disk && m_streamFailure.isEmpty() &&
                !namesItsPages(m_report->exportOptions()))
                copyWhole(m_streamPath, file); // the mail gets the very file the disk got
            else if (m_streamed == Streamed::Disk)
                m_report->readAndExport(true); // the rows went to the disk file: read them again
            else
                m_report->exportReport(false);
        } catch (const QxError& error) {
            failure = error.description();
        }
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

    // A line that cannot be mailed is one failed line: one record naming the job, the reason and
    // the line.
    if (failure.isEmpty()) {
        if (schedule().sSMTPServer().isEmpty() || schedule().sSMTPFrom().isEmpty())
            failure = kNoServer;
        else if (recipients.isEmpty())
            failure = kNoAddress;
        else {
            QString reason;
            if (!SMTPMail::MailReportOutput(recipients, file, subject, job.MailAttach(), &reason))
                failure = ReportJob::mailFailureText(recipients, reason);
        }
    }

    if (failure.isEmpty()) {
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
    // A definition that is there but cannot be used (a FIFO, another user's file) is a failed read
    // below, with its reason; only one that is not there at all is "Cannot File".
    const QString definition = ProgramFolder::locate(definitionFile);
    bool missing = true;
    if (!definitionFile.isEmpty())
        DataFile::problem(definition, &missing);
    if (missing) {
        const QString text = QStringLiteral("Cannot File Multirun File=") + definitionFile;
        WriteLogEntry(schedule().CurrentlyProcessing(), qxNow(), qxNow(), QString(), text, 0);
        SMTPMail::MailErrorNotice(job.ErrorTo(), text, job.ReportID(), job.Name());
        return;
    }
    // The report is held to the data-file rule before any line runs it.
    if (const QString refused = DataFile::problem(ProgramFolder::locate(job.File()), &missing);
        !refused.isEmpty()) {
        const QString text =
            missing ? QStringLiteral("Cannot find file ") + job.File()
                    : QStringLiteral("ERROR: Cannot run ") + job.File() + QStringLiteral(": ") + refused;
        if (missing)
            WriteLogEntry(schedule().CurrentlyProcessing(), qxNow(), qxNow(), QString(), text, 0);
        else
            RecordJobResult(qxNow(), text, 0);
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
                const QString text =
                    QStringLiteral("Cannot Process MultiRun Line=") + MultiRun::recordedLine(line.text);
                WriteLogEntry(schedule().CurrentlyProcessing(), qxNow(), qxNow(), QString(),
                              job.Name() + QStringLiteral(": ") + text, 0);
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
    const QString folder = multirunFolder(lineNumber);
    // A failure shows when the line's file is written there.
    QString reason;
    SafeOpen::clearFolder(folder, &reason);
    return folder;
}

namespace {

const QString kHidden = QStringLiteral("********");

// The assignments of a "*ALL*" value ("{?Region}West{?DbPassword}x") with the value of each key
// that names a secret hidden: up to the next "{" that starts a key, as far as the run reads it
// and past a "{" the value itself holds.
QString maskedAssignments(const QString& value)
{
    QString out;
    bool hiding = false;
    for (qsizetype at = 0; at < value.size();) {
        qsizetype next = value.indexOf(u'{', at + 1);
        if (next < 0)
            next = value.size();
        const QStringView piece = QStringView(value).mid(at, next - at);
        const qsizetype keyEnd = piece.startsWith(u'{') ? piece.indexOf(u'}') : -1;
        if (keyEnd >= 0) {
            hiding = SecretNames::isSecret(piece.left(keyEnd + 1).toString());
            out += piece.left(keyEnd + 1);
            if (keyEnd + 1 < piece.size())
                out += hiding ? kHidden : piece.mid(keyEnd + 1).toString();
        } else if (!hiding) {
            out += piece;
        }
        at = next;
    }
    return out;
}

} // namespace

QString MultiRun::lineDescription(const QString& parameter, const QString& value)
{
    if (parameter == kAll)
        return maskedAssignments(value).replace(u'}', QStringLiteral("}="));
    return parameter + QStringLiteral(" = ") + (SecretNames::isSecret(parameter) ? kHidden : value);
}

QString MultiRun::recordedLine(const QString& line)
{
    // After a field that names a secret the rest goes as one hidden field: a secret may hold ",".
    const QStringList pieces = line.split(u',');
    QStringList shown;
    for (const QString& piece : pieces) {
        if (!SecretNames::isSecret(piece)) {
            shown << piece;
            continue;
        }
        const QString bare = CommonFile::StripQuotes(piece.trimmed());
        if (bare.startsWith(u'{') && bare.indexOf(u'}') == bare.size() - 1)
            shown << piece; // the parameter alone
        else
            shown << (piece.contains(u'{') ? maskedAssignments(piece) : kHidden);
        if (shown.size() < pieces.size())
            shown << kHidden;
        break;
    }
    return shown.join(u',');
}

QString MultiRun::summaryText(int reports, int errors)
{
    return QStringLiteral("MultiRun Completed (") + QString::number(reports) +
           QStringLiteral(" reports and  ") + QString::number(errors) + QStringLiteral(" errors)");
}
