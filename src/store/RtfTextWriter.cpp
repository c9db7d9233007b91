/*
 * Converts a QTextDocument into RTF bytes. It reuses the font table, colour table, code page and
 * kept header text from the RtfText::Source the document was read from. write first copies the
 * source's fonts and colours, then runs collect over every block so that any family or colour a
 * run uses is added to those tables. Only after that does it emit the header, tables and body,
 * because charWords looks fonts and colours up by their table index. Top-level paragraphs go
 * through block, and tables go through table, which calls block for each cell paragraph. All
 * output accumulates in m_out, while escaped remembers, per code page, which characters have a
 * single-byte form.
 */
#include "store/RtfText.h"

#include "store/RtfTextParts.h"

#include <QHash>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

namespace {

using namespace RtfTextParts;

// One-shot converter: it holds references to the document and the source, so both must outlive it,
// and write is meant to be called once on a fresh instance.
class Writer
{
public:
    Writer(const QTextDocument& document, const RtfText::Source& source) : m_doc(document), m_source(source)
    {
    }
    QByteArray write();

private:
    void collect(const QTextBlock& block);
    void block(const QTextBlock& block, bool inTable, const char* end);
    void table(QTextTable* table);
    QByteArray charWords(const QTextCharFormat& f) const;
    QByteArray escaped(const QString& text, int codePage);
    const RtfText::Font* fontOf(const QTextCharFormat& f) const;
    int codePageOf(const QTextCharFormat& f) const;
    int colourIndex(const QBrush& brush) const;

