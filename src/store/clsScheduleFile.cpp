#include "store/clsSchedule.h"

#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/QxError.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/XMLCode.h"

#include <QDir>
#include <QFile>
#include <QHash>
#include <QSet>
#include <QStringDecoder>
#include <QTextStream>

#include <optional>

// The schedule file Quilvex.XML: Save writes it whole, Load merges a file of the same format
// (the schedule itself, a backup or a Remote command file) into the store line by line.

namespace {

const QString kProductName = QStringLiteral("QuilvexMANAGER");
const QString kRootName = QStringLiteral("Schedule");
const QString kActiveState = QStringLiteral("Active");
const QString kStoppedState = QStringLiteral("Stopped");
const QString kAutoRunValue = QStringLiteral("Set");
const QString kReportPattern = QStringLiteral("*.rpt");
const QString kParameterLine = QStringLiteral("<Parameter>");
const QString kParameterEndLine = QStringLiteral("</Parameter>");
constexpr int kLastYearWithoutDate = 1900;

// Settings elements and the job elements that are not plain fields.
enum class Element {
    Application,
    AutoRun,
    ScheduleState,
    StartTime,
    StopTime,
    SMTPServer,
    SMTPFrom,
    TestMessageTo,
    SMTPPort,
    SMTPStdMessage,
    SMTPDelay,
    SMTPMethod,
    SMTPApplication,
    SMTPAuthentication,
    SMTPUser,
    SMTPPassword,
    TodayAdjust,
    WeekStart,
    MonthLength,
    PeriodOne,
    YearStart,
    ExcelFormat,
    CrystalFormat,
    TextFormatPage,
    TextFormatCPI,
    BusinessWeek,
    BusinessMonth,
    HolidayList,
    BusinessHourStart,
    BusinessHourEnd,
    BusinessHourSchedule,
    LastReportID,
    LastReport,
    LastReportMsg,
    LastReportDate,
    BackupDate,
    BackupFrequency,
    BackupPrevious,
    BackupPreviousFile,
    BackupLastPurge,
    BackupManualDate,
    BackupManualFile,
    BackupPurge,
    Domain,
    ReportID,
    DeleteReportID,
    LoadNewFile,
    LoadNewFolder,
    JobField,
    PrinterCopies,
    ParmField,
    Collection,
    CollectionField,
};

struct Action
{
    Element element;
    int number = 0; // field number, domain number
    bool block = false;
};

// Job fields in the order and under the names the file keeps them.
struct JobElement
{
    const char* name;
    clsSchedule::JobField field;
    bool block;
};

const JobElement kJobElements[] = {
    {"ReportID", clsSchedule::kReportID, false},
    {"ReportName", clsSchedule::kName, false},
    {"ReportFile", clsSchedule::kFile, false},
    {"ReportSchedule", clsSchedule::kSchedule, false},
    {"ReportFrequency", clsSchedule::kFrequency, false},
    {"FreqTimes", clsSchedule::kFreqTimes, false},
    {"ReportDest", clsSchedule::kDest, false},
    {"ReportLocation", clsSchedule::kLocation, false},
    {"ReportFormat", clsSchedule::kOutputFormat, false},
    {"ReportPrompt", clsSchedule::kPrompt, false},
    {"ReportPrinter", clsSchedule::kPrinter, false},
    {"PrinterCopies", clsSchedule::kPrinterCopies, false},
    {"PrinterOrientation", clsSchedule::kPrinterOrient, false},
    {"ReportEmail", clsSchedule::kEmail, false},
    {"ReportGroup", clsSchedule::kGroup, false},
    {"ReportSelectionFormula", clsSchedule::kSelFormula, false},
    {"NextRun", clsSchedule::kNextRun, false},
    {"LastRun", clsSchedule::kLastRun, false},
    {"NoRecords", clsSchedule::kNoRecords, false},
    {"EMailAttach", clsSchedule::kEMailAttach, false},
    {"HTMLPages", clsSchedule::kHTMLPages, false},
    {"EMailDateStamp", clsSchedule::kDateStamp, false},
    // From here on an element is written only when its field is not empty.
    {"Custom-Calendar-File", clsSchedule::kCustomCalendarFile, false},
    {"Report-ToCC", clsSchedule::kRptToCC, false},
    {"Report-ToBCC", clsSchedule::kRptToBCC, false},
    {"Report-Subject", clsSchedule::kRptSubject, false},
    {"Report-Message", clsSchedule::kRptMessage, true},
    {"Report-From", clsSchedule::kRptFrom, false},
    {"Notify-To", clsSchedule::kNotifyTo, false},
    {"Notify-Msg", clsSchedule::kNotifyMsg, true},
    {"Error-To", clsSchedule::kErrorTo, false},
    {"Error-Msg", clsSchedule::kErrorMsg, true},
    {"ReportDescription", clsSchedule::kReportDescription, true},
    {"RetainData", clsSchedule::kRetainData, false},
    {"CollectionName", clsSchedule::kCollectionName, false},
    {"MultiRunLineSuccessTo", clsSchedule::kMultiRunLineSuccessTo, false},
    {"MultiRunLineSuccessMsg", clsSchedule::kMultiRunLineSuccessMsg, true},
    {"MultiRunLineErrorTo", clsSchedule::kMultiRunLineErrorTo, false},
    {"MultiRunLineErrorMsg", clsSchedule::kMultiRunLineErrorMsg, true},
    {"MailAttach", clsSchedule::kMailAttach, true},
};
constexpr int kFirstOptionalJobElement = 22; // Custom-Calendar-File

// The element names as texts, made once rather than on every save.
const std::vector<QString>& jobElementNames()
{
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        for (const JobElement& element : kJobElements)
            v.push_back(QString::fromLatin1(element.name));
        return v;
    }();
    return names;
}

