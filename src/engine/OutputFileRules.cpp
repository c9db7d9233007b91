/*
 * Keeps one static table from export format names to a file extension and a file-dialog filter,
 * and builds a job's file names from it. extensionFor and browseFilterFor read the same entry, so
 * a format's extension and filter always agree; withFormatExtension puts the extension on a path,
 * and defaultOutputFile and outputFile apply it to a job's location. defaultMultiRunFile and
 * appendAttachment only join text.
 */
#include "engine/OutputFileRules.h"

#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/ScheduleJob.h"

#include <QHash>

namespace OutputFileRules {

namespace {
// One format's file facts: the extension without a dot, and the dialog filter as
// "description|pattern|" pairs.
struct FormatFile
{
    const char* extension;
    const char* filter;
};

// Built once, on the first call. Several names share an entry, e.g. "Excel Data" and "Excel
// Worksheet" both give xls. Lookups are exact, case-sensitive matches on the name.
const QHash<QString, FormatFile>& formatFiles()
{
    static const FormatFile rpt{"rpt", "Crystal Report (*.rpt)|*.rpt|"};
    static const FormatFile xls{"xls", "Excel Worksheet (*.xls)|*.xls|"};
    static const FormatFile rtf{"rtf", "Rich Text document (*.rtf)|*.rtf|"};
    static const FormatFile html{"html", "Web document (*.html)|*.html|"};
    static const FormatFile csv{"csv", "CSV File (*.csv)|*.csv|All Files (*.*)|*.*|"};
    static const FormatFile txt{"txt", "Text File (*.txt)|*.txt|All Files (*.*)|*.*|"};
    static const FormatFile doc{"doc", "MS Word Document (*.doc)|*.doc|"};
    static const FormatFile pdf{"pdf", "Acrobat File (*.pdf)|*.pdf|"};
    static const FormatFile xml{"xml", "XML Document (*.xml)|*.xml|"};
    static const QHash<QString, FormatFile> table = {
        {QStringLiteral("Crystal Report"), rpt},
        {QStringLiteral("Excel Worksheet"), xls},
        {QStringLiteral("Excel Data"), xls},
        {QStringLiteral("Rich Text"), rtf},
        {QStringLiteral("HTML Document"), html},
        {QStringLiteral("DHTML Document"), html},
        {QStringLiteral("CSV File"), csv},
        {QStringLiteral("Text File"), txt},
        {QStringLiteral("Paginated Text"), txt},
        {QStringLiteral("Tab Separated Text"), txt},
        {QStringLiteral("Tab Separated Values"), txt},
        {QStringLiteral("Record Format"), txt},
        {QStringLiteral("MS Word doc"), doc},
        {QStringLiteral("Acrobat File"), pdf},
        {QStringLiteral("XML Document"), xml},
    };
    return table;
}
} // namespace

QString extensionFor(const QString& formatName)
{
    const auto it = formatFiles().constFind(formatName);
    return it == formatFiles().constEnd() ? QString() : QLatin1String(it->extension);
}

QString withFormatExtension(const QString& outputFile, const QString& formatName)
{
    const QString extension = extensionFor(formatName);
    // An unknown format gives an empty extension, so the path comes back untouched. For "Acrobat
    // File" the bare "pdf" goes to CommonFile::ChangeFileExtension.
    if (outputFile.isEmpty() || extension.isEmpty())
        return outputFile;
    return CommonFile::ChangeFileExtension(outputFile, extension);
}

QString defaultOutputFile(const ScheduleJob& job, const QString& formatName)
{
    // The default location is made relative to the program folder before the extension is applied.
    return withFormatExtension(ProgramFolder::relativeName(job.DefaultLocation()), formatName);
}

QString outputFile(const ScheduleJob& job)
{
    const QString location = job.StoredLocation();
    // A stored location is returned as it is, even when its extension differs from the job's
    // format; only an empty one falls back to the default.
    return location.isEmpty() ? defaultOutputFile(job, job.OutputFormat()) : location;
}

QString browseFilterFor(const QString& formatName)
{
    const auto it = formatFiles().constFind(formatName);
    return it == formatFiles().constEnd() ? QString() : QLatin1String(it->filter);
}

QString defaultMultiRunFile(const QString& reportFile)
{
    const QString name = CommonFile::GetFileTitle(reportFile) + QStringLiteral("-mr.txt");
    const QString folder = CommonFile::GetFolderName(reportFile);
    // A bare file name has no folder to keep.
    return folder == reportFile ? name : folder + u'/' + name;
}

QString appendAttachment(const QString& list, const QString& path)
{
    // e.g. "a.pdf" plus "b.txt" gives "a.pdf;b.txt"; a path already in the list is appended again.
    return list.isEmpty() ? path : list + u';' + path;
}

} // namespace OutputFileRules
