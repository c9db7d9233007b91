#include "store/XMLCodeImpl.h"

// Escaping and reading the data files line by line.

namespace XMLCode {

using namespace detail;

namespace {

struct NamedEntity
{
    QLatin1StringView text;
    char16_t character;
};

const NamedEntity kNamedEntities[] = {
    {QLatin1StringView("&amp;"), u'&'},  {QLatin1StringView("&lt;"), u'<'},
    {QLatin1StringView("&gt;"), u'>'},   {QLatin1StringView("&apos;"), u'\''},
    {QLatin1StringView("&quot;"), u'"'},
};
constexpr int kLongestReferenceDigits = 7; // 1114111

// The text decoded in one pass, when it holds only what the writer produces: the named
// entities and "&#digits;" references to characters. Anything else (a bare "&", a reference to
// no character, or one that gives "&" or "#" and so might form a new reference with what
// follows) gives -1: the step-by-step replacement decides those. Otherwise the characters go
// to out (none when it is null, to learn first whether the text is in that form) and their count
// is returned; out may be the text's own storage, as no entity is shorter than what it stands for.
qsizetype decodeWriterForm(QStringView text, QChar* out)
{
    qsizetype written = 0;
    const QChar* c = text.data();
    const QChar* const end = c + text.size();
    while (c < end) {
        if (*c != u'&') {
            if (out)
                out[written] = *c;
            ++written;
            ++c;
            continue;
        }
        const QStringView rest(c, end);
        if (rest.size() > 2 && rest[1] == u'#') {
            qsizetype digits = 0;
            char32_t code = 0;
            while (2 + digits < rest.size() && digits < kLongestReferenceDigits &&
                   rest[2 + digits].isDigit() && rest[2 + digits].unicode() <= kHighestAsciiCode) {
                code = code * 10 + (rest[2 + digits].unicode() - u'0');
                ++digits;
            }
            if (digits == 0 || 2 + digits >= rest.size() || rest[2 + digits] != u';' ||
                !isValidCodePoint(code) || code == u'&' || code == u'#')
                return -1;
            c += 2 + digits + 1;
            for (const char16_t unit : QChar::fromUcs4(referencedCharacter(code))) {
                if (out)
                    out[written] = QChar(unit);
                ++written;
            }
            continue;
        }
        bool named = false;
        for (const NamedEntity& entity : kNamedEntities) {
            if (rest.startsWith(entity.text)) {
                if (out)
                    out[written] = QChar(entity.character);
                ++written;
                c += entity.text.size();
                named = true;
                break;
            }
        }
        if (!named)
            return -1;
    }
    return written;
}

// Every `before` replaced by the shorter `after`, from the left, in the text's own storage.
void replaceShorter(QString& text, QStringView before, QStringView after)
{
    if (!text.contains(before))
        return;
    const qsizetype size = text.size();
    QChar* const data = text.data();
    qsizetype written = 0;
    for (qsizetype read = 0; read < size;) {
        if (QStringView(data + read, size - read).startsWith(before)) {
            for (const QChar c : after)
                data[written++] = c;
            read += before.size();
        } else {
            data[written++] = data[read++];
        }
    }
    text.truncate(written);
}

// The named entities in one pass from the left, in the text's own storage. Replacing each entity
// all through the text in turn, "&amp;" last, gives the same: no entity's replacement is part of
// another entity.
void unescapeNamedEntities(QString& text)
{
    if (!text.contains(u'&'))
        return;
    const qsizetype size = text.size();
    QChar* const data = text.data();
    qsizetype written = 0;
    for (qsizetype read = 0; read < size;) {
        if (data[read] == u'&') {
            const QStringView rest(data + read, size - read);
            bool named = false;
            for (const NamedEntity& entity : kNamedEntities) {
                if (rest.startsWith(entity.text)) {
                    data[written++] = QChar(entity.character);
                    read += entity.text.size();
                    named = true;
                    break;
                }
            }
            if (named)
                continue;
        }
        data[written++] = data[read++];
    }
    text.truncate(written);
}

// Unescapes step by step: the old line-break marker, line breaks, references, then the named
// entities. Each step is one pass over the line, in its own storage.
void unescapeSteps(QString& text)
{
    replaceShorter(text, kLineBreakMarker, kLineEnd);
    replaceShorter(text, kEscapedLineBreak, kLineEnd);
    unescapeReferences(text);
    unescapeNamedEntities(text);
}

// Unescapes the text where it lies: a long value is never held twice. Text without "&" or "["
// stays as it is, and text in the writer's form is decoded in one pass with the same result as
// the steps.
void unescape(QString& text)
{
    const bool hasMarker = text.contains(u'[');
    if (!text.contains(u'&') && !hasMarker)
        return;
    if (!hasMarker && decodeWriterForm(text, nullptr) >= 0) {
        QChar* const data = text.data();
        text.truncate(decodeWriterForm(QStringView(data, text.size()), data));
        return;
    }
    unescapeSteps(text);
}

QString unescaped(QStringView text)
{
    QString out = text.toString();
    unescape(out);
    return out;
}

} // namespace

void XMLDropFront(QString& text, qsizetype count)
{
    // QString::remove would leave the room at the front, and a later growth would copy the text.
    if (count <= 0)
        return;
    const qsizetype size = text.size();
    QChar* const data = text.data();
    std::memmove(static_cast<void*>(data), data + std::min(count, size),
                 (size - std::min(count, size)) * sizeof(QChar));
    text.truncate(size - std::min(count, size));
}

namespace {

// The value of a CDATA section the text holds, cut out where it lies.
void takeCData(QString& value)
{
    const qsizetype cdata = value.indexOf(QLatin1StringView("<![CDATA["));
    const qsizetype cdataEnd = value.indexOf(QLatin1StringView("]]>"));
    if (cdata < 0 || cdataEnd < 0)
        return;
    const qsizetype from = cdata + 9;
    // The end marker before the start marker leaves nothing between them.
    if (cdataEnd <= from) {
        value.clear();
        return;
    }
    value.truncate(cdataEnd);
    XMLDropFront(value, from);
}

// A value far shorter than the storage it was cut from keeps only what it needs; one that fills
// most of it stays there rather than be copied.
constexpr qsizetype kSpareCharacters = 4096;
void keepTight(QString& value)
{
    if (value.capacity() - value.size() > kSpareCharacters && value.capacity() > 2 * value.size())
        value.squeeze();
}

// The value of the line before the line itself is unescaped, so an escaped "</" inside it is
// kept: a value holding "</" reads back whole, on purpose, rather than cut at that "</".
QString valueOf(QStringView line)
{
    const qsizetype open = line.indexOf(u'>');
    if (open < 0)
        return QString();
    const qsizetype close = line.indexOf(QLatin1StringView("</"), open);
    QString value = unescaped(close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1));
    if (close >= 0 && value.contains(u'<'))
        takeCData(value);
    return value;
}

} // namespace

