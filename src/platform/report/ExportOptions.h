#pragma once

#include <QString>

// The export options of a report: what is written, and where. Format types are the engine's
// own numbers (see docs/report-format.md for what each writes and where it goes).
struct ExportOptions
{
    enum FormatType {
        NoFormat = 0,
        ReportFile = 1,   // our report format with the rows saved in it
        RecordFormat = 3, // fixed-width records
        RichText = 4,
        CharSeparated = 5,      // CSV with the two delimiter options
        TabSeparatedValues = 6, // tab-separated, texts quoted
        Text = 8,               // plain text with characters per inch and lines per page
        TabSeparatedText = 9,   // tab-separated, nothing quoted
        PaginatedText = 10,     // text pages separated by form feeds
        WordDocument = 14,
        Html = 24,
        Excel70 = 27,
        Excel70Extended = 28,
        Excel80 = 29,
        Excel80Extended = 30,
        Pdf = 31,
        DHtml = 32,
        ReportFileOlder = 33, // our report format, older version mark
        Xml = 37,
        ExcelData = 38,
    };
    enum DestinationType { NoDestination = 0, DiskFile = 1 };

    int formatType = NoFormat;
    int destinationType = DiskFile;
    QString diskFileName;
    QString htmlFileName; // types 24 and 32 write here when set
    QString xmlFileName;  // type 37 writes here when set

    // Character-separated values (type 5).
    bool useReportNumberFormat = false;
    bool useReportDateFormat = false;
    QString charFieldDelimiter = QStringLiteral(",");
    QString charStringDelimiter = QStringLiteral("\"");

    // HTML (types 24 and 32): both False = the whole report in one file; True = a file per page
    // with links between the pages.
    bool htmlEnableSeparatedPages = false;
    bool htmlHasPageNavigator = false;

    // Text (types 8 and 10).
    bool textUseDefaultCharactersPerInch = true;
    int textCharactersPerInch = 12;
    short textLinesPerPage = 60;

    // Excel (types 27 to 30, 38); the extended formats 28 and 30 use the four below.
    bool excelTabHasColumnHeadings = true;
    int excelConstantColumnWidth = 0;
    int excelAreaGroupNumber = 0;
    int excelAreaType = 4;
};
