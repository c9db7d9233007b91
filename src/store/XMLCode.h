#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class SaveFile;
class QFile;
class QIODevice;
class QTextStream;

// The line-oriented XML of every data file: one element per line, values escaped, long texts
// with the closing tag on the next line. No XML parser is involved: each store's Load reads its
// file line by line and hands every line to XMLReadValue / XMLReadBlock.
namespace XMLCode {

// Who may read a file the writer creates.
enum class FileAccess {
    Shared,  // the user's usual permissions
    Private, // 0600: files that hold scrambled passwords
};

// A writer for one file. Lines go to a temporary file beside the target, which replaces the
// target only when close() succeeds, so a save that fails on the way leaves the old file whole.
class Writer
{
public:
    Writer();
    ~Writer(); // an unfinished file is dropped, the old one kept

    // Starts a file: header comments, then "<root attributes>" when root is not empty.
    // Returns empty text, or "Error Creating File: " + the system's description.
    // A file still open is dropped unfinished (the old version of it stays).
    QString open(const QString& fileName, const QString& rootName, const QString& rootAttributes = QString(),
                 FileAccess access = FileAccess::Shared);
    // Writes "</root>" and puts the file in place. "XML File closed"; "XML already closed" when
    // nothing was open; "Error Saving File: " + description when the file could not be put in
    // place (the old file is then unchanged).
    QString close();

    // The same, for the stores' saves: a file that cannot be created or put in place throws
    // QxError::fileSave naming the file and the system's reason (the old file is unchanged).
    void openOrThrow(const QString& fileName, const QString& rootName,
                     const QString& rootAttributes = QString(), FileAccess access = FileAccess::Shared);
    void closeOrThrow();

    // Each returns the line(s) it built; they are written only while a file is open.
    QString writeElement(const QString& name, const QString& value);
    QString writeBlockElement(const QString& name, const QString& value);
    QString openTag(const QString& name, const QString& attributes = QString());
    QString closeTag(const QString& name);

    // The same lines, written without being handed back: for the save loops of large files.
    void putElement(const QString& name, const QString& value);
    void putBlockElement(const QString& name, const QString& value);
    void putOpenTag(const QString& name);
    void putCloseTag(const QString& name);
    // The next bytes of a device as they are, read straight into the pending lines, for a store
    // that copies lines an earlier save of it wrote; the count copied, short when the device
    // gave fewer.
    qint64 putFrom(QIODevice& device, qint64 bytes);
    // The bytes of the open file so far, header lines included.
    qint64 written() const { return m_flushed + m_used; }

private:
    QString element(const QString& name, const QString& value, bool block, bool wanted);
    QString tag(const QString& name, bool closing, bool wanted);
    void writeLine(const QString& line);
    char* room(qsizetype bytes); // space for that many bytes after the pending ones
    void advance(const char* end);
    void flushAll();
    void discard();

    std::unique_ptr<SaveFile> m_file;
    // Lines wait here, the first m_used bytes, and go to the file in large pieces.
    QByteArray m_pending;
    qsizetype m_used = 0;
    qint64 m_flushed = 0; // bytes handed to the file before the pending ones
    QString m_rootName;
    QString m_fileName;
    bool m_failed = false;
};

// The process-wide writer that the stores save through, one file at a time.
Writer& sharedWriter();
// The stores' saves open and close through these: a failure throws (see Writer::openOrThrow).
void XMLOpenFileOrThrow(const QString& fileName, const QString& rootName,
                        const QString& rootAttributes = QString(), FileAccess access = FileAccess::Shared);
void XMLCloseFileOrThrow();
QString XMLWriteElement(const QString& name, const QString& value);
QString XMLWriteBlockElement(const QString& name, const QString& value);
QString XMLOpenTag(const QString& name, const QString& attributes = QString());
QString XMLCloseTag(const QString& name);
void XMLPutElement(const QString& name, const QString& value);
void XMLPutBlockElement(const QString& name, const QString& value);
void XMLPutOpenTag(const QString& name);
void XMLPutCloseTag(const QString& name);

// "&" "<" ">" "'" "\"" as entities, CR LF / CR / LF as "&#0013;&#0010;" / "&#0013;" / "&#0010;",
// every character above 126 as "&#" + its code point (at least four digits) + ";".
QString XMLEscape(const QString& text);

// Unescapes the whole line in place and returns the value on it: the text between the first
// ">" and the next "</" of the line as read (the CDATA content when it holds one), the rest of
// the line when no "</" follows, empty when the line has no ">".
QString XMLReadValue(QString& line);
// The value XMLReadValue would return, leaving the line as it is.
QString XMLValueOf(QStringView line);
// Unescapes the line in place as XMLReadValue does, without picking out its value.
void XMLUnescapeLine(QString& line);
// The value XMLValueOf gives, cut out of the line's own storage: a long line is never held twice.
QString XMLTakeValue(QString&& line);
// The text's first count characters dropped in its own storage, which can then still grow in place.
void XMLDropFront(QString& text, qsizetype count);
// UTF-8 bytes decoded straight onto the end of the text, as QString::fromUtf8 decodes them.
void XMLAppendUtf8(QString& text, QByteArrayView bytes);
// What XMLReadBlock adds to the first line's value (the text after its tag) from the lines that
// follow it, given as UTF-8 bytes: each line joined by CR LF, up to the closing tag.
void XMLAppendBlockLines(QString& value, QByteArrayView following, const QString& closingTag);

// Trims a line read from a data file in place; false for a comment line ("<!..."), which
// carries no data.
bool XMLDataLine(QString& line);
// Picks the opening "<Tag>" and the value (as XMLReadValue, unescaping the line in place) out of
// a trimmed line; false, with nothing read, when the line holds no ">".
bool XMLSplitLine(QString& line, QString* tag, QString* value);
// Hands every line of the file to readLine in turn. A missing file reads as empty; one that
// exists but cannot be read throws QxError::FileAccess (readDataFile). A line whose handler
// throws a QxError (a value no field holds) is skipped and the rest is read. A file that did not
// load whole (such a line, or one StructureCheck finds not whole) is kept in Backup/
// (keepPartialFile) before anything can save over it; the result tells whether it loaded whole,
// and *kept, when given, names the copy and the reason of a file that did not.
struct KeptFile;
bool XMLReadLines(const QString& fileName, const std::function<void(QString&)>& readLine,
                  KeptFile* kept = nullptr);

// The text of a data file: UTF-8 (a byte-order mark is dropped), UTF-16 with its byte-order mark,
// or, for bytes that are not UTF-8, the single-byte code page other programs write. *note tells
// when the file is not in the form this program writes (UTF-16), empty otherwise.
QString decodeDataFile(const QByteArray& bytes, QString* note = nullptr);

// Why a file's text is not whole as this program writes it: every line a declaration, a comment,
// an opening or closing container tag, an element on one line, or a long element whose closing
// tag ends a later line, the lines between them text (no markup); containers closed in order; and
// the closing root tag last. The check is made line by line, so that a loader checks the lines in
// the pass that reads them: each line as split at "\n" (its "\r" may stay), in order. No lines
// make a whole file (they hold nothing that could be lost).
class StructureCheck
{
public:
    void addLine(QStringView line);
    QString problem() const; // empty when the lines so far make a whole file

private:
    void fail(const QString& what);

