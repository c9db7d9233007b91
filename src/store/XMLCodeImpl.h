#pragma once

// What the parts of XMLCode share: the line and reference forms, code points and the random
// source of the password scrambler. Only XMLCode's own files include this.

#include "store/XMLCode.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/QxError.h"
#include "platform/DataFile.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"
#include "platform/SaveFile.h"
#include "store/TextFile.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QRandomGenerator>
#include <QSet>
#include <QStringDecoder>
#include <QTextStream>

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace XMLCode::detail {

inline const QString kLineEnd = QStringLiteral("\r\n");
inline const QString kEscapedLineBreak = QStringLiteral("&#0013;&#0010;");
inline const QString kLineBreakMarker = QStringLiteral("[[--CRLF--]]");
inline constexpr char32_t kHighestPlainCode = 126;
inline constexpr char16_t kHighestAsciiCode = 0x7F;
inline constexpr int kReferenceDigits = 4;

// Scrambler constants: the same for every writer and reader of the files.
inline constexpr int kScrambleKeyMax = 9;
inline constexpr char32_t kScrambleBaseCode = 65; // "A" stands for key 0
inline constexpr int kScrambleFillerLow = 35;     // "#"
inline constexpr int kScrambleFillerHigh = 122;   // "z"
inline constexpr char32_t kHighestCodePoint = 0x10FFFF;
inline constexpr char32_t kSurrogateFirst = 0xD800;
inline constexpr char32_t kSurrogateLast = 0xDFFF;
inline constexpr char32_t kSurrogateCount = kSurrogateLast - kSurrogateFirst + 1;

inline std::function<double()> g_randomSource;

inline double randomFraction()
{
    if (g_randomSource)
        return g_randomSource();
    return QRandomGenerator::global()->generateDouble();
}

inline bool isValidCodePoint(qint64 code)
{
    return code >= 0 && code <= kHighestCodePoint && !(code >= kSurrogateFirst && code <= kSurrogateLast);
}

inline QString fromCodePoint(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

inline QString executableTitle()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QString::fromLatin1(kApplicationTitle);
}

inline QStringList headerLines(const QString& fileName)
{
    const QxDate now = qxNow();
    return {
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>"),
        QStringLiteral("<!-- XML File Created by %1 -->").arg(executableTitle()),
        QStringLiteral("<!-- %1 -->").arg(QString::fromLatin1(kMakerText)),
        QStringLiteral("<!-- %1 %2 -->")
            .arg(QString::fromLatin1(kNoticeText))
            .arg(now.year(), 4, 10, QLatin1Char('0')),
        QStringLiteral("<!-- %1 version %2.%3 (%4) -->")
            .arg(QString::fromLatin1(kApplicationTitle))
            .arg(kVersionMajor)
            .arg(kVersionMinor)
            .arg(kVersionRevision),
        QStringLiteral("<!-- %1 for further details -->").arg(QString::fromLatin1(kWebAddress)),
        QStringLiteral("<!-- File %1 Created %2-->").arg(fileName, DateText::format(now)),
    };
}

// Codes 128 to 159 of a reference are Windows-1252 codes, as the Windows program and its
// siblings write them ("&#0128;" is the euro sign); codes of 160 and above are the same there
// as in Unicode. Codes Windows-1252 leaves undefined stay as they are.
inline constexpr char32_t kWindows1252First = 0x80;
inline constexpr char32_t kWindows1252Last = 0x9F;

inline char32_t referencedCharacter(char32_t code)
{
    if (code >= kWindows1252First && code <= kWindows1252Last)
        return TextFile::windows1252Character(uchar(code));
    return code;
}

// Longest number a reference to a character can hold: 1114111.
inline constexpr qsizetype kLongestReferenceNumber = 7;

// Longest number a hexadecimal reference to a character can hold: 10FFFF.
inline constexpr qsizetype kLongestHexReferenceNumber = 6;

inline int hexValue(QChar c)
{
    const char16_t u = c.unicode();
    if (u >= u'0' && u <= u'9')
        return u - u'0';
    if (u >= u'a' && u <= u'f')
        return u - u'a' + 10;
    if (u >= u'A' && u <= u'F')
        return u - u'A' + 10;
    return -1;
}

// The first characters of a text's own storage, as a text to build: what is built is never longer
// than what was read, so a text is unescaped where it lies.
struct TextPrefix
{
    QChar* data;
    qsizetype length = 0;
    qsizetype size() const { return length; }
    QChar operator[](qsizetype i) const { return data[i]; }
    bool endsWith(QChar c) const { return length > 0 && data[length - 1] == c; }
    void truncate(qsizetype to) { length = to; }
    TextPrefix& operator+=(const QString& text)
    {
        for (const QChar c : text)
            data[length++] = c;
        return *this;
    }
};

// When out ends with "&#xhex;" naming a character, replaces that reference by its character
// and returns true. The writer uses this form only for the codes 128 to 159 of Unicode, which
// a decimal reference would give as Windows-1252 characters.
template <typename Text> inline bool replaceTrailingHexReference(Text& out)
{
    const qsizetype semicolon = out.size() - 1;
    qsizetype digitsFrom = semicolon;
    while (digitsFrom > 0 && semicolon - digitsFrom < kLongestHexReferenceNumber &&
           hexValue(out[digitsFrom - 1]) >= 0)
        --digitsFrom;
    if (digitsFrom == semicolon || digitsFrom < 3 ||
        (out[digitsFrom - 1] != u'x' && out[digitsFrom - 1] != u'X') || out[digitsFrom - 2] != u'#' ||
        out[digitsFrom - 3] != u'&')
        return false;
    char32_t code = 0;
    for (qsizetype i = digitsFrom; i < semicolon; ++i)
        code = code * 16 + char32_t(hexValue(out[i]));
    if (!isValidCodePoint(code))
        return false;
    out.truncate(digitsFrom - 3);
    out += fromCodePoint(code);
    return true;
}

// When out ends with "&#digits;" naming a character, replaces that reference by its character
// and returns true.
template <typename Text> inline bool replaceTrailingReference(Text& out)
{
    const qsizetype semicolon = out.size() - 1;
    qsizetype digitsFrom = semicolon;
    while (digitsFrom > 0 && semicolon - digitsFrom < kLongestReferenceNumber &&
           out[digitsFrom - 1].unicode() >= u'0' && out[digitsFrom - 1].unicode() <= u'9')
        --digitsFrom;
    if (digitsFrom == semicolon || digitsFrom < 2 || out[digitsFrom - 1] != u'#' ||
        out[digitsFrom - 2] != u'&')
        return replaceTrailingHexReference(out);
    char32_t code = 0;
    for (qsizetype i = digitsFrom; i < semicolon; ++i)
        code = code * 10 + (out[i].unicode() - u'0');
    if (!isValidCodePoint(code))
        return false;
    out.truncate(digitsFrom - 2);
    out += fromCodePoint(referencedCharacter(code));
    return true;
}

// Replaces every "&#number;" by its character in one pass. A character a reference gives joins
// the text before it, so "&#38;#65;" gives "A" as replacing the references one after another
// would; the work stays linear in the line's length however many references and bare "&" it
// holds. A reference without ";" or to no character stays as it is.
inline void unescapeReferences(QString& line)
{
    if (!line.contains(QLatin1StringView("&#")))
        return;
    // Built in the line's own storage: the text built never passes the character read.
    const qsizetype size = line.size();
    TextPrefix out{line.data()};
    for (qsizetype read = 0; read < size; ++read) {
        out.data[out.length++] = out.data[read];
        // A reference may give ";" and so end another reference before it.
        while (out.endsWith(u';') && replaceTrailingReference(out)) {
        }
    }
    line.truncate(out.length);
}

} // namespace XMLCode::detail
