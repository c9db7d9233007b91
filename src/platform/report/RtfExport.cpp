#include "platform/report/RtfExport.h"

#include "platform/report/ExportText.h"
#include "platform/report/ReportValue.h"

#include <QSaveFile>

#include <algorithm>

namespace {

// A4 in twips, with half-inch margins.
constexpr int kPaperShortTwips = 11906;
constexpr int kPaperLongTwips = 16838;
constexpr int kMarginTwips = 720;
constexpr int kCellGapTwips = 60;
constexpr int kTitleHalfPoints = 28;
constexpr int kBodyHalfPoints = 18;

// Text as RTF: the three special characters escaped, Latin-1 letters as \'hh, every other
// character beyond ASCII as \uN with "?" for readers that do not know it; a line break (CR LF,
// CR or LF) as \line, a tab as \tab, other control characters as U+FFFD.
QByteArray escaped(const QString& text)
{
    QByteArray out;
    out.reserve(text.size() + 8);
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text.at(i).unicode();
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c == u'\n' || c == u'\r') {
            if (c == u'\r' && i + 1 < text.size() && text.at(i + 1) == u'\n')
                continue; // CR LF is one line break
            out += "\\line ";
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (ReportValue::isControl(c)) {
            out += "\\u-3\\'3f"; // U+FFFD: a document has no place for control characters
        } else if (c < 0x80) {
            out += char(c);
        } else if (c >= 0xA0 && c <= 0xFF) {
            out += "\\'";
            out += QByteArray::number(int(c), 16).rightJustified(2, '0');
        } else {
            // The code is a signed 16-bit number; the fallback "?" is written as \'3f, which every
            // reader takes as one character (some read a bare "?" as the start of a word).
            out += "\\u";
            out += QByteArray::number(int(qint16(c)));
            out += "\\'3f";
        }
    }
    return out;
}

QByteArray rowDefinition(const QList<int>& rightEdges, bool header)
{
    QByteArray out = "\\trowd\\trgaph" + QByteArray::number(kCellGapTwips);
    if (header)
        out += "\\trhdr"; // repeated at the top of every page
    for (int edge : rightEdges)
        out += "\\cellx" + QByteArray::number(edge);
    return out + '\n';
}

} // namespace

namespace RtfExport {

bool write(const ReportTable& table, const QString& path, QString* error)
{
    const int paperWidth = table.landscape ? kPaperLongTwips : kPaperShortTwips;
    const int paperHeight = table.landscape ? kPaperShortTwips : kPaperLongTwips;
    const int usable = paperWidth - 2 * kMarginTwips;

    int totalChars = 0;
    for (const ReportColumn& c : table.columns)
        totalChars += std::max(1, c.width);
    QList<int> edges;
    int used = 0;
    for (const ReportColumn& c : table.columns) {
        used += std::max(1, c.width);
        edges.append(int(qint64(usable) * used / std::max(1, totalChars)));
    }

    QByteArray doc;
    doc += "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl{\\f0\\fswiss Arial;}}\n";
    doc += "{\\info{\\title " + escaped(table.title) + "}}\n";
    if (table.landscape)
        doc += "\\landscape";
    doc += "\\paperw" + QByteArray::number(paperWidth) + "\\paperh" + QByteArray::number(paperHeight);
    doc += "\\margl" + QByteArray::number(kMarginTwips) + "\\margr" + QByteArray::number(kMarginTwips);
    doc += "\\margt" + QByteArray::number(kMarginTwips) + "\\margb" + QByteArray::number(kMarginTwips) + '\n';
    doc += "{\\pard\\b\\fs" + QByteArray::number(kTitleHalfPoints) + ' ' + escaped(table.title) + "\\par}\n";

    if (!table.columns.isEmpty()) {
        const QByteArray body = "\\fs" + QByteArray::number(kBodyHalfPoints);
        doc += rowDefinition(edges, true);
        for (const ReportColumn& c : table.columns)
            doc += "\\pard\\intbl\\b" + body + ' ' + escaped(c.heading.isEmpty() ? c.name : c.heading) +
                   "\\cell\n";
        doc += "\\row\n";
        const QByteArray plainRow = rowDefinition(edges, false);
        for (const QVariantList& row : table.rows) {
            doc += plainRow;
            for (int c = 0; c < table.columns.size(); ++c) {
                const QString text = c < row.size() ? ExportText::cellText(row.at(c)) : QString();
                doc += "\\pard\\intbl";
                if (ExportText::isNumeric(table.columns.at(c).type))
                    doc += "\\qr";
                doc += body + ' ' + escaped(text) + "\\cell\n";
            }
            doc += "\\row\n";
        }
        doc += "\\pard\\par\n";
    }
    doc += "}\n";

    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(doc) != doc.size() || !file.commit()) {
        if (error)
            *error = QStringLiteral("Cannot write %1: %2").arg(path, file.errorString());
        return false;
    }
    return true;
}

} // namespace RtfExport