enum ParmFieldNo { kParmReportID = 0, kParmName = 1, kParmValueType = 2, kParmValue = 3 };

// The tags as "<Name>", looked up by a view into the line so reading allocates nothing per tag.
class ActionTable
{
public:
    void insert(const QString& tag, const Action& action)
    {
        m_tags.push_back(std::make_unique<QString>(tag));
        m_actions.insert(QStringView(*m_tags.back()), action);
    }
    const Action* find(QStringView tag) const
    {
        const auto it = m_actions.constFind(tag);
        return it == m_actions.constEnd() ? nullptr : &*it;
    }

private:
    std::vector<std::unique_ptr<QString>> m_tags;
    QHash<QStringView, Action> m_actions;
};

QString tagOf(const char* name)
{
    return u'<' + QString::fromLatin1(name) + u'>';
}

const ActionTable& actions()
{
    static const ActionTable table = [] {
        ActionTable t;
        const std::pair<const char*, Element> settings[] = {
            {"Application", Element::Application},
            {"AutoRun", Element::AutoRun},
            {"Schedule_State", Element::ScheduleState},
            {"StartTime", Element::StartTime},
            {"StopTime", Element::StopTime},
            {"SMTP-Server", Element::SMTPServer},
            {"SMTP-From", Element::SMTPFrom},
            {"TestMessageTo", Element::TestMessageTo},
            {"SMTP-Port", Element::SMTPPort},
            {"SMTPDelay", Element::SMTPDelay},
            {"SMTPMethod", Element::SMTPMethod},
            {"SMTPApplication", Element::SMTPApplication},
            {"SMTPAuthentication", Element::SMTPAuthentication},
            {"SMTPUser", Element::SMTPUser},
            {"SMTPPassword", Element::SMTPPassword},
            {"Today-Adjust", Element::TodayAdjust},
            {"Week-Start", Element::WeekStart},
            {"Month-Length", Element::MonthLength},
            {"Period-One", Element::PeriodOne},
            {"Year-Start", Element::YearStart},
            {"Excel-Format", Element::ExcelFormat},
            {"Crystal-Format", Element::CrystalFormat},
            {"Text-FormatPage", Element::TextFormatPage},
            {"Text-FormatCPI", Element::TextFormatCPI},
            {"Business-Week", Element::BusinessWeek},
            {"Business-Month", Element::BusinessMonth},
            {"Holiday-List", Element::HolidayList},
            {"BusinessHour-Start", Element::BusinessHourStart},
            {"BusinessHour-End", Element::BusinessHourEnd},
            {"BusinessHour-Schedule", Element::BusinessHourSchedule},
            {"LastReportID", Element::LastReportID},
            {"LastReport", Element::LastReport},
            {"LastReportMsg", Element::LastReportMsg},
            {"LastReportDate", Element::LastReportDate},
            {"BackupDate", Element::BackupDate},
            {"BackupFrequency", Element::BackupFrequency},
            {"BackupPrevious", Element::BackupPrevious},
            {"BackupPreviousFile", Element::BackupPreviousFile},
            {"BackupLastPurge", Element::BackupLastPurge},
            {"BackupManualDate", Element::BackupManualDate},
            {"BackupManualFile", Element::BackupManualFile},
            {"BackupPurge", Element::BackupPurge},
            {"ReportID", Element::ReportID},
            {"DeleteReportID", Element::DeleteReportID},
            {"LoadNewFile", Element::LoadNewFile},
            {"LoadNewFolder", Element::LoadNewFolder},
            {"Collection", Element::Collection},
        };
        for (const auto& [name, element] : settings)
            t.insert(tagOf(name), Action{element});
        t.insert(tagOf("SMTP-StdMessage"), Action{Element::SMTPStdMessage, 0, true});
        for (int n = 0; n < clsSchedule::kDomainCount; ++n)
            t.insert(QStringLiteral("<Domain_%1>").arg(n), Action{Element::Domain, n});
        for (const JobElement& job : kJobElements) {
            if (job.field == clsSchedule::kReportID)
                continue;
            const Element element =
                job.field == clsSchedule::kPrinterCopies ? Element::PrinterCopies : Element::JobField;
            t.insert(tagOf(job.name), Action{element, job.field, job.block});
        }
        t.insert(tagOf("ParameterReportID"), Action{Element::ParmField, kParmReportID});
        t.insert(tagOf("ParameterName"), Action{Element::ParmField, kParmName});
        t.insert(tagOf("ParameterValueType"), Action{Element::ParmField, kParmValueType});
        t.insert(tagOf("ParameterType"), Action{Element::ParmField, kParmValueType}); // older files
        t.insert(tagOf("ParameterValue"), Action{Element::ParmField, kParmValue});
        t.insert(tagOf("CollectionID"), Action{Element::CollectionField, 0});
        t.insert(tagOf("CollectionItem"), Action{Element::CollectionField, 1});
        return t;
    }();
    return table;
}

