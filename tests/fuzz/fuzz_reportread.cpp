// A report file read end to end: opened by the engine, its saved rows read through the selection
// formula and the alerts, and exported as the scheduler's text formats write them. A report
// without saved rows (or with a subreport) would read a database and is only opened.
#include "FuzzSupport.h"

#include "core/QxError.h"
#include "platform/report/ExportOptions.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportObject.h"
#include "platform/report/ReportSection.h"

namespace {

bool hasSubreport(Report& report)
{
    for (int s = 1; s <= report.sectionCount(); ++s) {
        ReportSection& section = report.section(s);
        for (int o = 1; o <= section.reportObjectCount(); ++o) {
            if (section.reportObject(o).kind() == ReportObject::SubreportObject)
                return true;
        }
    }
    return false;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Reports/Input.rpt"));
    static ReportApplication application;
    try {
        const std::unique_ptr<Report> report = application.openReport(path);
        (void)report->title();
        for (int i = 1; i <= report->parameterFieldCount(); ++i)
            (void)report->parameterField(i).effectiveValues();
        if (!report->hasSavedData() || hasSubreport(*report))
            return 0;
        report->readRecords();
        for (int i = 1; i <= report->alertCount(); ++i)
            (void)report->alertRecordCount(i);
        (void)report->printingStatus();
        for (const int format :
             {ExportOptions::CharSeparated, ExportOptions::PaginatedText, ExportOptions::Xml}) {
            report->exportOptions().formatType = format;
            report->exportOptions().diskFileName = Fuzz::folder() + QStringLiteral("/Output.txt");
            report->exportReport();
        }
    } catch (const QxError&) {
        // ReportError: a file the engine refuses or cannot read, with its reason.
    }
    return 0;
}
