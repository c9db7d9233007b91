#include "store/XMLCode.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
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

namespace XMLCode {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kEscapedLineBreak = QStringLiteral("&#0013;&#0010;");
const QString kLineBreakMarker = QStringLiteral("[[--CRLF--]]");
constexpr char32_t kHighestPlainCode = 126;
constexpr char16_t kHighestAsciiCode = 0x7F;
constexpr int kReferenceDigits = 4;

// Scrambler constants: the same for every writer and reader of the files.
constexpr int kScrambleKeyMax = 9;
constexpr char32_t kScrambleBaseCode = 65; // "A" stands for key 0
constexpr int kScrambleFillerLow = 35;     // "#"
constexpr int kScrambleFillerHigh = 122;   // "z"
constexpr char32_t kHighestCodePoint = 0x10FFFF;
constexpr char32_t kSurrogateFirst = 0xD800;
constexpr char32_t kSurrogateLast = 0xDFFF;
constexpr char32_t kSurrogateCount = kSurrogateLast - kSurrogateFirst + 1;

std::function<double()> g_randomSource;

double randomFraction()
{
    if (g_randomSource)
        return g_randomSource();
    return QRandomGenerator::global()->generateDouble();
}

bool isValidCodePoint(qint64 code)
{
    return code >= 0 && code <= kHighestCodePoint && !(code >= kSurrogateFirst && code <= kSurrogateLast);
}

QString fromCodePoint(char32_t code)
{
    return QString::fromUcs4(&code, 1);
}

QString executableTitle()
{
    if (QCoreApplication::instance())
        return QFileInfo(QCoreApplication::applicationFilePath()).completeBaseName();
    return QString::fromLatin1(kApplicationTitle);
}

QStringList headerLines(const QString& fileName)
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
constexpr char32_t kWindows1252First = 0x80;
constexpr char32_t kWindows1252Last = 0x9F;

char32_t referencedCharacter(char32_t code)
{
    if (code >= kWindows1252First && code <= kWindows1252Last)
        return TextFile::windows1252Character(uchar(code));
    return code;
}

// Longest number a reference to a character can hold: 1114111.
constexpr qsizetype kLongestReferenceNumber = 7;

// Longest number a hexadecimal reference to a character can hold: 10FFFF.
constexpr qsizetype kLongestHexReferenceNumber = 6;

int hexValue(QChar c)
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

// When out ends with "&#xhex;" naming a character, replaces that reference by its character
// and returns true. The writer uses this form only for the codes 128 to 159 of Unicode, which
// a decimal reference would give as Windows-1252 characters.
bool replaceTrailingHexReference(QString& out)
{
    const qsizetype semicolon = out.size() - 1;
    qsizetype digitsFrom = semicolon;
    while (digitsFrom > 0 && semicolon - digitsFrom < kLongestHexReferenceNumber && hexValue(out[digitsFrom - 1]) >= 0)
        --digitsFrom;
    if (digitsFrom == semicolon || digitsFrom < 3 || (out[digitsFrom - 1] != u'x' && out[digitsFrom - 1] != u'X') ||
        out[digitsFrom - 2] != u'#' || out[digitsFrom - 3] != u'&')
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
bool replaceTrailingReference(QString& out)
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
void unescapeReferences(QString& line)
{
    if (!line.contains(QLatin1StringView("&#")))
        return;
    QString out;
    out.reserve(line.size());
    for (const QChar c : std::as_const(line)) {
        out += c;
        // A reference may give ";" and so end another reference before it.
        while (out.endsWith(u';') && replaceTrailingReference(out)) {
        }
    }
    line = std::move(out);
}

} // namespace

// ---- Writer ----

namespace {

// Lines gather in a buffer of this size and go to the file once half of it is used.
constexpr qsizetype kBufferSize = 128 * 1024;
constexpr qsizetype kFlushSize = kBufferSize / 2;
// No character escapes to more than this many bytes: "&#65535;" (a surrogate pair, two
// characters, gives at most "&#1114111;").
constexpr qsizetype kLongestEscapePerChar = 8;
// "<" ">" "\r\n" "</" ">" "\r\n" around an element's name twice and its value.
constexpr qsizetype kElementMarkup = 10;
// UTF-16 units checked and copied at once.
constexpr qsizetype kBlockUnits = 8;

// Characters up to 126 that stand for themselves.
constexpr std::array<bool, kHighestPlainCode + 1> kPlainCharacters = [] {
    std::array<bool, kHighestPlainCode + 1> plain{};
    for (char32_t c = 0; c <= kHighestPlainCode; ++c)
        plain[c] = true;
    for (char c : {'&', '<', '>', '\'', '"', '\r', '\n'})
        plain[static_cast<unsigned char>(c)] = false;
    return plain;
}();

template <std::size_t N> char* putText(char* at, const char (&text)[N])
{
    std::memcpy(at, text, N - 1);
    return at + N - 1;
}

// "&#" + the code point, at least kReferenceDigits digits, + ";". The codes 128 to 159 are
// written "&#x" + four hexadecimal digits + ";": their decimal references are read as
// Windows-1252 characters.
char* putReference(char* at, char32_t code)
{
    if (code >= kWindows1252First && code <= kWindows1252Last) {
        static constexpr char kHex[] = "0123456789ABCDEF";
        at = putText(at, "&#x00");
        *at++ = kHex[code >> 4];
        *at++ = kHex[code & 0xF];
        *at++ = ';';
        return at;
    }
    char digits[10];
    int count = 0;
    do {
        digits[count++] = char('0' + code % 10);
        code /= 10;
    } while (code > 0);
    at = putText(at, "&#");
    for (int pad = count; pad < kReferenceDigits; ++pad)
        *at++ = '0';
    while (count > 0)
        *at++ = digits[--count];
    *at++ = ';';
    return at;
}

// Copies the characters from c on that stand for themselves, up to the first that does not.
// Eight at a time where the processor allows; a block may write up to eight bytes, which the
// room kept for escaping the rest of the text always holds.
inline void copyPlain(const char16_t*& c, const char16_t* end, char*& at)
{
#if defined(__SSE2__)
    const __m128i signFlip = _mm_set1_epi16(short(0x8000));
    const __m128i highest = _mm_set1_epi16(short(kHighestPlainCode ^ 0x8000));
    while (end - c >= kBlockUnits) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        __m128i special = _mm_cmpgt_epi16(_mm_xor_si128(units, signFlip), highest);
        for (const char16_t markup : {u'&', u'<', u'>', u'\'', u'"', u'\r', u'\n'})
            special = _mm_or_si128(special, _mm_cmpeq_epi16(units, _mm_set1_epi16(short(markup))));
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(units, units));
        const int found = _mm_movemask_epi8(special);
        if (found != 0) {
            const int plain = __builtin_ctz(unsigned(found)) / 2;
            c += plain;
            at += plain;
            return;
        }
        c += kBlockUnits;
        at += kBlockUnits;
    }
#endif
    while (c < end && *c <= kHighestPlainCode && kPlainCharacters[*c])
        *at++ = char(*c++);
}