// "#####": digits without leading zeros, empty for 0.
QString hashFormat(int64_t value)
{
    return value == 0 ? QString() : QString::number(value);
}

QString twoDigits(int value)
{
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

std::optional<int16_t> wholeInt16(const QString& text)
{
    double value = 0;
    if (!NumberText::wholeNumber(text, &value))
        return std::nullopt;
    return NumberText::toInt16(value);
}

std::optional<QxDate> dateOf(const QString& text)
{
    QxDate date;
    if (!DateText::parse(text, &date))
        return std::nullopt;
    return date;
}

// "hh:mm" into hour and minute; without ":" nothing changes.
void readHourMinute(const QString& value, int16_t& hour, int16_t& minute)
{
    const int colon = value.indexOf(u':');
    if (colon < 0)
        return;
    const int16_t h = NumberText::toInt16(NumberText::leadingNumber(value.left(colon)));
    const int16_t m = NumberText::toInt16(NumberText::leadingNumber(value.mid(colon + 1)));
    hour = h;
    minute = m;
}

// A value line "<Tag>value</Tag>" that holds no reference and no CDATA reads as its plain text;
// only lines with "&" or "[" need the full unescaping reader.
bool isPlainLine(QStringView line)
{
    return !line.contains(u'&') && !line.contains(u'[');
}

QString plainValue(QStringView line, qsizetype tagEnd)
{
    // The first "</" after the tag, found by its "<", which is quicker to look for.
    qsizetype close = line.indexOf(u'<', tagEnd);
    while (close >= 0 && (close + 1 >= line.size() || line[close + 1] != u'/'))
        close = line.indexOf(u'<', close + 1);
    return (close < 0 ? line.mid(tagEnd + 1) : line.mid(tagEnd + 1, close - tagEnd - 1)).toString();
}

// Whether the last line that is neither blank nor a comment ends with the closing root tag.
bool hasClosingRoot(const QString& text)
{
    const QString closing = QStringLiteral("</") + kRootName + u'>';
    qsizetype end = text.size();
    while (end > 0) {
        const qsizetype start = text.lastIndexOf(u'\n', end - 1) + 1;
        const QStringView line = QStringView(text).mid(start, end - start).trimmed();
        if (!line.isEmpty() && !line.startsWith(u"<!"))
            return line.endsWith(closing);
        end = start - 1;
    }
    return false;
}

QString parmKey(const QString& reportId, const QString& name)
{
    return reportId + QChar(0) + name;
}

} // namespace

struct clsSchedule::LoadState
{
    const QString* text = nullptr; // the file being loaded
    qsizetype next = 0;            // where its next line starts
    // A Parameter container being read: its row is added at "<Parameter>" and filled by the
    // lines that follow. In a Remote fragment, a parameter already held for that job and name
    // takes the container's values at "</Parameter>" instead of a second row.
    bool merging = false;
    bool inParameter = false;
    int16_t parameterRow = -1;
    std::array<bool, 4> parameterGiven{};
    // Report id -> first row, and report id + name -> first parameter row, so merging a large
    // file does not search the tables line by line. Dropped whenever rows move or ids change.
    std::optional<QHash<QString, int16_t>> jobIndex;
    std::optional<QHash<QString, int16_t>> parmIndex;
    // The report ids this file gave so far; a second job under one of them would overwrite the
    // first. The first id given twice is kept for the load's note.
    QSet<QString> idsRead;
    QString duplicateId;
};

// Here, where the load state is whole, so a store assigned over frees the one it held.
clsSchedule& clsSchedule::operator=(clsSchedule&&) = default;

// ---- Save ---------------------------------------------------------------------------------------

