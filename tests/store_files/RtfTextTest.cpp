/*
 * Tests RtfText, which reads rich text files into a QTextDocument and writes documents back as
 * rich text. read returns a Source carrying what was taken from the file. Its unkept text names
 * what a save would lose, or stays empty when nothing would be. write takes the document and,
 * optionally, that Source, so header groups, the code page and formats the document does not show
 * come back as read. The tests compare plain text, format outlines from richTextOutline, exact
 * written bytes, and the peak memory a read needs for files built to exhaust it.
 */
#include "PeakMemory.h"
#include "RichTextOutline.h"
#include "TestSupport.h"
#include "store/RtfText.h"

#include <QFile>
#include <QTextDocument>

#include <gtest/gtest.h>

#include <unistd.h>

namespace {

// The document's text with "\n" between paragraphs.
QString textOf(const QTextDocument& document)
{
    // toRawText keeps the paragraph separator between blocks, so it is mapped to "\n"; a \line
    // inside a paragraph stays U+2028, as the second case expects.
    return document.toRawText().replace(QChar::ParagraphSeparator, u'\n');
}

// A file of tests/data.
QByteArray dataFile(const char* name)
{
    QFile file(testDataPath(QLatin1String(name)));
    // A missing data file is reported as a failure but still yields an empty array, so the
    // surrounding test goes on.
    EXPECT_TRUE(file.open(QIODevice::ReadOnly)) << name;
    return file.readAll();
}

} // namespace

TEST(RtfTextTest, TextOfRichTextFiles)
{
    const struct
    {
        const char* rtf;
        const char* text;
    } cases[] = {
        {"{\\rtf1\\ansi plain\\par}", "plain"},
        {"{\\rtf1{\\fonttbl{\\f0\\fswiss Arial;}}{\\colortbl;\\red0\\green0\\blue0;}\\f0 a\\line b}",
         "a\u2028b"},
        {"{\\rtf1{\\*\\generator Writer;}x\\'80y}", "x\u20ACy"},
        {"{\\rtf1\\uc1 \\u8212?dash\\u-10179?\\u-8704?}", "\u2014dash\U0001F600"},
        {"{\\rtf1 back\\\\slash \\{b\\}\\tab end\\par\\par}", "back\\slash {b}\tend\n"},
        {"{\\rtf1 a\\par\\sect\\sectd b\\sect\\page c}", "a\nb\nc"},
        {"{\\rtf1\\ansi\\ansicpg1251 \\'c0\\'e1\\~x\\-y\\_z}", "\u0410\u0431\u00a0x\u00ady\u2011z"},
        {"{\\rtf1\\uc2 \\u26085\\'93\\'fa\\uc0 \\u26412 !}", "\u65e5\u672c!"},
        {"{\\rtf1{\\fonttbl{\\f1\\fcharset238 Arial CE;}}\\f1 \\'b9{\\f2 \\'b9}}", "\u0105\u00b9"},
        {"{\\rtf1 {\\field{\\*\\fldinst PAGE}{\\fldrslt 7}} of {\\*\\unknown hidden}9{\\info{\\title T}}}",
         "7 of 9"},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        RtfText::read(QByteArray(c.rtf), document);
        EXPECT_EQ(textOf(document), QString::fromUtf8(c.text)) << c.rtf;
    }
}

