#pragma once

#include "platform/report/ReportTable.h"
#include "platform/report/XlsExport.h"

#include <QString>
#include <QStringList>

// Reports and outside readers shared by the export writer tests.
namespace WriterTest {

// Six columns of every value kind, with non-ASCII texts, RTF and header special characters and
// nulls.
ReportTable mixedTable();
// Texts no writer may bend: CR, LF and CR LF inside values, tabs, control characters, a lone
// surrogate, markup and RTF specials, a long text; numbers at their edges (huge, tiny, negative
// zero, infinities, not-a-number), times, nulls of every kind and a row shorter than the columns.
ReportTable awkwardTable();
// rows numbered "Row 00001" ... with an amount each.
ReportTable numberedTable(int rows, int rowsPerPage, bool landscape);

// The table exported whole to path in the format type, as a run writes it (through its stream);
// false with the failure in *error.
bool exportTable(const ReportTable& table, int formatType, const QString& path, QString* error);
// The same for a workbook of the Excel options.
bool writeWorkbook(const ReportTable& table, const QString& path, const XlsOptions& options, QString* error);

// The full path of a reader program, or empty when it is not installed.
QString tool(const QString& name);
// Runs a program and returns its standard output; *ok is false when it failed or did not start.
QByteArray run(const QString& program, const QStringList& args, bool* ok, QByteArray* errors = nullptr);
// Page count and page size (points) of a PDF as pdfinfo reads them.
struct PdfInfo
{
    int pages = -1;
    double width = 0;
    double height = 0;
};
PdfInfo pdfInfo(const QString& path);
QString pdfText(const QString& path);

} // namespace WriterTest