QString XMLReadValue(QString& line)
{
    QString value = valueOf(line);
    unescape(line);
    return value;
}

QString XMLValueOf(QStringView line)
{
    return valueOf(line);
}

QString XMLTakeValue(QString&& line)
{
    // As valueOf, cut out of the line's own storage.
    QString value = std::move(line);
    const qsizetype open = value.indexOf(u'>');
    if (open < 0)
        return QString();
    const qsizetype close = value.indexOf(QLatin1StringView("</"), open);
    if (close >= 0)
        value.truncate(close);
    XMLDropFront(value, open + 1);
    unescape(value);
    if (close >= 0 && value.contains(u'<'))
        takeCData(value);
    keepTight(value);
    return value;
}

void XMLAppendUtf8(QString& text, QByteArrayView bytes)
{
    // Never more characters than bytes: decoded straight into the text's storage.
    const qsizetype at = text.size();
    text.resize(at + bytes.size());
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    QChar* const end = decoder.appendToBuffer(text.data() + at, bytes);
    text.truncate(end - text.constData());
}

void XMLAppendBlockLines(QString& value, QByteArrayView following, const QString& closingTag)
{
    // As XMLReadBlock reads them from a stream: lines end at "\n", a "\r" before it (or at the
    // very end) dropped. The value grows once, to at most a character a byte and "\r\n" a line.
    const QByteArray closing = closingTag.toUtf8();
    const qsizetype closingAt = following.indexOf(closing);
    const QByteArrayView taken = closingAt < 0 ? following : following.first(closingAt);
    if (!taken.isEmpty())
        value.reserve(value.size() + taken.size() + taken.count('\n'));
    for (qsizetype from = 0; from < following.size();) {
        qsizetype end = following.indexOf('\n', from);
        if (end < 0)
            end = following.size();
        QByteArrayView line = following.sliced(from, end - from);
        from = end + 1;
        if (line.endsWith('\r'))
            line.chop(1);
        if (const qsizetype at = line.indexOf(closing); at >= 0) {
            XMLAppendUtf8(value, line.first(at));
            break;
        }
        value += kLineEnd;
        XMLAppendUtf8(value, line);
    }
    keepTight(value);
}

