/*
 * Reads and writes list files through TextFile. Names are completed against the program folder,
 * and a file is read only within kMaxListBytes and split into lines. Lines then become unquoted
 * editor entries, or comma-separated calendar items for readItems. loadEntries and writeEntries
 * share one TextFile::Text form: the editor loads with it and passes the same form to each write.
 * That write matches the kept entries to their old line ends and encoding, then replaces the form
 * with a description of the file just written.
 */
#include "store/ListFile.h"

#include "platform/ProgramFolder.h"

#include <QRegularExpression>

namespace ListFile {

namespace {
constexpr QChar kQuote = u'"';
constexpr QChar kComma = u',';

bool isBlank(QChar c)
{
    return c == u' ' || c == u'\t';
}
} // namespace

bool isRelativeName(const QString& name)
{
    // The drive test runs after backslashes have become slashes, so "C:\x" counts as a full path
    // as well as "C:/x".
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:/"));
    const QString path = ProgramFolder::toSlashes(name);
    // An empty name is not relative, so completeName hands it back empty.
    return !path.isEmpty() && !path.startsWith(u'/') && !drive.match(path).hasMatch();
}

QString completeName(const QString& name)
{
    if (isRelativeName(name))
        return ProgramFolder::file(name);
    return name.isEmpty() ? name : ProgramFolder::resolve(ProgramFolder::toSlashes(name));
}

bool readLines(const QString& path, QStringList* lines, QString* error)
{
    TextFile::Text text;
    if (!TextFile::readData(path, kMaxListBytes, &text, error))
        return false;
    *lines = text.lines();
    return true;
}

QString unquoted(const QString& line)
{
    // The size check keeps a lone quote from being both the opening and the closing one; a line of
    // two quotes gives an empty entry.
    if (line.size() >= 2 && line.startsWith(kQuote) && line.endsWith(kQuote))
        return line.mid(1, line.size() - 2);
    return line;
}

bool readEntries(const QString& path, QStringList* entries, bool skipBlank, QString* error)
{
    QStringList lines;
    if (!readLines(path, &lines, error))
        return false;
    entries->clear();
    for (const QString& line : lines) {
        if (skipBlank && line.trimmed().isEmpty())
            continue;
        entries->append(unquoted(line));
    }
    return true;
}

bool loadEntries(const QString& path, QStringList* entries, TextFile::Text* form, QString* error)
{
    if (!TextFile::readData(path, kMaxListBytes, form, error))
        return false;
    entries->clear();
    for (const QString& line : form->lines())
        entries->append(unquoted(line));
    return true;
}

QStringList splitItems(const QString& line)
{
    QStringList items;
    const int size = line.size();
    int pos = 0;
    while (pos < size) {
        while (pos < size && isBlank(line[pos]))
            ++pos;
        QString item;
        if (pos < size && line[pos] == kQuote) {
            // Example: for 'a, "b,c" x, d' the items are "a", "b,c" and "d"; the " x" after the
            // closing quote is dropped.
            int close = line.indexOf(kQuote, pos + 1);
            if (close < 0)
                close = size; // an unclosed quote runs to the line end
            item = line.mid(pos + 1, close - pos - 1);
            // Anything between the closing quote and the next comma is not part of the item.
            int comma = line.indexOf(kComma, close);
            pos = comma < 0 ? size : comma + 1;
        } else {
            int comma = line.indexOf(kComma, pos);
            int end = comma < 0 ? size : comma;
            item = line.mid(pos, end - pos);
            // Leading blanks were skipped by the loop above; trailing ones go here, so "a  ,"
            // gives "a".
            while (!item.isEmpty() && isBlank(item.back()))
                item.chop(1);
            pos = comma < 0 ? size : comma + 1;
        }
        // An empty field, such as the one between ",,", adds no item.
        if (!item.isEmpty())
            items.append(item);
    }
    return items;
}

QStringList readItems(const QString& path)
{
    QStringList lines;
    QStringList items;
    // Called without an error pointer, so an unreadable file simply gives no items.
    if (!readLines(path, &lines))
        return items;
    for (const QString& line : lines) {
        items += splitItems(line);
    }
    return items;
}

bool holdsLineBreak(const QString& entry)
{
    return entry.contains(u'\n') || entry.contains(u'\r');
}

bool writeEntries(const QString& path, const QStringList& entries, QString* error, TextFile::Text* form)
{
    // Every entry is checked before anything is written, so a bad entry leaves the file as it was.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        if (holdsLineBreak(entries.at(i))) {
            if (error)
                *error = QStringLiteral("Entry %1 holds a line break.").arg(i + 1);
            return false;
        }
    }
    const TextFile::Text was = form ? *form : TextFile::Text();
    // The file as the editor showed it, so that the entries that stayed are matched up.
    TextFile::Text shown = was;
    // loadEntries gave the editor unquoted lines, so the old pieces are unquoted the same way to
    // compare them with the entries.
    for (QString& piece : shown.pieces)
        piece = unquoted(piece);
    // Every entry ends with a line end, unless the file's last line had none and is still last.
    const bool openEnd = !was.pieces.last().isEmpty();
    QStringList pieces = entries;
    // Example: the file "a\r\nb" ends with no line end, so openEnd is true; entries {a, b} get no
    // empty piece and keep that open end, while entries {a, c} get the empty piece.
    if (!(openEnd && !entries.isEmpty() && entries.last() == shown.pieces.last()))
        pieces.append(QString());
    const QString text = entries.isEmpty() ? QString() : TextFile::compose(pieces, shown);
    TextFile::Encoding written = was.encoding;
    // written receives the encoding actually used, which can differ from the old one when
    // characters do not fit it.
    const QByteArray bytes = TextFile::encode(text, was.encoding, &written);
    if (!TextFile::write(path, bytes, error))
        return false;
    // The form now describes the new file, so a following write matches against what is on disk.
    if (form)
        *form = TextFile::split(text, written);
    return true;
}

} // namespace ListFile