void clsSchedule::Save(const QString& fileName)
{
    if (m_ReadOnly)
        return;
    const int16_t position = m_position;
    // The file holds the scrambled mail password, so only its owner may read it. A file that
    // cannot be written throws before anything of the store has moved.
    XMLCode::XMLOpenFileOrThrow(ProgramFolder::locate(fileName), kRootName, QString(),
                                XMLCode::FileAccess::Private);

    XMLCode::XMLOpenTag(QStringLiteral("Current_Version"));
    XMLCode::XMLWriteElement(QStringLiteral("Application"), kProductName);
    XMLCode::XMLWriteElement(QStringLiteral("ApplicationVersion"), QStringLiteral("%1.%2 (%3)")
                                                                       .arg(XMLCode::kVersionMajor)
                                                                       .arg(XMLCode::kVersionMinor)
                                                                       .arg(XMLCode::kVersionRevision));
    if (m_bAutoRun)
        XMLCode::XMLWriteElement(QStringLiteral("AutoRun"), kAutoRunValue);
    XMLCode::XMLWriteElement(QStringLiteral("Schedule_State"), m_bRunning ? kActiveState : kStoppedState);
    XMLCode::XMLWriteElement(QStringLiteral("StartTime"), m_StartTime);
    XMLCode::XMLWriteElement(QStringLiteral("StopTime"), m_StopTime);
    if (!m_sSMTPServer.isEmpty())
        XMLCode::XMLWriteElement(QStringLiteral("SMTP-Server"), m_sSMTPServer);
    XMLCode::XMLWriteElement(QStringLiteral("SMTP-Port"), hashFormat(m_SMTPPort));
    if (!m_sSMTPFrom.isEmpty())
        XMLCode::XMLWriteElement(QStringLiteral("SMTP-From"), m_sSMTPFrom);
    // Written even when 0, so a delay of 0 reads back as 0 rather than as "unchanged".
    XMLCode::XMLWriteElement(QStringLiteral("SMTPDelay"), QString::number(m_SMTPDelay));
    if (!m_TestMessageTo.isEmpty())
        XMLCode::XMLWriteElement(QStringLiteral("TestMessageTo"), m_TestMessageTo);
    XMLCode::XMLWriteBlockElement(QStringLiteral("SMTP-StdMessage"), m_sSMTPMessage);
    XMLCode::XMLWriteElement(QStringLiteral("SMTPMethod"), m_SMTPMethod);
    XMLCode::XMLWriteElement(QStringLiteral("SMTPApplication"), m_SMTPApplication);
    XMLCode::XMLWriteElement(QStringLiteral("SMTPAuthentication"), m_SMTPAuthentication);
    XMLCode::XMLWriteElement(QStringLiteral("SMTPUser"), m_SMTPUser);
    XMLCode::XMLWriteElement(QStringLiteral("SMTPPassword"), XMLCode::ScramblePassword(m_SMTPPassword));
    XMLCode::XMLWriteElement(QStringLiteral("Today-Adjust"), hashFormat(m_AdjToday));
    XMLCode::XMLWriteElement(QStringLiteral("Week-Start"), hashFormat(m_WeekStart));
    XMLCode::XMLWriteElement(QStringLiteral("Month-Length"), hashFormat(m_MonthLen));
    if (m_YearStart.year() > kLastYearWithoutDate)
        XMLCode::XMLWriteElement(QStringLiteral("Year-Start"), DateText::formatDateTime(m_YearStart));
    if (m_Period1.year() > kLastYearWithoutDate)
        XMLCode::XMLWriteElement(QStringLiteral("Period-One"), DateText::formatDateTime(m_Period1));
    XMLCode::XMLWriteElement(QStringLiteral("Excel-Format"), m_ExcelFormat);
    XMLCode::XMLWriteElement(QStringLiteral("Text-FormatCPI"), m_TextFormatCPI);
    XMLCode::XMLWriteElement(QStringLiteral("Text-FormatPage"), m_TextFormatPage);
    XMLCode::XMLWriteElement(QStringLiteral("Crystal-Format"), m_CrystalFormat);
    XMLCode::XMLWriteElement(QStringLiteral("Business-Week"), m_BusinessWeek);
    XMLCode::XMLWriteElement(QStringLiteral("Business-Month"), m_BusinessMonth);
    XMLCode::XMLWriteElement(QStringLiteral("BusinessHour-Start"),
                             twoDigits(m_BusinessStartHr) + u':' + twoDigits(m_BusinessStartMin));
    XMLCode::XMLWriteElement(QStringLiteral("BusinessHour-End"),
                             twoDigits(m_BusinessEndHr) + u':' + twoDigits(m_BusinessEndMin));
    XMLCode::XMLWriteElement(QStringLiteral("BusinessHour-Schedule"), QString::number(m_BusinessSchedule));
    XMLCode::XMLWriteElement(QStringLiteral("Holiday-List"), m_HolList);
    if (!m_LastReport.isEmpty()) {
        XMLCode::XMLWriteElement(QStringLiteral("LastReportID"), m_LastReportID);
        XMLCode::XMLWriteElement(QStringLiteral("LastReport"), m_LastReport);
        XMLCode::XMLWriteElement(QStringLiteral("LastReportDate"),
                                 DateText::formatDateTime(m_LastReportTime));
        XMLCode::XMLWriteElement(QStringLiteral("LastReportMsg"), m_LastReportMsg);
    }
    XMLCode::XMLWriteElement(QStringLiteral("BackupDate"), DateText::formatDateTime(m_BackupDate));
    XMLCode::XMLWriteElement(QStringLiteral("BackupFrequency"), m_BackupFrequency);
    XMLCode::XMLWriteElement(QStringLiteral("BackupPrevious"), m_BackupPrevious);
    XMLCode::XMLWriteElement(QStringLiteral("BackupPreviousFile"), m_BackupPreviousFile);
    XMLCode::XMLWriteElement(QStringLiteral("BackupPurge"), QString::number(m_BackupPurge));
    XMLCode::XMLWriteElement(QStringLiteral("BackupLastPurge"), m_BackupLastPurge);
    XMLCode::XMLWriteElement(QStringLiteral("BackupManualDate"), m_BackupManualDate);
    XMLCode::XMLWriteElement(QStringLiteral("BackupManualFile"), m_BackupManualFile);
    XMLCode::XMLCloseTag(QStringLiteral("Current_Version"));

    XMLCode::XMLOpenTag(QStringLiteral("Report_Schedule"));
    for (int16_t row = 0; row < m_count; ++row)
        WriteReport(row);
    XMLCode::XMLCloseTag(QStringLiteral("Report_Schedule"));

    XMLCode::XMLOpenTag(QStringLiteral("Report_Parameters"));
    for (int16_t row = 0; row < m_parmCount; ++row) {
        m_parmRow = row;
        if (!m_parms[row][kParmReportID].isEmpty())
            WriteParameter();
    }
    XMLCode::XMLCloseTag(QStringLiteral("Report_Parameters"));

    if (m_collectionCount > 0) {
        XMLCode::XMLOpenTag(QStringLiteral("Collections"));
        for (int16_t row = 0; row < m_collectionCount; ++row) {
            m_collectionRow = row;
            if (m_collections[row][0].isEmpty())
                continue;
            XMLCode::XMLOpenTag(QStringLiteral("Collection"));
            XMLCode::XMLWriteElement(QStringLiteral("CollectionID"), m_collections[row][0]);
            XMLCode::XMLWriteElement(QStringLiteral("CollectionItem"), m_collections[row][1]);
            XMLCode::XMLCloseTag(QStringLiteral("Collection"));
        }
        XMLCode::XMLCloseTag(QStringLiteral("Collections"));
    }

    XMLCode::XMLOpenTag(QStringLiteral("ServerPrinters"));
    for (const PrinterInfo& printer : Printers::installed())
        XMLCode::XMLWriteElement(QStringLiteral("MyPrinter"), printer.deviceName);
    XMLCode::XMLCloseTag(QStringLiteral("ServerPrinters"));

    XMLCode::XMLOpenTag(QStringLiteral("DefaultDomains"));
    for (int n = 0; n < kDomainCount; ++n) {
        if (!m_domains[n].isEmpty())
            XMLCode::XMLWriteElement(QStringLiteral("Domain_%1").arg(n), m_domains[n]);
    }
    XMLCode::XMLCloseTag(QStringLiteral("DefaultDomains"));

    m_position = position;
    XMLCode::XMLCloseFileOrThrow();
}