// Character and paragraph formats, tables and links as the window shows them.
TEST(RtfTextTest, FormatsOfRichTextFiles)
{
    // Outline lengths are twips divided by 15, so \li720 gives 48, \ri360 24, \sb120 8, \sa240 16,
    // \fi-360 -24 and \tx2880 192. \fs counts half points, so \fs32 is size 16. Alignments are Qt
    // flags: 1 left, 2 right, 4 centre and 8 justify. \sl360\slmult1 is 360/240 = 1.5 lines, shown
    // as 150/1. Table widths come from \cellx steps: 1500/15 = 100 and (4500 - 1500)/15 = 200.
    // Without a font table the font name is empty, and the size falls to the default 12.
    const struct
    {
        const char* name;
        const char* rtf;
        QStringList outline;
    } cases[] = {
        {"characters",
         "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}"
         "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
         "\\pard a{\\b b{\\i c}}{\\ul\\strike d}{\\f1\\fs32\\cf1\\cb2 e}{\\super f}{\\sub g}{\\up6 u}{\\dn4 "
         "d}{\\up0 n}\\b h\\plain "
         "i\\par}",
         {"paragraph align 1 margins 0 0 0 0 indent 0 line 0/0", "  \"a\" Times|12", "  \"b\" Times|12|bold",
          "  \"c\" Times|12|bold|italic", "  \"d\" Times|12|underline 1|strike",
          "  \"e\" Arial|16|colour #ff0000|background #0000ff", "  \"f\" Times|12|vertical 1",
          "  \"g\" Times|12|vertical 2", "  \"u\" Times|12|vertical 1", "  \"d\" Times|12|vertical 2",
          "  \"n\" Times|12", "  \"h\" Times|12|bold", "  \"i\" Times|12"}},
        {"paragraphs",
         "{\\rtf1\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa240 one\\par \\tqr\\tx2880\\tx4320\\qj two\\tab "
         "x\\par"
         "\\pard\\qr\\sl360\\slmult1\\pagebb three\\line four\\par}",
         {"paragraph align 4 margins 48 24 8 16 indent -24 line 0/0", "  \"one\" |12",
          "paragraph align 8 margins 48 24 8 16 indent -24 line 0/0 tab 192/1 tab 288/0", "  \"two\tx\" |12",
          "paragraph align 2 margins 0 0 0 0 indent 0 line 150/1 page break", "  \"three\u2028four\" |12"}},
        {"a table between paragraphs",
         "{\\rtf1 before\\par\\trowd\\trgaph60\\trhdr\\clbrdrt\\brdrs\\cellx1500\\clbrdrt\\brdrs\\cellx4500"
         "\\pard\\intbl{\\b A}\\cell\\pard\\intbl\\qr B\\par C\\cell\\row"
         "\\trowd\\trgaph60\\clbrdrt\\brdrs\\cellx1500\\clbrdrt\\brdrs\\cellx4500\\pard\\intbl 1\\cell "
         "2\\cell\\row"
         "\\pard after\\par}",
         {"paragraph align 1 margins 0 0 0 0 indent 0 line 0/0", "  \"before\" |12",
          "paragraph cell 0,0 of 2x2 widths 100,200 headers 1 border 0.666667 align 1 margins 0 0 0 0 indent "
          "0 line 0/0",
          "  \"A\" |12|bold", "paragraph cell 0,1 of 2x2 align 2 margins 0 0 0 0 indent 0 line 0/0",
          "  \"B\" |12", "paragraph cell 0,1 of 2x2 align 2 margins 0 0 0 0 indent 0 line 0/0", "  \"C\" |12",
          "paragraph cell 1,0 of 2x2 align 1 margins 0 0 0 0 indent 0 line 0/0", "  \"1\" |12",
          "paragraph cell 1,1 of 2x2 align 1 margins 0 0 0 0 indent 0 line 0/0", "  \"2\" |12",
          "paragraph align 1 margins 0 0 0 0 indent 0 line 0/0", "  \"after\" |12"}},
        {"a link",
         "{\\rtf1 see {\\field{\\*\\fldinst {HYPERLINK \"https://example.com/a\"}}{\\fldrslt {\\ul here}}}.}",
         {"paragraph align 1 margins 0 0 0 0 indent 0 line 0/0", "  \"see \" |12",
          "  \"here\" |12|underline 1|link https://example.com/a", "  \".\" |12"}},
    };
    for (const auto& c : cases) {
        // In the paragraphs case no \pard precedes "two", so it keeps the first paragraph's
        // margins and indent and adds its own tabs and justification.
        SCOPED_TRACE(c.name);
        RtfText::Source source;
        EXPECT_EQ(richTextOutline(QByteArray(c.rtf), &source), c.outline);
        // An empty unkept text means each of these files would open for editing.
        EXPECT_EQ(source.unkept, QString());
    }
}