    std::vector<QString> m_open; // containers, the root first
    QString m_rootName;
    QString m_pendingBlock; // a long element waiting for the line with its closing tag
    QString m_problem;      // the first problem found
    int m_lineNumber = 0;
    bool m_rootClosed = false;
    bool m_anyText = false;
};

// The bytes of a data file; nullopt when there is no such file. A file that exists but cannot
// be opened or read throws QxError::FileAccess, and no Writer replaces it until it has been
// read again: a store that could not read its file never saves an empty store over it.
std::optional<QByteArray> readDataFile(const QString& fileName);
// The same file opened for reading in pieces: nullptr when there is no such file; one that
// cannot be opened throws as readDataFile does.
std::unique_ptr<QFile> openDataFile(const QString& fileName);
// Hands the open file from its start to piece in pieces of kDataFilePiece bytes (the last one
// shorter), so a large file is never held whole. A read that fails throws as readDataFile does.
inline constexpr qint64 kDataFilePiece = 64 * 1024;
void readDataFilePieces(QFile& file, const std::function<void(QByteArrayView)>& piece);
// Whether the writer refuses the file because its last read failed.
bool isUnreadable(const QString& fileName);
// Copies a file that a load could not take whole into the program's Backup folder, as
// "<name>-<yyyyMMddHHmmss>.<suffix>", so the rows that did not fit survive the next save.
// Returns the copy's path, empty when no copy was made.
QString keepUnreadCopy(const QString& fileName);
// The same for a file already read: its bytes are written as the copy.
QString keepUnreadCopy(const QString& fileName, const QByteArray& bytes);

// A data file that did not load whole, kept in Backup/ before anything is saved over it.
struct KeptFile
{
    QString file;   // the data file
    QString copy;   // its copy in Backup/; empty when none could be made
    QString reason; // what was not whole
};
// Keeps a copy of a file that did not load whole, bytes being what the load read of it
// (keepUnreadCopy), and notes it for start-up's message; the same content is copied once. When no
// copy can be made, the writer refuses to replace the file (isUnreadable) until it is read whole
// again. Returns the copy's path.
QString keepPartialFile(const QString& fileName, const QByteArray& bytes, const QString& reason);
// The files kept since the last call, oldest first.
std::vector<KeptFile> takeKeptFiles();

// The whole value of a block element: the text after the first ">" of the line up to the
// closing tag, reading further lines from the stream (joined by CR LF, the last one without)
// until one holds the closing tag or the stream ends.
QString XMLReadBlock(QTextStream& in, const QString& line, const QString& closingTag);

// Reversible scrambling of passwords kept in data files.
QString ScramblePassword(const QString& password);
QString UnscramblePassword(const QString& scrambled);

// Test hook: the random source of the scrambler, uniform fractions in [0, 1). Tests pin it; an
// empty function restores the system generator.
void setRandomSource(std::function<double()> source);

// Header comment texts.
inline constexpr const char* kMakerText = "Dornwick Technologies";
inline constexpr const char* kNoticeText = "Copyright (c) Dornwick Technologies";
inline constexpr const char* kApplicationTitle = "QuilvexMANAGER";
inline constexpr const char* kWebAddress = "www.dornwick.example";
inline constexpr int kVersionMajor = 7;
inline constexpr int kVersionMinor = 0;
inline constexpr int kVersionRevision = 0;

} // namespace XMLCode