// The escaped text as ASCII bytes (the characters XMLEscape gives); needs room for
// kLongestEscapePerChar bytes a character.
char* putEscaped(char* at, QStringView text)
{
    const char16_t* c = text.utf16();
    const char16_t* const end = c + text.size();
    while (c < end) {
        copyPlain(c, end, at);
        if (c == end)
            break;
        const char16_t unit = *c++;
        switch (unit) {
        case u'&':
            at = putText(at, "&amp;");
            continue;
        case u'>':
            at = putText(at, "&gt;");
            continue;
        case u'<':
            at = putText(at, "&lt;");
            continue;
        case u'\'':
            at = putText(at, "&apos;");
            continue;
        case u'"':
            at = putText(at, "&quot;");
            continue;
        case u'\r':
            if (c < end && *c == u'\n') {
                at = putText(at, "&#0013;&#0010;");
                ++c;
            } else {
                at = putText(at, "&#0013;");
            }
            continue;
        case u'\n':
            at = putText(at, "&#0010;");
            continue;
        default:
            break;
        }
        // Above 126: one reference per code point; a surrogate without its partner stands for
        // the replacement character.
        char32_t code = unit;
        if (QChar::isHighSurrogate(unit) && c < end && QChar::isLowSurrogate(*c))
            code = QChar::surrogateToUcs4(unit, *c++);
        else if (QChar::isSurrogate(unit))
            code = QChar::ReplacementCharacter;
        at = putReference(at, code);
    }
    return at;
}

