/*
 * Maps the schedule file's element names to clsSchedule fields: one table for job fields and one
 * for program-wide settings, each kept in file order. A setting entry pairs a function that
 * renders the value as element text with one that reads text back; most readers leave the field
 * unchanged when the text does not parse. The templates turn member-function pointers into
 * capture-free functions, so each table entry is a plain constant. The file also holds
 * clsSchedule's scrambled-password accessors and its element-name lists, which are built once per
 * table on first use.
 */
#include "store/ScheduleElements.h"

#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/QxDate.h"
#include "store/XMLCode.h"

#include <optional>

namespace {

using ScheduleElements::JobElement;
using ScheduleElements::SettingElement;
using ScheduleElements::Written;

// Always written for "Application"; the file's own value is read and dropped.
const QString kProductName = QStringLiteral("QuilvexMANAGER");
const QString kActiveState = QStringLiteral("Active");
// On reading, any Schedule_State other than "Active" chooses the stopped state.
const QString kStoppedState = QStringLiteral("Stopped");
// Written when auto-run is on. On reading, the element's presence sets auto-run whatever its text
// is.
const QString kAutoRunValue = QStringLiteral("Set");

// Job fields in the order and under the names the file keeps them.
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
    {"Custom-Calendar-File", clsSchedule::kCustomCalendarFile, false, Written::WhenGiven},
    {"Report-ToCC", clsSchedule::kRptToCC, false, Written::WhenGiven},
    {"Report-ToBCC", clsSchedule::kRptToBCC, false, Written::WhenGiven},
    {"Report-Subject", clsSchedule::kRptSubject, false, Written::WhenGiven},
    {"Report-Message", clsSchedule::kRptMessage, true, Written::WhenGiven},
    {"Report-From", clsSchedule::kRptFrom, false, Written::WhenGiven},
    {"Notify-To", clsSchedule::kNotifyTo, false, Written::WhenGiven},
    {"Notify-Msg", clsSchedule::kNotifyMsg, true, Written::WhenGiven},
    {"Error-To", clsSchedule::kErrorTo, false, Written::WhenGiven},
    {"Error-Msg", clsSchedule::kErrorMsg, true, Written::WhenGiven},
    {"ReportDescription", clsSchedule::kReportDescription, true, Written::WhenGiven},
    {"RetainData", clsSchedule::kRetainData, false, Written::WhenGiven},
    {"CollectionName", clsSchedule::kCollectionName, false, Written::WhenGiven},
    {"MultiRunLineSuccessTo", clsSchedule::kMultiRunLineSuccessTo, false, Written::WhenGiven},
    {"MultiRunLineSuccessMsg", clsSchedule::kMultiRunLineSuccessMsg, true, Written::WhenGiven},
    {"MultiRunLineErrorTo", clsSchedule::kMultiRunLineErrorTo, false, Written::WhenGiven},
    {"MultiRunLineErrorMsg", clsSchedule::kMultiRunLineErrorMsg, true, Written::WhenGiven},
    {"MailAttach", clsSchedule::kMailAttach, true, Written::WhenGiven},
};

// "#####": digits without leading zeros, empty for 0.
QString hashFormat(int64_t value)
{
    return value == 0 ? QString() : QString::number(value);
}

QString twoDigits(int value)
{
    // Pads to at least two digits: 7 gives "07", and 123 stays "123".
    return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0'));
}

// Gives no value when the text is not a whole number, so callers leave the field as it was.
std::optional<int16_t> wholeInt16(const QString& text)
{
    double value = 0;
    if (!NumberText::wholeNumber(text, &value))
        return std::nullopt;
    return NumberText::toInt16(value);
}

// Gives no value when DateText::parse fails, so fromDate leaves the stored date unchanged.
std::optional<QxDate> dateOf(const QString& text)
{
    QxDate date;
    if (!DateText::parse(text, &date))
        return std::nullopt;
    return date;
}

// ---- Program-wide settings ---------------------------------------------------------------------

using S = clsSchedule;

template <auto get> QString asText(const clsSchedule& s)
{
    return (s.*get)();
}

template <auto get> QString asHash(const clsSchedule& s)
{
    return hashFormat((s.*get)());
}

template <auto get> QString asNumber(const clsSchedule& s)
{
    return QString::number((s.*get)());
}

template <auto get> QString asDate(const clsSchedule& s)
{
    return DateText::formatDateTime((s.*get)());
}

// Empty for a date in 1900 or before: no date was set.
template <auto get> QString asLaterDate(const clsSchedule& s)
{
    const QxDate date = (s.*get)();
    return date.year() > QxDates::kLastYearWithoutDate ? DateText::formatDateTime(date) : QString();
}

template <auto getHour, auto getMinute> QString asHourMinute(const clsSchedule& s)
{
    return twoDigits((s.*getHour)()) + u':' + twoDigits((s.*getMinute)());
}