    const QTextDocument& m_doc;
    const RtfText::Source& m_source;
    // Font table as it will be written: the source's entries first, then each family collect found
    // missing, numbered one past the highest index present at the time.
    QList<RtfText::Font> m_fonts;
    // Colour table as it will be written. colourIndex never matches position 0, so 0 always means
    // "write no colour word". When the source has no table, that slot holds an invalid QColor
    // written as an empty entry.
    QList<QColor> m_colours;
    QByteArray m_out;
    // Filled lazily by escaped, so each pair of code page and character is run through an encoder
    // only once per write.
    QHash<quint64, QByteArray> m_encoded; // code page and character: its bytes, empty when none
};

// Matches by RGB alone, ignoring alpha, and the first equal entry from index 1 on wins. It returns
// 0 both for NoBrush and for a colour missing from the table. After collect has run, every colour
// the document uses is found.
int Writer::colourIndex(const QBrush& brush) const
{
    if (brush.style() == Qt::NoBrush)
        return 0;
    const QRgb rgb = brush.color().rgb();
    for (int i = 1; i < m_colours.size(); ++i)
        if (m_colours.at(i).isValid() && m_colours.at(i).rgb() == rgb)
            return i;
    return 0;
}

// Adds to m_fonts and m_colours whatever the block's own char format and each fragment's format
// use, counting only the first font family. For example, if the source table holds fonts 0 and 3,
// a new family gets index 4.
void Writer::collect(const QTextBlock& block)
{
    auto note = [this](const QTextCharFormat& f) {
        const QString family = f.fontFamilies().toStringList().value(0);
        if (!family.isEmpty()) {
            bool found = false;
            int last = -1;
            for (const RtfText::Font& font : m_fonts) {
                // The loop runs to the end rather than breaking on a match, because last must be
                // the highest index over all entries.
                found = found || font.name == family;
                last = qMax(last, font.index);
            }
            if (!found)
                m_fonts.append({last + 1, family, 0, QByteArray()});
        }
        // Both foreground and background are added through rgb(), which drops alpha, matching how
        // colourIndex compares them. Checking colourIndex first keeps a colour from being added
        // twice.
        for (const QBrush& brush : {f.foreground(), f.background()})
            if (brush.style() != Qt::NoBrush && colourIndex(brush) == 0)
                m_colours.append(QColor(brush.color().rgb()));
    };
    note(block.charFormat());
    for (auto it = block.begin(); !it.atEnd(); ++it)
        note(it.fragment().charFormat());
}

const RtfText::Font* Writer::fontOf(const QTextCharFormat& f) const
{
    // The entry the run was read with while it still names the run's font, else the first of
    // that name.
    const QString family = f.fontFamilies().toStringList().value(0);
    if (family.isEmpty())
        return nullptr;
    // The index is compared only against entries of the same name. For example, with "Arial" at 0
    // and at 2, a run whose index is 2 gets entry 2, and a run with no index gets entry 0.
    const QVariant index = f.property(kFontIndexProperty);
    const RtfText::Font* found = nullptr;
    for (const RtfText::Font& font : m_fonts)
        if (font.name == family && (!found || (index.isValid() && font.index == index.toInt())))
            found = &font;
    return found;
}

// A font whose charset maps to no code page (0), or a run with no font family, falls back to the
// source's \ansicpg code page.
int Writer::codePageOf(const QTextCharFormat& f) const
{
    const RtfText::Font* font = fontOf(f);
    const int page = font ? charsetCodePage(font->charset) : 0;
    return page ? page : m_source.codePage;
}

QByteArray Writer::escaped(const QString& text, int codePage)
{
    QByteArray out;
    for (const QChar ch : text) {
        const char16_t c = ch.unicode();
        // Backslash and braces are RTF syntax, so each is written behind a backslash.
        if (c == u'\\' || c == u'{' || c == u'}') {
            out += '\\';
            out += char(c);
        } else if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else if (c == u'\t') {
            out += "\\tab ";
        } else if (c == kLineBreak || c == QChar::ParagraphSeparator) {
            out += "\\line ";
        } else if (c == kNoBreakSpace) {
            out += "\\~";
        } else if (c == kSoftHyphen) {
            out += "\\-";
        } else if (c == kNoBreakHyphen) {
            out += "\\_";
        } else if (c == kObjectReplacement) {
            continue; // nothing the window can make stands behind it
        } else {
            // The code page sits above the 16-bit UTF-16 unit. For example, page 1252 with U+00E9
            // gives (1252 << 16) | 0xE9.
            const quint64 key = (quint64(codePage) << 16) | c;
            auto it = m_encoded.find(key);
            if (it == m_encoded.end()) {
                // A character of the file's code page only when one byte stands for it both ways.
                QByteArray byte;
                QStringEncoder encoder(codecName(codePage).constData());
                if (encoder.isValid() && c >= 0x80 && !ch.isSurrogate()) {
                    const QByteArray encoded = encoder.encode(QStringView(&ch, 1));
                    // The byte must decode back to the same character; a byte the reader would
                    // turn into something else is rejected.
                    if (!encoder.hasError() && encoded.size() == 1 &&
                        decodeBytes(encoded, codePage) == QString(ch))
                        byte = encoded;
                }
                // A failed lookup is cached as an empty array, so that character is not probed
                // again for this code page.
                it = m_encoded.insert(key, byte);
            }
            if (!it->isEmpty()) {
                out += "\\'" + it->toHex();
            } else {
                // Signed 16 bits, and "?" for readers that do not know \u.
                out += "\\u" + QByteArray::number(int(qint16(c))) + "\\'3f";
            }
        }
    }
    return out;
}

QByteArray Writer::charWords(const QTextCharFormat& f) const
{
    // \plain resets character formatting, so each run's words stand alone rather than inheriting
    // from the paragraph or from the previous run.
    QByteArray out = "\\plain";
    if (const RtfText::Font* font = fontOf(f))
        out += "\\f" + QByteArray::number(font->index);
    // A size of 0 means unset, and then no \fs is written. Otherwise the size is in half-points:
    // for example, 10.5 pt gives \fs21.
    if (f.fontPointSize() > 0)
        out += "\\fs" + QByteArray::number(qRound(f.fontPointSize() * 2));
    // Any weight above Normal, such as DemiBold, becomes plain \b.
    if (f.fontWeight() > QFont::Normal)
        out += "\\b";
    if (f.fontItalic())
        out += "\\i";
    switch (f.underlineStyle()) {
    case QTextCharFormat::NoUnderline:
        break;
    case QTextCharFormat::DotLine:
        out += "\\uld";
        break;
    case QTextCharFormat::DashUnderline:
        out += "\\uldash";
        break;
    case QTextCharFormat::DashDotLine:
        out += "\\uldashd";
        break;
    case QTextCharFormat::DashDotDotLine:
        out += "\\uldashdd";
        break;
    case QTextCharFormat::WaveUnderline:
        out += "\\ulwave";
        break;
    default:
        out += "\\ul";
        break;
    }
    if (f.fontStrikeOut())
        out += "\\strike";
    if (const int fore = colourIndex(f.foreground()))
        out += "\\cf" + QByteArray::number(fore);
    if (const int back = colourIndex(f.background())) {
        // In the word the file used; a background of the window's own as Word and LibreOffice
        // read a run's shading.
        const QByteArray word = f.property(kBackgroundWordProperty).toByteArray();
        out += '\\' + (word.isEmpty() ? QByteArray("chcbpat") : word) + QByteArray::number(back);
    }
    const QByteArray raise = f.property(kRaiseProperty).toByteArray();
    // Stored raise words are used only while the run is still raised or lowered. A run set back to
    // normal drops them, and one without them gets \super or \sub.
    if (f.verticalAlignment() != QTextCharFormat::AlignNormal && !raise.isEmpty())
        out += raise;
    else if (f.verticalAlignment() == QTextCharFormat::AlignSuperScript)
        out += "\\super";
    else if (f.verticalAlignment() == QTextCharFormat::AlignSubScript)
        out += "\\sub";
    // Extra words stored on the format are appended verbatim after every word this writer derives.
    out += f.property(kCharWordsProperty).toByteArray();
    return out;
}

// Writes one paragraph. \pard and the paragraph words come first, then the block's own char
// format, then each fragment in its own group. The paragraph is closed with end, which is \par, or
// \cell for the last paragraph of a table cell.
void Writer::block(const QTextBlock& b, bool inTable, const char* end)
{
    const QTextBlockFormat f = b.blockFormat();
    QByteArray words = "\\pard";
    if (f.hasProperty(kStyleProperty))
        words += "\\s" + QByteArray::number(f.intProperty(kStyleProperty));
    if (inTable)
        words += "\\intbl";
    // Only the horizontal bits are used, with centre checked first. Left alignment writes nothing,
    // since \pard already implies it.
    const Qt::Alignment align = f.alignment() & Qt::AlignHorizontal_Mask;
    if (align & Qt::AlignHCenter)
        words += "\\qc";
    else if (align & Qt::AlignRight)
        words += "\\qr";
    else if (align & Qt::AlignJustify)
        words += "\\qj";
    // A length that comes to 0 twips is left out, keeping the zero that \pard sets.
    auto length = [&words](const char* word, double value) {
        if (const int t = twips(value))
            words += QByteArray("\\") + word + QByteArray::number(t);
    };
    length("li", f.leftMargin());
    length("ri", f.rightMargin());
    length("fi", f.textIndent());
    length("sb", f.topMargin());
    length("sa", f.bottomMargin());
    switch (f.lineHeightType()) {
    case QTextBlockFormat::ProportionalHeight:
        // Proportional height is a percentage. For example, 150 gives 1.5 × kLineSpacingUnit, and
        // \slmult1 marks the value as a multiple.
        words += "\\sl" + QByteArray::number(qRound(f.lineHeight() * kLineSpacingUnit / 100.0)) + "\\slmult1";
        break;
    case QTextBlockFormat::MinimumHeight:
        words += "\\sl" + QByteArray::number(twips(f.lineHeight())) + "\\slmult0";
        break;
    case QTextBlockFormat::FixedHeight:
        // A negative \sl means exactly this height, while the positive value written above for
        // MinimumHeight means at least this height.
        words += "\\sl-" + QByteArray::number(twips(f.lineHeight())) + "\\slmult0";
        break;
    default:
        break;
    }
    // Each tab writes its type word, if any, before its \tx position. Left tabs have no type word.
    for (const QTextOption::Tab& tab : f.tabPositions()) {
        if (tab.type == QTextOption::RightTab)
            words += "\\tqr";
        else if (tab.type == QTextOption::CenterTab)
            words += "\\tqc";
        else if (tab.type == QTextOption::DelimiterTab)
            words += "\\tqdec";
        words += "\\tx" + QByteArray::number(twips(tab.position));
    }
    if (f.pageBreakPolicy() & QTextFormat::PageBreak_AlwaysBefore)
        words += "\\pagebb";
    // The trailing space ends the last control word before the first run group starts.
    m_out += words + charWords(b.charFormat()) + ' ';

    // Key of the field currently open, empty when none. Consecutive fragments with the same key
    // share one \field group.
    QString field;
    for (auto it = b.begin(); !it.atEnd(); ++it) {
        const QTextFragment fragment = it.fragment();
        const QTextCharFormat format = fragment.charFormat();
        QString key = format.property(kFieldProperty).toString();
        if (key.isEmpty() && format.isAnchor() && !format.anchorHref().isEmpty()) {
            const QString href = format.anchorHref();
            // A "#name" link becomes HYPERLINK \l "name", pointing into the document; any other
            // href becomes HYPERLINK "href". The key starts with a newline so that the instruction
            // is exactly what follows it.
            key = u'\n' + (href.startsWith(u'#') ? QStringLiteral("HYPERLINK \\l \"%1\"").arg(href.mid(1))
                                                 : QStringLiteral("HYPERLINK \"%1\"").arg(href));
        }
        // When the key changes, the open field's \fldrslt and \field groups are closed before the
        // next field opens.
        if (key != field) {
            if (!field.isEmpty())
                m_out += "}}";
            if (!key.isEmpty())
                m_out += "{\\field{\\*\\fldinst " +
                         escaped(key.mid(key.indexOf(u'\n') + 1), m_source.codePage) + "}{\\fldrslt ";
            field = key;
        }
        m_out += '{' + charWords(format) + ' ' + escaped(fragment.text(), codePageOf(format)) + '}';
    }
    // A field still open at the end of the block is closed before end, so no field group crosses a
    // paragraph.
    if (!field.isEmpty())
        m_out += "}}";
    m_out += end;
}

// Writes each row as a \trowd definition, followed by each cell's borders and right edge, then the
// cells' paragraphs, then \row.
void Writer::table(QTextTable* t)
{
    const QTextTableFormat format = t->format();
    const QList<QTextLength> widths = format.columnWidthConstraints();
    // The offset is written straight into \trleft and added to twips values, so it is held in
    // twips.
    const int left = format.property(kTableLeftProperty).toInt();
    const QByteArray definition = "\\trowd\\trgaph" + QByteArray::number(twips(format.cellPadding())) +
                                  "\\trleft" + QByteArray::number(left);
    QList<int> edges;
    int edge = left;
    // Right edges accumulate from the left offset. A fixed width is converted to twips, and any
    // other width counts as kDefaultTabTwips × 2. For example, with left 0, a fixed 1440-twip
    // column and a percentage column, the edges are 1440 and 1440 + 2 × kDefaultTabTwips.
    for (int col = 0; col < t->columns(); ++col) {
        const QTextLength width = widths.value(col);
        edge += width.type() == QTextLength::FixedLength ? twips(width.rawValue()) : kDefaultTabTwips * 2;
        edges.append(edge);
    }
    for (int r = 0; r < t->rows(); ++r) {
        // Each row's and cell's definition as the file wrote it; rules of the window's own else.
        m_out += definition + t->cellAt(r, 0).format().property(kRowWordsProperty).toByteArray() +
                 (r < format.headerRowCount() ? "\\trhdr" : "");
        for (int col = 0; col < t->columns(); ++col) {
            const QTextTableCellFormat cellFormat = t->cellAt(r, col).format().toTableCellFormat();
            // Stored cell words replace the generated ones. Without them, a table with a border
            // gets a single border of width 10 on all four sides.
            if (cellFormat.hasProperty(kCellWordsProperty))
                m_out += cellFormat.property(kCellWordsProperty).toByteArray();
            else if (format.border() > 0)
                m_out +=
                    "\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs\\brdrw10\\clbrdrr"
                    "\\brdrs\\brdrw10";
            m_out += "\\cellx" + QByteArray::number(edges.at(col));
        }
        m_out += '\n';
        for (int col = 0; col < t->columns(); ++col) {
            const QTextTableCell cell = t->cellAt(r, col);
            QList<QTextBlock> blocks;
            for (auto it = cell.begin(); !it.atEnd(); ++it)
                if (it.currentBlock().isValid())
                    blocks.append(it.currentBlock());
            // Every paragraph of a cell but the last ends with \par, and the last ends the cell
            // with \cell.
            for (int i = 0; i < blocks.size(); ++i)
                block(blocks.at(i), true, i + 1 < blocks.size() ? "\\par\n" : "\\cell\n");
        }
        m_out += "\\row\n";
    }
}

// Order matters here: the tables must be complete before the header is written, and the header
// before any block, because both rely on the indices the tables give.
QByteArray Writer::write()
{
    m_fonts = m_source.fonts;
    m_colours = m_source.colours;
    // Without a source colour table, an invalid entry fills index 0, so the colours collect adds
    // start at 1.
    if (m_colours.isEmpty())
        m_colours.append(QColor()); // index 0 is "auto"
    for (QTextBlock b = m_doc.begin(); b.isValid(); b = b.next())
        collect(b);

    m_out = "{\\rtf1\\ansi\\ansicpg" + QByteArray::number(m_source.codePage) + "\\uc1\\deff" +
            QByteArray::number(m_source.defaultFont) + '\n';
    // Source entries are written verbatim. Added fonts get \fnil, a \fcharset only when the
    // charset is non-zero, and a name escaped in the document code page.
    if (!m_fonts.isEmpty()) {
        m_out += "{\\fonttbl";
        for (const RtfText::Font& font : m_fonts) {
            if (!font.entry.isEmpty())
                m_out += font.entry;
            else
                m_out += "{\\f" + QByteArray::number(font.index) + "\\fnil" +
                         (font.charset ? "\\fcharset" + QByteArray::number(font.charset) : QByteArray()) +
                         ' ' + escaped(font.name, m_source.codePage) + ";}";
            m_out += '\n';
        }
        m_out += "}\n";
    }
    // The colour table is written when collect added a colour or the source had one. An invalid
    // colour writes only ";", which is the empty "auto" entry.
    if (m_colours.size() > 1 || !m_source.colours.isEmpty()) {
        m_out += "{\\colortbl";
        for (const QColor& c : m_colours) {
            if (c.isValid())
                m_out += "\\red" + QByteArray::number(c.red()) + "\\green" + QByteArray::number(c.green()) +
                         "\\blue" + QByteArray::number(c.blue());
            m_out += ';';
        }
        m_out += "}\n";
    }
    // Header text kept verbatim from the source follows the tables and comes before the body.
    m_out += m_source.kept;

    QTextFrame* root = m_doc.rootFrame();
    // Only the root frame's direct children are visited here; paragraphs inside a table are
    // reached through table.
    for (auto it = root->begin(); !it.atEnd(); ++it) {
        const QTextBlock b = it.currentBlock();
        if (QTextTable* t = qobject_cast<QTextTable*>(it.currentFrame()))
            table(t);
        else if (b.isValid() && !(b.length() == 1 && (b.blockFormat().hasProperty(kLeadingBlockProperty) ||
                                                      m_doc.blockCount() == 1)))
            block(b, false, "\\par\n"); // an empty document has no paragraph
    }
    m_out += "}\n";
    return m_out;
}

} // namespace

QByteArray RtfText::write(const QTextDocument& document, const Source& source)
{
    return Writer(document, source).write();
}