// What a save would lose makes the file one the window only shows.
TEST(RtfTextTest, NamesWhatItCannotWriteBack)
{
    // Each file holds one thing the writer cannot reproduce, and read names it. The same
    // \datafield loses nothing under a HYPERLINK but is named under FORMTEXT. Sixty \loch words
    // pass the limit on character settings.
    const struct
    {
        QByteArray rtf;
        const char* unkept;
    } cases[] = {
        {"{\\rtf1 a{\\pict\\pngblip\\bin4 {}}}b}", "a picture"},
        {"{\\rtf1 a{\\*\\shppict{\\pict\\wmetafile8 0102}}{\\nonshppict{\\pict 01}}b}", "a picture"},
        {"{\\rtf1 a{\\object\\objemb{\\*\\objdata 0102}{\\result x}}}", "an embedded object"},
        {"{\\rtf1{\\header \\pard Page\\par}body}", "a header or a footer"},
        {"{\\rtf1 body{\\footnote \\pard note}}", "a footnote"},
        {"{\\rtf1 body{\\*\\annotation note}}", "a comment"},
        {"{\\rtf1 {\\listtext \\'95\\tab}item\\par}", "a numbered or bulleted list"},
        {"{\\rtf1 body{\\*\\unknowndest carries text}}",
         "text this window does not show (\"\\unknowndest\")"},
        {"{\\rtf1 shown{\\v hidden}}", "hidden text"},
        {"{\\rtf1\\trowd\\cellx1000 a\\cell\\row\\trowd\\cellx2000 b\\cell\\row}",
         "a table whose rows are not all alike"},
        {"{\\rtf1\\pard\\intbl a\\nestcell}", "a table inside a table"},
        {"{\\rtf1{\\field{\\*\\fldinst HYPERLINK \"x\" {\\*\\datafield 0a0b}}{\\fldrslt x}}}", ""},
        {"{\\rtf1{\\field{\\*\\fldinst FORMTEXT {\\*\\datafield 0a0b}}{\\fldrslt x}}}",
         "text this window does not show (\"\\datafield\")"},
        // Metadata, bookmarks and destinations without text lose nothing the document shows.
        {"{\\rtf1{\\*\\generator W;}{\\info{\\author A}}{\\stylesheet{\\s0 Normal;}}{\\*\\pgdsctbl{\\pgdsc0 "
         "Default;}}"
         "a{\\*\\bkmkstart m}b{\\*\\bkmkend m}{\\*\\rsidtbl \\rsid1}{\\*\\unknowndest \\x1}c}",
         ""},
        {"{\\rtf1 " + QByteArray("\\loch").repeated(60) + " x}",
         "more character settings than this window can keep"},
    };
    for (const auto& c : cases) {
        QTextDocument document;
        EXPECT_EQ(RtfText::read(c.rtf, document).unkept, QString::fromUtf8(c.unkept)) << c.rtf.constData();
    }
}