// Copies a name as bytes; false when it is not all ASCII (the caller then builds the line as
// text).
bool putAscii(char*& at, QStringView text)
{
    const char16_t* c = text.utf16();
    const char16_t* const end = c + text.size();
#if defined(__SSE2__)
    const __m128i signFlip = _mm_set1_epi16(short(0x8000));
    const __m128i highest = _mm_set1_epi16(short(kHighestAsciiCode ^ 0x8000));
    for (; end - c >= kBlockUnits; c += kBlockUnits, at += kBlockUnits) {
        const __m128i units = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c));
        if (_mm_movemask_epi8(_mm_cmpgt_epi16(_mm_xor_si128(units, signFlip), highest)) != 0)
            return false;
        _mm_storel_epi64(reinterpret_cast<__m128i*>(at), _mm_packus_epi16(units, units));
    }
#endif
    for (; c < end; ++c) {
        if (*c > kHighestAsciiCode)
            return false;
        *at++ = char(*c);
    }
    return true;
}

qsizetype elementBound(QStringView name, QStringView value)
{
    return 2 * name.size() + kLongestEscapePerChar * value.size() + kElementMarkup;
}

// "<name>" + escaped value + "</name>" (block: the closing tag on a line of its own) and the
// line end; nullptr when the name is not ASCII.
char* putElementBytes(char* at, QStringView name, QStringView value, bool block)
{
    *at++ = '<';
    char* const nameAt = at;
    if (!putAscii(at, name))
        return nullptr;
    const qsizetype nameBytes = at - nameAt;
    *at++ = '>';
    at = putEscaped(at, value);
    if (block)
        at = putText(at, "\r\n");
    at = putText(at, "</");
    std::memcpy(at, nameAt, nameBytes);
    return putText(at + nameBytes, ">\r\n");
}

// "<name>" or "</name>" and the line end; nullptr when the name is not ASCII.
char* putTagBytes(char* at, QStringView name, bool closing)
{
    at = closing ? putText(at, "</") : putText(at, "<");
    if (!putAscii(at, name))
        return nullptr;
    return putText(at, ">\r\n");
}

} // namespace

Writer::Writer() = default;

Writer::~Writer()
{
    discard();
}

void Writer::discard()
{
    m_used = 0;
    if (m_file) {
        m_file->cancel();
        m_file.reset();
    }
}

char* Writer::room(qsizetype bytes)
{
    if (m_used + bytes > m_pending.size()) {
        flushAll();
        if (bytes > m_pending.size())
            m_pending.resize(std::max(bytes, kBufferSize));
    }
    return m_pending.data() + m_used;
}

void Writer::advance(const char* end)
{
    m_used = end - m_pending.constData();
    if (m_used >= kFlushSize)
        flushAll();
}

void Writer::flushAll()
{
    if (m_file && m_used > 0 && !m_file->write(m_pending.constData(), m_used))
        m_failed = true;
    m_used = 0;
}

QString Writer::open(const QString& fileName, const QString& rootName, const QString& rootAttributes,
                     FileAccess access)
{
    discard();
    m_rootName = rootName;
    m_fileName = fileName;
    m_failed = false;
    // A file whose last read failed may hold everything the store lacks: it is not replaced.
    if (isUnreadable(fileName))
        return QStringLiteral("Error Creating File: the file could not be read and is kept as it is");
    auto file = std::make_unique<SaveFile>(fileName);
    if (!file->open()) {
        return QStringLiteral("Error Creating File: ") + file->errorString();
    }
    if (access == FileAccess::Private)
        file->setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner);
    m_file = std::move(file);
    for (const QString& line : headerLines(fileName))
        writeLine(line);
    if (!rootName.isEmpty())
        openTag(rootName, rootAttributes);
    return QString();
}

QString Writer::close()
{
    if (!m_file)
        return QStringLiteral("XML already closed");
    if (!m_rootName.isEmpty())
        writeLine(QStringLiteral("</") + m_rootName + u'>');
    flushAll();
    // A buffer grown for one very long value is not kept.
    if (m_pending.size() > kBufferSize)
        m_pending = QByteArray();
    std::unique_ptr<SaveFile> file = std::move(m_file);
    // A failed write or flush must not put a part-written file in place of the old one.
    if (!file->commit())
        return QStringLiteral("Error Saving File: ") + file->errorString();
    return QStringLiteral("XML File closed");
}