template <auto set> void fromText(clsSchedule& s, const QString& value)
{
    (s.*set)(value);
}

// A text setting that holds a whole number.
template <auto set> void fromNumberText(clsSchedule& s, const QString& value)
{
    // Text that is not a whole number leaves the setting as it was; valid text is stored as given.
    if (NumberText::isWholeNumber(value))
        (s.*set)(value);
}

template <auto set> void fromWholeNumber(clsSchedule& s, const QString& value)
{
    if (auto n = wholeInt16(value))
        (s.*set)(*n);
}

// Sets the field whatever the text, from the number at its start, unlike fromWholeNumber, which
// ignores text that does not parse.
template <auto set> void fromLeadingNumber(clsSchedule& s, const QString& value)
{
    (s.*set)(NumberText::toInt16(NumberText::leadingNumber(value)));
}

template <auto set> void fromDate(clsSchedule& s, const QString& value)
{
    if (auto d = dateOf(value))
        (s.*set)(*d);
}

// "hh:mm" into hour and minute; without ":" nothing changes.
template <auto setHour, auto setMinute> void fromHourMinute(clsSchedule& s, const QString& value)
{
    const int colon = value.indexOf(u':');
    if (colon < 0)
        return;
    // For example, "08:45" reads the hour from "08" and the minute from "45".
    const int16_t h = NumberText::toInt16(NumberText::leadingNumber(value.left(colon)));
    const int16_t m = NumberText::toInt16(NumberText::leadingNumber(value.mid(colon + 1)));
    (s.*setHour)(h);
    (s.*setMinute)(m);
}

// The settings in the order and under the names the file keeps them.
const SettingElement kSettingElements[] = {
    // The file's application name is taken and not kept: this program writes its own.
    {"Application", [](const S&) { return kProductName; }, [](S&, const QString&) {}},
    {"ApplicationVersion",
     [](const S&) {
         // Always written from this program's XMLCode version constants as major.minor (revision).
         // The entry has no setter.
         return QStringLiteral("%1.%2 (%3)")
             .arg(XMLCode::kVersionMajor)
             .arg(XMLCode::kVersionMinor)
             .arg(XMLCode::kVersionRevision);
     },
     nullptr},
    {"AutoRun", [](const S& s) { return s.bAutoRun() ? kAutoRunValue : QString(); },
     [](S& s, const QString&) { s.setBAutoRun(true); }, Written::WhenGiven},
    {"Schedule_State", [](const S& s) { return s.bChosenActive() ? kActiveState : kStoppedState; },
     [](S& s, const QString& value) { s.chooseRunning(value == kActiveState); }},
    {"StartTime", asText<&S::StartTime>, fromText<&S::setStartTime>},
    {"StopTime", asText<&S::StopTime>, fromText<&S::setStopTime>},
    {"SMTP-Server", asText<&S::sSMTPServer>, fromText<&S::setSSMTPServer>, Written::WhenGiven},
    // A port outside 1 to 65535 is not taken; the stored one stays.
    {"SMTP-Port", asHash<&S::SMTPPort>,
     [](S& s, const QString& value) { s.setSMTPPort(NumberText::toPort(value)); }},
    {"SMTP-From", asText<&S::sSMTPFrom>, fromText<&S::setSSMTPFrom>, Written::WhenGiven},
    // Written even when 0, so a delay of 0 reads back as 0 rather than as "unchanged".
    {"SMTPDelay", asNumber<&S::SMTPDelay>, fromWholeNumber<&S::setSMTPDelay>},
    {"TestMessageTo", asText<&S::TestMessageTo>, fromText<&S::setTestMessageTo>, Written::WhenGiven},
    {"SMTP-StdMessage", asText<&S::sSMTPMessage>, fromText<&S::setSSMTPMessage>, Written::Always, true},
    {"SMTPMethod", asText<&S::SMTPMethod>, fromText<&S::setSMTPMethod>},
    {"SMTPApplication", asText<&S::SMTPApplication>, fromText<&S::setSMTPApplication>},
    {"SMTPAuthentication", asText<&S::SMTPAuthentication>, fromText<&S::setSMTPAuthentication>},
    {"SMTPUser", asText<&S::SMTPUser>, fromText<&S::setSMTPUser>},
    {"SMTPPassword", asText<&S::SMTPPasswordScrambled>, fromText<&S::setSMTPPasswordScrambled>},
    {"Today-Adjust", asHash<&S::AdjToday>, fromWholeNumber<&S::setAdjToday>},
    {"Week-Start", asHash<&S::WeekStart>, fromWholeNumber<&S::setWeekStart>},
    {"Month-Length", asHash<&S::MonthLen>, fromWholeNumber<&S::setMonthLen>},
    {"Year-Start", asLaterDate<&S::YearStart>, fromDate<&S::setYearStart>, Written::WhenGiven},
    {"Period-One", asLaterDate<&S::Period1>, fromDate<&S::setPeriod1>, Written::WhenGiven},
    {"Excel-Format", asText<&S::ExcelFormat>, fromText<&S::setExcelFormat>},
    {"Text-FormatCPI", asText<&S::TextFormatCPI>, fromNumberText<&S::setTextFormatCPI>},
    {"Text-FormatPage", asText<&S::TextFormatPage>, fromNumberText<&S::setTextFormatPage>},
    {"Crystal-Format", asText<&S::CrystalFormat>, fromText<&S::setCrystalFormat>},
    {"Business-Week", asText<&S::BusinessWeek>, fromText<&S::setBusinessWeek>},
    {"Business-Month", asText<&S::BusinessMonth>, fromText<&S::setBusinessMonth>},
    {"BusinessHour-Start", asHourMinute<&S::BusinessStartHr, &S::BusinessStartMin>,
     fromHourMinute<&S::setBusinessStartHr, &S::setBusinessStartMin>},
    {"BusinessHour-End", asHourMinute<&S::BusinessEndHr, &S::BusinessEndMin>,
     fromHourMinute<&S::setBusinessEndHr, &S::setBusinessEndMin>},
    {"BusinessHour-Schedule", asNumber<&S::BusinessSchedule>, fromLeadingNumber<&S::setBusinessSchedule>},
    {"Holiday-List", asText<&S::HolList>, fromText<&S::setHolList>},
    {"LastReportID", asText<&S::LastReportID>, fromText<&S::setLastReportID>, Written::WithLastReport},
    {"LastReport", asText<&S::LastReport>, fromText<&S::setLastReport>, Written::WithLastReport},
    {"LastReportDate", asDate<&S::LastReportTime>, fromDate<&S::setLastReportTime>, Written::WithLastReport},
    {"LastReportMsg", asText<&S::LastReportMsg>, fromText<&S::setLastReportMsg>, Written::WithLastReport},
    {"BackupDate", asDate<&S::BackupDate>, fromDate<&S::setBackupDate>},
    {"BackupFrequency", asText<&S::BackupFrequency>, fromText<&S::setBackupFrequency>},
    {"BackupPrevious", asText<&S::BackupPrevious>, fromText<&S::setBackupPrevious>},
    {"BackupPreviousFile", asText<&S::BackupPreviousFile>, fromText<&S::setBackupPreviousFile>},
    {"BackupPurge", asNumber<&S::BackupPurge>, fromWholeNumber<&S::setBackupPurge>},
    {"BackupLastPurge", asText<&S::BackupLastPurge>, fromText<&S::setBackupLastPurge>},
    {"BackupManualDate", asText<&S::BackupManualDate>, fromText<&S::setBackupManualDate>},
    {"BackupManualFile", asText<&S::BackupManualFile>, fromText<&S::setBackupManualFile>},
};

