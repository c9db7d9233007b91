#pragma once

#include <QString>

// The folder that holds the program's data files: the executable's folder, unless the
// environment variable QUILVEX_HOME names another.
namespace ProgramFolder {

QString path(); // without a trailing "/"
// Test hook: sets the program folder; an empty text goes back to the default.
void setPath(const QString& folder);
// Why QUILVEX_HOME names no folder the program can use (its name is not text in the system's
// character set, so any text made of it names another folder); empty when it can be used.
QString unusableName();

// A file or folder of the program folder by a relative name ("Quilvex.XML", "\Web\livestat.htm",
// "Backup/x.xml"). Each existing part is matched without regard to letter case, so
// "Quilvex.xml" finds "Quilvex.XML"; parts that do not exist keep the spelling given.
QString file(const QString& relativeName);

// The same case-insensitive lookup for any path: an existing file whose name differs from the
// given one only in letter case is found; otherwise the path is returned as given ("/" form).
QString resolve(const QString& path);

// A path a user or a file gave ("Reports\Sales.rpt", "/data/x.rpt"): "/" form, a relative one
// taken in the program folder, letter case matched as file() does.
QString locate(const QString& path);

// The name a path under the program folder is stored by: relative to the folder ("/" form), so
// the program folder can move (QUILVEX_HOME) and keep it. Any other path is returned as given.
QString relativeName(const QString& path);

// "\" and "/" both separate folders in names the program reads; it writes "/".
QString toSlashes(const QString& path);

} // namespace ProgramFolder
