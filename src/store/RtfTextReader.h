#pragma once

// The RTF reader of the text viewer, shared by its two halves: RtfTextReader.cpp reads the
// groups, text and paragraphs and builds the document; RtfTextWords.cpp holds what each control
// word does, as tables from the word to its handler.

#include "store/RtfText.h"
#include "store/RtfTextParts.h"
#include "store/ViewerLimits.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTextFormat>

#include <vector>

namespace RtfTextReading {

// Destinations: groups whose content is not the document's own text.
enum class Dest { Body, FontTable, ColourTable, FieldInstruction, Skip, Keep };

struct CharState
{
    int font = -1; // -1: the document's default font
    int halfPoints = RtfTextParts::kDefaultHalfPoints;
    bool bold = false;
    bool italic = false;
    bool strike = false;
    bool hidden = false;
    QTextCharFormat::UnderlineStyle underline = QTextCharFormat::NoUnderline;
    int fore = 0; // colour table indexes; 0 is "auto"
    int back = 0;
    QByteArray backWord; // the word that set the background (\cb, \highlight, \chcbpat)
    QTextCharFormat::VerticalAlignment vertical = QTextCharFormat::AlignNormal;
    QByteArray raise; // a raised or lowered baseline as the file wrote it (\up, \dn)
    QByteArray kept;  // words the window does not show (scripts, associated fonts), as read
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
    int style = -1; // \s: the paragraph's style in the style sheet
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
    bool keepRaise = false; // the group is written back with the characters' raised baseline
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
    QList<QByteArray> cellWords; // each cell's definition (borders, padding, alignment) as read
    QByteArray words;            // the row's own definition words as read
    QByteArray pendingCell;      // the definition of the cell its \cellx has not ended yet
    enum class BorderOf { None, Row, Cell };
    BorderOf borderOf = BorderOf::None; // whose border the border words that follow describe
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

// A control word as read: its name and its number, when it has one.
struct Word
{
    const QByteArray& name;
    bool hasParam;
    int param;
    bool on() const { return !hasParam || param != 0; }
    QByteArray asRead() const;
};

class Reader
{
public:
    explicit Reader(const QByteArray& in) : m_in(in) {}
    RtfText::Source read(QTextDocument& into);

private:
    using WordHandler = void (*)(Reader&, const Word&);
    using DestinationHandler = void (*)(Reader&, Group&, const QByteArray&);
    struct DestinationRule
    {
        DestinationHandler open;
        bool known;         // a destination even without "\*"
        bool named = false; // what it holds is lost, named even inside a group already skipped
    };
    static const QHash<QByteArray, WordHandler>& bodyWords();
    static const QHash<QByteArray, DestinationRule>& destinations();

    Group& top() { return m_groups.back(); }
    void openGroup();
    void closeGroup();
    void controlWord(const QByteArray& word, bool hasParam, int param);
    bool destination(const QByteArray& word);
    void skipGroup(Group& g, const QString& lostWhat);
    void checkGroup(Group& g, const QString& lostWhat);
    void otherDestination(Group& g, const QByteArray& word, const QString& lostWhat);
    void bodyWord(const Word& word);
    bool definitionWord(const Word& word);
    void keepCharWord(const Word& word);
    void text(const QString& text);
    void flushBytes();
    void flushText();
    void endParagraph();
    void endCell();
    void endRow();
    void finish();
    void lost(const QString& what);
    void stop(const QString& what);
    bool roomInTable(qsizetype entries);
    int currentCodePage() const;
    QTextCharFormat charFormat(const CharState& s);
    QTextBlockFormat blockFormat(const ParaState& s);
    void build(QTextDocument& into) const;

    const QByteArray& m_in;
    qsizetype m_pos = 0;
    bool m_stopped = false; // a limit was reached: the rest of the file is not read
    int m_blocks = 0;       // paragraphs and table cells read
    int m_runCount = 0;     // stretches of text in one format read
    std::vector<Group> m_groups;
    RtfText::Source m_source;
    bool m_bodyStarted = false;
    int m_defaultTab = RtfTextParts::kDefaultTabTwips;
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
    // The last formats made, handed out again while they still apply, so paragraphs and runs in
    // the same formats share one.
    QTextCharFormat m_lastChar;
    QTextBlockFormat m_lastBlock;
};

} // namespace RtfTextReading
