/*
 * Stateless encoders, plus one decoder, that write exact SMTP wire bytes: Base64 bodies in CR
 * LF-ended lines, UU lines, quoted-printable, RFC 2047 header words, header folding and DATA
 * dot-stuffing. The Base64 writers share encodeGroup and encodeTail over one fixed alphabet. The
 * CR LF tab breaks that headerWords writes are kept by foldHeader as existing line boundaries.
 */
#include "mail/MimeCodec.h"

#include <QStringList>

#include <algorithm>

namespace {
constexpr char kBase64Alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
// 76 / 4 gives 19 groups, so each full line carries 19 * 3 = 57 input bytes.
constexpr int kBase64GroupsPerLine = MimeCodec::kBase64LineLength / 4;
constexpr int kBytesPerLine = kBase64GroupsPerLine * 3; // 57
constexpr int kQpLineLength = 76;

inline void encodeGroup(const unsigned char* in, char* out)
{
    // Three bytes become one 24-bit value, read high bits first as four 6-bit indices.
    unsigned v = (unsigned(in[0]) << 16) | (unsigned(in[1]) << 8) | in[2];
    out[0] = kBase64Alphabet[(v >> 18) & 63];
    out[1] = kBase64Alphabet[(v >> 12) & 63];
    out[2] = kBase64Alphabet[(v >> 6) & 63];
    out[3] = kBase64Alphabet[v & 63];
}

// Encodes the last 1 or 2 bytes with "=" padding.
inline void encodeTail(const unsigned char* in, qsizetype n, char* out)
{
    // Missing bytes count as zero: one byte gives two characters and two "=", two bytes give three
    // characters and one "=".
    unsigned char buffer[3] = {in[0], n > 1 ? in[1] : (unsigned char)0, 0};
    encodeGroup(buffer, out);
    out[3] = '=';
    if (n == 1)
        out[2] = '=';
}

inline bool isAscii(const QString& text)
{
    // Only characters above 126 count as non-ASCII; control characters below 32 still pass as
    // ASCII.
    for (QChar c : text)
        if (c.unicode() > 126)
            return false;
    return true;
}
} // namespace

void MimeCodec::appendBase64Lines(const char* data, qsizetype size, QByteArray& out)
{
    if (size <= 0)
        return;
    qsizetype lines = (size + kBytesPerLine - 1) / kBytesPerLine;
    qsizetype start = out.size();
    // Sized once, exactly: 4 characters per started 3-byte group plus CR LF per line. For 58 bytes
    // that is (58 + 2) / 3 * 4 = 80, plus 2 lines * 2 = 84.
    out.resize(start + (size + 2) / 3 * 4 + lines * 2);
    char* o = out.data() + start;
    const auto* in = reinterpret_cast<const unsigned char*>(data);
    qsizetype left = size;
    // Full 57-byte lines go first; the block below writes the remainder as a shorter last line,
    // which also ends with CR LF.
    while (left >= kBytesPerLine) {
        for (int g = 0; g < kBase64GroupsPerLine; ++g, in += 3, o += 4)
            encodeGroup(in, o);
        *o++ = '\r';
        *o++ = '\n';
        left -= kBytesPerLine;
    }
    if (left > 0) {
        while (left >= 3) {
            encodeGroup(in, o);
            in += 3;
            o += 4;
            left -= 3;
        }
        if (left > 0) {
            encodeTail(in, left, o);
            o += 4;
        }
        *o++ = '\r';
        *o++ = '\n';
    }
}

QByteArray MimeCodec::base64Lines(const QByteArray& bytes)
{
    QByteArray out;
    appendBase64Lines(bytes.constData(), bytes.size(), out);
    return out;
}

QByteArray MimeCodec::base64(const QByteArray& bytes)
{
    return bytes.toBase64();
}

QByteArray MimeCodec::decodeBase64(const QByteArray& text)
{
    static const QByteArray alphabet = QByteArray(kBase64Alphabet) + '=';
    QByteArray out;
    // Steps through 4 characters at a time. CR, LF and any other whitespace fall outside the
    // alphabet and empty the whole result.
    for (qsizetype i = 0; i < text.size(); i += 4) {
        int values[4] = {0, 0, 0, 0};
        int counted = 4;
        for (int k = 0; k < 4; ++k) {
            if (i + k >= text.size())
                break; // a group that runs past the end is filled with zeros
            qsizetype pos = alphabet.indexOf(text.at(i + k));
            if (pos < 0)
                return {};
            // Index 64 is "=": the group ends there, and any characters after it in that group are
            // skipped.
            if (pos == 64) {
                counted = k;
                break;
            }
            values[k] = int(pos);
        }
        unsigned v = (unsigned(values[0]) << 18) | (unsigned(values[1]) << 12) | (unsigned(values[2]) << 6) |
                     unsigned(values[3]);
        const char bytes[3] = {char(v >> 16), char(v >> 8), char(v)};
        // k characters before "=" give k - 1 bytes, so "QQ==" gives one byte and "QUI=" two. A
        // group cut short by the end of the text keeps counted at 4 and gives 3 bytes.
        int n = counted == 4 ? 3 : qMax(0, counted - 1);
        out.append(bytes, n);
    }
    return out;
}

