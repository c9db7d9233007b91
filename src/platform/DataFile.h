#pragma once

#include "platform/SafeOpen.h"

#include <QByteArray>
#include <QString>

class QFile;

// The program's data files (the schedule, connections, run log, table maps, layouts, lists,
// multi-run definitions) and the files a job runs or reads to know what it runs (reports,
// programs, command files) steer what it runs, so it reads them only while they and the program
// folder are the program's own, as sshd treats its files: the program's user's or root's, and not
// writable by group or others, in folders that up to "/" only the program's user and root can
// change (SafeOpen::openOwnFolder). Each read is opened by SafeOpen (never through another user's
// link) and checked on what was opened.
namespace DataFile {

// Why the program folder, or a folder above it, is not the program's own
// (SafeOpen::ownFolderProblem: the folder, its owner or mode and the mend), or empty when it is.
// Asked at start-up, on every tick and before each load: while it is not, the program runs no job
// and takes no inbox file.
QString folderProblem();

// The data file at path opened for reading, after the program folder and the file itself were
// checked; a file in the program folder is opened relative to the folder's checked descriptor.
// Invalid with *error naming the folder or file; *missing tells that there is no such file (and
// the program folder is its own).
SafeOpen::Descriptor open(const QString& path, QString* error, bool* missing = nullptr);

// The same in a QFile. A QFile opened on a descriptor has no file name: path is kept as its
// object name, which nameOf() gives back. False with *error.
bool open(QFile& file, const QString& path, QString* error, bool* missing = nullptr);
// The path a file was opened by: its object name when open() opened it, else its file name.
QString nameOf(const QFile& file);

// Why the file at path may not be read or run: the reason open() gives (*missing as there),
// empty when it may. A program a job starts is checked so before it starts.
QString problem(const QString& path, bool* missing = nullptr);

// The whole file. False with *error.
bool read(const QString& path, QByteArray* bytes, QString* error, bool* missing = nullptr);

// The same, of a file the program reads whole: one larger than maxBytes (the reader's limit) is
// not read, and *error names it, its size and the limit (tooLargeText).
bool read(const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error, bool* missing = nullptr);
// The open file read whole as above, path naming it in *error; it is read in pieces, so no more
// than maxBytes and a piece are ever held.
bool readAtMost(QFile& file, const QString& path, qint64 maxBytes, QByteArray* bytes, QString* error);
// Why a file of that size is not read.
QString tooLargeText(const QString& path, qint64 size, qint64 maxBytes);

} // namespace DataFile