// The element names of a table as texts, made once rather than on every save.
template <const auto& table> const std::vector<QString>& elementNames()
{
    // One list per table as a function-local static, built from the Latin-1 names on first call,
    // with initialisation the language makes run once.
    static const std::vector<QString> names = [] {
        std::vector<QString> v;
        for (const auto& element : table)
            v.push_back(QString::fromLatin1(element.name));
        return v;
    }();
    return names;
}

} // namespace

// The span views a static array, so it stays valid for the program's lifetime.
std::span<const JobElement> ScheduleElements::jobElements()
{
    return kJobElements;
}

std::span<const SettingElement> ScheduleElements::settingElements()
{
    return kSettingElements;
}

QString clsSchedule::SMTPPasswordScrambled() const
{
    // The cached scrambled text is reused while it still unscrambles to the current password.
    // Otherwise the password is scrambled again and cached, so the text read from the file is
    // written back unchanged until the password changes.
    if (!m_SMTPPasswordScrambled || XMLCode::UnscramblePassword(*m_SMTPPasswordScrambled) != m_SMTPPassword)
        m_SMTPPasswordScrambled = XMLCode::ScramblePassword(m_SMTPPassword);
    return *m_SMTPPasswordScrambled;
}

void clsSchedule::setSMTPPasswordScrambled(const QString& stored)
{
    // Keeps the file's scrambled text next to the plain password, so the getter returns it as it
    // was read.
    m_SMTPPassword = XMLCode::UnscramblePassword(stored);
    m_SMTPPasswordScrambled = stored;
}

// Shared lists, built on first call, in the same order as the setting table.
const std::vector<QString>& clsSchedule::SettingElementNames()
{
    return elementNames<kSettingElements>();
}

const std::vector<QString>& clsSchedule::JobElementNames()
{
    return elementNames<kJobElements>();
}
