#include "store/RtfText.h"

#include "store/RtfTextParts.h"

#include <QHash>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextFrame>
#include <QTextTable>

#include <cctype>
#include <map>
#include <memory>
#include <vector>

namespace {

using namespace RtfTextParts;

// Destinations: groups whose content is not the document's own text.
enum class Dest { Body, FontTable, ColourTable, FieldInstruction, Skip, Keep };

bool isOneOf(const QByteArray& word, std::initializer_list<const char*> names)
{
    for (const char* name : names)
        if (word == name)
            return true;
    return false;
}

bool isPicture(const QByteArray& w)
{
    return isOneOf(w,
                   {"pict", "shppict", "nonshppict", "shp", "shpinst", "shpgrp", "shptxt", "shprslt", "do"});
}
bool isObject(const QByteArray& w)
{
    return isOneOf(w, {"object", "objdata", "objclass", "result"});
}
bool isHeaderOrFooter(const QByteArray& w)
{
    return isOneOf(w, {"header", "headerl", "headerr", "headerf", "footer", "footerl", "footerr", "footerf"});
}
// Destinations a reader without a "\*" is expected to know.
bool isDestination(const QByteArray& w)
{
    return isPicture(w) || isObject(w) || isHeaderOrFooter(w) ||
           isOneOf(w, {"fonttbl",   "colortbl", "stylesheet", "info",
                       "field",     "fldrslt",  "footnote",   "annotation",
                       "listtext",  "pntext",   "xe",         "tc",
                       "txe",       "rxe",      "comment",    "author",
                       "title",     "subject",  "operator",   "keywords",
                       "doccomm",   "company",  "template",   "ftnsep",
                       "ftnsepc",   "ftncn",    "aftnsep",    "aftnsepc",
                       "aftncn",    "revtbl",   "listtable",  "listoverridetable",
                       "bkmkstart", "bkmkend",  "atnid",      "atnauthor",
                       "atndate",   "atnref",   "atntime",    "buptim",
                       "creatim",   "printim",  "revtim"});
}
// Destinations that hold nothing the document shows, dropped without a word.
bool isHarmless(const QByteArray& w)
{
    return isOneOf(w,
                   {"bkmkstart",          "bkmkend",   "generator",    "rsidtbl",   "xmlnstbl", "themedata",
                    "colorschememapping", "datastore", "latentstyles", "mmathPr",   "defchp",   "defpap",
                    "wgrffmtfilter",      "pgdsctbl",  "ftnsep",       "ftnsepc",   "aftnsep",  "aftnsepc",
                    "pnseclvl",           "revtbl",    "info",         "stylesheet"});
}

struct CharState
{
    int font = -1; // -1: the document's default font
    int halfPoints = kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    int fore = 0; // colour table indexes; 0 is "auto"
    int back = 0;
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
};

struct ParaState
{
    Qt::Alignment alignment;
    int left = 0;
    int right = 0;
    int first = 0;
    int before = 0;
    int after = 0;
    int lineSpacing = 0;
    bool lineMultiple = false;
    QList<QTextOption::Tab> tabs;
    QTextOption::TabType nextTab = QTextOption::LeftTab;
    bool inTable = false;
    bool breakBefore = false;
};

struct Group
{
    CharState chars;
    ParaState para;
    int unicodeSkip = 1;
    Dest dest = Dest::Body;
    bool fresh = true; // no control word or text seen yet
    bool starred = false;
    bool keepRoot = false;  // the group is written back as read
    bool checkRoot = false; // a skipped group whose text would be lost
    bool fontEntry = false;
    bool field = false;
    QString result; // kFieldProperty of the field result being read
    QString href;
    QString lostWhat;
    qsizetype start = 0;
};

struct Run
{
    QString text;
    QTextCharFormat format;
};

struct Paragraph
{
    QTextBlockFormat format;
    QTextCharFormat end; // the paragraph mark's format
    QList<Run> runs;
};

struct Row
{
    QList<int> edges; // \cellx: right edges in twips
    QList<QList<Paragraph>> cells;
    bool header = false;
    int gap = 0;
    int left = 0;
    bool borders = false;
};

struct Item
{
    bool table = false;
    Paragraph paragraph;
    QList<Row> rows;
};

class Reader
{
public:
    Reader(const QByteArray& in) : m_in(in) {}
    RtfText::Source read(QTextDocument& into);

private:
    Group& top() { return m_groups.back(); }
    void openGroup();
    void closeGroup();
    void controlWord(const QByteArray& word, bool hasParam, int param);
    bool destination(const QByteArray& word);
    void bodyWord(const QByteArray& word, bool hasParam, int param);
    void text(const QString& text);
    void flushBytes();
    void flushText();
    void endParagraph();
    void endCell();
    void endRow();
    void finish();
    void lost(const QString& what);
    int currentCodePage() const;
    QTextCharFormat charFormat(const CharState& s) const;
    QTextBlockFormat blockFormat(const ParaState& s) const;
    void build(QTextDocument& into) const;

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    std::vector<Group> m_groups;
    RtfText::Source m_source;
    bool m_bodyStarted = false;
    int m_defaultTab = kDefaultTabTwips;
    QByteArray m_bytes; // "\'hh" bytes not yet decoded
    QString m_text;     // text not yet given its run
    int m_pendingSkip = 0;
    bool m_skippedText = false;
    bool m_pageBreak = false;
    QStringList m_fields; // the instructions of the fields being read
    int m_fieldCount = 0;
    RtfText::Font m_font;
    bool m_fontOpen = false;
    int m_red = 0, m_green = 0, m_blue = 0;
    bool m_colourSet = false;
    QList<Run> m_runs;
    QList<Paragraph> m_cell;
    Row m_row;
    QList<Item> m_items;
    QTextCharFormat m_endFormat; // the characters' format where the document ends
};

void Reader::lost(const QString& what)
{
    if (m_source.unkept.isEmpty())
        m_source.unkept = what;
}

int Reader::currentCodePage() const
{
    int charset = 0;
    const Group& g = m_groups.back();
    if (g.dest == Dest::FontTable) {
        charset = m_font.charset;
    } else {
        const int index = g.chars.font < 0 ? m_source.defaultFont : g.chars.font;
        for (const RtfText::Font& f : m_source.fonts)
            if (f.index == index)
                charset = f.charset;
    }
    const int page = charsetCodePage(charset);
    return page ? page : m_source.codePage;
}

QTextCharFormat Reader::charFormat(const CharState& s) const
{
    QTextCharFormat f;
    const int index = s.font < 0 ? m_source.defaultFont : s.font;
    for (const RtfText::Font& font : m_source.fonts)
        if (font.index == index) {
            f.setFontFamilies(QStringList{font.name});
            f.setProperty(kFontIndexProperty, index);
            break;
        }
    f.setFontPointSize(s.halfPoints / 2.0);
    if (s.bold)
        f.setFontWeight(QFont::Bold);
    if (s.italic)
        f.setFontItalic(true);
    if (s.underline != QTextCharFormat::NoUnderline)
        f.setUnderlineStyle(s.underline);
    if (s.strike)
        f.setFontStrikeOut(true);
    if (s.fore > 0 && s.fore < m_source.colours.size() && m_source.colours.at(s.fore).isValid())
        f.setForeground(m_source.colours.at(s.fore));
    if (s.back > 0 && s.back < m_source.colours.size() && m_source.colours.at(s.back).isValid())
        f.setBackground(m_source.colours.at(s.back));
    if (s.vertical != QTextCharFormat::AlignNormal)
        f.setVerticalAlignment(s.vertical);
    const Group& g = m_groups.back();
    if (!g.result.isEmpty())
        f.setProperty(kFieldProperty, g.result);
    const QString& href = g.href;
    if (!href.isEmpty()) {
        f.setAnchor(true);
        f.setAnchorHref(href);
    }
    return f;
}

QTextBlockFormat Reader::blockFormat(const ParaState& s) const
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
    if (s.lineSpacing > 0 && s.lineMultiple)
        f.setLineHeight(s.lineSpacing * 100.0 / kLineSpacingUnit, QTextBlockFormat::ProportionalHeight);
    else if (s.lineSpacing > 0)
        f.setLineHeight(units(s.lineSpacing), QTextBlockFormat::MinimumHeight);
    else if (s.lineSpacing < 0)
        f.setLineHeight(units(-s.lineSpacing), QTextBlockFormat::FixedHeight);
    if (!s.tabs.isEmpty())
        f.setTabPositions(s.tabs);
    return f;
}

