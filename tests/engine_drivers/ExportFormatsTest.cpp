/*
 * Checks how ExportFormats turns a format display name plus job Settings into a Plan, which holds
 * the option steps to apply and the output file extension. It also checks how
 * basQuilvex7::FormatFileName completes an output file name. Each test runs a table of cases, and
 * SCOPED_TRACE names the failing case. Format names are matched in any letter case. The Crystal
 * and Excel version settings are matched with case, and only the expected spellings change the
 * plan. The HTML file name, and its folder, come from the job location.
 */
#include "engine/ExportFormats.h"

#include "TestSupport.h"

#include <QFileInfo>

namespace {

using ExportFormats::Option;
using ExportFormats::Step;

// Mixed letter case, as job files written by hand carry them.
QString mixedCase(const QString& name)
{
    // Alternates lower and upper case by position, starting lower. For example, "Sales" becomes
    // "sAlEs".
    QString out = name;
    for (int i = 0; i < out.size(); ++i)
        out[i] = i % 2 ? out[i].toUpper() : out[i].toLower();
    return out;
}

// Builds the first step of every expected plan, the one setting Option::FormatType to t. The
// number is only compared here, never interpreted.
Step type(int t)
{
    return Step{Option::FormatType, t};
}

class ExportFormatsTest : public ProgramFolderTest
{
};

TEST_F(ExportFormatsTest, EveryFormatNameInAnyCase)
{
    ExportFormats::Settings settings;
    // The HTML cases derive their file name from this location: "Out/Sales.rpt" gives the html
    // path below.
    settings.location = pathOf(QStringLiteral("Out/Sales.rpt"));
    const QString html = pathOf(QStringLiteral("Out/Sales.html"));
    struct Case
    {
        const char* name;
        QList<Step> steps;
        const char* extension;
    };
    // The empty name and "Lotus" expect the same steps and "rpt" extension as "Crystal Report".
    // The two HTML kinds share their three extra steps, and differ only in the type number.
    const QList<Case> cases = {
        {"Crystal Report", {type(1)}, "rpt"},
        {"", {type(1)}, "rpt"},
        {"Excel Worksheet", {type(29)}, "xls"},
        {"Excel Data", {type(38)}, "xls"},
        {"Acrobat File", {type(31)}, "pdf"},
        {"Rich Text", {type(4)}, "rtf"},
        {"HTML Document",
         {type(24),
          {Option::HtmlFileName, html},
          {Option::HtmlEnableSeparatedPages, true},
          {Option::HtmlHasPageNavigator, true}},
         "html"},
        {"DHTML Document",
         {type(32),
          {Option::HtmlFileName, html},
          {Option::HtmlEnableSeparatedPages, true},
          {Option::HtmlHasPageNavigator, true}},
         "html"},
        {"XML Document", {type(37)}, "xml"},
        {"CSV File",
         {type(5),
          {Option::UseReportNumberFormat, true},
          {Option::UseReportDateFormat, true},
          {Option::CharFieldDelimiter, QStringLiteral("|")},
          {Option::CharStringDelimiter, QStringLiteral("'")}},
         "csv"},
        {"MS Word doc", {type(14)}, "doc"},
        {"Text File", {type(8), {Option::TextUseDefaultCharactersPerInch, true}}, "txt"},
        {"Paginated Text", {type(10), {Option::TextUseDefaultCharactersPerInch, true}}, "txt"},
        {"Record Format", {type(3)}, "txt"},
        {"Tab Separated Text", {type(9)}, "txt"},
        {"Tab Separated Values", {type(6)}, "txt"},
        {"Lotus", {type(1)}, "rpt"},
    };
    for (const Case& c : cases) {
        // Each name is tried as written, in alternating case and in upper case. extensionOf must
        // agree with the plan's extension for every spelling.
        for (const QString& name : {QString::fromUtf8(c.name), mixedCase(QString::fromUtf8(c.name)),
                                    QString::fromUtf8(c.name).toUpper()}) {
            SCOPED_TRACE(name.toStdString());
            ExportFormats::Plan plan = ExportFormats::planFor(name, settings);
            EXPECT_EQ(plan.steps, c.steps);
            EXPECT_EQ(plan.extension, QString::fromUtf8(c.extension));
            EXPECT_EQ(ExportFormats::extensionOf(name), QString::fromUtf8(c.extension));
        }
    }
}

TEST_F(ExportFormatsTest, SettingsChooseTheVersionAndOptions)
{
    struct Case
    {
        const char* name;
        const char* format;
        ExportFormats::Settings settings;
        QList<Step> steps;
    };
    // Returns a default Settings with just the fields the setter changes, so each case differs
    // from the defaults in one place.
    auto with = [](auto setter) {
        ExportFormats::Settings s;
        setter(s);
        return s;
    };
    // An empty format with "Crystal Reports 7.0" gets type 33, but the lower-case spelling falls
    // back to type 1. Likewise, "excel 7.0" falls back to type 29. Only the two "Extended" Excel
    // versions append the four Excel area options. A page setting of "66" appends TextLinesPerPage
    // 66. A CPI of "12" turns the default-CPI step to false and appends TextCharactersPerInch 12.
    const QList<Case> cases = {
        {"report file 7", "", with([](auto& s) { s.crystalFormat = "Crystal Reports 7.0"; }), {type(33)}},
        {"report file 9",
         "crystal report",
         with([](auto& s) { s.crystalFormat = "Crystal Reports 9.0"; }),
         {type(1)}},
        {"report file 7 spelt otherwise",
         "",
         with([](auto& s) { s.crystalFormat = "crystal reports 7.0"; }),
         {type(1)}},
        {"excel 8", "Excel Worksheet", with([](auto& s) { s.excelFormat = "Excel 8.0"; }), {type(29)}},
        {"excel 7", "Excel Worksheet", with([](auto& s) { s.excelFormat = "Excel 7.0"; }), {type(27)}},
        {"excel 7 extended",
         "Excel Worksheet",
         with([](auto& s) { s.excelFormat = "Excel 7.0 Extended"; }),
         {type(28),
          {Option::ExcelTabHasColumnHeadings, true},
          {Option::ExcelConstantColumnWidth, 0},
          {Option::ExcelAreaGroupNumber, 0},
          {Option::ExcelAreaType, 4}}},
        {"excel 8 extended",
         "Excel Worksheet",
         with([](auto& s) { s.excelFormat = "Excel 8.0 Extended"; }),
         {type(30),
          {Option::ExcelTabHasColumnHeadings, true},
          {Option::ExcelConstantColumnWidth, 0},
          {Option::ExcelAreaGroupNumber, 0},
          {Option::ExcelAreaType, 4}}},
        {"excel other", "Excel Worksheet", with([](auto& s) { s.excelFormat = "excel 7.0"; }), {type(29)}},
        {"paginated 66 lines",
         "Paginated Text",
         with([](auto& s) { s.textFormatPage = "66"; }),
         {type(10), {Option::TextUseDefaultCharactersPerInch, true}, {Option::TextLinesPerPage, 66}}},
        {"text 12 cpi",
         "Text File",
         with([](auto& s) { s.textFormatCPI = "12"; }),
         {type(8), {Option::TextUseDefaultCharactersPerInch, false}, {Option::TextCharactersPerInch, 12}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ExportFormats::planFor(QString::fromUtf8(c.format), c.settings).steps, c.steps);
    }
    // A page length of 40000 must make planFor throw instead of producing a plan.
    ExportFormats::Settings tooLong;
    tooLong.textFormatPage = QStringLiteral("40000");
    EXPECT_ANY_THROW(ExportFormats::planFor(QStringLiteral("Paginated Text"), tooLong));
}

TEST_F(ExportFormatsTest, HtmlFileNameFromTheJobLocation)
{
    // The fixed clock lets the "%z" location below expand to "2026".
    setNow(2026, 12, 13);
    struct Case
    {
        const char* location;
        const char* pages;
        const char* htmlFile;
        bool separate;
    };
    // A trailing ".HTML", ".rpt" or ".htm" is replaced by ".html", and a name without an extension
    // gets one. The dot in "Out.v1" is part of the folder, not an extension. "One Page" turns
    // separated pages off, while an empty value and "All Pages" turn them on.
    const Case cases[] = {
        {"Out/Sales.HTML", "One Page", "Out/Sales.html", false},
        {"Out/Sales.rpt", "", "Out/Sales.html", true},
        {"Out/Sales.htm", "All Pages", "Out/Sales.html", true},
        {"Out/%z/Sales", "One Page", "Out/2026/Sales.html", false},
        {"Out.v1/Sales", "One Page", "Out.v1/Sales.html", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        ExportFormats::Settings settings;
        settings.location = pathOf(QString::fromUtf8(c.location));
        settings.htmlPages = QString::fromUtf8(c.pages);
        QList<Step> steps = ExportFormats::planFor(QStringLiteral("html document"), settings).steps;
        // The steps are the format type, the file name, separated pages and the page navigator.
        // The last two both follow the pages setting.
        ASSERT_EQ(steps.size(), 4);
        EXPECT_EQ(steps[1], (Step{Option::HtmlFileName, pathOf(QString::fromUtf8(c.htmlFile))}));
        EXPECT_EQ(steps[2].value.toBool(), c.separate);
        EXPECT_EQ(steps[3].value.toBool(), c.separate);
        // planFor must create the html file's folder, for example Out/2026, before the export
        // runs.
        EXPECT_TRUE(QFileInfo(QFileInfo(pathOf(QString::fromUtf8(c.htmlFile))).path()).isDir());
    }
}

TEST(FormatFileNameTest, CompletesNameAndExtension)
{
    struct Case
    {
        const char* file;
        const char* report;
        const char* display;
        bool force;
        const char* expected;
    };
    // A bare name takes the report's folder and the display name's extension. An existing
    // extension is kept unless force is set, and a drive-relative "C:north" gets no folder. A
    // backslash report folder is joined with "/", which gives "C:\\Reports/north.pdf". Dots in
    // folder names are not taken as extensions.
    const Case cases[] = {
        {"north", "/reports/Sales.rpt", "Acrobat File", false, "/reports/north.pdf"},
        {"north", "C:\\Reports\\Sales.rpt", "Acrobat File", false, "C:\\Reports/north.pdf"},
        {"/out/north.txt", "/reports/Sales.rpt", "Acrobat File", false, "/out/north.txt"},
        {"/out/north.txt", "/reports/Sales.rpt", "Acrobat File", true, "/out/north.pdf"},
        {"C:north", "/reports/Sales.rpt", "CSV File", false, "C:north.csv"},
        {"north", "/reports/Sales.rpt", "Crystal Report", true, "/reports/north.rpt"},
        {"north", "/reports/Sales.rpt", "Excel Data", true, "/reports/north.xls"},
        {"north", "/reports/Sales.rpt", "DHTML Document", true, "/reports/north.html"},
        {"north", "/reports/Sales.rpt", "MS Word doc", true, "/reports/north.doc"},
        {"north", "/reports/Sales.rpt", "Rich Text", true, "/reports/north.rtf"},
        // Formats the completion list leaves out keep the name and take their export extension.
        {"north", "/reports/Sales.rpt", "XML Document", false, "/reports/north.xml"},
        {"north", "/reports/Sales.rpt", "Text File", false, "/reports/north.txt"},
        {"north.csv", "/reports/Sales.rpt", "Tab Separated Values", true, "/reports/north.txt"},
        {"north.csv", "/reports/Sales.rpt", "Record Format", false, "/reports/north.csv"},
        {"/out/north", "/reports/Sales.rpt", "Lotus", false, "/out/north.rpt"},
        {"/out.v2/north", "/reports/Sales.rpt", "Acrobat File", false, "/out.v2/north.pdf"},
        {"north", "/reports.v2/Sales.rpt", "Acrobat File", true, "/reports.v2/north.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " " + c.display);
        EXPECT_EQ(basQuilvex7::FormatFileName(QString::fromUtf8(c.file), QString::fromUtf8(c.report),
                                              QString::fromUtf8(c.display), c.force),
                  QString::fromUtf8(c.expected));
    }
}

} // namespace
