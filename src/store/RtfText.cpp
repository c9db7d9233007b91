#include "store/RtfText.h"

#include <QStringDecoder>

#include <cctype>

#include <vector>

namespace {

// Groups whose content is not document text.
bool isHeaderDestination(const QByteArray& word)
{
    static const char* const kSkipped[] = {
        "fonttbl",   "colortbl",          "stylesheet", "info",      "pict",      "header",      "footer",
        "listtable", "listoverridetable", "generator",  "themedata", "datastore", "latentstyles"};
    for (const char* name : kSkipped)
        if (word == name)
            return true;
    return false;
}

QChar fromCodePage1252(uchar byte)
{
    QStringDecoder decoder("Windows-1252");
    const char c = static_cast<char>(byte);
    const QString s = decoder.decode(QByteArrayView(&c, 1));
    return s.isEmpty() ? QChar(byte) : s.at(0);
}

} // namespace

bool RtfText::isRtf(const QByteArray& bytes)
{
    return bytes.startsWith("{\\rtf");
}

QString RtfText::toPlainText(const QByteArray& rtf)
{
    QString out;
    struct Group
    {
        bool skip;
        int unicodeSkip;
    };
    std::vector<Group> groups{{false, 1}};
    int pendingSkip = 0; // characters still to drop after a \u escape
    const qsizetype n = rtf.size();
    for (qsizetype i = 0; i < n; ++i) {
        const char c = rtf.at(i);
        if (c == '{') {
            groups.push_back(groups.back());
            continue;
        }
        if (c == '}') {
            if (groups.size() > 1)
                groups.pop_back();
            continue;
        }
        const bool skipping = groups.back().skip;
        if (c == '\\' && i + 1 < n) {
            const char next = rtf.at(i + 1);
            if (next == '\\' || next == '{' || next == '}') {
                ++i;
                if (!skipping && !(pendingSkip > 0 && pendingSkip--))
                    out += QLatin1Char(next);
                continue;
            }
            if (next == '\'' && i + 3 < n) {
                bool ok = false;
                const uchar byte = static_cast<uchar>(rtf.mid(i + 2, 2).toInt(&ok, 16));
                i += 3;
                if (ok && !skipping && !(pendingSkip > 0 && pendingSkip--))
                    out += fromCodePage1252(byte);
                continue;
            }
            if (next == '*') {
                ++i;
                groups.back().skip = true;
                continue;
            }
            if (next == '~') {
                ++i;
                if (!skipping)
                    out += QChar(0xA0);
                continue;
            }
            if (!std::isalpha(static_cast<unsigned char>(next))) {
                ++i;
                continue;
            }
            qsizetype j = i + 1;
            while (j < n && std::isalpha(static_cast<unsigned char>(rtf.at(j))))
                ++j;
            const QByteArray word = rtf.mid(i + 1, j - i - 1);
            qsizetype k = j;
            if (k < n && (rtf.at(k) == '-' || std::isdigit(static_cast<unsigned char>(rtf.at(k))))) {
                ++k;
                while (k < n && std::isdigit(static_cast<unsigned char>(rtf.at(k))))
                    ++k;
            }
            const QByteArray number = rtf.mid(j, k - j);
            if (k < n && rtf.at(k) == ' ')
                ++k;
            i = k - 1;
            if (isHeaderDestination(word)) {
                groups.back().skip = true;
            } else if (skipping) {
                continue;
            } else if (word == "par" || word == "line") {
                out += u'\n';
            } else if (word == "tab") {
                out += u'\t';
            } else if (word == "uc") {
                groups.back().unicodeSkip = number.toInt();
            } else if (word == "u") {
                int code = number.toInt();
                if (code < 0)
                    code += 65536;
                out += QChar(static_cast<char16_t>(code));
                pendingSkip = groups.back().unicodeSkip;
            }
            continue;
        }
        if (c == '\r' || c == '\n' || skipping)
            continue;
        if (pendingSkip > 0) {
            --pendingSkip;
            continue;
        }
        out += QLatin1Char(c);
    }
    // A document ends with the \par of its last paragraph.
    if (out.endsWith(u'\n'))
        out.chop(1);
    return out;
}

QByteArray RtfText::fromPlainText(const QString& text)
{
    QByteArray out = "{\\rtf1\\ansi\\ansicpg1252\\deff0{\\fonttbl{\\f0 Courier New;}}\\f0\\fs20 ";
    for (const QChar ch : text) {
        const char16_t u = ch.unicode();
        if (u == '\\' || u == '{' || u == '}') {
            out += '\\';
            out += char(u);
        } else if (u == '\n') {
            out += "\\par\r\n";
        } else if (u == '\r') {
            continue;
        } else if (u == '\t') {
            out += "\\tab ";
        } else if (u < 0x80) {
            out += char(u);
        } else {
            out += "\\u" + QByteArray::number(static_cast<int16_t>(u)) + '?';
        }
    }
    out += "\\par\r\n}";
    return out;
}
