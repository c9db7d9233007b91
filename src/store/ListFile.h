#pragma once

#include <QString>
#include <QStringList>

// List files: plain UTF-8 text files of one entry per line (recipient lists, printer lists, the
// holiday list, custom calendars). The file says nothing about its kind; each reader takes what
// it needs from the lines.
namespace ListFile {

// A list-file name as the program takes it: a relative name ("holiday.lst", "lists\x.lst") means
// that name in the program folder; a full path is used as given. "/" and "\" both separate
// folders; existing parts are found without regard to letter case.
QString completeName(const QString& name);
// Whether completeName puts the name into the program folder (the callers then keep the
// completed name in place of the one they had).
bool isRelativeName(const QString& name);

// The file's lines in order, line ends (CR LF or LF) removed; a final line end adds no empty
// line, an empty line in between gives an empty entry. False when the file cannot be opened.
bool readLines(const QString& path, QStringList* lines);

// A line that starts and ends with a double quote, without those two characters; any other
// line (a lone double quote included) unchanged.
QString unquoted(const QString& line);

// The entries as the list editor and the list-reference expansion see them: every line,
// unquoted. With skipBlank, lines that are empty after trimming blanks are left out.
bool readEntries(const QString& path, QStringList* entries, bool skipBlank = false);

// The items of a calendar file (holiday list, custom calendar): fields separated by commas and
// line ends, blanks before a field ignored, blanks after an unquoted field dropped, a field in
// double quotes may hold commas and is read without them. Blank lines and empty fields give no
// item; a file that cannot be read gives none.
QStringList readItems(const QString& path);
QStringList splitItems(const QString& line);

// Writes the entries in order, each followed by CR LF, unchanged (no quotes added); no entries
// give an empty file. The text goes to a temporary file that then replaces the named one, so a
// failed write leaves the old list as it was. False, with the reason in *error, when the file
// cannot be written.
bool writeEntries(const QString& path, const QStringList& entries, QString* error = nullptr);

} // namespace ListFile
