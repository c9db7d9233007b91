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
