/*
 * Turns an export format's display name into a Plan, which is an ordered list of option steps plus
 * the output extension, and writes those steps onto a report's ExportOptions. SetExportFormat is
 * the entry point: it reads Settings from the schedule and the running job, builds the plan,
 * applies it and stores the extension in OutputExtension for later file naming. FormatFileName
 * completes an output path from the same format names. GetReportTitle opens a report with an
 * engine object of its own to read its title.
 */
#include "engine/ExportFormats.h"

#include "core/NumberText.h"
#include "engine/OutputFileRules.h"
#include "engine/PathMacros.h"
#include "engine/RunContext.h"
#include "engine/RunningJob.h"
#include "platform/report/ExportOptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"
#include "store/clsSchedule.h"
#include "store/CommonFile.h"
#include "store/SharedStores.h"

#include <QFileInfo>

namespace ExportFormats {

namespace {

// Each value goes unchanged into a FormatType step's integer; only the values listed here are
// produced.
enum FormatType {
    kReportFile = 1,
    kRecordFormat = 3,
    kRichText = 4,
    kCharSeparated = 5,
    kTabSeparatedValues = 6,
    kText = 8,
    kTabSeparatedText = 9,
    kPaginatedText = 10,
    kWordDocument = 14,
    kHtml = 24,
    kExcel70 = 27,
    kExcel70Extended = 28,
    kExcel80 = 29,
    kExcel80Extended = 30,
    kPdf = 31,
    kDHtml = 32,
    kReportFileOlder = 33,
    kXml = 37,
    kExcelData = 38,
};

// How a format's type is chosen and which further options it sets.
enum class Kind { ReportFile, Excel, Plain, CharSeparated, Html, Text };

// formatType is 0 in the ReportFile and Excel rows because their type comes from Settings, not
// from the table.
struct Format
{
    const char* name;
    Kind kind;
    int formatType; // for Plain, CharSeparated, Html and Text
    const char* extension;
};

// formatOf scans in order and returns the first row whose name matches, ignoring case.
const Format kFormats[] = {
    {"Crystal Report", Kind::ReportFile, 0, "rpt"},
    {"Excel Worksheet", Kind::Excel, 0, "xls"},
    {"Excel Data", Kind::Plain, kExcelData, "xls"},
    {"Rich Text", Kind::Plain, kRichText, "rtf"},
    {"Tab Separated Text", Kind::Plain, kTabSeparatedText, "txt"},
    {"CSV File", Kind::CharSeparated, kCharSeparated, "csv"},
    {"HTML Document", Kind::Html, kHtml, "html"},
    {"DHTML Document", Kind::Html, kDHtml, "html"},
    {"MS Word doc", Kind::Plain, kWordDocument, "doc"},
    {"XML Document", Kind::Plain, kXml, "xml"},
    {"Tab Separated Values", Kind::Plain, kTabSeparatedValues, "txt"},
    {"Acrobat File", Kind::Plain, kPdf, "pdf"},
    // A plain text export is a .txt file like the other text formats, so a mailed copy opens
    // in a text reader instead of taking the report file's name.
    {"Text File", Kind::Text, kText, "txt"},
    {"Paginated Text", Kind::Text, kPaginatedText, "txt"},
    {"Record Format", Kind::Plain, kRecordFormat, "txt"},
};
// A name found in no row still yields a single FormatType step (Kind::Plain) with kReportFile and
// the "rpt" extension.
const Format kUnlisted = {"", Kind::Plain, kReportFile, "rpt"};

const Format& formatOf(const QString& formatName)
{
    // An empty name is given the first row's name, so it never falls through to kUnlisted.
    const QString name = formatName.isEmpty() ? QStringLiteral("Crystal Report") : formatName;
    for (const Format& f : kFormats)
        if (name.compare(QLatin1String(f.name), Qt::CaseInsensitive) == 0)
            return f;
    return kUnlisted;
}

Step step(Option option, const QVariant& value)
{
    return Step{option, value};
}

} // namespace

// Comparisons are exact and case-sensitive. Any other text, empty included, gives kExcel80 with no
// extra steps. Either extended name gives five steps: FormatType, then the four column and area
// options.
QList<Step> excelSteps(const QString& excelFormat)
{
    QList<Step> steps;
    bool extended = false;
    if (excelFormat == QLatin1String("Excel 8.0 Extended")) {
        steps.append(step(Option::FormatType, kExcel80Extended));
        extended = true;
    } else if (excelFormat == QLatin1String("Excel 7.0")) {
        steps.append(step(Option::FormatType, kExcel70));
    } else if (excelFormat == QLatin1String("Excel 7.0 Extended")) {
        steps.append(step(Option::FormatType, kExcel70Extended));
        extended = true;
    } else {
        steps.append(step(Option::FormatType, kExcel80));
    }
    if (extended) {
        steps.append(step(Option::ExcelTabHasColumnHeadings, true));
        steps.append(step(Option::ExcelConstantColumnWidth, 0));
        steps.append(step(Option::ExcelAreaGroupNumber, 0));
        steps.append(step(Option::ExcelAreaType, 4));
    }
    return steps;
}

QList<Step> reportFileSteps(const QString& crystalFormat)
{
    // Only this exact string picks kReportFileOlder; any other value, empty included, gives
    // kReportFile.
    const bool older = crystalFormat == QLatin1String("Crystal Reports 7.0");
    return {step(Option::FormatType, older ? kReportFileOlder : kReportFile)};
}

// Each kind reads only the Settings fields it needs; the extension is set the same way for every
// kind.
Plan planFor(const QString& formatName, const Settings& settings)
{
    const Format& format = formatOf(formatName);
    Plan plan;
    switch (format.kind) {
    case Kind::ReportFile:
        plan.steps = reportFileSteps(settings.crystalFormat);
        break;
    case Kind::Excel:
        plan.steps = excelSteps(settings.excelFormat);
        break;
    case Kind::Plain:
        plan.steps.append(step(Option::FormatType, format.formatType));
        break;
    case Kind::CharSeparated:
        plan.steps.append(step(Option::FormatType, format.formatType));
        // A CSV plan has five steps: the type, both report-format flags, '|' between fields and '
        // around strings.
        plan.steps.append(step(Option::UseReportNumberFormat, true));
        plan.steps.append(step(Option::UseReportDateFormat, true));
        plan.steps.append(step(Option::CharFieldDelimiter, QStringLiteral("|")));
        plan.steps.append(step(Option::CharStringDelimiter, QStringLiteral("'")));
        break;
    case Kind::Html: {
        // The extension is checked on the unexpanded location and forced to "html" when it differs
        // (".rpt" becomes ".html"); macros are expanded after that.
        QString path = settings.location;
        if (CommonFile::GetFileExtension(path) != QLatin1String("html"))
            path = CommonFile::ChangeFileExtension(path, QStringLiteral("html"));
        plan.steps.append(step(Option::FormatType, format.formatType));
        path = basQuilvex7::ExpandPathMacros(path);
        plan.steps.append(step(Option::HtmlFileName, path));
        // Any value other than exactly "One Page", empty included, turns on both separate pages
        // and the page navigator.
        const bool separate = settings.htmlPages != QLatin1String("One Page");
        plan.steps.append(step(Option::HtmlEnableSeparatedPages, separate));
        plan.steps.append(step(Option::HtmlHasPageNavigator, separate));
        break;
    }
    case Kind::Text:
        plan.steps.append(step(Option::FormatType, format.formatType));
        // With no CPI text, only the default flag (true) is set. Otherwise the flag is false and
        // the number at the start of the text follows as the characters per inch.
        if (settings.textFormatCPI.isEmpty()) {
            plan.steps.append(step(Option::TextUseDefaultCharactersPerInch, true));
        } else {
            plan.steps.append(step(Option::TextUseDefaultCharactersPerInch, false));
            plan.steps.append(step(Option::TextCharactersPerInch,
                                   NumberText::toInt32(NumberText::leadingNumber(settings.textFormatCPI))));
        }
        // Lines per page is set only when page text is given; it passes through toInt16 and is
        // stored as int in the QVariant, and apply narrows it back to short.
        if (!settings.textFormatPage.isEmpty())
            plan.steps.append(
                step(Option::TextLinesPerPage,
                     int(NumberText::toInt16(NumberText::leadingNumber(settings.textFormatPage)))));
        break;
    }
    plan.extension = QLatin1String(format.extension);
    return plan;
}

// Uses the same lookup as planFor, so a case-different or unknown name gives the same extension an
// export of it would.
QString extensionOf(const QString& formatName)
{
    return QLatin1String(formatOf(formatName).extension);
}

} // namespace ExportFormats