namespace {

const QString kCreateFailure = QStringLiteral("Error Creating File: ");
const QString kSaveFailure = QStringLiteral("Error Saving File: ");
const QString kClosed = QStringLiteral("XML File closed");

} // namespace

void Writer::openOrThrow(const QString& fileName, const QString& rootName, const QString& rootAttributes,
                         FileAccess access)
{
    const QString result = open(fileName, rootName, rootAttributes, access);
    if (!result.isEmpty())
        throw QxError::fileSave(fileName, result.startsWith(kCreateFailure) ? result.mid(kCreateFailure.size())
                                                                            : result);
}

void Writer::closeOrThrow()
{
    const QString result = close();
    if (result == kClosed)
        return;
    throw QxError::fileSave(m_fileName, result.startsWith(kSaveFailure) ? result.mid(kSaveFailure.size())
                                                                        : QStringLiteral("the file was not open"));
}

void Writer::writeLine(const QString& line)
{
    if (!m_file)
        return;
    const QByteArray bytes = (line + kLineEnd).toUtf8();
    char* const at = room(bytes.size());
    std::memcpy(at, bytes.constData(), bytes.size());
    advance(at + bytes.size());
}

QString Writer::element(const QString& name, const QString& value, bool block, bool wanted)
{
    // Built straight into the file's buffer, or aside when no file is open.
    const qsizetype bound = elementBound(name, value);
    QByteArray aside;
    char* const begin = m_file ? room(bound) : (aside.resize(bound), aside.data());
    char* const end = putElementBytes(begin, name, value, block);
    if (!end) {
        const QString line = u'<' + name + u'>' + XMLEscape(value) + (block ? kLineEnd : QString()) +
                             QStringLiteral("</") + name + u'>';
        writeLine(line);
        return line;
    }
    QString line;
    if (wanted)
        line = QString::fromLatin1(begin, end - begin - kLineEnd.size());
    if (m_file)
        advance(end);
    return line;
}

QString Writer::tag(const QString& name, bool closing, bool wanted)
{
    const qsizetype bound = name.size() + kElementMarkup;
    QByteArray aside;
    char* const begin = m_file ? room(bound) : (aside.resize(bound), aside.data());
    char* const end = putTagBytes(begin, name, closing);
    if (!end) {
        const QString line = (closing ? QStringLiteral("</") : QStringLiteral("<")) + name + u'>';
        writeLine(line);
        return line;
    }
    QString line;
    if (wanted)
        line = QString::fromLatin1(begin, end - begin - kLineEnd.size());
    if (m_file)
        advance(end);
    return line;
}

QString Writer::writeElement(const QString& name, const QString& value)
{
    return element(name, value, false, true);
}

QString Writer::writeBlockElement(const QString& name, const QString& value)
{
    return element(name, value, true, true);
}

QString Writer::openTag(const QString& name, const QString& attributes)
{
    if (attributes.isEmpty())
        return tag(name, false, true);
    const QString line = u'<' + name + u' ' + attributes + u'>';
    writeLine(line);
    return line;
}

QString Writer::closeTag(const QString& name)
{
    return tag(name, true, true);
}

void Writer::putElement(const QString& name, const QString& value)
{
    if (m_file)
        element(name, value, false, false);
}

void Writer::putBlockElement(const QString& name, const QString& value)
{
    if (m_file)
        element(name, value, true, false);
}

void Writer::putOpenTag(const QString& name)
{
    if (m_file)
        tag(name, false, false);
}

void Writer::putCloseTag(const QString& name)
{
    if (m_file)
        tag(name, true, false);
}

// ---- process-wide writer ----

Writer& sharedWriter()
{
    static Writer writer;
    return writer;
}

QString XMLOpenFile(const QString& fileName, const QString& rootName, const QString& rootAttributes,
                    FileAccess access)
{
    return sharedWriter().open(fileName, rootName, rootAttributes, access);
}

QString XMLCloseFile()
{
    return sharedWriter().close();
}

void XMLOpenFileOrThrow(const QString& fileName, const QString& rootName, const QString& rootAttributes,
                        FileAccess access)
{
    sharedWriter().openOrThrow(fileName, rootName, rootAttributes, access);
}

