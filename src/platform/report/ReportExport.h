#pragma once

#include "platform/report/ExportOptions.h"
#include "platform/report/ReportTable.h"

#include "platform/SaveFile.h"

#include <QString>

#include <memory>
#include <string>

// The export writers for every format type except the report file itself (types 1 and 33,
// which the report writes): picks the file the options name and the writer of the format type.
namespace ReportExport {

// The file a format type writes: the HTML file name (types 24, 32) or the XML file name (37)
// when set, else the disk file name. Empty when the options name none. A relative name is
// taken in the program folder; "\" separates folders like "/".
QString targetPath(const ExportOptions& options);
// The same name as the options hold it.
QString namedPath(const ExportOptions& options);

// Writes the table; throws ReportError (NoFileName, UnknownFormat, ExportFailed).
void write(const ReportTable& table, const ExportOptions& options);

// An export written a share of rows at a time while the rows are read, for the formats that
// write each row on its own, so a long result is never held whole. The file takes its place at
// finish(); a stream dropped before that leaves the target as it was. Each step throws
// ReportError (ExportFailed) when the file cannot be written.
class RowStream
{
public:
    virtual ~RowStream() = default;
    virtual void begin(const ReportTable& table) = 0; // what comes before the rows
    virtual void write(const ReportTable& table, const QList<QVariantList>& rows) = 0;
    virtual void finish(const ReportTable& table) = 0; // what follows the rows (subreports)
};

// True for the exports a RowStream writes: the delimited and the fixed-width texts, PDF, XML, the
// workbooks, HTML (in one file or in separated pages), Rich Text and Word documents, and the report
// file with its rows, whose stream the report opens itself (Report::readAndExport).
bool streams(const ExportOptions& options);
// The stream of the options' format type; throws as write() does, and UnknownFormat for
// options that streams() refuses and for the report file. Opening makes the temporary file
// beside the target.
std::unique_ptr<RowStream> openStream(const ExportOptions& options);

// The file under a RowStream: pieces appended to buffer() go out once a piece is full.
class PieceFile
{
public:
    explicit PieceFile(const QString& path); // throws ReportError (ExportFailed)
    std::string& buffer() { return m_buffer; }
    void flushIfFull(); // throws ReportError (ExportFailed)
    void commit();      // the rest of the buffer, then the file takes its place; throws
    // The largest piece kept before it goes out.
    static constexpr qsizetype kPieceBytes = 1 << 16;

private:
    [[noreturn]] void fail();
    QString m_path;
    SaveFile m_file;
    std::string m_buffer;
};

} // namespace ReportExport
