#include "store/RtfTextReader.h"

#include <QHash>

#include <map>

// What each control word does: the words of the document's text and formats, and the words that
// start a destination, each a table from the word to its handler.

namespace RtfTextReading {

using namespace RtfTextParts;

// An empty lostWhat drops the group silently; otherwise the loss is reported at once, when the
// group opens, whether or not the group holds any text.
void Reader::skipGroup(Group& g, const QString& lostWhat)
{
    if (!lostWhat.isEmpty())
        lost(lostWhat);
    g.dest = Dest::Skip;
}

// Skipped; lost only when it carries text.
void Reader::checkGroup(Group& g, const QString& lostWhat)
{
    g.dest = Dest::Skip;
    g.checkRoot = true;
    m_skippedText = false;
    g.lostWhat = lostWhat;
}

void Reader::otherDestination(Group& g, const QByteArray& word, const QString& lostWhat)
{
    // Only an unnamed destination sitting directly inside the document group, before any body
    // word, is kept verbatim. For example, {\*\generator ...} in the header becomes Keep, while a
    // {\*\comment ...} after the text has started is checked as "text this window does not show
    // ("\comment")".
    if (lostWhat.isEmpty() && !m_bodyStarted && m_groups.size() == kDocumentDepth + 1) {
        // The document's header groups (style sheet, information, list and page tables).
        g.dest = Dest::Keep;
        g.keepRoot = true;
    } else {
        checkGroup(
            g, !lostWhat.isEmpty()
                   ? lostWhat
                   : QStringLiteral("text this window does not show (\"\\%1\")").arg(QLatin1String(word)));
    }
}

// Each rule gives the handler that sets the group's destination, whether the word is a destination
// without "\*", and whether its loss is named even inside an already skipped group. The tables are
// built once and shared by all readers.
const QHash<QByteArray, Reader::DestinationRule>& Reader::destinations()
{
    // Handlers shared by several words, so each loss message is written once.
    static const DestinationHandler picture = [](Reader& r, Group& g, const QByteArray&) {
        r.skipGroup(g, QStringLiteral("a picture"));
    };
    static const DestinationHandler object = [](Reader& r, Group& g, const QByteArray&) {
        r.skipGroup(g, QStringLiteral("an embedded object"));
    };
    static const DestinationHandler headerOrFooter = [](Reader& r, Group& g, const QByteArray&) {
        r.skipGroup(g, QStringLiteral("a header or a footer"));
    };
    static const DestinationHandler comment = [](Reader& r, Group& g, const QByteArray& w) {
        r.otherDestination(g, w, QStringLiteral("a comment"));
    };
    static const DestinationHandler list = [](Reader& r, Group& g, const QByteArray& w) {
        r.otherDestination(g, w, QStringLiteral("a numbered or bulleted list"));
    };
    // Holds nothing the document shows: dropped without a word, unless it is a header group.
    static const DestinationHandler harmless = [](Reader& r, Group& g, const QByteArray& w) {
        // Differs from "other" only away from the header: there the group is dropped with no
        // message instead of being checked for text.
        if (!r.m_bodyStarted && r.m_groups.size() == kDocumentDepth + 1)
            r.otherDestination(g, w, QString());
        else
            r.skipGroup(g, QString());
    };
    static const DestinationHandler other = [](Reader& r, Group& g, const QByteArray& w) {
        r.otherDestination(g, w, QString());
    };
    // Pictures, objects, headers and footers are the rules with named set, so their loss is
    // reported wherever they appear.
    static const QHash<QByteArray, DestinationRule> kRules = {
        {"pict", {picture, true, true}},
        {"shppict", {picture, true, true}},
        {"nonshppict", {picture, true, true}},
        {"shp", {picture, true, true}},
        {"shpinst", {picture, true, true}},
        {"shpgrp", {picture, true, true}},
        {"shptxt", {picture, true, true}},
        {"shprslt", {picture, true, true}},
        {"do", {picture, true, true}},
        {"object", {object, true, true}},
        {"objdata", {object, true, true}},
        {"objclass", {object, true, true}},
        {"result", {object, true, true}},
        {"header", {headerOrFooter, true, true}},
        {"headerl", {headerOrFooter, true, true}},
        {"headerr", {headerOrFooter, true, true}},
        {"headerf", {headerOrFooter, true, true}},
        {"footer", {headerOrFooter, true, true}},
        {"footerl", {headerOrFooter, true, true}},
        {"footerr", {headerOrFooter, true, true}},
        {"footerf", {headerOrFooter, true, true}},
        {"fonttbl", {[](Reader&, Group& g, const QByteArray&) { g.dest = Dest::FontTable; }, true}},
        {"colortbl", {[](Reader&, Group& g, const QByteArray&) { g.dest = Dest::ColourTable; }, true}},
        {"field",
         {[](Reader& r, Group& g, const QByteArray&) {
              // A \field group does not change the destination; it only pushes an empty
              // instruction onto m_fields, one per field being read, for the nested \fldinst
              // group.
              g.field = true;
              r.m_fields.append(QString());
          },
          true}},
        {"fldinst", {[](Reader&, Group& g, const QByteArray&) { g.dest = Dest::FieldInstruction; }, true}},
        {"fldrslt",
         {[](Reader& r, Group& g, const QByteArray&) {
              // A field shows its last result; the instruction goes with the result's characters,
              // so a save writes the field again.
              const QString instruction = r.m_fields.isEmpty() ? QString() : r.m_fields.last().trimmed();
              // Fields are numbered in reading order. For example, the third field with the
              // instruction HYPERLINK \l "top" gives the result "3\nHYPERLINK \l "top"".
              g.result = QString::number(++r.m_fieldCount) + u'\n' + instruction;
              // For a hyperlink, the address is the text between the first two quotes. Without two
              // quotes, it is whatever follows the 9-character keyword, trimmed.
              if (instruction.startsWith(QLatin1String("HYPERLINK"))) {
                  const qsizetype open = instruction.indexOf(u'"');
                  const qsizetype close = instruction.indexOf(u'"', open + 1);
                  // open >= 0 && close > open holds only when both quotes were found. In the
                  // example above, href is "top".
                  QString href = open >= 0 && close > open ? instruction.mid(open + 1, close - open - 1)
                                                           : instruction.mid(9).trimmed();
                  // A \l switch marks a place in the document, so the address gets a leading '#':
                  // "top" becomes "#top".
                  if (instruction.mid(9).trimmed().startsWith(QLatin1String("\\l")))
                      href.prepend(u'#');
                  g.href = href;
              }
          },
          true}},
        // A raised or lowered baseline's size: written back with the characters it raises.
        {"updnprop",
         {[](Reader&, Group& g, const QByteArray&) {
              // known is false for this word, so it opens a destination only when starred. Its
              // group is written back as read, together with the raised characters.
              g.dest = Dest::Keep;
              g.keepRaise = true;
          },
          false}},
        {"footnote",
         {[](Reader& r, Group& g, const QByteArray& w) {
              r.otherDestination(g, w, QStringLiteral("a footnote"));
          },
          true}},
        {"annotation", {comment, true}},
        {"atnid", {comment, true}},
        {"atnauthor", {comment, true}},
        {"atndate", {comment, true}},
        {"atnref", {comment, true}},
        {"listtext", {list, true}},
        {"pntext", {list, true}},
        {"bkmkstart", {harmless, true}},
        {"bkmkend", {harmless, true}},
        {"ftnsep", {harmless, true}},
        {"ftnsepc", {harmless, true}},
        {"aftnsep", {harmless, true}},
        {"aftnsepc", {harmless, true}},
        {"revtbl", {harmless, true}},
        {"info", {harmless, true}},
        {"stylesheet", {harmless, true}},
        {"generator", {harmless, false}},
        {"rsidtbl", {harmless, false}},
        {"xmlnstbl", {harmless, false}},
        {"themedata", {harmless, false}},
        {"colorschememapping", {harmless, false}},
        {"datastore", {harmless, false}},
        {"latentstyles", {harmless, false}},
        {"mmathPr", {harmless, false}},
        {"defchp", {harmless, false}},
        {"defpap", {harmless, false}},
        {"wgrffmtfilter", {harmless, false}},
        {"pgdsctbl", {harmless, false}},
        {"pnseclvl", {harmless, false}},
    };
    // Destinations with no handler of their own: they go through otherDestination, so they are
    // kept in the header and checked elsewhere.
    static const char* const kOtherKnown[] = {
        "xe",       "tc",      "txe",      "rxe",       "comment",           "author",
        "title",    "subject", "operator", "keywords",  "doccomm",           "company",
        "template", "ftncn",   "aftncn",   "listtable", "listoverridetable", "atntime",
        "buptim",   "creatim", "printim",  "revtim"};
    // kRules entries win over these, because insert only adds the words missing from the copy.
    static const QHash<QByteArray, DestinationRule> kAll = [] {
        QHash<QByteArray, DestinationRule> all = kRules;
        for (const char* word : kOtherKnown)
            all.insert(word, {other, true});
        return all;
    }();
    return kAll;
}

// Decides what the group that starts with this word holds; true when the word named it.
bool Reader::destination(const QByteArray& word)
{
    // Only the group's first word can name a destination, since controlWord calls this only while
    // the group is fresh.
    Group& g = top();
    g.fresh = false;
    // Inside kept groups and the colour table, nested words are ordinary words; false sends them
    // on through controlWord.
    if (g.dest == Dest::Keep || g.dest == Dest::ColourTable)
        return false;
    // Only a starred group inside the font table is dropped. Unstarred words such as \f return
    // false and reach controlWord's font-table case.
    if (g.dest == Dest::FontTable) {
        // An entry's alternative names and panose numbers are no part of its name.
        if (g.starred)
            g.dest = Dest::Skip;
        return g.starred;
    }
    const auto& rules = destinations();
    const auto rule = rules.constFind(word);
    const bool known = rule != rules.constEnd() && rule->known;
    // An unstarred, unknown first word is plain formatting, such as \b in {\b bold}. Below the
    // document group it marks the body as started.
    if (!g.starred && !known) {
        if (g.dest == Dest::Body && m_groups.size() > kDocumentDepth)
            m_bodyStarted = true;
        return false;
    }
    // What a save would lose is named even inside a group already skipped.
    const bool named = rule != rules.constEnd() && rule->named;
    // A nested destination in a skipped group stays skipped. Only named rules run, so their loss
    // is still reported.
    if (g.dest == Dest::Skip) {
        if (named)
            rule->open(*this, g, word);
        return true;
    }
    // A group nested in a field instruction, such as a starred data group.
    if (g.dest == Dest::FieldInstruction) {
        if (named)
            rule->open(*this, g, word);
        else if (m_fields.isEmpty() || m_fields.last().trimmed().startsWith(QLatin1String("HYPERLINK")))
            skipGroup(g, QString()); // a link's data repeats its address
        else // data of the field (a form field's settings) that its instruction does not hold
            checkGroup(g,
                       QStringLiteral("text this window does not show (\"\\%1\")").arg(QLatin1String(word)));
        // Every path in this branch claims the word as the destination.
        return true;
    }
    // Reached for known words and for any starred word; unknown starred words go through
    // otherDestination.
    if (rule != rules.constEnd())
        rule->open(*this, g, word);
    else
        otherDestination(g, word, QString());
    return true;
}

void Reader::controlWord(const QByteArray& word, bool hasParam, int param)
{
    if (word != "u" && m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    // Text read so far gets its run before this word can change the format that run takes.
    flushText();
    // \binN is followed by N raw bytes, which are stepped over. A negative N counts as 0.
    if (word == "bin") {
        m_pos += qMax(0, param);
        return;
    }
    // If the first word of a new group names a destination, it has done its work.
    if (top().fresh && destination(word))
        return;
    Group& g = top();
    if (word == "u") {
        const char16_t code = char16_t(param < 0 ? param + 65536 : param);
        // In a skipped group the character is dropped but recorded in m_skippedText. In a kept
        // group the character is left alone.
        if (g.dest == Dest::Skip || g.dest == Dest::Keep) {
            if (g.dest == Dest::Skip)
                m_skippedText = true;
        } else {
            text(QString(QChar(code)));
        }
        // The fallback count is set in every destination, so the fallback characters are always
        // consumed.
        m_pendingSkip = g.unicodeSkip;
        return;
    }
    if (word == "uc") {
        g.unicodeSkip = qMax(0, param);
        return;
    }
    switch (g.dest) {
    case Dest::FontTable:
        // \f begins a new entry, clearing m_font, unless the group is marked fontEntry. Either way
        // it sets the index.
        if (word == "f") {
            if (!g.fontEntry) {
                m_font = RtfText::Font();
                m_fontOpen = true;
            }
            m_font.index = param;
        } else if (word == "fcharset") {
            m_font.charset = param;
        }
        return;
    case Dest::ColourTable:
        // Each component is clamped, so \red300 becomes 255. m_colourSet records that the entry
        // being read set a component.
        if (word == "red" || word == "green" || word == "blue") {
            (word == "red" ? m_red : word == "green" ? m_green : m_blue) = qBound(0, param, 255);
            m_colourSet = true;
        }
        return;
    // Words in these destinations have no effect here; only Body words go on to bodyWord.
    case Dest::Skip:
    case Dest::Keep:
    case Dest::FieldInstruction:
        return;
    case Dest::Body:
        break;
    }
    bodyWord(Word{word, hasParam, param});
}

// The words of a table row's definition the window does not show: the row's own (\tr...) and its
// cells' (\cl...), with the border words (\brdr...) that follow a row's or cell's border.
bool Reader::definitionWord(const Word& w)
{
    // A paragraph border word ends any row or cell border. The \brdr words that follow it then
    // reach no row buffer, and false leaves them unknown.
    static const QByteArrayList kParagraphBorders = {"brdrt",   "brdrb",   "brdrl", "brdrr",
                                                     "brdrbtw", "brdrbar", "box"};
    const QByteArray& name = w.name;
    if (kParagraphBorders.contains(name)) {
        m_row.borderOf = Row::BorderOf::None;
        return false;
    }
    // Example: \clbrdrt\brdrs\brdrw10 sets borderOf to Cell, so all three words go to pendingCell,
    // and \cellx later moves them to that cell's entry.
    if (name.startsWith("clbrdr")) {
        m_row.borderOf = Row::BorderOf::Cell;
        m_row.borders = true;
    } else if (name.startsWith("trbrdr")) {
        m_row.borderOf = Row::BorderOf::Row;
    }
    QByteArray* words = nullptr;
    // \trowd, \trgaph, \trleft, \trhdr and \cellx have their own handlers in bodyWords, so they
    // never arrive here.
    if (name.startsWith("cl"))
        words = &m_row.pendingCell;
    else if (name.startsWith("tr") || name == "ltrrow" || name == "rtlrow")
        words = &m_row.words;
    else if (name.startsWith("brdr") || name == "brsp")
        words = m_row.borderOf == Row::BorderOf::Cell  ? &m_row.pendingCell
                : m_row.borderOf == Row::BorderOf::Row ? &m_row.words
                                                       : nullptr;
    // Words in no row buffer are not table definitions; false lets bodyWord treat them as unknown.
    if (!words)
        return false;
    *words += w.asRead();
    // true counts the word as known, which marks the body as started.
    return true;
}

// A word of a run the window does not show (its scripts, associated fonts and languages): kept
// with the run's characters and written back as read.
void Reader::keepCharWord(const Word& w)
{
    CharState& c = top().chars;
    // The size is checked before appending, so kept can pass the limit by one word. After that,
    // each further word is reported lost instead of stored.
    if (c.kept.size() >= ViewerLimits::kMaxKeptCharWordBytes) {
        lost(QStringLiteral("more character settings than this window can keep"));
        return;
    }
    c.kept += w.asRead();
}

// Most handlers change the top group's character or paragraph state, so the change ends when the
// group closes. Table handlers work on m_row, which \trowd resets whole.
const QHash<QByteArray, Reader::WordHandler>& Reader::bodyWords()
{
    using F = QTextCharFormat;
    static const WordHandler keep = [](Reader& r, const Word& w) { r.keepCharWord(w); };
    static const WordHandler symbol = [](Reader& r, const Word& w) {
        static const std::map<QByteArray, char16_t> kSymbols = {
            {"emdash", 0x2014},    {"endash", 0x2013},  {"bullet", 0x2022},
            {"lquote", 0x2018},    {"rquote", 0x2019},  {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}};
        // Every word mapped to symbol has an entry in kSymbols, so at() finds it.
        r.text(QString(QChar(kSymbols.at(w.name))));
    };
    static const WordHandler underline = [](Reader& r, const Word& w) {
        static const std::map<QByteArray, F::UnderlineStyle> kStyles = {{"uld", F::DotLine},
                                                                        {"uldash", F::DashUnderline},
                                                                        {"uldashd", F::DashDotLine},
                                                                        {"uldashdd", F::DashDotDotLine},
                                                                        {"ulwave", F::WaveUnderline}};
        const auto it = kStyles.find(w.name);
        r.top().chars.underline = !w.on()               ? F::NoUnderline
                                  : it == kStyles.end() ? F::SingleUnderline
                                                        : it->second;
    };
    static const WordHandler background = [](Reader& r, const Word& w) {
        // The parameter is a colour-table index. The word is kept because \cb, \highlight and
        // \chcbpat each set the background.
        r.top().chars.back = w.param;
        r.top().chars.backWord = w.name;
    };
    static const WordHandler alignment = [](Reader& r, const Word& w) {
        static const std::map<QByteArray, Qt::Alignment> kAlignments = {
            {"ql", {}}, {"qc", Qt::AlignHCenter}, {"qr", Qt::AlignRight}, {"qj", Qt::AlignJustify}};
        // \ql maps to no flags, the default left alignment. The four mapped words are the only
        // ones routed here, so at() finds them.
        r.top().para.alignment = kAlignments.at(w.name);
    };
    static const WordHandler tabKind = [](Reader& r, const Word& w) {
        // The kind applies only to the next \tx; \tqdec becomes a delimiter tab.
        r.top().para.nextTab = w.name == "tqr"   ? QTextOption::RightTab
                               : w.name == "tqc" ? QTextOption::CenterTab
                                                 : QTextOption::DelimiterTab;
    };
    static const WordHandler nestedTable = [](Reader& r, const Word&) {
        r.lost(QStringLiteral("a table inside a table"));
    };
    // Words absent from this table fall through to definitionWord in bodyWord.
    static const QHash<QByteArray, WordHandler> kWords = {
        {"par", [](Reader& r, const Word&) { r.endParagraph(); }},
        {"sect",
         [](Reader& r, const Word&) {
             // A section ends its paragraph; after a \par it adds none.
             if (!r.m_runs.isEmpty())
                 r.endParagraph();
         }},
        {"line", [](Reader& r, const Word&) { r.text(QString(QChar(kLineBreak))); }},
        {"tab", [](Reader& r, const Word&) { r.text(QStringLiteral("\t")); }},
        {"page",
         [](Reader& r, const Word&) {
             // A page break ends only a paragraph that has runs, so \par\page adds no empty
             // paragraph. The flag then waits for the next paragraph.
             if (!r.m_runs.isEmpty())
                 r.endParagraph();
             r.m_pageBreak = true;
         }},
        {"emdash", symbol},
        {"endash", symbol},
        {"bullet", symbol},
        {"lquote", symbol},
        {"rquote", symbol},
        {"ldblquote", symbol},
        {"rdblquote", symbol},
        {"emspace", symbol},
        {"enspace", symbol},
        {"plain", [](Reader& r, const Word&) { r.top().chars = CharState(); }},
        {"pard", [](Reader& r, const Word&) { r.top().para = ParaState(); }},
        {"b", [](Reader& r, const Word& w) { r.top().chars.bold = w.on(); }},
        {"i", [](Reader& r, const Word& w) { r.top().chars.italic = w.on(); }},
        {"strike", [](Reader& r, const Word& w) { r.top().chars.strike = w.on(); }},
        {"striked", [](Reader& r, const Word& w) { r.top().chars.strike = w.on(); }},
        {"v", [](Reader& r, const Word& w) { r.top().chars.hidden = w.on(); }},
        {"ulnone", [](Reader& r, const Word&) { r.top().chars.underline = F::NoUnderline; }},
        {"ul", underline},
        {"uld", underline},
        {"uldash", underline},
        {"uldashd", underline},
        {"uldashdd", underline},
        {"uldb", underline},
        {"ulhwave", underline},
        {"ulldash", underline},
        {"ulth", underline},
        {"ulthd", underline},
        {"ulthdash", underline},
        {"ulthdashd", underline},
        {"ulthldash", underline},
        {"ulw", underline},
        {"ulwave", underline},
        {"f", [](Reader& r, const Word& w) { r.top().chars.font = w.param; }},
        {"fs", [](Reader& r,
                  const Word& w) { r.top().chars.halfPoints = w.param > 0 ? w.param : kDefaultHalfPoints; }},
        {"cf", [](Reader& r, const Word& w) { r.top().chars.fore = w.param; }},
        {"cb", background},
        {"highlight", background},
        {"chcbpat", background},
        {"super", [](Reader& r, const Word&) { r.top().chars.vertical = F::AlignSuperScript; }},
        {"sub", [](Reader& r, const Word&) { r.top().chars.vertical = F::AlignSubScript; }},
        {"up",
         [](Reader& r, const Word& w) {
             // A raised baseline: shown as a superscript, written back as read.
             CharState& c = r.top().chars;
             c.vertical = w.param == 0 ? F::AlignNormal : F::AlignSuperScript;
             c.raise += w.asRead();
         }},
        {"dn",
         [](Reader& r, const Word& w) {
             CharState& c = r.top().chars;
             c.vertical = w.param == 0 ? F::AlignNormal : F::AlignSubScript;
             c.raise += w.asRead();
         }},
        {"nosupersub", [](Reader& r, const Word&) { r.top().chars.vertical = F::AlignNormal; }},
        {"loch", keep},
        {"hich", keep},
        {"dbch", keep},
        {"rtlch", keep},
        {"ltrch", keep},
        {"af", keep},
        {"afs", keep},
        {"ab", keep},
        {"ai", keep},
        {"lang", keep},
        {"langfe", keep},
        {"langnp", keep},
        {"langfenp", keep},
        {"alang", keep},
        {"noproof", keep},
        {"cs", keep},
        {"ulc", keep},
        {"ql", alignment},
        {"qc", alignment},
        {"qr", alignment},
        {"qj", alignment},
        {"li", [](Reader& r, const Word& w) { r.top().para.left = w.param; }},
        {"lin", [](Reader& r, const Word& w) { r.top().para.left = w.param; }},
        {"ri", [](Reader& r, const Word& w) { r.top().para.right = w.param; }},
        {"rin", [](Reader& r, const Word& w) { r.top().para.right = w.param; }},
        {"fi", [](Reader& r, const Word& w) { r.top().para.first = w.param; }},
        {"sb", [](Reader& r, const Word& w) { r.top().para.before = w.param; }},
        {"sa", [](Reader& r, const Word& w) { r.top().para.after = w.param; }},
        {"sl", [](Reader& r, const Word& w) { r.top().para.lineSpacing = w.param; }},
        {"slmult", [](Reader& r, const Word& w) { r.top().para.lineMultiple = w.on(); }},
        {"s", [](Reader& r, const Word& w) { r.top().para.style = qMax(0, w.param); }},
        {"tqr", tabKind},
        {"tqc", tabKind},
        {"tqdec", tabKind},
        {"tx",
         [](Reader& r, const Word& w) {
             // Each \tx adds one stop to the top group's paragraph state; the position goes
             // through units().
             ParaState& p = r.top().para;
             // Decimal tabs align on '.'; other kinds get no delimiter.
             p.tabs.append(QTextOption::Tab(units(w.param), p.nextTab,
                                            p.nextTab == QTextOption::DelimiterTab ? u'.' : QChar()));
             // The kind resets after each stop, so a stop with no kind word before it is a left
             // tab.
             p.nextTab = QTextOption::LeftTab;
         }},
        {"pagebb", [](Reader& r, const Word& w) { r.m_pageBreak = w.on(); }},
        {"intbl", [](Reader& r, const Word&) { r.top().para.inTable = true; }},
        {"itap",
         [](Reader& r, const Word& w) {
             // \itap1 is the outer table itself; only deeper levels are nested tables.
             if (w.param > 1)
                 r.lost(QStringLiteral("a table inside a table"));
         }},
        {"nestcell", nestedTable},
        {"nestrow", nestedTable},
        {"nesttableprops", nestedTable},
        {"trowd", [](Reader& r, const Word&) { r.m_row = Row(); }},
        {"cellx",
         [](Reader& r, const Word& w) {
             // The number of cell edges shares the paragraph limit. Reaching it stops the reading
             // of the rest of the file.
             if (r.m_row.edges.size() >= ViewerLimits::kMaxParagraphs) {
                 r.stop(QStringLiteral("more than %1 paragraphs and table cells")
                            .arg(ViewerLimits::kMaxParagraphs));
                 return;
             }
             // Each \cellx closes one cell definition. Its edge and the cell words read since the
             // previous \cellx land at the same index.
             r.m_row.edges.append(w.param);
             r.m_row.cellWords.append(r.m_row.pendingCell);
             r.m_row.pendingCell.clear();
         }},
        {"trgaph", [](Reader& r, const Word& w) { r.m_row.gap = w.param; }},
        {"trleft", [](Reader& r, const Word& w) { r.m_row.left = w.param; }},
        {"trhdr", [](Reader& r, const Word&) { r.m_row.header = true; }},
        {"cell", [](Reader& r, const Word&) { r.endCell(); }},
        {"row", [](Reader& r, const Word&) { r.endRow(); }},
    };
    return kWords;
}

// \rtf introduces the file and changes nothing.
void Reader::bodyWord(const Word& word)
{
    if (word.name == "rtf")
        return;
    if (word.name == "ansi" || word.name == "mac" || word.name == "pc" || word.name == "pca" ||
        word.name == "ansicpg") {
        // \mac gives 10000, \pc 437, \pca 850 and \ansi the default. \ansicpgN gives N, so
        // \ansicpg1252 sets 1252.
        m_source.codePage = word.name == "ansicpg" ? word.param
                            : word.name == "mac"   ? 10000
                            : word.name == "pc"    ? 437
                            : word.name == "pca"   ? 850
                                                   : kDefaultCodePage;
        return;
    }
    // deff sets the document's default font and stops here.
    if (word.name == "deff") {
        m_source.defaultFont = word.param;
        return;
    }
    // No return here: \deftab is also looked up, and since no table holds it, a header \deftab is
    // kept as read.
    if (word.name == "deftab")
        m_defaultTab = word.param;
    const auto& words = bodyWords();
    const auto handler = words.constFind(word.name);
    bool known = true;
    if (handler != words.constEnd())
        (*handler)(*this, word);
    else
        known = definitionWord(word);
    // Any known word marks the body as started, so header settings after it are no longer kept.
    if (known) {
        m_bodyStarted = true;
    } else if (!m_bodyStarted && m_groups.size() == kDocumentDepth) {
        // Document and section settings before the text (paper, margins, default tab): kept.
        m_source.kept += word.asRead();
    }
}

} // namespace RtfTextReading