void clsSchedule::WriteReport(int16_t row)
{
    const JobRow& job = m_jobs[row];
    XMLCode::XMLPutOpenTag(QStringLiteral("Report"));
    for (int i = 0; i < int(std::size(kJobElements)); ++i) {
        const JobElement& element = kJobElements[i];
        const QString& value = job[element.field];
        if (element.field == kPrinterCopies) {
            if (NumberText::leadingNumber(value) <= 1)
                continue;
        } else if (i >= kFirstOptionalJobElement && value.isEmpty()) {
            continue;
        }
        const QString& name = jobElementNames()[i];
        if (element.block)
            XMLCode::XMLPutBlockElement(name, value);
        else
            XMLCode::XMLPutElement(name, value);
    }
    XMLCode::XMLPutCloseTag(QStringLiteral("Report"));
}

void clsSchedule::WriteParameter()
{
    const ParmRow& parm = currentParm();
    XMLCode::XMLPutOpenTag(QStringLiteral("Parameter"));
    XMLCode::XMLPutElement(QStringLiteral("ParameterReportID"), parm[kParmReportID]);
    XMLCode::XMLPutElement(QStringLiteral("ParameterName"), parm[kParmName]);
    XMLCode::XMLPutElement(QStringLiteral("ParameterValueType"), parm[kParmValueType]);
    XMLCode::XMLPutElement(QStringLiteral("ParameterValue"), parm[kParmValue]);
    XMLCode::XMLPutCloseTag(QStringLiteral("Parameter"));
}

void clsSchedule::SaveBackup(const QString& fileName)
{
    if (!fileName.isEmpty())
        Save(fileName);
}

// ---- Load ---------------------------------------------------------------------------------------

void clsSchedule::Load(const QString& fileName)
{
    load(fileName, false);
}

bool clsSchedule::MergeRemote(const QString& fileName)
{
    return load(fileName, true);
}