void XMLCloseFileOrThrow()
{
    sharedWriter().closeOrThrow();
}

QString XMLWriteElement(const QString& name, const QString& value)
{
    return sharedWriter().writeElement(name, value);
}

QString XMLWriteBlockElement(const QString& name, const QString& value)
{
    return sharedWriter().writeBlockElement(name, value);
}

QString XMLOpenTag(const QString& name, const QString& attributes)
{
    return sharedWriter().openTag(name, attributes);
}

QString XMLCloseTag(const QString& name)
{
    return sharedWriter().closeTag(name);
}

void XMLPutElement(const QString& name, const QString& value)
{
    sharedWriter().putElement(name, value);
}

void XMLPutBlockElement(const QString& name, const QString& value)
{
    sharedWriter().putBlockElement(name, value);
}

void XMLPutOpenTag(const QString& name)
{
    sharedWriter().putOpenTag(name);
}

void XMLPutCloseTag(const QString& name)
{
    sharedWriter().putCloseTag(name);
}

// ---- escaping and reading ----

QString XMLEscape(const QString& text)
{
    QByteArray bytes(text.size() * kLongestEscapePerChar, Qt::Uninitialized);
    const char* const end = putEscaped(bytes.data(), text);
    return QString::fromLatin1(bytes.constData(), end - bytes.constData());
}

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
// follows) returns false: the step-by-step replacement decides those.
bool decodeWriterForm(QStringView text, QString& out)
{
    out.resize(text.size()); // no entity is shorter than what it stands for
    QChar* const begin = out.data();
    QChar* at = begin;
    const QChar* c = text.data();
    const QChar* const end = c + text.size();
    while (c < end) {
        if (*c != u'&') {
            *at++ = *c++;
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
                return false;
            for (const char16_t unit : QChar::fromUcs4(referencedCharacter(code)))
                *at++ = QChar(unit);
            c += 2 + digits + 1;
            continue;
        }
        bool named = false;
        for (const NamedEntity& entity : kNamedEntities) {
            if (rest.startsWith(entity.text)) {
                *at++ = QChar(entity.character);
                c += entity.text.size();
                named = true;
                break;
            }
        }
        if (!named)
            return false;
    }
    out.resize(at - begin);
    return true;
}

// The named entities in one pass from the left. Replacing each entity all through the text in
// turn, "&amp;" last, gives the same: no entity's replacement is part of another entity.
void unescapeNamedEntities(QString& text)
{
    if (!text.contains(u'&'))
        return;
    QString out;
    out.reserve(text.size());
    const QStringView all(text);
    for (qsizetype i = 0; i < all.size();) {
        if (all[i] == u'&') {
            const QStringView rest = all.mid(i);
            bool named = false;
            for (const NamedEntity& entity : kNamedEntities) {
                if (rest.startsWith(entity.text)) {
                    out += QChar(entity.character);
                    i += entity.text.size();
                    named = true;
                    break;
                }
            }
            if (named)
                continue;
        }
        out += all[i++];
    }
    text = std::move(out);
}

// Unescapes step by step: the old line-break marker, line breaks, references, then the named
// entities. Each step is one pass over the line.
void unescapeSteps(QString& text)
{
    text.replace(kLineBreakMarker, kLineEnd);
    text.replace(kEscapedLineBreak, kLineEnd);
    unescapeReferences(text);
    unescapeNamedEntities(text);
}

// The unescaped text. Text without "&" or "[" stays as it is, and text in the writer's form is
// decoded in one pass with the same result as the steps.
QString unescaped(QStringView text)
{
    const bool hasMarker = text.contains(u'[');
    if (!text.contains(u'&') && !hasMarker)
        return text.toString();
    QString out;
    if (!hasMarker && decodeWriterForm(text, out))
        return out;
    out = text.toString();
    unescapeSteps(out);
    return out;
}

