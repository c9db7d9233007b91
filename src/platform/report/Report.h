#pragma once

#include "platform/report/ExportOptions.h"
#include "platform/report/PrintingStatus.h"
#include "platform/report/ReportTable.h"

#include <QDate>
#include <QList>
#include <QString>

#include <functional>
#include <memory>

class DatabaseTable;
class ParameterField;
class ReportApplication;
class ReportSection;
struct ReportDefinition;

// An alert of a report: a name and a condition that the report viewer evaluates.
struct ReportAlert
{
    QString name;
    QString condition;
    QString message;
};

// A report opened from a file (or a subreport of one). Positions of tables, parameter fields and
// sections count from 1. Engine failures are raised as ReportError.
class Report
{
public:
    enum Orientation { DefaultOrientation = 0, Portrait = 1, Landscape = 2 };

    ~Report();
    Report(const Report&) = delete;
    Report& operator=(const Report&) = delete;

    ReportApplication* application() const;
    QString filePath() const; // the report file (a subreport: its main report's file)
    QString title() const;

    bool hasSavedData() const;
    void discardSavedData();

    // Reads the rows through the report's tables (and those of every subreport), or takes the
    // saved rows when the report still has them. Throws ReportError with a number and a
    // description when the data cannot be read.
    void readRecords();
    // The same read in shares, for a viewer that shows the first rows while the rest come:
    // beginRead() runs the query (data() then holds the columns and no rows); each readMore()
    // adds up to maxRows fetched rows that the selection keeps (all that are left when
    // maxRows < 0) and returns true while rows remain. Both throw as readRecords() does.
    void beginRead();
    bool readMore(qsizetype maxRows);
    // The read of readRecords() that writes the export file of the options on the way, for a
    // format ReportExport::streams() takes: no more than a small share of rows is held at a time, so
    // afterwards data() holds no rows (a later print or export reads again) and
    // printingStatus() counts the rows read. The file is opened once rows have come, or at the
    // end when none came and writeWhenEmpty is set; with no rows and writeWhenEmpty clear,
    // nothing is written. beforeWriting, when given, runs just before the file opens. Read
    // failures throw as readRecords() does, write failures as exportReport() does. Another
    // format is read whole and then exported, under the same rule for no rows.
    void readAndExport(bool writeWhenEmpty, const std::function<void()>& beforeWriting = {});
    // The rows of the last read; subreports' rows in ReportTable::subreports.
    const ReportTable& data() const;
    // Moves the rows read so far out of data(), for a reader that keeps them elsewhere (the
    // report viewer, a share at a time during beginRead() and readMore()): the rows are no
    // longer held here, so a later print or export reads again, and printingStatus() counts
    // every row taken since the read began.
    QList<QVariantList> takeRows();

    PrintingStatus printingStatus();

    int paperOrientation() const;
    void setPaperOrientation(int code); // 0 default, 1 portrait, 2 landscape

    void selectPrinter(const QString& driverName, const QString& deviceName, const QString& port);
    // Prints to the selected printer (else the default one) through CUPS; the print's progress
    // shows in printingStatus(). There is no prompt: a prompt request prints as without it.
    void printOut(bool prompt, int copies);

    ExportOptions& exportOptions();
    // Writes the file the export options name (see docs/report-format.md). No prompt is shown.
    void exportReport(bool prompt = false);

    int parameterFieldCount() const;
    ParameterField& parameterField(int position);
    int databaseTableCount() const;
    DatabaseTable& databaseTable(int position);
    int sectionCount() const;
    ReportSection& section(int position);

    // The record selection formula (docs/report-format.md): every read keeps only the rows it
    // holds for. Setting one that does not read, names a table or parameter the report lacks, or
    // compares unlike values throws ReportError (BadFormula) and keeps the formula as it was.
    QString recordSelectionFormula() const;
    void setRecordSelectionFormula(const QString& formula);

    // The report's alerts, and for each (from 1) the rows of the last read its condition holds
    // for: 0 before a read, and for a condition that does not read or fit.
    QList<ReportAlert> alerts() const;
    int alertCount() const;
    int alertRecordCount(int position) const;

    // The date the report is printed on: today's date.
    QDate printDate() const;

private:
    friend class ReportApplication;
    friend class ReportObject;
    Report(ReportApplication* application, std::shared_ptr<const ReportDefinition> definition,
           const QString& filePath, Report* parent);

    // The file a report-file export writes; throws NoFileName when the options name none.
    static QString reportFilePath(const ExportOptions& options);
    // The report as a report-file export saves it, without its rows.
    ReportDefinition savedDefinition() const;

    struct Reading;
    struct Private;
    std::unique_ptr<Private> d;
};
