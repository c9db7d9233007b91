#pragma once

#include "core/QxError.h"

// A failure raised by the report engine: the number tells the kind, the description the detail.
class ReportError : public QxError
{
public:
    enum Number {
        FileNotFound = 20500,  // the report file does not exist or cannot be read
        BadReportFile = 20501, // the file is no report of ours, or is damaged
        LogonFailed = 20520,   // the database refused the connection
        ReadFailed = 20530,    // the query failed while reading records
        MissingValue = 20531,  // a parameter the query needs has no value
        BadQuery = 20532,      // the report's query names something it does not have
        BadFormula = 20533,    // a selection formula or alert condition that does not read or fit
        ExportFailed = 20540,  // the export file could not be written
        NoFileName = 20541,    // the export options name no file
        UnknownFormat = 20542, // the export format type is not one the engine writes
        PrintFailed = 20550,   // the printer refused the job
        NotASubreport = 20560, // a report object that is no subreport was opened as one
    };

    ReportError(int number, const QString& description) : QxError(number, description) {}
};
