#pragma once

#include <QString>
#include <QStringList>

// The schedule changes of the main window's commands, without any window: new jobs with their
// defaults, duplicates and removal. Jobs are named by report id.
namespace ScheduleEdits {

inline constexpr auto kCollectionFile = "COLLECTION";
inline constexpr auto kNewCollectionName = "New Collection";
inline constexpr auto kFullText = "The schedule is full: it holds at most 2001 items.";

// True when the store has room for that many more jobs.
bool hasRoomFor(int jobs);

// The name a new job gets for a picked file: a report's title (or its file title when the title
// is empty), or the file title followed by " (Application)" for any other file.
QString jobNameFor(const QString& path);

// Appends an inactive weekly job without next run and makes it current; its report id, or an
// empty text when the store is full.
QString addJob(const QString& name, const QString& file);

// One job for every report file of the file's folder; false (and no job added) when they do not
// all fit.
bool addFolder(const QString& pathInFolder);

// A copy of the job with its parameter rows under the next free id, made current; the new id,
// or an empty text when the job is gone or the store is full.
QString duplicate(const QString& reportId);

// Deletes the jobs with their parameter rows, their collection rows (as collection and as
// member) and their table-map rows, so a job that later gets one of these ids inherits nothing.
// True when rows of the table map were removed: the caller saves it.
bool removeJobs(const QStringList& reportIds);

} // namespace ScheduleEdits
