/*
 * Turns the bytes of the program's text files into text and back. decode picks the encoding in a
 * fixed order: UTF-8 after a byte order mark, then pure ASCII, then UTF-8, else Windows-1252 byte
 * by byte. split cuts the text into pieces and the line end after each, and parse, read and
 * readData chain the two. On saving, compose rejoins the edited pieces, reusing each old line end
 * that matchPieces can pair with a kept or in-place piece. encode then chooses bytes from the
 * encoding the file was read in, and write replaces the file.
 */
#include "store/TextFile.h"

#include "platform/DataFile.h"
#include "platform/SaveFile.h"

#include <QFile>
#include <QHash>
#include <QStringDecoder>

namespace TextFile {

namespace {

const QByteArray kUtf8Bom("\xEF\xBB\xBF");
const QString kLf = QStringLiteral("\n");
const QString kCr = QStringLiteral("\r");
constexpr uchar kFirstHighByte = 0x80;
constexpr uchar kLastSpecialByte = 0x9F;

// Bytes 0x80 to 0x9F; the others stand for the code of the same number.
constexpr char16_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

const QHash<char16_t, char>& windows1252Bytes()
{
    // The reverse of windows1252Character, built once on first use. No two bytes share a
    // character, so each of the 256 keys maps back to one byte.
    static const QHash<char16_t, char> bytes = [] {
        QHash<char16_t, char> map;
        for (int byte = 0; byte < 256; ++byte)
            map.insert(windows1252Character(uchar(byte)), char(byte));
        return map;
    }();
    return bytes;
}

// An empty file counts as ASCII.
bool isAscii(const QByteArray& bytes)
{
    for (const char c : bytes) {
        if (uchar(c) >= kFirstHighByte)
            return false;
    }
    return true;
}

// The text of bytes that are UTF-8 through and through: decoding and encoding again gives the
// same bytes (no invalid sequence, no encoded surrogate, no second reading of any byte).
bool decodeUtf8(const QByteArray& bytes, QString* text)
{
    // ConvertInitialBom keeps a leading mark as U+FEFF instead of skipping it, so it survives the
    // round trip; any bytes that do not re-encode identically are refused.
    QStringDecoder utf8(QStringDecoder::Utf8, QStringDecoder::Flag::ConvertInitialBom);
    *text = utf8(bytes);
    return !utf8.hasError() && text->toUtf8() == bytes;
}

QString decodeWindows1252(const QByteArray& bytes)
{
    QString text(bytes.size(), Qt::Uninitialized);
    QChar* out = text.data();
    for (const char c : bytes)
        *out++ = QChar(windows1252Character(uchar(c)));
    return text;
}

// Beyond this many pairs of changed pieces, only the rule for pieces replaced in place applies.
constexpr qsizetype kLongestMatch = 2'000'000;

// Pairs each piece of a gap between matched pieces with the old piece at the same place, when
// the gap holds as many new pieces as old ones: those lines were edited in place.
void pairInPlace(QList<qsizetype>& from, qsizetype newFirst, qsizetype newEnd, qsizetype oldFirst,
                 qsizetype oldEnd)
{
    // A gap of unequal lengths stays at -1. Example: new 3..5 against old 7..9 sets from[3]=7 and
    // from[4]=8.
    if (newEnd - newFirst != oldEnd - oldFirst)
        return;
    for (qsizetype i = newFirst; i < newEnd; ++i)
        from[i] = oldFirst + (i - newFirst);
}

// The old piece each new one stands for, or -1 for one the edit made: the longest common
// sequence of equal pieces, and in between, pieces replaced in place.
QList<qsizetype> matchPieces(const QStringList& pieces, const QStringList& old)
{
    const qsizetype count = pieces.size();
    const qsizetype oldCount = old.size();
    QList<qsizetype> from(count, -1);
    qsizetype lead = 0;
    while (lead < count && lead < oldCount && pieces.at(lead) == old.at(lead)) {
        from[lead] = lead;
        ++lead;
    }
    qsizetype trail = 0;
    // trail is bounded by what lead left on both sides, so the leading and trailing runs never
    // overlap.
    while (trail < count - lead && trail < oldCount - lead &&
           pieces.at(count - 1 - trail) == old.at(oldCount - 1 - trail)) {
        from[count - 1 - trail] = oldCount - 1 - trail;
        ++trail;
    }
    const qsizetype n = count - lead - trail;
    const qsizetype m = oldCount - lead - trail;
    // The table has (n+1)(m+1) entries, so above kLongestMatch cells only the same-length pairing
    // is tried.
    if (n == 0 || m == 0 || n * m > kLongestMatch) {
        pairInPlace(from, lead, lead + n, lead, lead + m);
        return from;
    }
    // length[i][j]: the longest common sequence of new pieces from lead+i and old ones from lead+j.
    QList<qint32> length((n + 1) * (m + 1), 0);
    const auto at = [m](qsizetype i, qsizetype j) { return i * (m + 1) + j; };
    // Filled backwards, so each entry uses entries already computed below and to its right; the
    // last row and column stay 0.
    for (qsizetype i = n - 1; i >= 0; --i) {
        for (qsizetype j = m - 1; j >= 0; --j) {
            length[at(i, j)] = pieces.at(lead + i) == old.at(lead + j)
                                   ? length[at(i + 1, j + 1)] + 1
                                   : qMax(length[at(i + 1, j)], length[at(i, j + 1)]);
        }
    }
    qsizetype i = 0;
    qsizetype j = 0;
    qsizetype gapNew = 0;
    qsizetype gapOld = 0;
    // On equal pieces, the gap since the previous match is paired in place and the match is
    // recorded. Otherwise the walk steps the side that keeps the longer sequence, the new side on
    // a tie. Example: new a,x,c against old a,b,c leaves x against b, so from[1]=1 and x keeps b's
    // line end.
    while (i < n && j < m) {
        if (pieces.at(lead + i) == old.at(lead + j)) {
            pairInPlace(from, lead + gapNew, lead + i, lead + gapOld, lead + j);
            from[lead + i] = lead + j;
            gapNew = ++i;
            gapOld = ++j;
        } else if (length[at(i + 1, j)] >= length[at(i, j + 1)]) {
            ++i;
        } else {
            ++j;
        }
    }
    pairInPlace(from, lead + gapNew, lead + n, lead + gapOld, lead + m);
    return from;
}

} // namespace

char16_t windows1252Character(uchar byte)
{
    // Other bytes give their own code: 0xE9 gives U+00E9.
    if (byte >= kFirstHighByte && byte <= kLastSpecialByte)
        return kWindows1252High[byte - kFirstHighByte];
    return byte;
}

QStringList Text::lines() const
{
    QStringList result = pieces;
    // The last piece is empty exactly when the text ends with a line end, so "a\n" gives the one
    // line "a".
    if (!result.isEmpty() && result.last().isEmpty())
        result.removeLast();
    return result;
}

QString Text::newLineEnd() const
{
    int crLf = 0;
    int lf = 0;
    int cr = 0;
    // Any break that is neither CR LF nor LF counts as CR.
    for (const QString& end : breaks) {
        if (end == kCrLf)
            ++crLf;
        else if (end == kLf)
            ++lf;
        else
            ++cr;
    }
    // Ties favour CR LF, then LF over CR: 3 CR LF and 3 LF give CR LF, and 2 LF and 2 CR give LF.
    if (lf > crLf && lf >= cr)
        return kLf;
    if (cr > crLf && cr > lf)
        return kCr;
    return kCrLf;
}

QString decode(const QByteArray& bytes, Encoding* encoding)
{
    Encoding found = Encoding::Windows1252;
    QString text;
    // The mark is dropped only when the rest is valid UTF-8. Otherwise the whole is invalid too,
    // and the mark's three bytes become Windows-1252 characters.
    if (bytes.startsWith(kUtf8Bom) && decodeUtf8(bytes.mid(kUtf8Bom.size()), &text)) {
        found = Encoding::Utf8WithBom;
    } else if (isAscii(bytes)) {
        found = Encoding::Ascii;
        text = QString::fromLatin1(bytes);
    } else if (decodeUtf8(bytes, &text)) {
        found = Encoding::Utf8;
    } else {
        text = decodeWindows1252(bytes);
    }
    if (encoding)
        *encoding = found;
    return text;
}

Text split(const QString& text, Encoding encoding)
{
    Text result;
    result.encoding = encoding;
    // Cleared because a Text starts with one empty piece.
    result.pieces.clear();
    qsizetype start = 0;
    const qsizetype size = text.size();
    for (qsizetype at = 0; at < size; ++at) {
        const QChar c = text.at(at);
        if (c != u'\n' && c != u'\r')
            continue;
        result.pieces.append(text.mid(start, at - start));
        // CR followed by LF is one break, and the LF is skipped. Example: "a\r\nb\n" gives pieces
        // a, b and an empty one, with breaks CR LF and LF.
        if (c == u'\r' && at + 1 < size && text.at(at + 1) == u'\n') {
            result.breaks.append(kCrLf);
            ++at;
        } else {
            result.breaks.append(c == u'\r' ? kCr : kLf);
        }
        start = at + 1;
    }
    // The remainder is always added, so pieces always number one more than breaks.
    result.pieces.append(text.mid(start));
    return result;
}

Text parse(const QByteArray& bytes)
{
    Encoding encoding = Encoding::Ascii;
    const QString text = decode(bytes, &encoding);
    return split(text, encoding);
}

bool read(const QString& path, qint64 maxBytes, Text* text, QString* error)
{
    QFile file(path);
    QByteArray bytes;
    QString failure;
    if (!file.open(QIODevice::ReadOnly))
        failure = file.errorString();
    else
        DataFile::readAtMost(file, path, maxBytes, &bytes, &failure);
    // On failure *text is left as it was.
    if (!failure.isEmpty()) {
        if (error)
            *error = failure;
        return false;
    }
    *text = parse(bytes);
    return true;
}

bool readData(const QString& path, qint64 maxBytes, Text* text, QString* error)
{
    QByteArray bytes;
    QString failure;
    if (!DataFile::read(path, maxBytes, &bytes, &failure)) {
        if (error)
            *error = failure;
        return false;
    }
    *text = parse(bytes);
    return true;
}

bool fitsWindows1252(const QString& text)
{
    const QHash<char16_t, char>& bytes = windows1252Bytes();
    for (const QChar c : text) {
        // Characters below 0x80 always fit; any other needs a byte in the reverse table.
        if (c.unicode() >= kFirstHighByte && !bytes.contains(c.unicode()))
            return false;
    }
    return true;
}

QByteArray encode(const QString& text, Encoding encoding, Encoding* written)
{
    Encoding used = encoding;
    QByteArray bytes;
    if ((encoding == Encoding::New || encoding == Encoding::Windows1252) && fitsWindows1252(text)) {
        const QHash<char16_t, char>& map = windows1252Bytes();
        bytes.resize(text.size());
        char* out = bytes.data();
        bool ascii = true;
        for (const QChar c : text) {
            ascii = ascii && c.unicode() < kFirstHighByte;
            *out++ = c.unicode() < kFirstHighByte ? char(c.unicode()) : map.value(c.unicode());
        }
        // A new file of pure ASCII reads back as Ascii; a Windows-1252 file keeps its label even
        // then.
        if (encoding == Encoding::New)
            used = ascii ? Encoding::Ascii : Encoding::Windows1252;
    } else if (encoding == Encoding::Ascii || encoding == Encoding::Utf8) {
        bytes = text.toUtf8();
        // Any character beyond ASCII takes several UTF-8 bytes, so a size difference means Utf8:
        // "é" added to an ASCII file is 2 bytes for 1 character.
        if (encoding == Encoding::Ascii && bytes.size() != text.size())
            used = Encoding::Utf8;
    } else {
        // Reached by Utf8WithBom, and by New or Windows1252 when the text does not fit
        // Windows-1252.
        used = Encoding::Utf8WithBom;
        bytes = kUtf8Bom + text.toUtf8();
    }
    if (written)
        *written = used;
    return bytes;
}

bool becameUtf8(Encoding was, Encoding written)
{
    return written == Encoding::Utf8WithBom && was != Encoding::Utf8WithBom;
}

QString compose(const QStringList& pieces, const Text& was)
{
    const QList<qsizetype> from = matchPieces(pieces, was.pieces);
    const QString newEnd = was.newLineEnd();
    QString text;
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        text += pieces.at(i);
        // The last piece never gets a line end.
        if (i == pieces.size() - 1)
            break;
        const qsizetype old = from.at(i);
        // The old final piece has no break, since its index equals breaks.size(). A new piece
        // paired with it that is no longer last takes newEnd.
        text += old >= 0 && old < was.breaks.size() ? was.breaks.at(old) : newEnd;
    }
    return text;
}

bool write(const QString& path, const QByteArray& bytes, QString* error)
{
    const QString reason = SaveFiles::write(path, bytes);
    // An empty reason means the replacement succeeded.
    if (reason.isEmpty())
        return true;
    if (error)
        *error = reason;
    return false;
}

} // namespace TextFile