// A document written and read again shows the same text in the same formats; the file's tables,
// header groups and code page come back as they were.
TEST(RtfTextTest, WrittenDocumentsReadBackTheSame)
{
    // The files cover character formats, paragraph settings with several tab kinds, a table with a
    // header row, a one-cell table between paragraphs, links including a \l bookmark, a Cyrillic
    // code page with escapes and surrogate pairs, text without a closing \par, an empty document
    // and a data file.
    const QByteArray files[] = {
        "{\\rtf1\\ansi\\deff0{\\fonttbl{\\f0\\froman Times;}{\\f1\\fswiss Arial;}}"
        "{\\colortbl;\\red255\\green0\\blue0;\\red0\\green0\\blue255;}"
        "\\pard a{\\b b{\\i c}}{\\ul\\strike d}{\\uld d}{\\f1\\fs32\\cf1\\cb2 e}{\\super f}{\\sub g}\\b "
        "h\\plain i\\par}",
        "{\\rtf1\\pard\\qc\\li720\\ri360\\fi-360\\sb120\\sa240 one\\par "
        "\\tqr\\tx2880\\tqc\\tx3000\\tqdec\\tx4320\\qj two\\tab x\\par"
        "\\pard\\qr\\sl360\\slmult1\\pagebb three\\line four\\par\\pard\\sl-300 five\\par\\par}",
        "{\\rtf1\\trowd\\trgaph60\\trleft-108\\trhdr\\clbrdrt\\brdrs\\cellx1500\\clbrdrt\\brdrs\\cellx4500"
        "\\pard\\intbl{\\b A}\\cell\\pard\\intbl\\qr B\\par C\\cell\\row"
        "\\trowd\\trgaph60\\trleft-108\\clbrdrt\\brdrs\\cellx1500\\clbrdrt\\brdrs\\cellx4500\\pard\\intbl "
        "1\\cell 2\\cell\\row}",
        "{\\rtf1 before\\par\\trowd\\cellx1000\\pard\\intbl x\\cell\\row\\pard after}",
        "{\\rtf1 see {\\field{\\*\\fldinst {HYPERLINK \"https://example.com/a\"}}{\\fldrslt {\\ul here}}}."
        "{\\field{\\*\\fldinst HYPERLINK \\\\l \"mark\"}{\\fldrslt there}}}",
        "{\\rtf1\\ansi\\ansicpg1251\\deff0{\\fonttbl{\\f0\\fnil\\fcharset204 Arial Cyr;}{\\f1\\fnil "
        "Courier;}}"
        "\\f0 \\'c0\\'e1 \\u8364\\'88 \\u26085? {\\f1 \\\\ \\{ \\} \\~\\-\\_ \\u-10179?\\u-8704?}\\par}",
        "{\\rtf1 plain}",
        "{\\rtf1}",
        dataFile("store_files/libreoffice.rtf"),
    };
    for (const QByteArray& file : files) {
        SCOPED_TRACE(file.constData());
        QTextDocument first;
        const RtfText::Source source = RtfText::read(file, first);
        // The round trip is only meaningful for a file read completely, so the case stops here if
        // anything was left unkept.
        ASSERT_EQ(source.unkept, QString());
        const QByteArray written = RtfText::write(first, source);
        QTextDocument second;
        const RtfText::Source again = RtfText::read(written, second);
        // The first round trip compares outlines, not bytes, since the writer spells formats its
        // own way, such as \plain\f0\fs24 on each run. Writing the reread document must then give
        // the same bytes, so output is stable after one round.
        EXPECT_EQ(richTextOutline(second), richTextOutline(first)) << written.constData();
        EXPECT_EQ(again.unkept, QString());
        EXPECT_EQ(RtfText::write(second, again).toStdString(), written.toStdString())
            << "written again, the same bytes";
    }
}

