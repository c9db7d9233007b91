#include "store/XMLCodeImpl.h"

// The buffered writer of the data files and the process-wide writer the stores save through.

namespace XMLCode {

using namespace detail;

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
    m_flushed = 0;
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
    m_flushed += m_used;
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
        throw QxError::fileSave(
            fileName, result.startsWith(kCreateFailure) ? result.mid(kCreateFailure.size()) : result);
}

void Writer::closeOrThrow()
{
    const QString result = close();
    if (result == kClosed)
        return;
    throw QxError::fileSave(m_fileName, result.startsWith(kSaveFailure)
                                            ? result.mid(kSaveFailure.size())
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

qint64 Writer::putFrom(QIODevice& device, qint64 bytes)
{
    if (!m_file)
        return 0;
    qint64 copied = 0;
    while (copied < bytes) {
        const qsizetype piece = qsizetype(std::min<qint64>(bytes - copied, kFlushSize));
        char* const at = room(piece);
        const qint64 got = device.read(at, piece);
        if (got <= 0)
            break;
        advance(at + got);
        copied += got;
    }
    return copied;
}

// ---- process-wide writer ----

Writer& sharedWriter()
{
    static Writer writer;
    return writer;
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

QString XMLEscape(const QString& text)
{
    QByteArray bytes(text.size() * kLongestEscapePerChar, Qt::Uninitialized);
    const char* const end = putEscaped(bytes.data(), text);
    return QString::fromLatin1(bytes.constData(), end - bytes.constData());
}

} // namespace XMLCode
