/*
 * Parses RTF bytes in one pass into items, each a paragraph or a table of rows of cells, and then
 * builds a QTextDocument from them. read walks the bytes and keeps a stack of groups whose top
 * holds the destination and the character and paragraph state. Control words go to controlWord,
 * and text goes through text() into the font table, the colour table, a field instruction or the
 * body. Body text gathers in m_text, becomes runs in flushText, paragraphs in endParagraph and
 * table rows in endCell and endRow. Limits call stop, which ends the loop; finish drops the
 * unfinished paragraph, and build fills the document.
 */
#include "store/RtfTextReader.h"

#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>

#include <cctype>

namespace RtfTextReading {

using namespace RtfTextParts;

void Reader::lost(const QString& what)
{
    // A later lost call never replaces the reason, but the first stop does.
    if (m_source.unkept.isEmpty())
        m_source.unkept = what;
}

// A limit that keeps the document in bounded memory was reached: what was read is shown, the
// rest of the file is not read, and a save would lose it.
void Reader::stop(const QString& what)
{
    if (!m_stopped)
        m_source.unkept = what; // the first reason to give: the file is not shown whole
    m_stopped = true;
}

// Whether a font or colour table holding this many entries takes one more.
bool Reader::roomInTable(qsizetype entries)
{
    // Reaching the limit stops the whole read, not only the table: the entry is dropped and
    // nothing after it is read.
    if (entries < ViewerLimits::kMaxTableEntries)
        return true;
    stop(QStringLiteral("more than %1 fonts or colours").arg(ViewerLimits::kMaxTableEntries));
    return false;
}

QByteArray Word::asRead() const
{
    // Example: name "fs" with parameter 24 gives "\fs24"; a word without a parameter gets no
    // digits.
    return '\\' + name + (hasParam ? QByteArray::number(param) : QByteArray());
}

int Reader::currentCodePage() const
{
    int charset = 0;
    const Group& g = m_groups.back();
    // Inside the font table, the font being read decides the charset, since the bytes of its name
    // belong to it.
    if (g.dest == Dest::FontTable) {
        charset = m_font.charset;
    } else {
        // Font -1 means no font is set, so \deff applies. When several entries share the index the
        // last one wins; when none has it, charset 0 leads to the document's code page.
        const int index = g.chars.font < 0 ? m_source.defaultFont : g.chars.font;
        for (const RtfText::Font& f : m_source.fonts)
            if (f.index == index)
                charset = f.charset;
    }
    const int page = charsetCodePage(charset);
    return page ? page : m_source.codePage;
}

QTextCharFormat Reader::charFormat(const CharState& s)
{
    QTextCharFormat f;
    const int index = s.font < 0 ? m_source.defaultFont : s.font;
    for (const RtfText::Font& font : m_source.fonts)
        if (font.index == index) {
            f.setFontFamilies(QStringList{font.name});
            // The index lets the writer name the same table entry when the table repeats a font
            // name.
            f.setProperty(kFontIndexProperty, index);
            break;
        }
    // Example: 24 half-points give a 12 pt font.
    f.setFontPointSize(s.halfPoints / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline != QTextCharFormat::NoUnderline)
        f.setUnderlineStyle(s.underline);
    if (s.strike)
        f.setFontStrikeOut(true);
    // Index 0, an index past the table and an invalid colour all leave the default colour.
    if (s.fore > 0 && s.fore < m_source.colours.size() && m_source.colours.at(s.fore).isValid())
        f.setForeground(m_source.colours.at(s.fore));
    if (s.back > 0 && s.back < m_source.colours.size() && m_source.colours.at(s.back).isValid()) {
        f.setBackground(m_source.colours.at(s.back));
        // The word that set the background is kept only when a background was applied.
        f.setProperty(kBackgroundWordProperty, s.backWord);
    }
    if (s.vertical != QTextCharFormat::AlignNormal) {
        f.setVerticalAlignment(s.vertical);
        // The raise words are kept only on a raised or lowered run.
        if (!s.raise.isEmpty())
            f.setProperty(kRaiseProperty, s.raise);
    }
    if (!s.kept.isEmpty())
        f.setProperty(kCharWordsProperty, s.kept);
    const Group& g = m_groups.back();
    if (!g.result.isEmpty())
        f.setProperty(kFieldProperty, g.result);
    const QString& href = g.href;
    if (!href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(href);
    }
    // An equal format comes back as the cached copy, so runs in a row share its data.
    if (f == m_lastChar)
        return m_lastChar;
    m_lastChar = f;
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState& s)
{
    QTextBlockFormat f;
    if (s.alignment)
        f.setAlignment(s.alignment);
    if (s.left)
        f.setLeftMargin(units(s.left));
    if (s.right)
        f.setRightMargin(units(s.right));
    if (s.first)
        f.setTextIndent(units(s.first));
    if (s.before)
        f.setTopMargin(units(s.before));
    if (s.after)
        f.setBottomMargin(units(s.after));
    // Example: \sl360 with \slmult1 gives 360 * 100 / 240 = 150% proportional height. A positive
    // \sl alone is a minimum height, and a negative one an exact height.
    if (s.lineSpacing > 0 && s.lineMultiple)
        f.setLineHeight(s.lineSpacing * 100.0 / kLineSpacingUnit, QTextBlockFormat::ProportionalHeight);
    else if (s.lineSpacing > 0)
        f.setLineHeight(units(s.lineSpacing), QTextBlockFormat::MinimumHeight);
    else if (s.lineSpacing < 0)
        f.setLineHeight(units(-s.lineSpacing), QTextBlockFormat::FixedHeight);
    if (!s.tabs.isEmpty())
        f.setTabPositions(s.tabs);
    if (s.style >= 0)
        f.setProperty(kStyleProperty, s.style);
    if (f == m_lastBlock)
        return m_lastBlock;
    m_lastBlock = f;
    return f;
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QByteArray bytes = m_bytes;
    m_bytes.clear();
    // Pending bytes decode together, so a multi-byte character written as several \'hh escapes
    // joins up. They use the code page in force at the flush.
    text(decodeBytes(bytes, currentCodePage()));
}

void Reader::text(const QString& t)
{
    Group& g = top();
    if (g.fresh) {
        g.fresh = false;
        if (g.dest == Dest::Body)
            m_bodyStarted = true;
    }
    switch (g.dest) {
    case Dest::Body:
        // Hidden text is still added to the body; only non-blank hidden text is noted as something
        // a save would lose.
        if (g.chars.hidden && !t.trimmed().isEmpty())
            lost(QStringLiteral("hidden text"));
        m_bodyStarted = true;
        m_text += t;
        break;
    case Dest::FontTable:
        for (const QChar c : t) {
            if (c == u';') {
                m_font.name = m_font.name.trimmed();
                // A ";" ends a font entry that has no group of its own. A grouped entry is added
                // in closeGroup instead, and m_fontOpen keeps an entry from being added twice.
                if (!g.fontEntry && m_fontOpen && roomInTable(m_source.fonts.size())) {
                    // An entry without a group of its own: written back from what was read.
                    m_source.fonts.append(m_font);
                    m_fontOpen = false;
                }
            } else {
                m_font.name += c;
            }
        }
        break;
    case Dest::ColourTable:
        for (const QChar c : t)
            if (c == u';' && roomInTable(m_source.colours.size())) {
                // A ";" with no colour words since the last one gives an invalid colour, the
                // "auto" entry.
                m_source.colours.append(m_colourSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colourSet = false;
            }
        break;
    case Dest::FieldInstruction:
        // Instruction text goes to the innermost open field.
        if (!m_fields.isEmpty())
            m_fields.last() += t;
        break;
    case Dest::Skip:
        // Visible text in a skipped destination is flagged; closeGroup turns the flag into a lost
        // reason for a checked group.
        if (!t.trimmed().isEmpty())
            m_skippedText = true;
        break;
    case Dest::Keep:
        break;
    }
}

void Reader::flushText()
{
    flushBytes();
    if (m_text.isEmpty())
        return;
    const QTextCharFormat format = charFormat(top().chars);
    // Text in the same format as the last run joins it; only a new run counts toward kMaxRuns.
    if (!m_runs.isEmpty() && m_runs.last().format == format) {
        m_runs.last().text += m_text;
    } else if (++m_runCount > ViewerLimits::kMaxRuns) {
        stop(QStringLiteral("more than %1 stretches of text in different formats")
                 .arg(ViewerLimits::kMaxRuns));
        // m_text is left as it is here; finish clears it once the read has stopped.
        return;
    } else {
        m_runs.append({m_text, format});
    }
    m_text.clear();
}

void Reader::endParagraph()
{
    flushText();
    // Counted before the paragraph is built, so the paragraph over the limit is never added.
    if (++m_blocks > ViewerLimits::kMaxParagraphs) {
        stop(QStringLiteral("more than %1 paragraphs and table cells").arg(ViewerLimits::kMaxParagraphs));
        return;
    }
    // The paragraph mark takes the character format in force at its end.
    Paragraph p{blockFormat(top().para), charFormat(top().chars), m_runs};
    // A pending page break goes on the paragraph being ended and is then spent.
    if (m_pageBreak) {
        p.format.setPageBreakPolicy(QTextFormat::PageBreak_AlwaysBefore);
        m_pageBreak = false;
    }
    m_runs.clear();
    if (top().para.inTable) {
        m_cell.append(p);
    } else {
        Item item;
        item.paragraph = p;
        m_items.append(item);
    }
}

void Reader::endCell()
{
    flushText();
    const bool inTable = top().para.inTable;
    // inTable is forced so the cell's last paragraph lands in m_cell even without \intbl, and is
    // restored afterwards.
    top().para.inTable = true;
    endParagraph();
    top().para.inTable = inTable;
    // After a stop the half-built cell is not added to the row.
    if (m_stopped)
        return;
    m_row.cells.append(m_cell);
    m_cell.clear();
}

void Reader::endRow()
{
    flushText();
    // A row end without a preceding cell end closes the open cell first.
    if (!m_cell.isEmpty() || !m_runs.isEmpty())
        endCell();
    Row row = m_row;
    m_row.cells.clear();
    if (row.cells.isEmpty())
        return;
    while (row.edges.size() < row.cells.size())
        row.edges.append((row.edges.isEmpty() ? row.left : row.edges.last()) + kDefaultTabTwips * 2);
    // The cells the row defines but does not fill are cells of the document too.
    m_blocks += int(row.edges.size() - row.cells.size());
    if (m_blocks > ViewerLimits::kMaxParagraphs) {
        stop(QStringLiteral("more than %1 paragraphs and table cells").arg(ViewerLimits::kMaxParagraphs));
        return;
    }
    while (row.cells.size() < row.edges.size())
        row.cells.append(QList<Paragraph>{Paragraph{QTextBlockFormat(), charFormat(top().chars), {}}});
    // Rows in a row join the last table item; any paragraph between them starts a new table.
    if (m_items.isEmpty() || !m_items.last().table) {
        Item item;
        item.table = true;
        m_items.append(item);
    }
    Item& table = m_items.last();
    if (!table.rows.isEmpty()) {
        const Row& first = table.rows.first();
        // build takes the column layout from the first row only, so a row that differs is noted as
        // lost.
        if (first.edges != row.edges || first.left != row.left || first.gap != row.gap)
            lost(QStringLiteral("a table whose rows are not all alike"));
    }
    table.rows.append(row);
}

void Reader::openGroup()
{
    flushText();
    m_pendingSkip = 0;
    // Reaching the depth limit stops the read; the group is not pushed.
    if (m_groups.size() > ViewerLimits::kMaxGroupDepth) {
        stop(QStringLiteral("groups nested more than %1 deep").arg(ViewerLimits::kMaxGroupDepth));
        return;
    }
    // A new group inherits the state of the enclosing group, with its per-group flags cleared.
    Group g = top();
    g.fresh = true;
    g.starred = false;
    const bool inEntry = g.fontEntry;
    g.keepRoot = g.keepRaise = g.checkRoot = g.fontEntry = g.field = false;
    g.start = m_pos;
    // Each group directly inside the font table starts a new font entry; groups nested inside an
    // entry do not.
    if (g.dest == Dest::FontTable && !inEntry) {
        g.fontEntry = true;
        m_font = RtfText::Font();
        m_fontOpen = true;
    }
    m_groups.push_back(g);
}

void Reader::closeGroup()
{
    flushText();
    m_pendingSkip = 0;
    // A closing brace at the outermost group is ignored, so the stack is never empty and top()
    // stays valid.
    if (m_groups.size() <= 1)
        return;
    const Group g = top();
    m_groups.pop_back();
    if (g.keepRoot)
        m_source.kept += m_in.mid(g.start, m_pos + 1 - g.start) + '\n';
    if (g.keepRaise)
        top().chars.raise += m_in.mid(g.start, m_pos + 1 - g.start);
    if (g.checkRoot) {
        if (m_skippedText)
            lost(g.lostWhat);
        m_skippedText = false;
    }
    if (g.fontEntry && m_fontOpen && roomInTable(m_source.fonts.size())) {
        // A grouped font entry keeps its raw bytes, so the writer can write it back unchanged.
        m_font.entry = m_in.mid(g.start, m_pos + 1 - g.start);
        m_font.name = m_font.name.trimmed();
        m_source.fonts.append(m_font);
        m_fontOpen = false;
    }
    // The field opened by this group ends with it.
    if (g.field && !m_fields.isEmpty())
        m_fields.removeLast();
}

void Reader::finish()
{
    if (m_stopped) {
        m_runs.clear(); // the paragraph being read when the limit was reached is not shown
        m_text.clear();
        m_bytes.clear();
        m_cell.clear();
        m_row.cells.clear();
    }
    flushText();
    // Open table content is closed first, then any text left in a paragraph of its own.
    if (!m_cell.isEmpty() || !m_row.cells.isEmpty())
        endRow();
    if (!m_runs.isEmpty())
        endParagraph();
    // The format of the paragraph mark at the end, used for the empty block build leaves after a
    // table.
    m_endFormat = charFormat(top().chars);
    if (!m_source.kept.isEmpty() && !m_source.kept.endsWith('\n'))
        m_source.kept += '\n';
}

RtfText::Source Reader::read(QTextDocument& into)
{
    // The root group lies outside the document, matching kDocumentDepth.
    m_groups.push_back(Group());
    const qsizetype n = m_in.size();
    for (m_pos = 0; m_pos < n && !m_stopped; ++m_pos) {
        const char ch = m_in.at(m_pos);
        if (ch == '{') {
            openGroup();
        } else if (ch == '}') {
            closeGroup();
        } else if (ch == '\\' && m_pos + 1 < n) {
            const char next = m_in.at(m_pos + 1);
            if (std::isalpha(uchar(next))) {
                qsizetype end = m_pos + 1;
                // A control word takes at most kMaxWordLength letters; any letters after that are
                // read as text.
                while (end < n && std::isalpha(uchar(m_in.at(end))) && end - m_pos <= kMaxWordLength)
                    ++end;
                const QByteArray word = m_in.mid(m_pos + 1, end - m_pos - 1);
                qsizetype digits = end;
                // An optional minus sign then digits form the parameter: "\li-360" gives -360. A
                // lone "-" fails toInt, so hasParam stays false.
                if (digits < n && (m_in.at(digits) == '-' || std::isdigit(uchar(m_in.at(digits))))) {
                    ++digits;
                    while (digits < n && std::isdigit(uchar(m_in.at(digits))))
                        ++digits;
                }
                const QByteArray number = m_in.mid(end, digits - end);
                bool hasParam = false;
                const int param = number.toInt(&hasParam);
                // One space after a control word belongs to the word and is skipped; otherwise
                // m_pos rests on the last digit or letter, and the loop's ++ moves past it.
                m_pos = digits < n && m_in.at(digits) == ' ' ? digits : digits - 1;
                controlWord(word, hasParam, param);
            } else if (next == '\'') {
                bool ok = false;
                // The two hex digits of \'hh are read; m_pos ends on the second one. Bad hex gives
                // no byte.
                const uchar byte = uchar(m_in.mid(m_pos + 2, 2).toInt(&ok, 16));
                m_pos += 3;
                if (!ok)
                    continue;
                // A pending skip count swallows this escape instead of adding a byte.
                if (m_pendingSkip > 0) {
                    --m_pendingSkip;
                } else if (top().dest == Dest::Skip) {
                    m_skippedText = true;
                } else {
                    if (top().fresh) {
                        top().fresh = false;
                        if (top().dest == Dest::Body)
                            m_bodyStarted = true;
                    }
                    m_bytes += char(byte);
                }
            } else {
                ++m_pos;
                if (next == '*') {
                    // \* only marks the group as starred and does not use up a pending skip.
                    top().starred = true;
                    continue;
                }
                if (m_pendingSkip > 0) {
                    --m_pendingSkip;
                    continue;
                }
                // Pending bytes go out before the escaped character, so the text stays in order.
                flushBytes();
                switch (next) {
                case '\\':
                case '{':
                case '}':
                    text(QString(QLatin1Char(next)));
                    break;
                case '~':
                    text(QString(QChar(kNoBreakSpace)));
                    break;
                case '-':
                    text(QString(QChar(kSoftHyphen)));
                    break;
                case '_':
                    text(QString(QChar(kNoBreakHyphen)));
                    break;
                case '\n':
                case '\r':
                    // A backslash before a line end is a paragraph end in the body.
                    if (top().dest == Dest::Body)
                        endParagraph();
                    break;
                default:
                    break;
                }
            }
        } else if (ch == '\r' || ch == '\n') {
            // Bare line ends in RTF are not text.
            continue;
        } else if (m_pendingSkip > 0) {
            --m_pendingSkip;
        } else if (uchar(ch) >= 0x80) {
            m_bytes += ch; // a byte of the code page written as it is
        } else {
            flushBytes();
            text(ch == '\t' ? QStringLiteral("\t") : QString(QLatin1Char(ch)));
        }
    }
    finish();
    build(into);
    return m_source;
}

void Reader::build(QTextDocument& into) const
{
    into.clear();
    // Built with no undo steps kept: each would hold its paragraph a second time.
    const bool undo = into.isUndoRedoEnabled();
    into.setUndoRedoEnabled(false);
    QTextOption option = into.defaultTextOption();
    option.setTabStopDistance(units(m_defaultTab));
    into.setDefaultTextOption(option);
    // One edit: a cursor placed after each insertion would lay its whole paragraph out again.
    QTextCursor edit(&into);
    edit.beginEditBlock();
    QTextCursor cursor(&into);
    bool fresh = true; // the cursor's block is empty and unused
    // The first paragraph reuses the empty block at the cursor (the document's first block or a
    // cell's block); each later one inserts a new block.
    auto put = [](QTextCursor& c, const Paragraph& p, bool useBlock) {
        if (useBlock) {
            c.setBlockFormat(p.format);
            c.setBlockCharFormat(p.end);
        } else {
            c.insertBlock(p.format, p.end);
        }
        for (const Run& run : p.runs)
            c.insertText(run.text, run.format);
    };
    for (const Item& item : m_items) {
        if (!item.table) {
            put(cursor, item.paragraph, fresh);
            fresh = false;
            continue;
        }
        const Row& first = item.rows.first();
        QTextTableFormat format;
        QList<QTextLength> widths;
        int previous = first.left;
        for (int edge : first.edges) {
            // Column widths are the differences between edges: left 0 with edges 1440 and 2880
            // gives two columns of 1440 twips, converted to pixels.
            widths.append(QTextLength(QTextLength::FixedLength, units(edge - previous)));
            previous = edge;
        }
        format.setColumnWidthConstraints(widths);
        format.setCellPadding(units(first.gap));
        format.setCellSpacing(0);
        format.setBorder(first.borders ? units(kTableRuleTwips) : 0);
        format.setBorderStyle(first.borders ? QTextFrameFormat::BorderStyle_Solid
                                            : QTextFrameFormat::BorderStyle_None);
        format.setBorderCollapse(true);
        format.setProperty(kTableLeftProperty, first.left);
        format.setAlignment(Qt::AlignLeft);
        int headers = 0;
        // Only header rows at the top of the table count.
        while (headers < item.rows.size() && item.rows.at(headers).header)
            ++headers;
        format.setHeaderRowCount(headers);
        // A table that opens the document follows the empty block every document has; that block
        // is marked so the writer leaves it out.
        if (fresh && cursor.atStart()) {
            QTextBlockFormat leading;
            leading.setProperty(kLeadingBlockProperty, true);
            cursor.setBlockFormat(leading);
        }
        QTextTable* table = cursor.insertTable(int(item.rows.size()), int(first.edges.size()), format);
        for (int r = 0; r < item.rows.size(); ++r) {
            const Row& row = item.rows.at(r);
            // Cells beyond the first row's column count are not shown.
            for (int col = 0; col < row.cells.size() && col < table->columns(); ++col) {
                QTextCursor cell = table->cellAt(r, col).firstCursorPosition();
                bool first = true;
                for (const Paragraph& p : row.cells.at(col)) {
                    put(cell, p, first);
                    first = false;
                }
                // The cell's format is its first paragraph mark's: set once that is in.
                if (col < row.cellWords.size() || (col == 0 && !row.words.isEmpty())) {
                    QTextCharFormat cellFormat = table->cellAt(r, col).format();
                    if (col < row.cellWords.size())
                        cellFormat.setProperty(kCellWordsProperty, row.cellWords.at(col));
                    if (col == 0 && !row.words.isEmpty())
                        cellFormat.setProperty(kRowWordsProperty, row.words);
                    table->cellAt(r, col).setFormat(cellFormat);
                }
            }
        }
        // The block after the table takes the end format and is treated as fresh, so the next
        // paragraph reuses it.
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        cursor.setBlockCharFormat(m_endFormat);
        fresh = true;
    }
    edit.endEditBlock();
    into.setUndoRedoEnabled(undo);
    // The freshly read document counts as unchanged.
    into.setModified(false);
}

} // namespace RtfTextReading

RtfText::Source RtfText::read(const QByteArray& rtf, QTextDocument& into)
{
    // A Reader is made for the bytes and read once.
    return RtfTextReading::Reader(rtf).read(into);
}
