#include "store/XMLCode.h"

#include "platform/Clock.h"
#include "store/DateText.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QSaveFile>
#include <QTextStream>

namespace XMLCode {

namespace {

const QString kLineEnd = QStringLiteral("\r\n");
const QString kEscapedLineBreak = QStringLiteral("&#0013;&#0010;");
const QString kLineBreakMarker = QStringLiteral("[[--CRLF--]]");
constexpr char32_t kHighestPlainCode = 126;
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

// Replaces every "&#number;" by its character. A reference without ";" ends the scan; one
// whose number is no character stays as it is.
void unescapeReferences(QString& line)
{
    qsizetype from = 0;
    while (true) {
        const qsizetype start = line.indexOf(QStringLiteral("&#"), from);
        if (start < 0)
            return;
        const qsizetype end = line.indexOf(u';', start);
        if (end < 0)
            return;
        bool ok = false;
        const qint64 code = QStringView(line).mid(start + 2, end - start - 2).toLongLong(&ok);
        if (!ok || !isValidCodePoint(code)) {
            from = start + 2;
            continue;
        }
        line.replace(start, end - start + 1, fromCodePoint(char32_t(code)));
        // A character just produced may complete a reference with what stands before it.
        from = start > 0 ? start - 1 : 0;
    }
}

} // namespace

// ---- Writer ----

Writer::Writer() = default;

Writer::~Writer()
{
    discard();
}

void Writer::discard()
{
    if (m_file) {
        m_file->cancelWriting();
        m_file.reset();
    }
}

QString Writer::open(const QString& fileName, const QString& rootName, const QString& rootAttributes,
                     FileAccess access)
{
    discard();
    m_rootName = rootName;
    m_failed = false;
    auto file = std::make_unique<QSaveFile>(fileName);
    if (!file->open(QIODevice::WriteOnly)) {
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
    std::unique_ptr<QSaveFile> file = std::move(m_file);
    // A failed write or flush must not put a part-written file in place of the old one.
    if (m_failed || !file->flush()) {
        const QString reason = file->errorString();
        file->cancelWriting();
        return QStringLiteral("Error Saving File: ") + reason;
    }
    if (!file->commit())
        return QStringLiteral("Error Saving File: ") + file->errorString();
    return QStringLiteral("XML File closed");
}

void Writer::writeLine(const QString& line)
{
    if (m_file && m_file->write((line + kLineEnd).toUtf8()) < 0)
        m_failed = true;
}

QString Writer::writeElement(const QString& name, const QString& value)
{
    const QString line = u'<' + name + u'>' + XMLEscape(value) + QStringLiteral("</") + name + u'>';
    writeLine(line);
    return line;
}

QString Writer::writeBlockElement(const QString& name, const QString& value)
{
    const QString lines =
        u'<' + name + u'>' + XMLEscape(value) + kLineEnd + QStringLiteral("</") + name + u'>';
    writeLine(lines);
    return lines;
}

QString Writer::openTag(const QString& name, const QString& attributes)
{
    const QString line = attributes.isEmpty() ? u'<' + name + u'>' : u'<' + name + u' ' + attributes + u'>';
    writeLine(line);
    return line;
}

QString Writer::closeTag(const QString& name)
{
    const QString line = QStringLiteral("</") + name + u'>';
    writeLine(line);
    return line;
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

// ---- escaping and reading ----

QString XMLEscape(const QString& text)
{
    QString out;
    out.reserve(text.size() + text.size() / 4);
    const QList<uint> codes = text.toUcs4();
    for (qsizetype i = 0; i < codes.size(); ++i) {
        const char32_t c = codes[i];
        switch (c) {
        case u'&':
            out += QStringLiteral("&amp;");
            break;
        case u'>':
            out += QStringLiteral("&gt;");
            break;
        case u'<':
            out += QStringLiteral("&lt;");
            break;
        case u'\'':
            out += QStringLiteral("&apos;");
            break;
        case u'"':
            out += QStringLiteral("&quot;");
            break;
        case u'\r':
            if (i + 1 < codes.size() && codes[i + 1] == u'\n') {
                out += kEscapedLineBreak;
                ++i;
            } else {
                out += QStringLiteral("&#0013;");
            }
            break;
        case u'\n':
            out += QStringLiteral("&#0010;");
            break;
        default:
            if (c > kHighestPlainCode)
                out += QStringLiteral("&#%1;").arg(uint(c), kReferenceDigits, 10, QLatin1Char('0'));
            else
                out += QChar(c);
        }
    }
    return out;
}

namespace {

void unescape(QString& text)
{
    text.replace(kLineBreakMarker, kLineEnd);
    text.replace(kEscapedLineBreak, kLineEnd);
    unescapeReferences(text);
    text.replace(QStringLiteral("&gt;"), QStringLiteral(">"));
    text.replace(QStringLiteral("&lt;"), QStringLiteral("<"));
    text.replace(QStringLiteral("&apos;"), QStringLiteral("'"));
    text.replace(QStringLiteral("&quot;"), QStringLiteral("\""));
    text.replace(QStringLiteral("&amp;"), QStringLiteral("&"));
}

} // namespace

QString XMLReadValue(QString& line)
{
    // The value is cut out before unescaping, so an escaped "</" inside it is kept.
    const qsizetype open = line.indexOf(u'>');
    QString value;
    if (open >= 0) {
        const qsizetype close = line.indexOf(QStringLiteral("</"), open);
        value = close < 0 ? line.mid(open + 1) : line.mid(open + 1, close - open - 1);
        unescape(value);
        const qsizetype cdata = value.indexOf(QStringLiteral("<![CDATA["));
        const qsizetype cdataEnd = value.indexOf(QStringLiteral("]]>"));
        if (close >= 0 && cdata >= 0 && cdataEnd >= 0) {
            const qsizetype from = cdata + 9;
            // The end marker before the start marker leaves nothing between them.
            value = cdataEnd > from ? value.mid(from, cdataEnd - from) : QString();
        }
    }
    unescape(line);
    return value;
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