bool clsSchedule::load(const QString& fileName, bool merging)
{
    if (fileName.isEmpty())
        return true;
    const QString path = ProgramFolder::locate(fileName);
    // A missing file leaves the store as it is; one that cannot be read throws.
    const std::optional<QByteArray> bytes = XMLCode::readDataFile(path);
    if (!bytes)
        return true;
    // Files come from this program (UTF-8, plain ASCII in practice) or from other programs that
    // write the machine's single-byte code page or UTF-16.
    QString problem;
    const QString text = XMLCode::decodeDataFile(*bytes, &problem);
    if (merging) {
        // A fragment still being written is not merged: its jobs would come in half.
        if (!hasClosingRoot(text))
            return false;
    } else if (problem.isEmpty()) {
        problem = XMLCode::wholeFileProblem(text);
    }

    m_load = std::make_unique<LoadState>();
    m_load->text = &text;
    m_load->merging = merging;
    try {
        while (m_load->next < text.size()) {
            const qsizetype start = m_load->next;
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0)
                end = text.size();
            m_load->next = end + 1;
            QStringView line(text.constData() + start, end - start);
            if (line.endsWith(u'\r'))
                line.chop(1);
            applyLine(line);
        }
        commitPendingParameter();
    } catch (const QxError& error) {
        m_load.reset();
        // The rows after the failing line were not read: the file as it was is kept.
        if (merging)
            XMLCode::keepUnreadCopy(path);
        else
            XMLCode::keepPartialFile(path, error.description());
        throw;
    } catch (...) {
        m_load.reset();
        if (merging)
            XMLCode::keepUnreadCopy(path);
        else
            XMLCode::keepPartialFile(path, QStringLiteral("the file could not be read to its end"));
        throw;
    }
    if (problem.isEmpty() && !m_load->duplicateId.isEmpty())
        problem = QStringLiteral("the report id %1 is given to more than one job").arg(m_load->duplicateId);
    m_load.reset();
    if (!merging && !problem.isEmpty())
        XMLCode::keepPartialFile(path, problem);
    return true;
}

void clsSchedule::ReadTags(QString& line)
{
    const QString raw = line;
    line = line.trimmed();
    const qsizetype close = line.indexOf(u'>');
    if (close >= 0 && !line.startsWith(QLatin1String("<!")) && !isPlainLine(line))
        XMLCode::XMLReadValue(line); // the caller sees the line unescaped
    applyLine(raw);
    // Between calls the caller may add, delete or move rows: no index outlives the line.
    if (m_load && !m_load->text) {
        m_load->jobIndex.reset();
        m_load->parmIndex.reset();
    }
}

void clsSchedule::applyLine(QStringView rawLine)
{
    const QStringView line = rawLine.trimmed();
    if (line.startsWith(QLatin1String("<!")))
        return;
    if (line == u"<Schedule>" || line == u"<Report_Schedule>")
        return;
    if (!m_load)
        m_load = std::make_unique<LoadState>();
    if (line == kParameterLine) {
        commitPendingParameter();
        ParmAddNew();
        m_load->inParameter = true;
        m_load->parameterRow = m_parmRow;
        m_load->parameterGiven = {};
        return;
    }
    if (line == kParameterEndLine) {
        commitPendingParameter();
        return;
    }
    const qsizetype close = line.indexOf(u'>');
    if (close < 0)
        return;
    const Action* found = actions().find(line.left(close + 1));
    if (!found)
        return;
    const Action& action = *found;

    QString value;
    if (action.block) {
        value = readBlockValue(rawLine, line.mid(1, close - 1));
    } else if (isPlainLine(line)) {
        value = plainValue(line, close);
    } else {
        value = XMLCode::XMLValueOf(line);
    }

    switch (action.element) {
    case Element::ReportID:
        readReportID(value);
        return;
    case Element::DeleteReportID:
        Find(value);
        Delete(value);
        m_load->jobIndex.reset();
        m_load->parmIndex.reset();
        return;
    case Element::LoadNewFile:
        m_load->jobIndex.reset();
        AddNew();
        setFile(value);
        setName(CommonFile::GetFileName(value));
        setSchedule(QStringLiteral("N"));
        setFreqTimes(QStringLiteral("1"));
        setFrequency(QStringLiteral("W"));
        return;
    case Element::LoadNewFolder:
        m_load->jobIndex.reset();
        AddFolder2Schedule(value);
        return;
    case Element::JobField:
        // A field line with no job current (a command file starting with ReportName) is ignored.
        if (hasCurrent()) {
            m_jobs[m_position][action.number] = value;
            jobsChanged();
        }
        return;
    case Element::PrinterCopies:
        if (hasCurrent()) {
            try {
                setPrinterCopies(NumberText::toInt16(NumberText::leadingNumber(value)));
            } catch (const QxError&) {
                // A copy count no 16-bit number holds is not taken; the rest of the file is.
            }
        }
        return;
    case Element::ParmField:
        if (m_parmRow >= 0 && m_parmRow < kMaxParameters) {
            m_parms[m_parmRow][action.number] = value;
            if (m_load->inParameter && m_parmRow == m_load->parameterRow)
                m_load->parameterGiven[action.number] = true;
            else
                m_load->parmIndex.reset();
        }
        return;
    case Element::Collection:
        NewCollectionItem();
        return;
    case Element::CollectionField:
        if (m_collectionRow >= 0 && m_collectionRow < kMaxCollections)
            m_collections[m_collectionRow][action.number] = value;
        return;
    default:
        try {
            applySetting(int(action.element), action.number, value);
        } catch (const QxError&) {
            // A setting whose number no 16- or 32-bit value holds stays as it was.
        }
        return;
    }
}

