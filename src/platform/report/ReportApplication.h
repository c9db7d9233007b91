#pragma once

#include <QString>

#include <memory>

class Report;

// The report engine's application object: opens report files and logs off database servers.
// Database connections are pooled for the whole process, so a log-off through any application
// object closes them; a report must be released before the application that opened it.
class ReportApplication
{
public:
    ReportApplication();
    ~ReportApplication();

    // Opens a report file (our ".rpt" XML format) that a job runs or the program reads for a job,
    // only when it is the program's own (ReportFile::read). Throws ReportError when the file is
    // missing, refused, unreadable or no report.
    std::unique_ptr<Report> openReport(const QString& path);
    // Opens a report the user picked by hand to view: the user's own choice, read by its name
    // (ReportFile::readChosen). Throws as openReport().
    std::unique_ptr<Report> openChosenReport(const QString& path);

    // Closes the pooled connections made for this driver (DLL) name, server and database.
    void logOffServer(const QString& dllName, const QString& server, const QString& database);
};
