/*
 * Drives whole report runs against a test report. A RunContext opens the report, stored schedule
 * parameters are applied to its fields, text and path macros are expanded, and an export format is
 * set before the report is written to disk. DriversFixture supplies the report path, the schedule
 * and its parameter rows, a settable clock and file helpers. The tests also fix which run the
 * shared application and report accessors in qxShared name while runs nest or end out of order,
 * and how dynamic date texts and single parameter assignments are read.
 */
#include "ScheduledJobs.h"
#include "DriversFixture.h"

#include "engine/ExportFormats.h"
#include "engine/ParameterValueText.h"
#include "engine/PathMacros.h"
#include "engine/ReportParameters.h"
#include "engine/RunContext.h"
#include "engine/TextMacros.h"
#include "platform/report/ExportOptions.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"

#include <QFile>

namespace {

class RunEngineTest : public DriversFixture
{
};

// The shared accessors are null with no run, then name the newest live RunContext's application
// and report. A nested run hides the outer one until it is destroyed, and afterwards the outer
// objects come back.
TEST_F(RunEngineTest, TheRunInProgressNamesItsOwnObjects)
{
    EXPECT_EQ(qxShared::CrystalApp(), nullptr);
    EXPECT_EQ(qxShared::CrystalReport(), nullptr);
    auto outer = std::make_unique<RunContext>();
    Report& report = outer->openReport(reportPath());
    EXPECT_EQ(qxShared::CrystalReport(), &report);
    EXPECT_EQ(qxShared::CrystalApp(), &outer->application());
    {
        // An operation that starts while the run waits names its own objects until it ends.
        RunContext inner;
        // The inner run has opened nothing yet, so the report accessor is null even though the
        // outer run has a report.
        EXPECT_EQ(qxShared::CrystalReport(), nullptr);
        inner.openReport(reportPath());
        EXPECT_NE(qxShared::CrystalReport(), &report);
    }
    EXPECT_EQ(qxShared::CrystalReport(), &report);

    // Runs need not end in the order they began.
    auto second = std::make_unique<RunContext>();
    // Destroying the older run first leaves the accessors on the newer one. Only when every run is
    // gone do they return to null.
    outer.reset();
    EXPECT_EQ(qxShared::CrystalApp(), &second->application());
    second.reset();
    EXPECT_EQ(qxShared::CrystalApp(), nullptr);
}

// Stored rows reach report parameters without regard to letter case (the row is named region, the
// field Region). A trailing pipe adds no empty value, a name the report lacks is ignored without
// an error message, and another job's row is not applied.
TEST_F(RunEngineTest, StoredParametersReachTheReport)
{
    addParameter(QStringLiteral("region"), QStringLiteral("North|South|"));
    addParameter(QStringLiteral("MinAmount"), QStringLiteral("100"));
    addParameter(QStringLiteral("From"), QStringLiteral("Date(2026,03,05)"));
    addParameter(QStringLiteral("Flag"), QStringLiteral("Yes"));
    addParameter(QStringLiteral("NotInReport"), QStringLiteral("x"));
    // A row stored for job 8 rather than the current job. Its East value must not reach the
    // report, and the row is removed at the end.
    schedule().ParmUpdate(QStringLiteral("8"), QStringLiteral("Region"), QStringLiteral("12"),
                          QStringLiteral("East"), QString()); // another job's row

    RunContext run;
    Report& report = run.openReport(reportPath());
    basQuilvex7::ApplyReportParameters(report, QString());
    // Each text is converted to its field's type: North|South| becomes two strings, 100 becomes
    // the double 100.0, the Date(...) text becomes a QDate and Yes becomes the boolean true.
    EXPECT_EQ(report.parameterField(1).currentValues(), (QList<QVariant>{"North", "South"}));
    EXPECT_EQ(report.parameterField(2).currentValues(), (QList<QVariant>{100.0}));
    EXPECT_EQ(report.parameterField(3).currentValues(), (QList<QVariant>{QDate(2026, 3, 5)}));
    EXPECT_EQ(report.parameterField(4).currentValues(), (QList<QVariant>{true}));
    EXPECT_TRUE(schedule().ErrorReportMsg().isEmpty());

    // With these values applied, reading the records leaves exactly one row, and the printing
    // status counts that one row.
    report.readRecords();
    ASSERT_EQ(report.data().rows.size(), 1);
    EXPECT_EQ(report.data().rows[0].value(1).toString(), "Acme");
    EXPECT_EQ(report.printingStatus().recordCount, 1);

    // Macro expansion reads the open report's values: the two regions are joined with a comma and
    // a space, and 100.0 prints without decimals.
    EXPECT_EQ(basQuilvex7::ExpandTextMacros(QStringLiteral("Sales {?Region} over {?MinAmount}")),
              "Sales North, South over 100");
    schedule().ParmRemove(QStringLiteral("8"));
}

// The exclusion text names parameters to skip. {?Region} skips only that field, the lower-case
// {?region} matches nothing, and *ALL* skips every field. MinAmount's 1|2 fails the numeric check
// whenever it is applied, which leaves that field empty and sets the error message, yet the Flag
// field after it still gets its value.
TEST_F(RunEngineTest, ExclusionsAndNumericErrors)
{
    addParameter(QStringLiteral("Region"), QStringLiteral("North"));
    addParameter(QStringLiteral("MinAmount"), QStringLiteral("1|2"));
    addParameter(QStringLiteral("Flag"), QStringLiteral("True"));
    struct Case
    {
        const char* exclusion;
        int regionValues;
        bool error;
    };
    const Case cases[] = {{"", 1, true}, {"{?Region}", 0, true}, {"{?region}", 1, true}, {"*ALL*", 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.exclusion);
        // The error message lives in the schedule and outlasts a run, so each case starts with it
        // empty.
        schedule().setErrorReportMsg(QString());
        RunContext run;
        Report& report = run.openReport(reportPath());
        basQuilvex7::ApplyReportParameters(report, QString::fromUtf8(c.exclusion));
        EXPECT_EQ(report.parameterField(1).numberOfCurrentValues(), c.regionValues);
        EXPECT_EQ(report.parameterField(2).numberOfCurrentValues(), 0);
        EXPECT_EQ(report.parameterField(4).numberOfCurrentValues(), c.error ? 1 : 0);
        EXPECT_EQ(schedule().ErrorReportMsg(), c.error ? "ERROR: Parameter must be numeric" : "");
    }
}

// The clock reads the 14th and AdjToday is 2, so today-style texts start from the 16th: today-1
// gives the 15th and TODAY+2 the 18th, with keywords read in any case. Month.Start.TY-1 takes the
// month's first day and steps back one, giving the 30th of the month before. A trailing space
// stops Today being recognised, an empty text gives the clock's own date without the adjustment,
// and a DateTime text needs all six parts.
TEST_F(RunEngineTest, DynamicDatesUseTheScheduleSettings)
{
    setNow(2026, 12, 14, 9, 30);
    schedule().setAdjToday(2);
    schedule().setMonthLen(0);
    struct Case
    {
        const char* text;
        QxDate expected;
    };
    const Case cases[] = {
        {"today-1", QxDate::fromParts(2026, 12, 15)},
        {"TODAY+2", QxDate::fromParts(2026, 12, 18)},
        {"month.end.ty", QxDate::fromParts(2026, 12, 31)},
        {"Month.Start.TY-1", QxDate::fromParts(2026, 11, 30)},
        {"Today ", QxDate::fromParts(1900, 1, 1)},
        {"", QxDate::fromParts(2026, 12, 14)},
        {"DateTime(2026,12,24,18,30,0)", QxDate::fromParts(2026, 12, 24, 18, 30)},
        {"DateTime(2026,12,24,18,30)", QxDates::unreadableParameterDate()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(
            ParameterValueText::readDate(QString::fromUtf8(c.text), ReportParameters::scheduleDateContext()),
            c.expected);
    }
    // ConvertParmValue takes a type code. With 7 the trailing x is dropped to give 12.5, with 9
    // Yes yields false, with 16 today yields midnight on the adjusted 16th, with 12 a piped text
    // stays whole, and with 11 the result is an invalid QVariant.
    EXPECT_EQ(basQuilvex7::ConvertParmValue(QStringLiteral("12.5x"), 7), QVariant(12.5));
    EXPECT_EQ(basQuilvex7::ConvertParmValue(QStringLiteral("Yes"), 9), QVariant(false));
    EXPECT_EQ(basQuilvex7::ConvertParmValue(QStringLiteral("today"), 16),
              QVariant(QDateTime(QDate(2026, 12, 16), QTime(0, 0))));
    EXPECT_EQ(basQuilvex7::ConvertParmValue(QStringLiteral("a|b"), 12), QVariant("a|b"));
    EXPECT_FALSE(basQuilvex7::ConvertParmValue(QStringLiteral("x"), 11).isValid());
}

// ParseParmAssignment returns the text after the key up to the next brace. It matches the key in
// exact case and returns an empty string when the key is absent.
TEST(ParseParmAssignmentTest, ValueOfOneAssignment)
{
    const QString line = QStringLiteral("{?Region}North{?MinAmount}100{?From}Date(2026,03,05)");
    struct Case
    {
        const char* key;
        const char* expected;
    };
    const Case cases[] = {
        {"{?Region}", "North"}, {"{?MinAmount}", "100"}, {"{?From}", "Date(2026,03,05)"},
        {"{?region}", ""},      {"{?Missing}", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        EXPECT_EQ(basQuilvex7::ParseParmAssignment(QString::fromUtf8(c.key), line),
                  QString::fromUtf8(c.expected));
    }
}

// The format name is matched without regard to case. It sets both the report's format type and the
// extension that later output uses, and the schedule's spreadsheet setting also picks the area
// type. The CSV written to the expanded job location holds quoted fields separated by pipes, with
// no East row.
TEST_F(RunEngineTest, ExportFormatSetOnTheReportAndWritten)
{
    currentJob(schedule()).setLocation(pathOf(QStringLiteral("Out/Sales.csv")));
    addParameter(QStringLiteral("Region"), QStringLiteral("North|South"));
    addParameter(QStringLiteral("MinAmount"), QStringLiteral("0"));
    RunContext run;
    Report& report = run.openReport(reportPath());
    basQuilvex7::ApplyReportParameters(report, QString());

    basQuilvex7::SetExportFormat(report, QStringLiteral("aCROBAT fILE"));
    EXPECT_EQ(report.exportOptions().formatType, 31);
    EXPECT_EQ(basQuilvex7::OutputExtension, "pdf");

    schedule().setExcelFormat(QStringLiteral("Excel 7.0 Extended"));
    basQuilvex7::SetExportFormat(report, QStringLiteral("excel worksheet"));
    EXPECT_EQ(report.exportOptions().formatType, 28);
    EXPECT_EQ(report.exportOptions().excelAreaType, 4);
    EXPECT_EQ(basQuilvex7::OutputExtension, "xls");

    basQuilvex7::SetExportFormat(report, QStringLiteral("CSV File"));
    EXPECT_EQ(basQuilvex7::OutputExtension, "csv");
    report.readRecords();
    ExportOptions& options = report.exportOptions();
    options.destinationType = ExportOptions::DiskFile;
    options.diskFileName = basQuilvex7::ExpandPathMacros(currentJob(schedule()).StoredLocation());
    report.exportReport(false);
    const QByteArray csv = readFile(QStringLiteral("Out/Sales.csv"));
    EXPECT_TRUE(csv.contains("'Acme'|'North'")) << csv.constData();
    EXPECT_FALSE(csv.contains("East"));
}

// GetReportTitle loads the named file on objects of its own. It returns the title, an empty string
// for an empty or missing path, and a fixed message for a file that does not load, while the run
// in progress keeps its report.
TEST_F(RunEngineTest, ReportTitleWithObjectsOfItsOwn)
{
    writeText(QStringLiteral("Broken.rpt"), "not a report");
    RunContext run;
    Report& report = run.openReport(reportPath());
    EXPECT_EQ(basQuilvex7::GetReportTitle(reportPath()), "Sales by Region");
    EXPECT_EQ(basQuilvex7::GetReportTitle(QString()), "");
    EXPECT_EQ(basQuilvex7::GetReportTitle(pathOf(QStringLiteral("Missing.rpt"))), "");
    EXPECT_EQ(basQuilvex7::GetReportTitle(pathOf(QStringLiteral("Broken.rpt"))), "Cannot Load Report Title");
    // The run in progress keeps its report.
    EXPECT_EQ(qxShared::CrystalReport(), &report);
    EXPECT_EQ(report.title(), "Sales by Region");
}

// %C is left alone until a run has opened a report. After that the collection name replaces it,
// and {?Region}, having no values applied, expands to nothing, which leaves the space before the
// full stop.
TEST_F(RunEngineTest, TextMacrosNeedAnOpenReport)
{
    basQuilvex7::CollectionName = QStringLiteral("Region North");
    EXPECT_EQ(basQuilvex7::ExpandTextMacros(QStringLiteral("Sales for %C")), "Sales for %C");
    RunContext run;
    EXPECT_EQ(basQuilvex7::ExpandTextMacros(QStringLiteral("Sales for %C")), "Sales for %C");
    run.openReport(reportPath());
    EXPECT_EQ(basQuilvex7::ExpandTextMacros(QStringLiteral("Sales for %C {?Region}.")),
              "Sales for Region North .");
}

} // namespace