namespace basQuilvex7 {

// Overwritten by every SetExportFormat call whose plan was built; until the first one it is empty.
QString OutputExtension;

QString FormatFileName(const QString& fileName, const QString& reportPath, const QString& displayName,
                       bool force)
{
    QString result = fileName;
    // A name with no '\\', '/' or ':' counts as bare and is joined to the report file's folder
    // with a '/'.
    if (!fileName.contains(u'\\') && !fileName.contains(u'/') && !fileName.contains(u':')) {
        // A bare name goes beside the report file.
        result = CommonFile::GetFolderName(reportPath) + u'/' + fileName;
    }
    struct Known
    {
        const char* name;
        const char* extension;
    };
    // A display name matched here case-sensitively takes the listed extension; any other name
    // keeps the one extensionOf gave.
    static const Known kKnown[] = {
        {"Crystal Report", "rpt"}, {"Excel Worksheet", "xls"}, {"Excel Data", "xls"},
        {"Rich Text", "rtf"},      {"HTML Document", "html"},  {"DHTML Document", "html"},
        {"CSV File", "csv"},       {"MS Word doc", "doc"},     {"Acrobat File", "pdf"},
    };
    // The other formats take the extension their export gives, so a name is never lost.
    QString extension = ExportFormats::extensionOf(displayName);
    for (const Known& k : kKnown)
        if (displayName == QLatin1String(k.name))
            extension = QLatin1String(k.extension);
    // Only a dot in the file's own name makes an extension, not one in a folder's name.
    if (force || !CommonFile::GetFileName(result).contains(u'.'))
        result = CommonFile::ChangeFileExtension(result, extension);
    return result;
}

} // namespace basQuilvex7