void XMLUnescapeLine(QString& line)
{
    unescape(line);
}

bool XMLDataLine(QString& line)
{
    line = line.trimmed();
    return !line.startsWith(QStringLiteral("<!"));
}

bool XMLSplitLine(QString& line, QString* tag, QString* value)
{
    const qsizetype close = line.indexOf(u'>');
    if (close < 0)
        return false;
    *tag = line.left(close + 1);
    *value = XMLReadValue(line);
    return true;
}

namespace {

// Whether the file is in the form this program writes: no UTF-16 byte-order mark and, after a
// UTF-8 one, valid UTF-8 all through. Checked piece by piece, each stretch up to a line break:
// a "\n" is never part of a longer character, so the stretches are valid exactly when the
// whole is.
bool isUtf8File(QFile& file)
{
    bool first = true;
    bool valid = true;
    QByteArray carry; // the bytes after the last line break so far
    auto check = [&valid](QByteArrayView bytes) {
        if (valid && !bytes.isValidUtf8())
            valid = false;
    };
    readDataFilePieces(file, [&](QByteArrayView piece) {
        if (first) {
            first = false;
            if (piece.startsWith("\xFF\xFE") || piece.startsWith("\xFE\xFF"))
                valid = false;
            else if (piece.startsWith("\xEF\xBB\xBF"))
                piece = piece.sliced(3);
        }
        if (!valid)
            return;
        const qsizetype lastBreak = piece.lastIndexOf('\n');
        if (lastBreak < 0) {
            carry.append(piece);
            return;
        }
        if (carry.isEmpty()) {
            check(piece.first(lastBreak + 1));
        } else {
            carry.append(piece.first(lastBreak + 1));
            check(carry);
            carry.clear();
        }
        carry.append(piece.sliced(lastBreak + 1));
    });
    check(carry);
    return valid;
}

// Hands each line of a UTF-8 file, split at "\n", to handleLine as it is read, so neither the
// file's bytes nor its text is ever held whole. False when a line is no longer valid UTF-8:
// the file changed since isUtf8File read it.
bool readUtf8Lines(QFile& file, const std::function<void(QString&)>& handleLine)
{
    bool first = true;
    bool valid = true;
    QByteArray carry; // the start of a line that goes on in the next piece
    auto lineOf = [&valid, &handleLine](QByteArrayView bytes) {
        if (valid && !bytes.isValidUtf8())
            valid = false;
        QString line = QString::fromUtf8(bytes);
        handleLine(line);
    };
    readDataFilePieces(file, [&](QByteArrayView piece) {
        if (first) {
            first = false;
            if (piece.startsWith("\xEF\xBB\xBF"))
                piece = piece.sliced(3);
        }
        qsizetype from = 0;
        for (qsizetype end = piece.indexOf('\n'); end >= 0; end = piece.indexOf('\n', from)) {
            if (carry.isEmpty()) {
                lineOf(piece.sliced(from, end - from));
            } else {
                carry.append(piece.sliced(from, end - from));
                lineOf(carry);
                carry.clear();
            }
            from = end + 1;
        }
        carry.append(piece.sliced(from));
    });
    if (!carry.isEmpty())
        lineOf(carry);
    return valid;
}

} // namespace

