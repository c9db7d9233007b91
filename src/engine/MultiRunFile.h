#pragma once

#include <QList>
#include <QString>
#include <QStringList>

// The multi-run definition file: comment lines ("//" + text) and value lines of six fields
// (parameter, value, output letter, format, destination, extra), one per line, CR LF ended.
namespace MultiRunFile {

// A multi-run definition larger than this is not read (its run records the size and the limit):
// a definition of a hundred thousand lines is a few megabytes.
inline constexpr qint64 kMaxDefinitionBytes = qint64(64) << 20;

constexpr int kFieldCount = 6;

enum class LineKind { Empty, Comment, Value, Malformed };

struct Line
{
    LineKind kind = LineKind::Empty;
    QString text;       // the line as the reader took it (the engine trims it)
    QString comment;    // a comment's text after "//"
    QStringList fields; // six fields of a value line, enclosing quotes removed
};

// A row as the editor writes it.
struct Row
{
    bool comment = false;
    QString text; // a comment's text
    QStringList fields;
};

// How the run engine reads a line: trimmed; empty skipped; more than two characters starting
// "//" is a comment; else split at every comma, exactly six pieces or malformed.
Line parseEngineLine(const QString& raw);
// How the editor reads a line: as the run engine does, a malformed line skipped (Empty).
Line parseEditorLine(const QString& raw);
// The lines of a file (read by the text file rule, ended by CR LF, LF or CR), empty when it
// cannot be read.
QStringList readLines(const QString& path);
// The same; false, with the system's reason in *error, when the file cannot be opened or read.
bool readLines(const QString& path, QStringList* lines, QString* error);
// The rows of a file as the editor reads them (skipped lines left out).
QList<Row> readEditorRows(const QString& path);
// The first item of the file read with quote-aware parsing: the parameter the file controls.
QString controlledParameter(const QString& path);
// Rewrites the whole file, in the encoding it was read in and with the line end of every line
// kept (a new file: Windows-1252, CR LF); false, with the system's reason in *error, when it
// cannot be read or written. *savedAsUtf8 says whether characters Windows-1252 cannot hold made
// it UTF-8 with a mark.
bool write(const QString& path, const QList<Row>& rows, bool* savedAsUtf8 = nullptr,
           QString* error = nullptr);
// One row's line text, without the line end.
QString lineText(const Row& row);
// The proposed file for a report: its folder, its base name and "-mr.txt".
QString defaultPath(const QString& reportFile);
// The editor's kind text of an output letter: "EMail", "Disk File", "Printer", "Both"; else empty.
QString outputKindText(const QString& letter);

} // namespace MultiRunFile
