#pragma once

#include <QList>
#include <QString>
#include <QVariant>

class Report;
struct ExportOptions;

// Export formats by their display names: the engine's format type, the options each format
// sets, in the order it sets them, and the extension of its output.
namespace ExportFormats {

enum class Option {
    FormatType,
    UseReportNumberFormat,
    UseReportDateFormat,
    CharFieldDelimiter,
    CharStringDelimiter,
    HtmlFileName,
    HtmlEnableSeparatedPages,
    HtmlHasPageNavigator,
    TextUseDefaultCharactersPerInch,
    TextCharactersPerInch,
    TextLinesPerPage,
    ExcelTabHasColumnHeadings,
    ExcelConstantColumnWidth,
    ExcelAreaGroupNumber,
    ExcelAreaType,
};

struct Step
{
    Option option;
    QVariant value;
    bool operator==(const Step&) const = default;
};

// The program-wide export settings and the fields of the job being exported that the formats read.
struct Settings
{
    QString excelFormat;   // "Excel 7.0", "Excel 7.0 Extended", "Excel 8.0", "Excel 8.0 Extended"
    QString crystalFormat; // "Crystal Reports 7.0" selects the older report file
    QString textFormatCPI; // empty or a whole number
    QString textFormatPage;
    QString location;  // the job's output path
    QString htmlPages; // "One Page" keeps an HTML export in one file
};

struct Plan
{
    QList<Step> steps;
    QString extension; // without the dot
};

// The plan of a format name (any letter case; empty means "Crystal Report"; a name outside the
// table exports a report file). For the HTML formats the file name's codes are expanded and its
// folders made here.
Plan planFor(const QString& formatName, const Settings& settings);
QList<Step> excelSteps(const QString& excelFormat);
QList<Step> reportFileSteps(const QString& crystalFormat);

// The output extension of a format name as the export step chooses it.
QString extensionOf(const QString& formatName);

// Sets the steps on export options, in order.
void apply(const QList<Step>& steps, ExportOptions& options);

} // namespace ExportFormats

namespace basQuilvex7 {

// The extension, without the dot, of the format SetExportFormat set last.
extern QString OutputExtension;

// Sets the format type and options of the report from the schedule's settings and
// the running job, and records OutputExtension. Engine failures are raised to the caller.
void SetExportFormat(Report& report, const QString& formatName);

// The title of a report file: empty for an empty path or a missing file, "(missing file)" when
// the file vanishes while the engine starts, "Cannot Load Report Title" when the engine cannot
// open it. Opens the file with objects of its own, so a run in progress keeps its report.
QString GetReportTitle(const QString& path);

// A disk file name completed for a format: a bare name goes to the report file's folder; the
// extension of the format is added when the name has none, or replaces its own when force is set.
QString FormatFileName(const QString& fileName, const QString& reportPath, const QString& displayName,
                       bool force);

} // namespace basQuilvex7