namespace {

// Reads the schedule and the running job again on every call, so each export uses the current
// values.
ExportFormats::Settings scheduleSettings()
{
    clsSchedule& schedule = qxShared::Schedule();
    ExportFormats::Settings settings;
    settings.excelFormat = schedule.ExcelFormat();
    settings.crystalFormat = schedule.CrystalFormat();
    settings.textFormatCPI = schedule.TextFormatCPI();
    settings.textFormatPage = schedule.TextFormatPage();
    const ScheduleJob job = RunningJob::current();
    settings.location = OutputFileRules::outputFile(job);
    settings.htmlPages = job.HTMLPages();
    return settings;
}

} // namespace

namespace ExportFormats {

// Each step overwrites one field, so if an option appears twice the later step wins; steps are
// read through QVariant conversions.
void apply(const QList<Step>& steps, ExportOptions& options)
{
    for (const Step& s : steps) {
        switch (s.option) {
        case Option::FormatType:
            options.formatType = s.value.toInt();
            break;
        case Option::UseReportNumberFormat:
            options.useReportNumberFormat = s.value.toBool();
            break;
        case Option::UseReportDateFormat:
            options.useReportDateFormat = s.value.toBool();
            break;
        case Option::CharFieldDelimiter:
            options.charFieldDelimiter = s.value.toString();
            break;
        case Option::CharStringDelimiter:
            options.charStringDelimiter = s.value.toString();
            break;
        case Option::HtmlFileName:
            options.htmlFileName = s.value.toString();
            break;
        case Option::HtmlEnableSeparatedPages:
            options.htmlEnableSeparatedPages = s.value.toBool();
            break;
        case Option::HtmlHasPageNavigator:
            options.htmlHasPageNavigator = s.value.toBool();
            break;
        case Option::TextUseDefaultCharactersPerInch:
            options.textUseDefaultCharactersPerInch = s.value.toBool();
            break;
        case Option::TextCharactersPerInch:
            options.textCharactersPerInch = s.value.toInt();
            break;
        case Option::TextLinesPerPage:
            options.textLinesPerPage = short(s.value.toInt());
            break;
        case Option::ExcelTabHasColumnHeadings:
            options.excelTabHasColumnHeadings = s.value.toBool();
            break;
        case Option::ExcelConstantColumnWidth:
            options.excelConstantColumnWidth = s.value.toInt();
            break;
        case Option::ExcelAreaGroupNumber:
            options.excelAreaGroupNumber = s.value.toInt();
            break;
        case Option::ExcelAreaType:
            options.excelAreaType = s.value.toInt();
            break;
        }
    }
}

} // namespace ExportFormats

namespace basQuilvex7 {

// OutputExtension is assigned only after planFor and apply return, so if either throws the
// previous extension stays.
void SetExportFormat(Report& report, const QString& formatName)
{
    const ExportFormats::Plan plan = ExportFormats::planFor(formatName, scheduleSettings());
    ExportFormats::apply(plan.steps, report.exportOptions());
    OutputExtension = plan.extension;
}

// The first check returns empty before any engine object is built. The second, made after
// ReportApplication is constructed, catches a file that disappeared in between. Only
// std::exception from openReport becomes the fixed text; any other exception reaches the caller.
QString GetReportTitle(const QString& path)
{
    if (path.isEmpty() || !QFileInfo::exists(path))
        return QString();
    // Objects of its own: a menu command may run while a job waits for its mail.
    ReportApplication application;
    if (!QFileInfo::exists(path))
        return QStringLiteral("(missing file)");
    try {
        return application.openReport(path)->title();
    } catch (const std::exception&) {
        return QStringLiteral("Cannot Load Report Title");
    }
}

} // namespace basQuilvex7