char MimeCodec::uuChar(int value)
{
    // Keeps six bits; zero becomes a backquote rather than a blank, and 1 through 63 become
    // characters 33 to 95.
    value &= 63;
    return value == 0 ? '`' : char(32 + value);
}

QByteArray MimeCodec::uuLine(const QByteArray& bytes)
{
    // 63 is the largest length uuChar can express; 64 & 63 would write the length as zero.
    if (bytes.size() > kUuMaxLineBytes)
        return {};
    QByteArray out;
    out.reserve(2 + bytes.size() / 3 * 4 + 4);
    // The first character is the byte count: 45 bytes give uuChar(45), which is "M".
    out.append(uuChar(int(bytes.size())));
    const auto* in = reinterpret_cast<const unsigned char*>(bytes.constData());
    qsizetype n = bytes.size();
    qsizetype i = 0;
    for (; i + 3 <= n; i += 3) {
        unsigned v = (unsigned(in[i]) << 16) | (unsigned(in[i + 1]) << 8) | in[i + 2];
        out.append(uuChar(v >> 18)).append(uuChar(v >> 12)).append(uuChar(v >> 6)).append(uuChar(v));
    }
    qsizetype rest = n - i;
    if (rest > 0) {
        // A short tail is zero-filled: one byte gives two characters plus "==", two bytes give
        // three characters plus "=".
        unsigned v = (unsigned(in[i]) << 16) | (rest > 1 ? unsigned(in[i + 1]) << 8 : 0u);
        out.append(uuChar(v >> 18)).append(uuChar(v >> 12));
        if (rest == 2)
            out.append(uuChar(v >> 6)).append('=');
        else
            out.append("==");
    }
    return out;
}

QByteArray MimeCodec::quotedPrintable(const QByteArray& bytes)
{
    static const char hex[] = "0123456789ABCDEF";
    QByteArray out;
    out.reserve(bytes.size() * 11 / 10 + 16);
    // Splitting on LF and dropping a CR just before it turns each hard break into CR LF. Text
    // after the last LF gets no line end, so a final LF leaves an empty last piece that adds
    // nothing.
    const QList<QByteArray> lines = bytes.split('\n');
    for (qsizetype li = 0; li < lines.size(); ++li) {
        QByteArray line = lines.at(li);
        bool hardBreak = li + 1 < lines.size();
        // Only a CR right before an LF is dropped; a CR anywhere else is written as =0D.
        if (hardBreak && line.endsWith('\r'))
            line.chop(1);
        int column = 0;
        for (qsizetype i = 0; i < line.size(); ++i) {
            auto c = static_cast<unsigned char>(line.at(i));
            bool last = i + 1 == line.size();
            // Printable ASCII other than "=" stays as it is. A blank or tab stays too, unless it
            // ends the line; there it becomes =20 or =09, so that the trailing whitespace is kept.
            bool literal = (c >= 33 && c <= 126 && c != '=') || ((c == ' ' || c == '\t') && !last);
            int width = literal ? 1 : 3;
            // Leave room for the soft break "=" unless this is the line's last character.
            if (column + width > (last ? kQpLineLength : kQpLineLength - 1)) {
                out.append("=\r\n");
                column = 0;
            }
            if (literal) {
                out.append(char(c));
            } else {
                out.append('=').append(hex[c >> 4]).append(hex[c & 15]);
            }
            column += width;
        }
        if (hardBreak)
            out.append("\r\n");
    }
    return out;
}