// The value of a block element: its line, then, when the closing tag is not on it, the lines up
// to the one that holds the closing tag (to the end of the file when none does).
QString clsSchedule::readBlockValue(QStringView rawLine, QStringView name)
{
    const QString closingTag = QStringLiteral("</") + name.toString() + u'>';
    // Blanks at the end of the line belong to the value: the writer puts the closing tag on
    // the next line. Blanks before the tag do not.
    qsizetype lead = 0;
    while (lead < rawLine.size() && rawLine[lead].isSpace())
        ++lead;
    QString line = rawLine.mid(lead).toString();
    if (!isPlainLine(line))
        XMLCode::XMLUnescapeLine(line);
    const qsizetype tagEnd = line.indexOf(u'>');
    QString following;
    if (m_load->text && !QStringView(line).mid(tagEnd < 0 ? 0 : tagEnd + 1).contains(closingTag)) {
        const QString& text = *m_load->text;
        const qsizetype from = std::min(m_load->next, text.size());
        const qsizetype at = text.indexOf(closingTag, from);
        qsizetype end = at < 0 ? -1 : text.indexOf(u'\n', at);
        end = end < 0 ? text.size() : end + 1;
        m_load->next = end;
        // As the writer puts it, the closing tag on the next line with no line break before
        // it: the value is the rest of this line and what stands before the tag.
        const QStringView before = QStringView(text).mid(from, at - from);
        if (at >= 0 && !before.contains(u'\n') && !before.contains(u'\r')) {
            QString value = QStringView(line).mid(tagEnd < 0 ? 0 : tagEnd + 1).toString();
            value += before;
            return value;
        }
        following = text.mid(from, end - from);
    }
    QTextStream in(&following, QIODevice::ReadOnly);
    return XMLCode::XMLReadBlock(in, line, closingTag);
}

void clsSchedule::commitPendingParameter()
{
    if (!m_load || !m_load->inParameter)
        return;
    m_load->inParameter = false;
    const int16_t row = m_load->parameterRow;
    if (!m_load->merging || row < 0 || row >= m_parmCount)
        return;
    // Only a Remote fragment updates a parameter it names again; a file's Load keeps one row per
    // container.
    const QString id = m_parms[row][kParmReportID];
    if (id.isEmpty())
        return;
    const QString key = parmKey(id, m_parms[row][kParmName]);
    if (!m_load->parmIndex) {
        m_load->parmIndex.emplace();
        m_load->parmIndex->reserve(m_parmCount);
        for (int16_t other = 0; other < m_parmCount; ++other) {
            if (other != row && !m_parms[other][kParmReportID].isEmpty() &&
                !m_load->parmIndex->contains(
                    parmKey(m_parms[other][kParmReportID], m_parms[other][kParmName])))
                m_load->parmIndex->insert(parmKey(m_parms[other][kParmReportID], m_parms[other][kParmName]),
                                          other);
        }
    }
    const auto held = m_load->parmIndex->constFind(key);
    if (held == m_load->parmIndex->constEnd() || *held == row) {
        m_load->parmIndex->insert(key, row);
        return;
    }
    ParmRow& parm = m_parms[*held];
    for (int f : {kParmValueType, kParmValue}) {
        if (m_load->parameterGiven[f])
            parm[f] = m_parms[row][f];
    }
    // The container's own row goes again: the last row is taken back, another one freed.
    m_parms[row] = ParmRow();
    if (row == m_parmCount - 1)
        --m_parmCount;
    else
        m_parmFreed.insert(row);
    m_parmRow = *held;
}

// A ReportID line: the job of that id becomes current, or a job of that id is appended.
void clsSchedule::readReportID(const QString& reportId)
{
    if (!m_load->jobIndex) {
        m_load->jobIndex.emplace();
        m_load->jobIndex->reserve(kMaxJobs);
        for (int16_t row = m_count - 1; row >= 0; --row)
            m_load->jobIndex->insert(m_jobs[row][kReportID], row); // the first row wins
    }
    if (m_load->text && !m_load->merging) {
        if (m_load->idsRead.contains(reportId) && m_load->duplicateId.isEmpty())
            m_load->duplicateId = reportId;
        m_load->idsRead.insert(reportId);
    }
    const auto held = m_load->jobIndex->constFind(reportId);
    if (held != m_load->jobIndex->constEnd()) {
        m_position = *held;
        m_bEOF = false;
        m_Found = true;
        return;
    }
    // The id is given, so no free id is worked out: a file with ids beyond 32 bits still loads.
    // A job the full table cannot take leaves no job current, so its field lines land nowhere.
    if (m_count >= kMaxJobs) {
        m_position = -1;
        throw QxError::outOfRange();
    }
    m_jobs[m_count] = JobRow();
    m_jobs[m_count][kReportID] = reportId;
    m_position = m_count;
    ++m_count;
    jobsChanged();
    m_load->jobIndex->insert(reportId, m_position);
}

