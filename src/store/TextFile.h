#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The program's own text files (list files, holiday lists and custom calendars, multi-run
// definitions, subject and body files, the plain files of the text viewer) are read by one rule:
// valid UTF-8 is UTF-8 (a leading byte order mark is honoured and dropped), anything else is
// Windows-1252, one character per byte, as the Windows program wrote them. Every byte has a
// character, so reading loses nothing, and a file written back the way it was read keeps its
// bytes: its encoding, its byte order mark and each line's own line end. A file read as UTF-8
// (ASCII is UTF-8 too) stays UTF-8 whatever is added; only a file read as Windows-1252, or a new
// one, is written as Windows-1252.
namespace TextFile {

enum class Encoding {
    // No file yet: written as the Windows program wrote its files, Windows-1252 when every
    // character fits, else UTF-8 with a byte order mark.
    New,
    Ascii,       // nothing beyond ASCII, which is valid UTF-8: other characters go in as UTF-8
    Utf8,        // valid UTF-8 holding a character beyond ASCII, without a byte order mark
    Utf8WithBom, // valid UTF-8 after a byte order mark
    Windows1252, // anything else
};

inline const QString kCrLf = QStringLiteral("\r\n");

// A text file as read: the texts between its line ends and the line end after each of them.
struct Text
{
    // The last piece is what follows the last line end (empty when the file ends with one); an
    // empty file is one empty piece.
    QStringList pieces{QString()};
    QStringList breaks; // "\r\n", "\n" or "\r" after each piece but the last
    Encoding encoding = Encoding::New;

    // The lines, without line ends: the pieces less the empty one after a final line end (an
    // empty file has none; a file holding one line end has one empty line).
    QStringList lines() const;
    // What a line added by an edit ends with: the file's most common line end, CR LF when it has
    // none or two are as common.
    QString newLineEnd() const;
};

// The character a Windows-1252 byte stands for. The five bytes Windows-1252 leaves undefined
// (0x81, 0x8D, 0x8F, 0x90, 0x9D) stand for the same code, so every byte has its own character.
char16_t windows1252Character(uchar byte);

// The text of a file's bytes by the rule above, line ends kept, a byte order mark dropped.
QString decode(const QByteArray& bytes, Encoding* encoding = nullptr);
// The pieces and line ends of a decoded text ("\r\n", "\n" and a lone "\r" end a line).
Text split(const QString& text, Encoding encoding);
Text parse(const QByteArray& bytes);
// Reads and parses a file of at most maxBytes, the reader's limit; false, with the system's reason
// or the file's size and the limit (DataFile::tooLargeText) in *error, when it cannot be read.
bool read(const QString& path, qint64 maxBytes, Text* text, QString* error = nullptr);
// The same for a data file the program loads (a list, a multi-run definition, Subject.txt): read
// only while it and the program folder are the program's own (DataFile), never through another
// user's link; *error says why not.
bool readData(const QString& path, qint64 maxBytes, Text* text, QString* error = nullptr);

// Whether every character has a Windows-1252 byte.
bool fitsWindows1252(const QString& text);
// The bytes of a text in an encoding. Windows-1252 and New give Windows-1252 when every
// character fits and UTF-8 with a byte order mark otherwise; Ascii and Utf8 give UTF-8 without a
// mark. *written says how the bytes read back (Ascii for a text of nothing beyond ASCII from a new
// or ASCII file, Utf8 for more written as UTF-8, else the encoding used).
QByteArray encode(const QString& text, Encoding encoding, Encoding* written = nullptr);
// Whether a write turned a file into UTF-8 with a byte order mark because Windows-1252 could not
// hold its text, which the user is told.
bool becameUtf8(Encoding was, Encoding written);

// The text of pieces written back over a file read as `was`: each piece the edit kept (the
// longest sequence of pieces equal to old ones, in order) or changed in place (between two kept
// ones, as many new pieces as old ones) is followed by the line end its old piece had; any other
// by the file's newLineEnd().
QString compose(const QStringList& pieces, const Text& was);

// Writes the bytes to a temporary file that then replaces the named one, so a failed write
// leaves the old file as it was; false, with the reason in *error, when that fails.
bool write(const QString& path, const QByteArray& bytes, QString* error = nullptr);

} // namespace TextFile
