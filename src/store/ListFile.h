#pragma once

#include "store/TextFile.h"

#include <QString>
#include <QStringList>

// List files: plain text files of one entry per line (recipient lists, printer lists, the holiday
// list, custom calendars), read and written back by the text file rule (TextFile). The file says
// nothing about its kind; each reader takes what it needs from the lines.
namespace ListFile {

// A list file (recipients, printers, the holiday list, a custom calendar) larger than this is not
// read; the reader's record or message names the size and the limit.
inline constexpr qint64 kMaxListBytes = qint64(16) << 20;

// A list-file name as the program takes it: a relative name ("holiday.lst", "lists\x.lst") means
// that name in the program folder; a full path is used as given. "/" and "\" both separate
// folders; existing parts are found without regard to letter case.
QString completeName(const QString& name);
// Whether completeName puts the name into the program folder (the callers then keep the
// completed name in place of the one they had).
bool isRelativeName(const QString& name);

// The file's lines in order, line ends (CR LF, LF or CR) removed; a final line end adds no empty
// line, an empty line in between gives an empty entry. False, with *error, when the file cannot
// be read or is not the program's own (TextFile::readData).
bool readLines(const QString& path, QStringList* lines, QString* error = nullptr);

// A line that starts and ends with a double quote, without those two characters; any other
// line (a lone double quote included) unchanged.
QString unquoted(const QString& line);

// The entries as the list editor and the list-reference expansion see them: every line,
// unquoted. With skipBlank, lines that are empty after trimming blanks are left out.
bool readEntries(const QString& path, QStringList* entries, bool skipBlank = false, QString* error = nullptr);
// The entries for the list editor (every line, unquoted) and how the file was written, for
// writeEntries to write them back the same way.
bool loadEntries(const QString& path, QStringList* entries, TextFile::Text* form, QString* error = nullptr);

// The items of a calendar file (holiday list, custom calendar): fields separated by commas and
// line ends, blanks before a field ignored, blanks after an unquoted field dropped, a field in
// double quotes may hold commas and is read without them. Blank lines and empty fields give no
// item; a file that cannot be read gives none.
QStringList readItems(const QString& path);
QStringList splitItems(const QString& line);

// Whether an entry holds a line break (CR or LF): no entry can, it would read back as more.
bool holdsLineBreak(const QString& entry);

// Writes the entries in order, each followed by a line end, unchanged (no quotes added); no
// entries give an empty file. With the form of the file the entries were loaded from, the file
// keeps its encoding and the line end of every entry that stayed (a last entry without one keeps
// that too); a new list is Windows-1252 with CR LF. Characters Windows-1252 cannot hold make the
// file UTF-8 with a byte order mark; *form then says so, and afterwards describes the file
// written. The text goes to a temporary file that then replaces the named one, so a failed write
// leaves the old list as it was. False, with the reason in *error, when an entry holds a line
// break or the file cannot be written.
bool writeEntries(const QString& path, const QStringList& entries, QString* error = nullptr,
                  TextFile::Text* form = nullptr);

} // namespace ListFile