bool XMLReadLines(const QString& fileName, const std::function<void(QString&)>& readLine, KeptFile* kept)
{
    const std::unique_ptr<QFile> file = openDataFile(fileName);
    if (!file)
        return true;
    QString note;
    QString lineProblem;
    QByteArray bytes; // what was read, when it was read whole
    StructureCheck check;
    int lineNumber = 0;
    // Each line goes to the structure check and then, with one "\r" before its "\n" dropped, to
    // readLine. A line whose handler throws a QxError is noted (the first such line) and skipped.
    auto handleLine = [&](QString& line) {
        ++lineNumber;
        check.addLine(line);
        if (line.endsWith(u'\r'))
            line.chop(1);
        try {
            readLine(line);
        } catch (const QxError& error) {
            // A value no field holds: that line is skipped, the rest still loads.
            if (lineProblem.isEmpty())
                lineProblem = QStringLiteral("line %1: %2").arg(lineNumber).arg(error.description());
        }
    };
    if (isUtf8File(*file)) {
        // The form this program writes: read a second time in pieces, each line decoded as it
        // comes, so the file is never held whole.
        if (!readUtf8Lines(*file, handleLine))
            note = QStringLiteral("the file changed while it was read");
    } else {
        bytes.reserve(file->size());
        readDataFilePieces(*file, [&bytes](QByteArrayView piece) { bytes.append(piece); });
        const QString text = decodeDataFile(bytes, &note);
        for (qsizetype start = 0; start < text.size();) {
            qsizetype end = text.indexOf(u'\n', start);
            if (end < 0)
                end = text.size();
            QString line = text.mid(start, end - start);
            start = end + 1;
            handleLine(line);
        }
    }
    // The first reason the file is not whole: its encoding, its structure, then a line no field took.
    QString problem = note;
    if (problem.isEmpty())
        problem = check.problem();
    if (problem.isEmpty())
        problem = lineProblem;
    if (problem.isEmpty())
        return true;
    if (bytes.isEmpty()) {
        // Read in pieces and let go: the copy is read again from the file that was opened and
        // checked, never from its name again.
        file->seek(0);
        bytes = file->readAll();
    }
    const QString copy = keepPartialFile(fileName, bytes, problem);
    if (kept)
        *kept = KeptFile{fileName, copy, problem};
    return false;
}

QString decodeDataFile(const QByteArray& bytes, QString* note)
{
    if (note)
        note->clear();
    const QByteArrayView view(bytes);
    if (view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF")) {
        if (note)
            *note = QStringLiteral("the file is written as UTF-16");
        QStringDecoder utf16(view.startsWith("\xFF\xFE") ? QStringDecoder::Utf16LE : QStringDecoder::Utf16BE,
                             QStringDecoder::Flag::Stateless);
        return utf16(view.sliced(2));
    }
    const QByteArrayView body = view.startsWith("\xEF\xBB\xBF") ? view.sliced(3) : view;
    QStringDecoder utf8(QStringDecoder::Utf8);
    QString text = utf8(body);
    if (!utf8.hasError())
        return text;
    return QString::fromLatin1(body);
}

QString XMLReadBlock(QTextStream& in, const QString& line, const QString& closingTag)
{
    const qsizetype open = line.indexOf(u'>');
    QString text = open < 0 ? line : line.mid(open + 1);
    qsizetype at = text.indexOf(closingTag);
    if (at >= 0)
        return text.left(at);
    while (!in.atEnd()) {
        const QString next = in.readLine();
        at = next.indexOf(closingTag);
        if (at >= 0)
            return text + next.left(at);
        text += kLineEnd + next;
    }
    return text;
}

} // namespace XMLCode
