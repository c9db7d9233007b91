#pragma once

#include <QString>

class ScheduleJob;

// The job editor's rules for the files a job names: the output file's extension and the browse
// filter that follow the export format, and the proposed multi-run definition file.
namespace OutputFileRules {

// "pdf" for "Acrobat File" and so on; empty for a format the editor does not know.
QString extensionFor(const QString& formatName);

// The output file with the format's extension in place of its own (added when it has none;
// only the file's own name counts, so "Out.2024/Sales" keeps its folder). Unchanged for an empty
// text or a format without an extension.
QString withFormatExtension(const QString& outputFile, const QString& formatName);

// The file a job with an empty output location writes: Output/<report title> with the extension of
// the given format (the report file's own for a format without one), relative to the program
// folder. The run, its record and the job editor's placeholder all name it so.
QString defaultOutputFile(const ScheduleJob& job, const QString& formatName);

// The file a disk job writes: its location, or the default for its format when that is empty.
QString outputFile(const ScheduleJob& job);

// The filter of the output-file browse for the format ("Acrobat File (*.pdf)|*.pdf|"); empty
// when no format is chosen, and then no dialog is shown.
QString browseFilterFor(const QString& formatName);

inline constexpr auto kAttachFilter = "Attach File (*.*)|*.*";
inline constexpr auto kCalendarFilter = "List Files (*.lst)|*.lst|All Files|*.*";

// The definition file proposed for a multi-run job: the report's folder and base name followed
// by "-mr.txt".
QString defaultMultiRunFile(const QString& reportFile);

// An attachment added to a ";"-separated list: the path alone when the list is empty.
QString appendAttachment(const QString& list, const QString& path);

} // namespace OutputFileRules