// Header groups and document settings are written back as read; the file's code page is kept
// for every character it holds, and others are written as \u.
TEST(RtfTextTest, WriterKeepsTheFilesOwnTerms)
{
    // The file uses code page 1250 with font 1 as default, and carries header groups and page
    // settings the document itself does not hold.
    const QByteArray file =
        "{\\rtf1\\ansi\\ansicpg1250\\deff1{\\fonttbl{\\f1\\fswiss\\fprq2 Arial{\\*\\falt Helvetica};}}"
        "{\\colortbl;\\red10\\green20\\blue30;}{\\stylesheet{\\s0 Normal;}}{\\info{\\title Q}}"
        "\\paperw11906\\margl720\\landscape\n{\\pard \\'b9\\u8364\\'80 \\u9731?\\cf1 x\\par}}";
    QTextDocument document;
    const RtfText::Source source = RtfText::read(file, document);
    EXPECT_EQ(textOf(document), QString::fromUtf8("\u0105\u20ac \u2603x"));
    const QByteArray written = RtfText::write(document, source);
    EXPECT_TRUE(written.startsWith("{\\rtf1\\ansi\\ansicpg1250\\uc1\\deff1\n"
                                   "{\\fonttbl{\\f1\\fswiss\\fprq2 Arial{\\*\\falt Helvetica};}\n}\n"
                                   "{\\colortbl;\\red10\\green20\\blue30;}\n"
                                   "{\\stylesheet{\\s0 Normal;}}\n{\\info{\\title Q}}\n"
                                   "\\paperw11906\\margl720\\landscape\n"))
        << written.constData();
    EXPECT_TRUE(written.contains("\\'b9\\'80 \\u9731\\'3f")) << written.constData();
    EXPECT_TRUE(written.contains("\\cf1 x}")) << written.constData();

    // A field keeps its instruction; a font named twice keeps the entry (and code page) it had.
    QTextDocument fields;
    const RtfText::Source fieldSource =
        RtfText::read("{\\rtf1{\\fonttbl{\\f0 Arial;}{\\f5\\fcharset238 Arial;}}Page "
                      "{\\field{\\*\\fldinst { PAGE \\\\* MERGEFORMAT }}{\\fldrslt 3}}{\\field{\\*\\fldinst "
                      "PAGE}{\\fldrslt 4}} "
                      "{\\f5 \\'b9}}",
                      fields);
    EXPECT_EQ(textOf(fields), QString::fromUtf8("Page 34 \u0105"));
    const QByteArray withFields = RtfText::write(fields, fieldSource);
    // The field instruction is kept with its outer blanks trimmed, and each result run is written
    // with \plain\f0\fs24.
    EXPECT_TRUE(
        withFields.contains("{\\field{\\*\\fldinst PAGE \\\\* MERGEFORMAT}{\\fldrslt {\\plain\\f0\\fs24 3}}}"
                            "{\\field{\\*\\fldinst PAGE}{\\fldrslt {\\plain\\f0\\fs24 4}}}"))
        << withFields.constData();
    // Both font entries are named Arial, yet the run in \f5 keeps \f5, whose \fcharset238 makes
    // \'b9 read back as the same character.
    EXPECT_TRUE(withFields.contains("{\\plain\\f5\\fs24 \\'b9}")) << withFields.constData();

    // A document of its own: Windows-1252, its fonts and colours in tables of its own.
    QTextDocument fresh;
    RtfText::read(
        "{\\rtf1{\\fonttbl{\\f0 Courier;}}{\\colortbl;\\red1\\green2\\blue3;}\\f0\\cf1 caf\\'e9 \\u1041?}",
        fresh);
    // Without a Source, write builds its own header: code page 1252, a default of font 0, the
    // document's font marked \fnil, and a colour table from the document's colours.
    const QByteArray own = RtfText::write(fresh);
    EXPECT_TRUE(own.startsWith("{\\rtf1\\ansi\\ansicpg1252\\uc1\\deff0\n{\\fonttbl{\\f0\\fnil Courier;}\n}\n"
                               "{\\colortbl;\\red1\\green2\\blue3;}\n"))
        << own.constData();
    EXPECT_TRUE(own.contains("caf\\'e9 \\u1041\\'3f")) << own.constData();
}