QString MimeCodec::headerWords(const QString& text, bool quote, int lineStart)
{
    if (isAscii(text) && !text.contains(QLatin1String("=?"))) {
        if (!quote)
            return text;
        QString escaped = text;
        // Backslashes are doubled before quotes are escaped, so the backslash added before a quote
        // is not doubled again.
        escaped.replace(u'\\', QStringLiteral("\\\\")).replace(u'"', QStringLiteral("\\\""));
        return u'"' + escaped + u'"';
    }
    const QString wordStart = QStringLiteral("=?utf-8?B?");
    const QString wordEnd = QStringLiteral("?=");
    constexpr int kBase64Group = 4; // characters for each 3 bytes
    // The bytes a first word may hold after lineStart characters: whole Base64 groups that fit.
    const int firstRoom = kHeaderWordLine - lineStart - int(wordStart.size() + wordEnd.size());
    const qsizetype firstBytes = std::clamp(firstRoom / kBase64Group * 3, 3, kHeaderWordBytes);
    QStringList words;
    QString piece;
    qsizetype pieceBytes = 0;
    auto flush = [&] {
        if (!piece.isEmpty())
            words << wordStart + QString::fromLatin1(piece.toUtf8().toBase64()) + wordEnd;
        piece.clear();
        pieceBytes = 0;
    };
    for (qsizetype i = 0; i < text.size();) {
        // Never split a character: a surrogate pair moves as one.
        qsizetype len = text.at(i).isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        QString ch = text.mid(i, len);
        qsizetype chBytes = ch.toUtf8().size();
        const qsizetype maxBytes = words.isEmpty() ? firstBytes : kHeaderWordBytes;
        // A piece is cut before it would pass 42 UTF-16 units or its byte budget. 45 bytes give 60
        // Base64 characters, 72 with the delimiters.
        if (piece.size() + len > kHeaderWordChars || pieceBytes + chBytes > maxBytes)
            flush();
        piece += ch;
        pieceBytes += chBytes;
        i += len;
    }
    flush();
    // Each word after the first starts its own line with a tab; readers drop the whitespace
    // between adjacent encoded words.
    return words.join(QStringLiteral("\r\n\t"));
}

QString MimeCodec::foldHeader(const QString& line)
{
    const auto blank = [](QChar c) { return c == u' ' || c == u'\t'; };
    QStringList out;
    // Existing folds split the line; each part is folded on its own, and the existing breaks are
    // kept.
    const QStringList pieces = line.split(QStringLiteral("\r\n"));
    for (qsizetype i = 0; i < pieces.size(); ++i) {
        QString rest = pieces.at(i);
        // A header's name, its colon and the blank after it stay with the first word.
        const qsizetype colon = i == 0 && !rest.isEmpty() && !blank(rest.at(0)) ? rest.indexOf(u':') : -1;
        qsizetype from = colon >= 0 ? colon + 2 : 1;
        while (rest.size() > kHeaderLineLength) {
            qsizetype last = rest.size() - 1;
            // Trailing blanks are no fold point, since a fold must leave a word after it.
            while (last >= 0 && blank(rest.at(last)))
                --last;
            // A fold goes before the first blank after a word, with a word after it too.
            qsizetype fold = -1;
            for (qsizetype at = std::max<qsizetype>(from, 1); at < last; ++at) {
                // A fold point is a blank that follows a non-blank, so each break falls at the
                // start of a run of blanks, and that run moves to the next line.
                if (!blank(rest.at(at)) || blank(rest.at(at - 1)))
                    continue;
                // Keeps the last fold point within 78 characters, and takes the first one beyond
                // only when there is none within.
                if (at > kHeaderLineLength && fold >= 0)
                    break;
                fold = at;
                if (at > kHeaderLineLength)
                    break;
            }
            // With no fold point, the part stays longer than 78 characters.
            if (fold < 0)
                break;
            out << rest.left(fold);
            rest = rest.mid(fold);
            // After a fold the rest starts with a blank, so the search for the next fold point
            // starts at 1.
            from = 1;
        }
        out << rest;
    }
    return out.join(QStringLiteral("\r\n"));
}

QByteArray MimeCodec::dotStuff(const QByteArray& lines, bool atLineStart)
{
    // With atLineStart false, a leading dot is left alone, for bytes that continue a line.
    qsizetype dots = (atLineStart && lines.startsWith('.')) ? 1 : 0;
    // Counting first lets text without any line-start dot be returned as it is.
    for (qsizetype p = lines.indexOf("\n."); p >= 0; p = lines.indexOf("\n.", p + 2))
        ++dots;
    if (dots == 0)
        return lines;
    QByteArray out;
    out.reserve(lines.size() + dots);
    qsizetype from = 0;
    if (atLineStart && lines.startsWith('.'))
        out.append('.');
    for (qsizetype p = lines.indexOf("\n."); p >= 0; p = lines.indexOf("\n.", p + 2)) {
        // Copies up to and including the LF, then adds the extra dot: ".\n.." becomes "..\n...".
        out.append(lines.constData() + from, p + 1 - from);
        out.append('.');
        from = p + 1;
    }
    out.append(lines.constData() + from, lines.size() - from);
    return out;
}
