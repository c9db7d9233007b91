#include "platform/report/RtfExport.h"

#include "platform/report/ExportText.h"
#include "platform/report/ReportValue.h"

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

// The document in three parts: what comes before the rows (settings, title, headings), each
// row, and what follows the rows. Column widths come from the columns' declared widths, never
// from the rows, so nothing waits for the last row.
class RtfWriter
{
public:
    explicit RtfWriter(const ReportTable& table)
    {
        const int paperWidth = table.landscape ? kPaperLongTwips : kPaperShortTwips;
        const int usable = paperWidth - 2 * kMarginTwips;
        int totalChars = 0;
        for (const ReportColumn& c : table.columns)
            totalChars += std::max(1, c.width);
        int used = 0;
        for (const ReportColumn& c : table.columns) {
            used += std::max(1, c.width);
            m_edges.append(int(qint64(usable) * used / std::max(1, totalChars)));
        }
        m_plainRow = rowDefinition(m_edges, false);
        m_bodySize = "\\fs" + QByteArray::number(kBodyHalfPoints);
        for (const ReportColumn& c : table.columns)
            m_numeric.append(ExportText::isNumeric(c.type));
    }

    void appendHead(const ReportTable& table, QByteArray& doc) const
    {
        const int paperWidth = table.landscape ? kPaperLongTwips : kPaperShortTwips;
        const int paperHeight = table.landscape ? kPaperShortTwips : kPaperLongTwips;
        doc += "{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl{\\f0\\fswiss Arial;}}\n";
        doc += "{\\info{\\title " + escaped(table.title) + "}}\n";
        if (table.landscape)
            doc += "\\landscape";
        doc += "\\paperw" + QByteArray::number(paperWidth) + "\\paperh" + QByteArray::number(paperHeight);
        doc += "\\margl" + QByteArray::number(kMarginTwips) + "\\margr" + QByteArray::number(kMarginTwips);
        doc += "\\margt" + QByteArray::number(kMarginTwips) + "\\margb" + QByteArray::number(kMarginTwips) +
               '\n';
        doc +=
            "{\\pard\\b\\fs" + QByteArray::number(kTitleHalfPoints) + ' ' + escaped(table.title) + "\\par}\n";
        if (table.columns.isEmpty())
            return;
        doc += rowDefinition(m_edges, true);
        for (const ReportColumn& c : table.columns)
            doc += "\\pard\\intbl\\b" + m_bodySize + ' ' + escaped(c.heading.isEmpty() ? c.name : c.heading) +
                   "\\cell\n";
        doc += "\\row\n";
    }

    void appendRow(const QVariantList& row, QByteArray& doc) const
    {
        if (m_numeric.isEmpty())
            return; // a table without columns shows no rows
        doc += m_plainRow;
        for (qsizetype c = 0; c < m_numeric.size(); ++c) {
            const QString text = c < row.size() ? ExportText::cellText(row.at(c)) : QString();
            doc += "\\pard\\intbl";
            if (m_numeric.at(c))
                doc += "\\qr";
            doc += m_bodySize + ' ' + escaped(text) + "\\cell\n";
        }
        doc += "\\row\n";
    }

    void appendTail(const ReportTable& table, QByteArray& doc) const
    {
        if (!table.columns.isEmpty())
            doc += "\\pard\\par\n";
        doc += "}\n";
    }

private:
    QList<int> m_edges;
    QList<bool> m_numeric;
    QByteArray m_plainRow;
    QByteArray m_bodySize; // the font size of headings and cells
};

// The document written as the rows are read: each share of rows goes to the file once a piece
// is full.
class RtfStream final : public ReportExport::RowStream
{
public:
    explicit RtfStream(const QString& path) : m_file(path) {}

    void begin(const ReportTable& table) override
    {
        m_writer = std::make_unique<RtfWriter>(table);
        m_writer->appendHead(table, m_piece);
        put();
    }
    void write(const ReportTable&, const QList<QVariantList>& rows) override
    {
        for (const QVariantList& row : rows) {
            m_writer->appendRow(row, m_piece);
            put();
        }
    }
    void finish(const ReportTable& table) override
    {
        m_writer->appendTail(table, m_piece);
        put();
        m_file.commit();
    }

private:
    void put()
    {
        m_file.buffer().append(m_piece.constData(), size_t(m_piece.size()));
        m_piece.resize(0); // keeps the room for the next row
        m_file.flushIfFull();
    }

    ReportExport::PieceFile m_file;
    std::unique_ptr<RtfWriter> m_writer;
    QByteArray m_piece;
};

} // namespace

namespace RtfExport {

std::unique_ptr<ReportExport::RowStream> open(const QString& path)
{
    return std::make_unique<RtfStream>(path);
}

} // namespace RtfExport