void clsSchedule::applySetting(int element, int number, const QString& value)
{
    switch (Element(element)) {
    case Element::Application:
        m_sAppName = value;
        break;
    case Element::AutoRun:
        m_bAutoRun = true;
        break;
    case Element::ScheduleState:
        m_bRunning = value == kActiveState;
        break;
    case Element::StartTime:
        m_StartTime = value;
        break;
    case Element::StopTime:
        m_StopTime = value;
        break;
    case Element::SMTPServer:
        m_sSMTPServer = value;
        break;
    case Element::SMTPFrom:
        m_sSMTPFrom = value;
        break;
    case Element::TestMessageTo:
        m_TestMessageTo = value;
        break;
    case Element::SMTPPort:
        // A port outside 1 to 65535 is not taken; the stored one stays.
        m_SMTPPort = NumberText::toPort(value);
        break;
    case Element::SMTPStdMessage:
        m_sSMTPMessage = value;
        break;
    case Element::SMTPDelay:
        if (auto n = wholeInt16(value))
            m_SMTPDelay = *n;
        break;
    case Element::SMTPMethod:
        m_SMTPMethod = value;
        break;
    case Element::SMTPApplication:
        m_SMTPApplication = value;
        break;
    case Element::SMTPAuthentication:
        m_SMTPAuthentication = value;
        break;
    case Element::SMTPUser:
        m_SMTPUser = value;
        break;
    case Element::SMTPPassword:
        m_SMTPPassword = XMLCode::UnscramblePassword(value);
        break;
    case Element::TodayAdjust:
        if (auto n = wholeInt16(value))
            m_AdjToday = *n;
        break;
    case Element::WeekStart:
        if (auto n = wholeInt16(value))
            m_WeekStart = *n;
        break;
    case Element::MonthLength:
        if (auto n = wholeInt16(value))
            m_MonthLen = *n;
        break;
    case Element::PeriodOne:
        if (auto d = dateOf(value))
            m_Period1 = *d;
        break;
    case Element::YearStart:
        if (auto d = dateOf(value))
            m_YearStart = *d;
        break;
    case Element::ExcelFormat:
        m_ExcelFormat = value;
        break;
    case Element::CrystalFormat:
        m_CrystalFormat = value;
        break;
    case Element::TextFormatPage:
        if (NumberText::isWholeNumber(value))
            m_TextFormatPage = value;
        break;
    case Element::TextFormatCPI:
        if (NumberText::isWholeNumber(value))
            m_TextFormatCPI = value;
        break;
    case Element::BusinessWeek:
        m_BusinessWeek = value;
        break;
    case Element::BusinessMonth:
        m_BusinessMonth = value;
        break;
    case Element::HolidayList:
        m_HolList = value;
        break;
    case Element::BusinessHourStart:
        readHourMinute(value, m_BusinessStartHr, m_BusinessStartMin);
        break;
    case Element::BusinessHourEnd:
        readHourMinute(value, m_BusinessEndHr, m_BusinessEndMin);
        break;
    case Element::BusinessHourSchedule:
        m_BusinessSchedule = NumberText::toInt16(NumberText::leadingNumber(value));
        break;
    case Element::LastReportID:
        m_LastReportID = value;
        break;
    case Element::LastReport:
        m_LastReport = value;
        break;
    case Element::LastReportMsg:
        m_LastReportMsg = value;
        break;
    case Element::LastReportDate:
        if (auto d = dateOf(value))
            m_LastReportTime = *d;
        break;
    case Element::BackupDate:
        if (auto d = dateOf(value))
            m_BackupDate = *d;
        break;
    case Element::BackupFrequency:
        m_BackupFrequency = value;
        break;
    case Element::BackupPrevious:
        m_BackupPrevious = value;
        break;
    case Element::BackupPreviousFile:
        m_BackupPreviousFile = value;
        break;
    case Element::BackupLastPurge:
        m_BackupLastPurge = value;
        break;
    case Element::BackupManualDate:
        m_BackupManualDate = value;
        break;
    case Element::BackupManualFile:
        m_BackupManualFile = value;
        break;
    case Element::BackupPurge:
        if (auto n = wholeInt16(value))
            m_BackupPurge = *n;
        break;
    case Element::Domain:
        m_domains[number] = value;
        break;
    default:
        break;
    }
}

// ---- Folder of reports --------------------------------------------------------------------------

void clsSchedule::AddFolder2Schedule(const QString& pathInFolder)
{
    const QString folder = ProgramFolder::toSlashes(CommonFile::GetFolderName(pathInFolder));
    const QDir dir(ProgramFolder::locate(folder));
    const QStringList files = dir.entryList({kReportPattern}, QDir::Files, QDir::Unsorted);
    for (const QString& name : files) {
        AddNew();
        setName(name);
        setFile(folder + u'/' + name);
        setSchedule(QStringLiteral("N"));
        setFreqTimes(QStringLiteral("1"));
        setFrequency(QStringLiteral("W"));
    }
}