// A file built to take the program's memory (groups nested without end, paragraphs or table rows
// by the million) is read within a small multiple of its size, and shown read-only up to where
// the reader stopped.
TEST(RtfTextTest, AHostileFileIsReadWithinAFewTimesItsSize)
{
    // 10<<20 is 10,485,760 opening braces, and \par is repeated 3<<20 = 3,145,728 times; each case
    // names the limit its file reaches in unkept.
    const struct
    {
        const char* name;
        QByteArray rtf;
        const char* unkept;
    } cases[] = {
        {"nested groups", "{\\rtf1 " + QByteArray(10 << 20, '{'), "groups nested more than 256 deep"},
        {"paragraphs", "{\\rtf1 " + QByteArray("\\par").repeated(3 << 20) + '}',
         "more than 40000 paragraphs and table cells"},
        {"colours", "{\\rtf1{\\colortbl" + QByteArray(10 << 20, ';') + "}}",
         "more than 4096 fonts or colours"},
        {"fonts", "{\\rtf1{\\fonttbl" + QByteArray("{\\f1 F;}").repeated(1 << 20) + "}}",
         "more than 4096 fonts or colours"},
        {"runs", "{\\rtf1 " + QByteArray("{\\b a}{\\i a}").repeated(1 << 20) + '}',
         "more than 100000 stretches of text in different formats"},
        {"table columns",
         "{\\rtf1 \\trowd" + QByteArray("\\cellx1").repeated(1 << 20) + "\\pard\\intbl a\\cell\\row}",
         "more than 40000 paragraphs and table cells"},
        {"table rows",
         "{\\rtf1 " +
             QByteArray("\\trowd\\trgaph60\\clbrdrt\\brdrs\\brdrw10\\clbrdrl\\brdrs\\brdrw10\\clbrdrb\\brdrs"
                        "\\brdrw10"
                        "\\clbrdrr\\brdrs\\brdrw10\\cellx1000\\pard\\intbl a\\cell\\row\n")
                 .repeated(200000) +
             '}',
         "more than 40000 paragraphs and table cells"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The lambda runs as a child. A wrong unkept text ends it at once with _exit(2), and the
        // failure comes back as a negative growth, which the assertion below catches.
        const long long growth = peakMemoryGrowth([&c] {
            QTextDocument document;
            const RtfText::Source source = RtfText::read(c.rtf, document);
            if (source.unkept != QLatin1String(c.unkept)) {
                fprintf(stderr, "read-only for \"%s\"\n", qPrintable(source.unkept));
                _exit(2);
            }
        });
        ASSERT_GE(growth, 0) << "the child failed, or the file was not shown read-only";
        // The bound is three times the file size; for the nested groups file of 10,485,767 bytes,
        // peak growth must stay under 31,457,301 bytes.
        EXPECT_LT(growth, c.rtf.size() * 3) << "peak growth " << growth << " for a file of " << c.rtf.size();
    }
}

// What LibreOffice writes that the window does not show is written back as read: a table's row
// and cell definitions (double grey borders, padding, vertical alignment), paragraph styles, a
// highlight in the word it was given, raised and lowered text, the automatic colour and the
// script of CJK runs (with it, the Asian font their style gives them).
TEST(RtfTextTest, WritesBackWhatTheWindowDoesNotShow)
{
    QTextDocument document;
    const RtfText::Source source = RtfText::read(dataFile("store_files/libreoffice.rtf"), document);
    ASSERT_EQ(source.unkept, QString());
    // These pieces are searched for in the written bytes rather than in an outline, because the
    // document shows none of them. Each string is matched exactly, so emitting the same control
    // words in another order fails these checks.
    const QByteArray written = RtfText::write(document, source);
    const struct
    {
        const char* what;
        const char* words;
    } cases[] = {
        {"the row's definition", "\\trowd\\trgaph0\\trleft0\\trql\\ltrrow\\trpaddft3\\trpaddl0\\clbrdrt"},
        {"the first cell's borders, padding and alignment",
         "\\clbrdrt\\brdrdb\\brdrw5\\brdrcf2\\clbrdrl\\brdrdb\\brdrw5\\brdrcf2\\clbrdrb\\brdrdb\\brdrw5\\brdr"
         "cf2"
         "\\clbrdrr\\brdrdb\\brdrw5\\brdrcf2\\clpadfl3\\clpadl28\\clvertalc\\cellx2000"},
        {"the second cell's",
         "\\clbrdrb\\brdrdb\\brdrw5\\brdrcf2\\clpadfl3\\clpadl28\\clvertalb\\cellx4000\n"},
        {"a paragraph's style", "\\pard\\s16\\sa140"},
        {"a cell paragraph's style", "\\pard\\s20\\intbl\\qr"},
        {"a run's shading", "\\chcbpat3\\loch\\loch highlighted}"},
        {"a run's highlight", "\\highlight3\\loch 99}"},
        {"raised text", "{\\*\\updnprop8000}\\up8\\loch\\loch 2}"},
        {"lowered text", "{\\*\\updnprop8000}\\dn2\\loch\\loch 2}"},
        {"a CJK run's script", "{\\plain\\f0\\fs24\\dbch \\u26085\\'3f\\u26412\\'3f}"},
        {"the automatic colour", "{\\plain\\f0\\fs24\\loch End.}"},
    };
    // Every piece is checked on its own, and a failure prints the whole written file to show what
    // the writer produced instead.
    for (const auto& c : cases)
        EXPECT_TRUE(written.contains(c.words)) << c.what << ": " << c.words << "\n" << written.constData();
}