void unescape(QString& text)
{
    if (text.contains(u'&') || text.contains(u'['))
        text = unescaped(text);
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
    if (close >= 0 && value.contains(u'<')) {
        const qsizetype cdata = value.indexOf(QLatin1StringView("<![CDATA["));
        const qsizetype cdataEnd = value.indexOf(QLatin1StringView("]]>"));
        if (cdata >= 0 && cdataEnd >= 0) {
            const qsizetype from = cdata + 9;
            // The end marker before the start marker leaves nothing between them.
            value = cdataEnd > from ? value.mid(from, cdataEnd - from) : QString();
        }
    }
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

// Data files whose last read failed, by absolute path: the writer keeps off them.
QSet<QString>& unreadableFiles()
{
    static QSet<QString> files;
    return files;
}

QString fileKey(const QString& fileName)
{
    return QFileInfo(fileName).absoluteFilePath();
}

constexpr auto kBackupFolder = "Backup";

} // namespace

std::optional<QByteArray> readDataFile(const QString& fileName)
{
    QFile file(fileName);
    // A name that exists in any form (a dangling link, a folder) is not a missing file.
    const QFileInfo info(fileName);
    if (fileName.isEmpty() || (!info.exists() && !info.isSymLink())) {
        // Nothing is left that a save could overwrite.
        if (!fileName.isEmpty())
            unreadableFiles().remove(fileKey(fileName));
        return std::nullopt;
    }
    QString failure;
    QByteArray bytes;
    if (info.isDir()) {
        failure = QStringLiteral("it is a folder");
    } else if (!file.open(QIODevice::ReadOnly)) {
        failure = file.errorString();
    } else {
        bytes = file.readAll();
        if (file.error() != QFileDevice::NoError)
            failure = file.errorString();
    }
    if (!failure.isEmpty()) {
        unreadableFiles().insert(fileKey(fileName));
        throw QxError::fileAccess(fileName, failure);
    }
    unreadableFiles().remove(fileKey(fileName));
    return bytes;
}

bool isUnreadable(const QString& fileName)
{
    return unreadableFiles().contains(fileKey(fileName));
}

QString keepUnreadCopy(const QString& fileName)
{
    const QFileInfo info(fileName);
    if (!info.isFile())
        return QString();
    const QString folder = ProgramFolder::file(QLatin1String(kBackupFolder));
    QDir().mkpath(folder);
    const QString stamp = qxNow().toQDateTime().toString(QStringLiteral("yyyyMMddHHmmss"));
    QString name = info.completeBaseName() + u'-' + stamp;
    if (!info.suffix().isEmpty())
        name += u'.' + info.suffix();
    const QString copy = folder + u'/' + name;
    QFile::remove(copy);
    return QFile::copy(fileName, copy) ? copy : QString();
}

namespace {

struct KeptContent
{
    size_t hash = 0;
    QString copy;
};

// The content of each data file already kept, so a file loaded twice is copied once.
QHash<QString, KeptContent>& keptContents()
{
    static QHash<QString, KeptContent> kept;
    return kept;
}

std::vector<KeptFile>& keptFiles()
{
    static std::vector<KeptFile> files;
    return files;
}

} // namespace

QString keepPartialFile(const QString& fileName, const QString& reason)
{
    QFile file(fileName);
    const size_t hash = file.open(QIODevice::ReadOnly) ? qHash(file.readAll()) : 0;
    file.close();
    const QString key = fileKey(fileName);
    const auto held = keptContents().constFind(key);
    if (held != keptContents().constEnd() && held->hash == hash && QFileInfo::exists(held->copy))
        return held->copy;
    const QString copy = keepUnreadCopy(fileName);
    if (copy.isEmpty())
        unreadableFiles().insert(key); // nothing replaces a file that could not be kept
    else
        keptContents().insert(key, KeptContent{hash, copy});
    keptFiles().push_back(KeptFile{fileName, copy, reason});
    return copy;
}

std::vector<KeptFile> takeKeptFiles()
{
    std::vector<KeptFile> files;
    files.swap(keptFiles());
    return files;
}

namespace {

// Hands each line of the text, split at "\n" with one "\r" before it dropped, to the structure
// check and then to readLine; lineOf(start, end) makes the line of that stretch. A line whose
// handler throws a QxError is noted in *lineProblem (the first such line) and skipped.
template <typename LineOf>
void readEachLine(qsizetype size, const LineOf& lineOf, const std::function<qsizetype(qsizetype)>& nextBreak,
                  StructureCheck& check, const std::function<void(QString&)>& readLine, QString* lineProblem)
{
    int lineNumber = 0;
    qsizetype start = 0;
    while (start < size) {
        qsizetype end = nextBreak(start);
        if (end < 0)
            end = size;
        QString line = lineOf(start, end);
        start = end + 1;
        ++lineNumber;
        check.addLine(line);
        if (line.endsWith(u'\r'))
            line.chop(1);
        try {
            readLine(line);
        } catch (const QxError& error) {
            // A value no field holds: that line is skipped, the rest still loads.
            if (lineProblem->isEmpty())
                *lineProblem = QStringLiteral("line %1: %2").arg(lineNumber).arg(error.description());
        }
    }
}

} // namespace

