/*
 * Turns export options into a written file. namedPath and targetPath pick the file name, and
 * checkedTarget adds the disk-only and named-file checks. openStream picks a format's row writer
 * so rows can go out in shares, and write sends rows already held through the same writers or
 * draws a PDF whole. PieceFile buffers output and writes it to its file a piece at a time, turning
 * each write failure into an ExportFailed error.
 */
#include "platform/report/ReportExport.h"

#include "platform/ProgramFolder.h"
#include "platform/SaveFile.h"
#include "platform/report/DelimitedExport.h"
#include "platform/report/HtmlExport.h"
#include "platform/report/PdfExport.h"
#include "platform/report/ReportError.h"
#include "platform/report/RtfExport.h"
#include "platform/report/TextExport.h"
#include "platform/report/XlsExport.h"
#include "platform/report/XmlExport.h"

#include <QDir>

namespace {

// The extended flag is set only for the two extended formats, and the area and column options are
// copied only when it is set.
XlsOptions excelOptions(const ExportOptions& options)
{
    XlsOptions excel;
    excel.formatType = options.formatType;
    excel.extended = options.formatType == ExportOptions::Excel70Extended ||
                     options.formatType == ExportOptions::Excel80Extended;
    // ExcelData replaces everything set above with its preset, including formatType and extended,
    // so whether the copy below runs depends on that preset.
    if (options.formatType == ExportOptions::ExcelData)
        excel = XlsOptions::forExcelData();
    if (excel.extended) {
        excel.tabHasColumnHeadings = options.excelTabHasColumnHeadings;
        excel.constantColumnWidth = options.excelConstantColumnWidth;
        excel.areaGroupNumber = options.excelAreaGroupNumber;
        excel.areaType = options.excelAreaType;
    }
    return excel;
}

} // namespace

