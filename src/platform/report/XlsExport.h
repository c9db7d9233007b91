#pragma once

#include "platform/report/ReportExport.h"
#include "platform/report/ReportTable.h"

#include <QString>

#include <memory>

// The Excel options of an export. The 7.0 and 8.0 choices write the same Excel 97-2003
// workbook; "extended" turns on the four extended options below, set in this order.
struct XlsOptions
{
    int formatType = 29;   // 27 Excel 7.0, 28 7.0 extended, 29 Excel 8.0, 30 8.0 extended, 38 data
    bool extended = false; // the four options below apply only when set
    // Extended option 1: the data area starts with a row of column headings.
    bool tabHasColumnHeadings = true;
    // Extended option 2: one width for every column, in characters; 0 = each column's own width.
    int constantColumnWidth = 0;
    // Extended option 3: the group whose area is exported; 0 = all (reports here have no groups).
    int areaGroupNumber = 0;
    // Extended option 4: the area exported; kAreaDetail writes the rows as a plain table,
    // any other value the whole report (title, page headers and footers, headings).
    int areaType = kAreaDetail;

    static constexpr int kAreaWholeReport = 0;
    static constexpr int kAreaDetail = 4;

    // The options of an "Excel Data" export: the rows as a plain table.
    static XlsOptions forExcelData();
};

// A genuine Excel 97-2003 workbook (BIFF8 in an OLE2 compound document) of the report's rows.
namespace XlsExport {
// The workbook written as the rows are read (see ReportExport::RowStream); throws
// ReportError (ExportFailed).
std::unique_ptr<ReportExport::RowStream> open(const QString& path, const XlsOptions& options);
} // namespace XlsExport