bool XMLReadLines(const QString& fileName, const std::function<void(QString&)>& readLine)
{
    const std::optional<QByteArray> bytes = readDataFile(fileName);
    if (!bytes)
        return true;
    QString note;
    QString lineProblem;
    StructureCheck check;
    const QByteArrayView view(*bytes);
    const bool utf16 = view.startsWith("\xFF\xFE") || view.startsWith("\xFE\xFF");
    const QByteArrayView body = view.startsWith("\xEF\xBB\xBF") ? view.sliced(3) : view;
    if (!utf16 && body.isValidUtf8()) {
        // The form this program writes: each line is decoded as it is read, so the file's whole
        // text is never held beside its bytes.
        readEachLine(
            body.size(),
            [&body](qsizetype from, qsizetype to) { return QString::fromUtf8(body.sliced(from, to - from)); },
            [&body](qsizetype from) { return body.indexOf('\n', from); }, check, readLine, &lineProblem);
    } else {
        const QString text = decodeDataFile(*bytes, &note);
        readEachLine(
            text.size(), [&text](qsizetype from, qsizetype to) { return text.mid(from, to - from); },
            [&text](qsizetype from) { return text.indexOf(u'\n', from); }, check, readLine, &lineProblem);
    }
    // The first reason the file is not whole: its encoding, its structure, then a line no field took.
    QString problem = note;
    if (problem.isEmpty())
        problem = check.problem();
    if (problem.isEmpty())
        problem = lineProblem;
    if (problem.isEmpty())
        return true;
    keepPartialFile(fileName, problem);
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

namespace {

bool isNameChar(QChar c)
{
    return c.isLetterOrNumber() || c == u'_' || c == u'-' || c == u'.' || c == u':';
}

// The element name after "<" or "</" at from; empty when none stands there.
QStringView nameAt(QStringView line, qsizetype from)
{
    qsizetype end = from;
    while (end < line.size() && isNameChar(line[end]))
        ++end;
    return line.mid(from, end - from);
}

} // namespace

namespace {

// Where "</name>" first stands in the line at or after from; -1 when nowhere.
qsizetype closingTagAt(QStringView line, qsizetype from, QStringView name)
{
    for (qsizetype at = line.indexOf(u"</", from); at >= 0; at = line.indexOf(u"</", at + 1)) {
        const qsizetype after = at + 2 + name.size();
        if (after < line.size() && line[after] == u'>' && line.mid(at + 2, name.size()) == name)
            return at;
    }
    return -1;
}

} // namespace

void StructureCheck::addLine(QStringView rawLine)
{
    ++m_lineNumber;
    const QStringView line = rawLine.trimmed();
    if (!line.isEmpty())
        m_anyText = true;
    if (!m_problem.isEmpty())
        return;
    if (!m_pendingBlock.isEmpty()) {
        const qsizetype closeAt = closingTagAt(line, 0, m_pendingBlock);
        if (closeAt < 0 || closeAt != line.size() - m_pendingBlock.size() - 3)
            fail(QStringLiteral("the element <%1> is not closed").arg(m_pendingBlock));
        m_pendingBlock.clear();
        return;
    }
    if (line.isEmpty() || line.startsWith(u"<?") || line.startsWith(u"<!"))
        return;
    if (m_rootClosed)
        return fail(QStringLiteral("text after the closing </%1>").arg(m_rootName));
    if (line.startsWith(u"</")) {
        const QStringView name = nameAt(line, 2);
        if (name.isEmpty() || line.size() != name.size() + 3 || line.back() != u'>')
            return fail(QStringLiteral("the line is not understood"));
        if (m_open.empty() || m_open.back() != name)
            return fail(QStringLiteral("</%1> closes no open element").arg(name));
        m_open.pop_back();
        m_rootClosed = m_open.empty();
        return;
    }
    if (!line.startsWith(u'<'))
        return fail(QStringLiteral("the line is not understood"));
    const QStringView name = nameAt(line, 1);
    const qsizetype afterName = 1 + name.size();
    if (name.isEmpty() || afterName >= line.size())
        return fail(QStringLiteral("the line is not understood"));
    if (line[afterName] == u' ' || (line[afterName] == u'>' && line.size() == afterName + 1)) {
        // A container; only the root may carry attributes.
        if (line.back() != u'>' || line.indexOf(u'>') != line.size() - 1)
            return fail(QStringLiteral("the line is not understood"));
        if (m_open.empty()) {
            if (!m_rootName.isEmpty())
                return fail(QStringLiteral("a second root element"));
            m_rootName = name.toString();
        }
        m_open.push_back(name.toString());
        return;
    }
    if (line[afterName] != u'>')
        return fail(QStringLiteral("the line is not understood"));
    if (m_open.empty())
        return fail(QStringLiteral("<%1> stands outside the root element").arg(name));
    const qsizetype closeAt = closingTagAt(line, afterName, name);
    if (closeAt < 0)
        m_pendingBlock = name.toString();
    else if (closeAt != line.size() - name.size() - 3)
        fail(QStringLiteral("the line is not understood"));
}

void StructureCheck::fail(const QString& what)
{
    m_problem = QStringLiteral("line %1: %2").arg(m_lineNumber).arg(what);
}

QString StructureCheck::problem() const
{
    if (!m_problem.isEmpty())
        return m_problem;
    if (!m_pendingBlock.isEmpty())
        return QStringLiteral("the element <%1> is not closed at the end of the file").arg(m_pendingBlock);
    if (m_rootName.isEmpty())
        return m_anyText ? QStringLiteral("no data element was found") : QString();
    if (!m_rootClosed)
        return QStringLiteral("the file ends before its closing </%1>").arg(m_rootName);
    return QString();
}

QString wholeFileProblem(QStringView text)
{
    StructureCheck check;
    qsizetype start = 0;
    while (start < text.size()) {
        qsizetype end = text.indexOf(u'\n', start);
        if (end < 0)
            end = text.size();
        check.addLine(text.mid(start, end - start));
        start = end + 1;
    }
    return check.problem();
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

void CreateLockFile(const QString& fileName)
{
    QFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return;
    file.write((QStringLiteral("Lock File Created : ") + DateText::format(qxNow()) + kLineEnd).toUtf8());
}

// ---- passwords ----

QString ScramblePassword(const QString& password)
{
    const int key = qRound(randomFraction() * kScrambleKeyMax);
    QString out = fromCodePoint(kScrambleBaseCode + key);
    for (char32_t c : password.toUcs4()) {
        char32_t shifted = c + char32_t(key);
        // Shifts step over the surrogate range, which holds no characters.
        if (c < kSurrogateFirst && shifted >= kSurrogateFirst)
            shifted += kSurrogateCount;
        // The last few code points (private use) have nowhere to go and stay as they are.
        if (!isValidCodePoint(shifted))
            shifted = c;
        out += fromCodePoint(shifted);
        const int filler =
            kScrambleFillerLow + qMin(int(randomFraction() * (kScrambleFillerHigh - kScrambleFillerLow + 1)),
                                      kScrambleFillerHigh - kScrambleFillerLow);
        out += QChar(filler);
    }
    return out;
}

QString UnscramblePassword(const QString& scrambled)
{
    if (scrambled.isEmpty())
        return QString();
    const QList<uint> codes = scrambled.toUcs4();
    const qint64 key = qint64(codes[0]) - qint64(kScrambleBaseCode);
    QString out;
    // Every second character from the second, short of the last position.
    for (qsizetype i = 1; i + 1 < codes.size(); i += 2) {
        const qint64 code = codes[i];
        if (code <= key)
            continue;
        qint64 plain = code - key;
        if (code > kSurrogateLast && plain <= kSurrogateLast)
            plain -= kSurrogateCount;
        if (isValidCodePoint(plain))
            out += fromCodePoint(char32_t(plain));
    }
    return out;
}

void setRandomSource(std::function<double()> source)
{
    g_randomSource = std::move(source);
}

} // namespace XMLCode