void Reader::flushBytes()
{
    if (m_bytes.isEmpty())
        return;
    const QByteArray bytes = m_bytes;
    m_bytes.clear();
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
        if (g.chars.hidden && !t.trimmed().isEmpty())
            lost(QStringLiteral("hidden text"));
        m_bodyStarted = true;
        m_text += t;
        break;
    case Dest::FontTable:
        for (const QChar c : t) {
            if (c == u';') {
                m_font.name = m_font.name.trimmed();
                if (!g.fontEntry && m_fontOpen) {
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
            if (c == u';') {
                m_source.colours.append(m_colourSet ? QColor(m_red, m_green, m_blue) : QColor());
                m_red = m_green = m_blue = 0;
                m_colourSet = false;
            }
        break;
    case Dest::FieldInstruction:
        if (!m_fields.isEmpty())
            m_fields.last() += t;
        break;
    case Dest::Skip:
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
    if (!m_runs.isEmpty() && m_runs.last().format == format)
        m_runs.last().text += m_text;
    else
        m_runs.append({m_text, format});
    m_text.clear();
}

void Reader::endParagraph()
{
    flushText();
    Paragraph p{blockFormat(top().para), charFormat(top().chars), m_runs};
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
    top().para.inTable = true;
    endParagraph();
    top().para.inTable = inTable;
    m_row.cells.append(m_cell);
    m_cell.clear();
}

void Reader::endRow()
{
    flushText();
    if (!m_cell.isEmpty() || !m_runs.isEmpty())
        endCell();
    Row row = m_row;
    m_row.cells.clear();
    if (row.cells.isEmpty())
        return;
    while (row.edges.size() < row.cells.size())
        row.edges.append((row.edges.isEmpty() ? row.left : row.edges.last()) + kDefaultTabTwips * 2);
    while (row.cells.size() < row.edges.size())
        row.cells.append(QList<Paragraph>{Paragraph{QTextBlockFormat(), charFormat(top().chars), {}}});
    if (m_items.isEmpty() || !m_items.last().table) {
        Item item;
        item.table = true;
        m_items.append(item);
    }
    Item& table = m_items.last();
    if (!table.rows.isEmpty()) {
        const Row& first = table.rows.first();
        if (first.edges != row.edges || first.left != row.left || first.gap != row.gap ||
            first.borders != row.borders)
            lost(QStringLiteral("a table whose rows are not all alike"));
    }
    table.rows.append(row);
}

void Reader::openGroup()
{
    flushText();
    m_pendingSkip = 0;
    Group g = top();
    g.fresh = true;
    g.starred = false;
    const bool inEntry = g.fontEntry;
    g.keepRoot = g.checkRoot = g.fontEntry = g.field = false;
    g.start = m_pos;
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
    if (m_groups.size() <= 1)
        return;
    const Group g = top();
    m_groups.pop_back();
    if (g.keepRoot)
        m_source.kept += m_in.mid(g.start, m_pos + 1 - g.start) + '\n';
    if (g.checkRoot) {
        if (m_skippedText)
            lost(g.lostWhat);
        m_skippedText = false;
    }
    if (g.fontEntry && m_fontOpen) {
        m_font.entry = m_in.mid(g.start, m_pos + 1 - g.start);
        m_font.name = m_font.name.trimmed();
        m_source.fonts.append(m_font);
        m_fontOpen = false;
    }
    if (g.field && !m_fields.isEmpty())
        m_fields.removeLast();
}

// Decides what the group that starts with this word holds; true when the word named it.
bool Reader::destination(const QByteArray& word)
{
    Group& g = top();
    g.fresh = false;
    if (g.dest == Dest::Keep || g.dest == Dest::ColourTable)
        return false;
    if (g.dest == Dest::FontTable) {
        // An entry's alternative names and panose numbers are no part of its name.
        if (g.starred)
            g.dest = Dest::Skip;
        return g.starred;
    }
    if (!g.starred && !isDestination(word)) {
        if (g.dest == Dest::Body && m_groups.size() > kDocumentDepth)
            m_bodyStarted = true;
        return false;
    }
    const bool skipped = g.dest == Dest::Skip;
    auto skip = [&](const QString& lostWhat) {
        if (!lostWhat.isEmpty())
            lost(lostWhat);
        g.dest = Dest::Skip;
    };
    if (isPicture(word))
        skip(QStringLiteral("a picture"));
    else if (isObject(word))
        skip(QStringLiteral("an embedded object"));
    else if (isHeaderOrFooter(word))
        skip(QStringLiteral("a header or a footer"));
    else if (skipped)
        ; // inside a group already skipped
    else if (g.dest == Dest::FieldInstruction &&
             (m_fields.isEmpty() || m_fields.last().trimmed().startsWith(QLatin1String("HYPERLINK"))))
        skip(QString()); // a link's data repeats its address
    else if (g.dest == Dest::FieldInstruction) {
        // Data of the field (a form field's settings) that its instruction does not hold.
        g.dest = Dest::Skip;
        g.checkRoot = true;
        m_skippedText = false;
        g.lostWhat = QStringLiteral("text this window does not show (\"\\%1\")").arg(QLatin1String(word));
    } else if (word == "fonttbl")
        g.dest = Dest::FontTable;
    else if (word == "colortbl")
        g.dest = Dest::ColourTable;
    else if (word == "field") {
        g.field = true;
        m_fields.append(QString());
    } else if (word == "fldinst")
        g.dest = Dest::FieldInstruction;
    else if (word == "fldrslt") {
        // A field shows its last result; the instruction goes with the result's characters, so a
        // save writes the field again.
        const QString instruction = m_fields.isEmpty() ? QString() : m_fields.last().trimmed();
        g.result = QString::number(++m_fieldCount) + u'\n' + instruction;
        if (instruction.startsWith(QLatin1String("HYPERLINK"))) {
            const qsizetype open = instruction.indexOf(u'"');
            const qsizetype close = instruction.indexOf(u'"', open + 1);
            QString href = open >= 0 && close > open ? instruction.mid(open + 1, close - open - 1)
                                                     : instruction.mid(9).trimmed();
            if (instruction.mid(9).trimmed().startsWith(QLatin1String("\\l")))
                href.prepend(u'#');
            g.href = href;
        }
    } else {
        QString lostWhat;
        if (word == "footnote")
            lostWhat = QStringLiteral("a footnote");
        else if (isOneOf(word, {"annotation", "atnid", "atnauthor", "atndate", "atnref"}))
            lostWhat = QStringLiteral("a comment");
        else if (word == "listtext" || word == "pntext")
            lostWhat = QStringLiteral("a numbered or bulleted list");
        if (lostWhat.isEmpty() && !m_bodyStarted && m_groups.size() == kDocumentDepth + 1) {
            // The document's header groups (style sheet, information, list and page tables).
            g.dest = Dest::Keep;
            g.keepRoot = true;
        } else if (lostWhat.isEmpty() && isHarmless(word)) {
            skip(QString());
        } else {
            // Lost only when it carries text.
            g.dest = Dest::Skip;
            g.checkRoot = true;
            m_skippedText = false;
            g.lostWhat =
                !lostWhat.isEmpty()
                    ? lostWhat
                    : QStringLiteral("text this window does not show (\"\\%1\")").arg(QLatin1String(word));
        }
    }
    return true;
}

void Reader::controlWord(const QByteArray& word, bool hasParam, int param)
{
    if (word != "u" && m_pendingSkip > 0) {
        --m_pendingSkip;
        return;
    }
    flushText();
    if (word == "bin") {
        m_pos += qMax(0, param);
        return;
    }
    if (top().fresh && destination(word))
        return;
    Group& g = top();
    if (word == "u") {
        const char16_t code = char16_t(param < 0 ? param + 65536 : param);
        if (g.dest == Dest::Skip || g.dest == Dest::Keep) {
            if (g.dest == Dest::Skip)
                m_skippedText = true;
        } else {
            text(QString(QChar(code)));
        }
        m_pendingSkip = g.unicodeSkip;
        return;
    }
    if (word == "uc") {
        g.unicodeSkip = qMax(0, param);
        return;
    }
    switch (g.dest) {
    case Dest::FontTable:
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
        if (word == "red" || word == "green" || word == "blue") {
            (word == "red" ? m_red : word == "green" ? m_green : m_blue) = qBound(0, param, 255);
            m_colourSet = true;
        }
        return;
    case Dest::Skip:
    case Dest::Keep:
    case Dest::FieldInstruction:
        return;
    case Dest::Body:
        break;
    }
    if (word == "rtf") {
        return;
    } else if (word == "ansi" || word == "mac" || word == "pc" || word == "pca" || word == "ansicpg") {
        m_source.codePage = word == "ansicpg" ? param
                            : word == "mac"   ? 10000
                            : word == "pc"    ? 437
                            : word == "pca"   ? 850
                                              : kDefaultCodePage;
        return;
    } else if (word == "deff") {
        m_source.defaultFont = param;
        return;
    } else if (word == "deftab") {
        m_defaultTab = param;
    }
    bodyWord(word, hasParam, param);
}

void Reader::bodyWord(const QByteArray& word, bool hasParam, int param)
{
    Group& g = top();
    CharState& c = g.chars;
    ParaState& p = g.para;
    const bool on = !hasParam || param != 0;
    bool known = true;
    if (word == "par") {
        endParagraph();
    } else if (word == "sect") {
        // A section ends its paragraph; after a \par it adds none.
        if (!m_runs.isEmpty())
            endParagraph();
    } else if (word == "line") {
        text(QString(QChar(kLineBreak)));
    } else if (word == "tab") {
        text(QStringLiteral("\t"));
    } else if (word == "page") {
        if (!m_runs.isEmpty())
            endParagraph();
        m_pageBreak = true;
    } else if (word == "emdash" || word == "endash" || word == "bullet" || word == "lquote" ||
               word == "rquote" || word == "ldblquote" || word == "rdblquote" || word == "emspace" ||
               word == "enspace") {
        static const std::map<QByteArray, char16_t> kSymbols = {
            {"emdash", 0x2014},    {"endash", 0x2013},  {"bullet", 0x2022},
            {"lquote", 0x2018},    {"rquote", 0x2019},  {"ldblquote", 0x201C},
            {"rdblquote", 0x201D}, {"emspace", 0x2003}, {"enspace", 0x2002}};
        text(QString(QChar(kSymbols.at(word))));
    } else if (word == "plain") {
        c = CharState();
    } else if (word == "pard") {
        p = ParaState();
    } else if (word == "b") {
        c.bold = on;
    } else if (word == "i") {
        c.italic = on;
    } else if (word == "strike" || word == "striked") {
        c.strike = on;
    } else if (word == "v") {
        c.hidden = on;
    } else if (word == "ulnone") {
        c.underline = QTextCharFormat::NoUnderline;
    } else if (word.startsWith("ul") && word.size() <= 9 && !word.startsWith("ulc")) {
        static const std::map<QByteArray, QTextCharFormat::UnderlineStyle> kStyles = {
            {"uld", QTextCharFormat::DotLine},
            {"uldash", QTextCharFormat::DashUnderline},
            {"uldashd", QTextCharFormat::DashDotLine},
            {"uldashdd", QTextCharFormat::DashDotDotLine},
            {"ulwave", QTextCharFormat::WaveUnderline}};
        const auto it = kStyles.find(word);
        c.underline = !on                   ? QTextCharFormat::NoUnderline
                      : it == kStyles.end() ? QTextCharFormat::SingleUnderline
                                            : it->second;
    } else if (word == "f") {
        c.font = param;
    } else if (word == "fs") {
        c.halfPoints = param > 0 ? param : kDefaultHalfPoints;
    } else if (word == "cf") {
        c.fore = param;
    } else if (word == "cb" || word == "highlight" || word == "chcbpat") {
        c.back = param;
    } else if (word == "super") {
        c.vertical = QTextCharFormat::AlignSuperScript;
    } else if (word == "sub") {
        c.vertical = QTextCharFormat::AlignSubScript;
    } else if (word == "up" || word == "dn") {
        // A raised or lowered baseline: shown, and written back, as a superscript or subscript.
        c.vertical = param == 0     ? QTextCharFormat::AlignNormal
                     : word == "up" ? QTextCharFormat::AlignSuperScript
                                    : QTextCharFormat::AlignSubScript;
    } else if (word == "nosupersub") {
        c.vertical = QTextCharFormat::AlignNormal;
    } else if (word == "ql") {
        p.alignment = {};
    } else if (word == "qc") {
        p.alignment = Qt::AlignHCenter;
    } else if (word == "qr") {
        p.alignment = Qt::AlignRight;
    } else if (word == "qj") {
        p.alignment = Qt::AlignJustify;
    } else if (word == "li" || word == "lin") {
        p.left = param;
    } else if (word == "ri" || word == "rin") {
        p.right = param;
    } else if (word == "fi") {
        p.first = param;
    } else if (word == "sb") {
        p.before = param;
    } else if (word == "sa") {
        p.after = param;
    } else if (word == "sl") {
        p.lineSpacing = param;
    } else if (word == "slmult") {
        p.lineMultiple = on;
    } else if (word == "tqr" || word == "tqc" || word == "tqdec") {
        p.nextTab = word == "tqr"   ? QTextOption::RightTab
                    : word == "tqc" ? QTextOption::CenterTab
                                    : QTextOption::DelimiterTab;
    } else if (word == "tx") {
        p.tabs.append(QTextOption::Tab(units(param), p.nextTab,
                                       p.nextTab == QTextOption::DelimiterTab ? u'.' : QChar()));
        p.nextTab = QTextOption::LeftTab;
    } else if (word == "pagebb") {
        m_pageBreak = on;
    } else if (word == "intbl") {
        p.inTable = true;
    } else if (word == "itap") {
        if (param > 1)
            lost(QStringLiteral("a table inside a table"));
    } else if (word == "nestcell" || word == "nestrow" || word == "nesttableprops") {
        lost(QStringLiteral("a table inside a table"));
    } else if (word == "trowd") {
        m_row = Row();
    } else if (word == "cellx") {
        m_row.edges.append(param);
    } else if (word == "trgaph") {
        m_row.gap = param;
    } else if (word == "trleft") {
        m_row.left = param;
    } else if (word == "trhdr") {
        m_row.header = true;
    } else if (word.startsWith("clbrdr")) {
        m_row.borders = true;
    } else if (word == "cell") {
        endCell();
    } else if (word == "row") {
        endRow();
    } else {
        known = false;
    }
    if (known) {
        m_bodyStarted = true;
    } else if (!m_bodyStarted && m_groups.size() == kDocumentDepth) {
        // Document and section settings before the text (paper, margins, default tab): kept.
        m_source.kept += '\\' + word + (hasParam ? QByteArray::number(param) : QByteArray());
    }
}

void Reader::finish()
{
    flushText();
    if (!m_cell.isEmpty() || !m_row.cells.isEmpty())
        endRow();
    if (!m_runs.isEmpty())
        endParagraph();
    m_endFormat = charFormat(top().chars);
    if (!m_source.kept.isEmpty() && !m_source.kept.endsWith('\n'))
        m_source.kept += '\n';
}

RtfText::Source Reader::read(QTextDocument& into)
{
    m_groups.push_back(Group());
    const qsizetype n = m_in.size();
    for (m_pos = 0; m_pos < n; ++m_pos) {
        const char ch = m_in.at(m_pos);
        if (ch == '{') {
            openGroup();
        } else if (ch == '}') {
            closeGroup();
        } else if (ch == '\\' && m_pos + 1 < n) {
            const char next = m_in.at(m_pos + 1);
            if (std::isalpha(uchar(next))) {
                qsizetype end = m_pos + 1;
                while (end < n && std::isalpha(uchar(m_in.at(end))) && end - m_pos <= kMaxWordLength)
                    ++end;
                const QByteArray word = m_in.mid(m_pos + 1, end - m_pos - 1);
                qsizetype digits = end;
                if (digits < n && (m_in.at(digits) == '-' || std::isdigit(uchar(m_in.at(digits))))) {
                    ++digits;
                    while (digits < n && std::isdigit(uchar(m_in.at(digits))))
                        ++digits;
                }
                const QByteArray number = m_in.mid(end, digits - end);
                bool hasParam = false;
                const int param = number.toInt(&hasParam);
                m_pos = digits < n && m_in.at(digits) == ' ' ? digits : digits - 1;
                controlWord(word, hasParam, param);
            } else if (next == '\'') {
                bool ok = false;
                const uchar byte = uchar(m_in.mid(m_pos + 2, 2).toInt(&ok, 16));
                m_pos += 3;
                if (!ok)
                    continue;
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
                    top().starred = true;
                    continue;
                }
                if (m_pendingSkip > 0) {
                    --m_pendingSkip;
                    continue;
                }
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
                    if (top().dest == Dest::Body)
                        endParagraph();
                    break;
                default:
                    break;
                }
            }
        } else if (ch == '\r' || ch == '\n') {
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
    QTextOption option = into.defaultTextOption();
    option.setTabStopDistance(units(m_defaultTab));
    into.setDefaultTextOption(option);
    QTextCursor cursor(&into);
    bool fresh = true; // the cursor's block is empty and unused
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
        while (headers < item.rows.size() && item.rows.at(headers).header)
            ++headers;
        format.setHeaderRowCount(headers);
        if (fresh && cursor.atStart()) {
            QTextBlockFormat leading;
            leading.setProperty(kLeadingBlockProperty, true);
            cursor.setBlockFormat(leading);
        }
        QTextTable* table = cursor.insertTable(int(item.rows.size()), int(first.edges.size()), format);
        for (int r = 0; r < item.rows.size(); ++r) {
            const Row& row = item.rows.at(r);
            for (int col = 0; col < row.cells.size() && col < table->columns(); ++col) {
                QTextCursor cell = table->cellAt(r, col).firstCursorPosition();
                bool first = true;
                for (const Paragraph& p : row.cells.at(col)) {
                    put(cell, p, first);
                    first = false;
                }
            }
        }
        cursor = table->lastCursorPosition();
        cursor.movePosition(QTextCursor::NextBlock);
        cursor.setBlockCharFormat(m_endFormat);
        fresh = true;
    }
    into.clearUndoRedoStacks();
    into.setModified(false);
}

} // namespace

RtfText::Source RtfText::read(const QByteArray& rtf, QTextDocument& into)
{
    return Reader(rtf).read(into);
}
