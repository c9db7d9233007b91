#pragma once

#include <QString>
#include <QStringList>

// The program folder's XML files as the support mail sends them: copies with their secrets left
// out (SupportRedaction), written beside each other in a folder of the caller's.
namespace SupportFiles {

// The names of the folder's files that match "*.xml" (any letter case), as the file system
// lists them.
QStringList xmlFiles(const QString& folder);

struct Copies
{
    enum class Failure {
        None,
        Unreadable, // a file could not be read
        Refused,    // a file's secrets cannot be left out for certain: not one of the program's files
        Unwritable, // a copy could not be written
    };
    Failure failure = Failure::None;
    QString name;      // the file that failed
    QString reason;    // the system's reason, when it gave one
    QStringList paths; // the copies, full paths, in the order of the names
};

// Copies of the named files of `folder`, redacted, under the same names in `into`; each is
// saved whole (a temporary file renamed into place) or not at all. The first failure stops.
Copies writeRedactedCopies(const QString& folder, const QStringList& names, const QString& into);

} // namespace SupportFiles