namespace ReportExport {

// Resolves the name that namedPath picks through ProgramFolder::locate. An empty name comes back
// as it is, so checkedTarget can raise NoFileName for it.
QString targetPath(const ExportOptions& options)
{
    const QString named = namedPath(options);
    if (named.isEmpty())
        return named;
    // A relative name is a file of the program folder, as in the schedule's jobs.
    return ProgramFolder::locate(named);
}

// Html and DHtml prefer htmlFileName, and Xml prefers xmlFileName; when that field is empty, or
// for any other format, diskFileName is used. For example, Html with no htmlFileName and
// diskFileName "out.htm" gives "out.htm".
QString namedPath(const ExportOptions& options)
{
    switch (options.formatType) {
    case ExportOptions::Html:
    case ExportOptions::DHtml:
        if (!options.htmlFileName.isEmpty())
            return options.htmlFileName;
        break;
    case ExportOptions::Xml:
        if (!options.xmlFileName.isEmpty())
            return options.xmlFileName;
        break;
    default:
        break;
    }
    return options.diskFileName;
}

namespace {

// The file a write or a stream goes to, once its destination and name are checked.
QString checkedTarget(const ExportOptions& options)
{
    // The destination is checked before the name, so a non-disk destination throws ExportFailed
    // even when no file is named.
    if (options.destinationType != ExportOptions::DiskFile)
        throw ReportError(
            ReportError::ExportFailed,
            QStringLiteral("Export destination %1 is not supported").arg(options.destinationType));
    const QString path = targetPath(options);
    if (path.isEmpty())
        throw ReportError(ReportError::NoFileName, QStringLiteral("No export file name given"));
    return path;
}

} // namespace

bool streams(const ExportOptions& options)
{
    switch (options.formatType) {
    case ExportOptions::RecordFormat:
    case ExportOptions::CharSeparated:
    case ExportOptions::TabSeparatedValues:
    case ExportOptions::Text:
    case ExportOptions::TabSeparatedText:
    case ExportOptions::PaginatedText:
    case ExportOptions::Pdf:
    case ExportOptions::Xml:
    case ExportOptions::Excel70:
    case ExportOptions::Excel70Extended:
    case ExportOptions::Excel80:
    case ExportOptions::Excel80Extended:
    case ExportOptions::ExcelData:
    case ExportOptions::Html:
    case ExportOptions::DHtml:
    case ExportOptions::RichText:
    case ExportOptions::WordDocument:
    case ExportOptions::ReportFile: // written by the report itself (Report::readAndExport)
    case ExportOptions::ReportFileOlder:
        return true;
    default:
        return false;
    }
}

std::unique_ptr<RowStream> openStream(const ExportOptions& options)
{
    // Destination and name are checked before the format, so an unnamed export throws NoFileName
    // even for a format that has no writer here.
    const QString path = checkedTarget(options);
    switch (options.formatType) {
    case ExportOptions::RecordFormat:
        return TextExport::openRecords(path);
    case ExportOptions::CharSeparated:
        return DelimitedExport::openCsv(path, options);
    case ExportOptions::TabSeparatedValues:
        return DelimitedExport::openTabValues(path);
    case ExportOptions::Text:
        return TextExport::openText(path, options);
    case ExportOptions::TabSeparatedText:
        return DelimitedExport::openTabText(path);
    case ExportOptions::PaginatedText:
        return TextExport::openPaginated(path, options);
    case ExportOptions::Pdf:
        return PdfExport::open(path);
    case ExportOptions::Xml:
        return XmlExport::open(path);
    case ExportOptions::Excel70:
    case ExportOptions::Excel70Extended:
    case ExportOptions::Excel80:
    case ExportOptions::Excel80Extended:
    case ExportOptions::ExcelData:
        return XlsExport::open(path, excelOptions(options));
    case ExportOptions::Html:
    case ExportOptions::DHtml:
        return HtmlExport::open(path, options);
    case ExportOptions::RichText:
    case ExportOptions::WordDocument: // word processors open the RTF document under a .doc name
        return RtfExport::open(path);
    // This case also takes the two report-file formats that streams() accepts, which the report
    // writes itself.
    default:
        throw ReportError(
            ReportError::UnknownFormat,
            QStringLiteral("Export format %1 is not written row by row").arg(options.formatType));
    }
}

// Streaming formats other than PDF and the report-file ones get one stream, which is begun, given
// every row in a single call, and then finished.
void write(const ReportTable& table, const ExportOptions& options)
{
    // A PDF of rows already held is drawn from them, without the stream's scratch file.
    const bool reportFile = options.formatType == ExportOptions::ReportFile ||
                            options.formatType == ExportOptions::ReportFileOlder;
    if (streams(options) && options.formatType != ExportOptions::Pdf && !reportFile) {
        const std::unique_ptr<RowStream> stream = openStream(options);
        stream->begin(table);
        stream->write(table, table.rows);
        stream->finish(table);
        return;
    }
    // Anything left must be PDF: the report-file formats and the formats that streams() rejects
    // end in UnknownFormat, but only after the target checks pass.
    const QString path = checkedTarget(options);
    if (options.formatType != ExportOptions::Pdf)
        throw ReportError(ReportError::UnknownFormat,
                          QStringLiteral("Export format %1 is not supported").arg(options.formatType));
    QString error;
    // PdfExport::write reports failure through its return value and error text, which become an
    // ExportFailed error naming the path.
    if (!PdfExport::write(table, path, &error))
        throw ReportError(ReportError::ExportFailed, QStringLiteral("Cannot write %1: %2").arg(path, error));
}

PieceFile::PieceFile(const QString& path) : m_path(path), m_file(path)
{
    if (!m_file.open())
        fail();
    m_buffer.reserve(size_t(2 * kPieceBytes));
}

// Writes only once the buffer holds at least kPieceBytes, so the file receives whole pieces or
// more, and smaller remainders wait for the next call or for commit().
void PieceFile::flushIfFull()
{
    if (qsizetype(m_buffer.size()) < kPieceBytes)
        return;
    if (!m_file.write(m_buffer.data(), qint64(m_buffer.size())))
        fail();
    m_buffer.clear(); // keeps the room for the next piece
}

void PieceFile::commit()
{
    // The remaining bytes are written first, and the write is skipped when none are left; the file
    // is committed only if that write succeeded, and either failure throws.
    if ((!m_buffer.empty() && !m_file.write(m_buffer.data(), qint64(m_buffer.size()))) || !m_file.commit())
        fail();
    m_buffer.clear();
}

void PieceFile::fail()
{
    throw ReportError(ReportError::ExportFailed,
                      QStringLiteral("Cannot write %1: %2").arg(m_path, m_file.errorString()));
}

} // namespace ReportExport
