/*
 * Tests the XML helpers the stores use. They escape text and read it back from one-line values and
 * multi-line blocks, write a file with a fixed header through one shared writer, read a large
 * file's lines in pieces, and scramble passwords reversibly. String cases run as tables, each
 * traced by its name, and file cases use the program-folder fixture. The writer is one object for
 * all tests, so every file test opens and closes it, and writing calls made while it is closed
 * still return their text. A block is read by turning its first line into a value in place, then
 * reading on from that line.
 */
#include "store/XMLCode.h"

#include "TestSupport.h"
#include "Unprivileged.h"

#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <sys/resource.h>
#include <csignal>
#include <unistd.h>

namespace {

// XMLReadValue takes its line by non-const reference and rewrites it in its unescaped form, so a
// copy is passed and the caller's string stays as it was.
QString readValue(const QString& line)
{
    QString copy = line;
    return XMLCode::XMLReadValue(copy);
}

// The value of a block element read from the given text, as a Load does.
QString readBlock(const QString& fileText, const QString& closingTag)
{
    // The stream reads from a copy. Its first line becomes its value in place, and XMLReadBlock
    // starts from that value and reads further lines from the same stream up to the closing tag.
    QString text = fileText;
    QTextStream in(&text);
    QString first = in.readLine();
    XMLCode::XMLReadValue(first);
    return XMLCode::XMLReadBlock(in, first, closingTag);
}

} // namespace

// Markup characters become named entities, and CR, LF and every code above 126 become four-digit
// numeric references, with more digits when the code needs them, as the euro and the next case
// show. Each escaped form must also read back to the original inside an element.
TEST(XMLCodeTest, EscapesEveryMarkupCharacterLineBreakAndCodeAbove126)
{
    struct Case
    {
        const char* name;
        QString value;
        QString escaped;
    };
    const Case cases[] = {
        {"less-than and ampersand", QStringLiteral("a < b & c"), QStringLiteral("a &lt; b &amp; c")},
        {"quotes and greater-than", QStringLiteral("'x' \"y\" >"),
         QStringLiteral("&apos;x&apos; &quot;y&quot; &gt;")},
        {"CR LF pair", QStringLiteral("one\r\ntwo"), QStringLiteral("one&#0013;&#0010;two")},
        {"lone LF", QStringLiteral("one\ntwo"), QStringLiteral("one&#0010;two")},
        {"lone CR", QStringLiteral("one\rtwo"), QStringLiteral("one&#0013;two")},
        {"LF CR", QStringLiteral("\n\r"), QStringLiteral("&#0010;&#0013;")},
        {"e acute anywhere", QStringLiteral("\u00e9t\u00e9"), QStringLiteral("&#0233;t&#0233;")},
        {"tilde stays, DEL escaped", QStringLiteral("~\u007f"), QStringLiteral("~&#0127;")},
        {"euro sign", QStringLiteral("\u20ac5"), QStringLiteral("&#8364;5")},
        {"code point above four digits", QString::fromUtf8("\xF0\x9F\x98\x80"), QStringLiteral("&#128512;")},
        {"an escaped entity", QStringLiteral("&lt;"), QStringLiteral("&amp;lt;")},
        {"empty", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(XMLCode::XMLEscape(c.value), c.escaped);
        // The escaped text, wrapped in an element, reads back to the unescaped value, the empty
        // one included.
        EXPECT_EQ(readValue(QStringLiteral("<V>") + XMLCode::XMLEscape(c.value) + QStringLiteral("</V>")),
                  c.value);
    }
}

// The value ends at the first raw "</", or at the end of the line when none comes, and a line with
// no tag gives an empty value. References that lack a semicolon, are not decimal, name a surrogate
// or are too large stay as text. A reference that yields & is read again with what follows it, as
// the last two cases show.
TEST(XMLCodeTest, ReadsValuesFromOneLine)
{
    struct Case
    {
        const char* name;
        QString line;
        QString value;
        QString lineAfter;
    };
    const Case cases[] = {
        {"plain", QStringLiteral("<A>x</A>"), QStringLiteral("x"), QStringLiteral("<A>x</A>")},
        {"no closing tag", QStringLiteral("<A>rest of line"), QStringLiteral("rest of line"),
         QStringLiteral("<A>rest of line")},
        {"no tag at all", QStringLiteral("just text"), QString(), QStringLiteral("just text")},
        {"escaped </ is kept", QStringLiteral("<A>a&lt;/b&gt;</A>"), QStringLiteral("a</b>"),
         QStringLiteral("<A>a</b></A>")},
        {"raw </ ends the value", QStringLiteral("<A>a</b></A>"), QStringLiteral("a"),
         QStringLiteral("<A>a</b></A>")},
        {"CDATA", QStringLiteral("<A><![CDATA[<b>bold</b>]]></A>"), QStringLiteral("<![CDATA[<b>bold"),
         QStringLiteral("<A><![CDATA[<b>bold</b>]]></A>")},
        {"CDATA whole", QStringLiteral("<A><![CDATA[x > y]]></A>"), QStringLiteral("x > y"),
         QStringLiteral("<A><![CDATA[x > y]]></A>")},
        {"old line-break marker", QStringLiteral("<A>a[[--CRLF--]]b</A>"), QStringLiteral("a\r\nb"),
         QStringLiteral("<A>a\r\nb</A>")},
        {"reference without semicolon ends", QStringLiteral("<A>a&#12</A>"), QStringLiteral("a&#12"),
         QStringLiteral("<A>a&#12</A>")},
        {"reference not a number", QStringLiteral("<A>&#x;&#0065;</A>"), QStringLiteral("&#x;A"),
         QStringLiteral("<A>&#x;A</A>")},
        {"reference to a surrogate", QStringLiteral("<A>&#55296;</A>"), QStringLiteral("&#55296;"),
         QStringLiteral("<A>&#55296;</A>")},
        {"reference far too large", QStringLiteral("<A>&#99999999;</A>"), QStringLiteral("&#99999999;"),
         QStringLiteral("<A>&#99999999;</A>")},
        {"short reference", QStringLiteral("<A>&#65;</A>"), QStringLiteral("A"), QStringLiteral("<A>A</A>")},
        {"reference to & joins an entity after it", QStringLiteral("<A>&#38;lt;</A>"), QStringLiteral("<"),
         QStringLiteral("<A><</A>")},
        {"reference to & starts a reference", QStringLiteral("<A>&#38;#65;</A>"), QStringLiteral("A"),
         QStringLiteral("<A>A</A>")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString line = c.line;
        EXPECT_EQ(XMLCode::XMLReadValue(line), c.value);
        EXPECT_EQ(line, c.lineAfter);
    }
}

// A block starts with the first line's value, and each later line is appended with CR LF before
// it, except the line that holds the closing tag, whose text before the tag is joined directly.
// For example, Hello, big and world</M> give Hello, CR LF, big, then world. If the stream ends
// first, the lines read so far form the value.
TEST(XMLCodeTest, ReadsBlocksOverLines)
{
    struct Case
    {
        const char* name;
        QString file;
        QString value;
    };
    const Case cases[] = {
        {"closing tag on the same line", QStringLiteral("<M>Hello</M>\n<X>1</X>\n"), QStringLiteral("Hello")},
        {"as the writer puts it", QStringLiteral("<M>Hello\r\n</M>\r\n"), QStringLiteral("Hello")},
        {"second line joined without break", QStringLiteral("<M>Hello\nworld</M>\n"),
         QStringLiteral("Helloworld")},
        {"middle line after CR LF", QStringLiteral("<M>Hello\nbig\nworld</M>\n"),
         QStringLiteral("Hello\r\nbigworld")},
        {"closing tag never comes", QStringLiteral("<M>a\nb\nc\n"), QStringLiteral("a\r\nb\r\nc")},
        {"escaped first line", QStringLiteral("<M>x &lt; y&#0013;&#0010;z\r\n</M>"),
         QStringLiteral("x < y\r\nz")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(readBlock(c.file, QStringLiteral("</M>")), c.value);
    }
}

TEST(XMLCodeTest, WriterReturnsItsLinesEvenWhenClosed)
{
    // Nothing is open, so close says so, and each writing call below still returns the line it
    // would write.
    EXPECT_EQ(XMLCode::sharedWriter().close(), "XML already closed");
    EXPECT_EQ(XMLCode::XMLWriteElement("A", "1 & 2"), "<A>1 &amp; 2</A>");
    // A block element ends its value with CR LF, which puts the closing tag on a line of its own.
    EXPECT_EQ(XMLCode::XMLWriteBlockElement("B", "x"), "<B>x\r\n</B>");
    EXPECT_EQ(XMLCode::XMLOpenTag("Job", ""), "<Job>");
    EXPECT_EQ(XMLCode::XMLOpenTag("Job", "id=\"1\""), "<Job id=\"1\">");
    EXPECT_EQ(XMLCode::XMLCloseTag("Job"), "</Job>");
}

class XMLFileTest : public ProgramFolderTest
{
};

TEST_F(XMLFileTest, WritesHeaderRootAndElements)
{
    // The fixed clock makes the date in the header's Created comment predictable.
    setNow(2026, 3, 5, 9, 30);
    const QString path = pathOf("Test.XML");
    ASSERT_EQ(XMLCode::sharedWriter().open(path, "Schedule", ""), "");
    XMLCode::XMLWriteElement("Name", "\u00e9");
    XMLCode::XMLWriteBlockElement("Text", "a\r\nb");
    EXPECT_EQ(XMLCode::sharedWriter().close(), "XML File closed");
    EXPECT_EQ(XMLCode::sharedWriter().close(), "XML already closed");

    const QStringList lines = QString::fromUtf8(readFile("Test.XML")).split(QStringLiteral("\r\n"));
    // Splitting on CR LF gives thirteen items: seven header lines, the root's opening tag, the
    // element, the block's two lines, the root's closing tag, and the empty item after the last CR
    // LF.
    ASSERT_EQ(lines.size(), 13) << lines.join("|").toStdString();
    EXPECT_EQ(lines[0], "<?xml version=\"1.0\" encoding=\"utf-8\"?>");
    EXPECT_TRUE(lines[1].startsWith("<!-- XML File Created by "));
    EXPECT_EQ(lines[3], "<!-- Copyright (c) Dornwick Technologies 2026 -->");
    EXPECT_EQ(lines[4], "<!-- QuilvexMANAGER version 7.0 (0) -->");
    EXPECT_EQ(lines[6], "<!-- File " + path + " Created 05-Mar-2026-->");
    EXPECT_EQ(lines[7], "<Schedule>");
    EXPECT_EQ(lines[8], "<Name>&#0233;</Name>");
    // The value's own CR LF stays escaped on this line, and the writer's CR LF moves the closing
    // tag to the next one.
    EXPECT_EQ(lines[9], "<Text>a&#0013;&#0010;b");
    EXPECT_EQ(lines[10], "</Text>");
    EXPECT_EQ(lines[11], "</Schedule>");
    EXPECT_EQ(lines[12], "");
}

TEST_F(XMLFileTest, EmptyRootWritesNoRootLines)
{
    ASSERT_EQ(XMLCode::sharedWriter().open(pathOf("R.XML"), "", ""), "");
    XMLCode::XMLWriteElement("A", "1");
    XMLCode::sharedWriter().close();
    const QStringList lines = QString::fromUtf8(readFile("R.XML")).split(QStringLiteral("\r\n"));
    // Nine items: the seven header lines, the element and the empty item at the end, so an empty
    // root name writes no root tags.
    ASSERT_EQ(lines.size(), 9);
    EXPECT_EQ(lines[7], "<A>1</A>");
}

// Each value is written as a one-line element and as a block, then read back the way the stores
// read. Line breaks of every kind, markup, characters past one UTF-16 unit, leading spaces, codes
// 128 to 159 and the empty value must all come back unchanged.
TEST_F(XMLFileTest, ScheduleStyleFileRoundTrips)
{
    const QStringList values = {
        QStringLiteral("line one\r\nline two\nthree\rfour"),
        QStringLiteral("\"quoted\" & 'single' <b>x</b>"),
        QStringLiteral("Gr\u00fc\u00dfe \u20ac \u65e5\u672c ") + QString::fromUtf8("\xF0\x9F\x93\x85"),
        QStringLiteral("   padded"),
        // Codes 128 to 159, as scrambled passwords hold them: not read back as Windows-1252.
        QStringLiteral("q\u0080x\u0095\u009F-pw"),
        QString(),
    };
    ASSERT_EQ(XMLCode::sharedWriter().open(pathOf("Quilvex.XML"), "Schedule", ""), "");
    for (const QString& v : values) {
        XMLCode::XMLOpenTag("Report", "");
        XMLCode::XMLWriteElement("Description", v);
        XMLCode::XMLWriteBlockElement("Message", v);
        XMLCode::XMLCloseTag("Report");
    }
    ASSERT_EQ(XMLCode::sharedWriter().close(), "XML File closed");

    // Every byte of the file is plain ASCII.
    for (char c : readFile("Quilvex.XML"))
        ASSERT_TRUE(static_cast<unsigned char>(c) < 128);

    QFile file(pathOf("Quilvex.XML"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    QTextStream in(&file);
    QStringList descriptions;
    QStringList messages;
    while (!in.atEnd()) {
        // Trimming removes only whitespace around the tags, so the padded value keeps its leading
        // spaces after the opening tag.
        QString line = in.readLine().trimmed();
        if (line.startsWith("<!"))
            continue;
        // The tag is the text up to and including the first '>'. A line with no '>' gives indexOf
        // -1, plus 1 is 0, so the tag is empty and the line is passed over.
        const QString tag = line.left(line.indexOf('>') + 1);
        if (tag == "<Description>") {
            descriptions << XMLCode::XMLReadValue(line);
        } else if (tag == "<Message>") {
            // The Message line is first turned into its value, and XMLReadBlock then reads on from
            // it to the closing tag.
            XMLCode::XMLReadValue(line);
            messages << XMLCode::XMLReadBlock(in, line, "</Message>");
        }
    }
    EXPECT_EQ(descriptions, values);
    EXPECT_EQ(messages, values);
}

// Each step writes the same line twice, once through a Put function and once through its Write
// twin, whose returned text builds the expected body. Three thousand steps, non-ASCII names and
// one very long value check that the file holds every line, in call order, however the writer
// gathers its output.
TEST_F(XMLFileTest, LongFilesArriveWholeWhicheverCallWritesThem)
{
    // Far more than the writer gathers before it writes, with lines of every kind.
    const QString longValue = QString(100000, u'y') + QStringLiteral("<\u00e9>");
    const QString nonAsciiName = QStringLiteral("N\u00e4me");
    QByteArray expected;
    ASSERT_EQ(XMLCode::sharedWriter().open(pathOf("Long.XML"), "", ""), "");
    for (int i = 0; i < 3000; ++i) {
        const QString value = QStringLiteral("value %1 & \"more\"").arg(i);
        const QString name = i % 7 == 0 ? nonAsciiName : QStringLiteral("Name");
        QString lines;
        switch (i % 4) {
        case 0:
            XMLCode::XMLPutElement(name, value);
            lines = XMLCode::XMLWriteElement(name, value);
            break;
        case 1:
            XMLCode::XMLPutBlockElement(name, value);
            lines = XMLCode::XMLWriteBlockElement(name, value);
            break;
        case 2:
            XMLCode::XMLPutOpenTag(name);
            lines = XMLCode::XMLOpenTag(name);
            break;
        default:
            XMLCode::XMLPutCloseTag(name);
            lines = XMLCode::XMLCloseTag(name);
        }
        // Two copies of the returned text, each ended by CR LF, because both calls wrote it.
        expected += ((lines + "\r\n") + (lines + "\r\n")).toUtf8();
        if (i == 1500) {
            XMLCode::XMLPutElement("Long", longValue);
            const QByteArray line = XMLCode::XMLWriteElement("Long", longValue).toUtf8() + "\r\n";
            expected += line + line;
        }
    }
    ASSERT_EQ(XMLCode::sharedWriter().close(), "XML File closed");
    // The expected body writes names as raw UTF-8 bytes but escapes values.
    EXPECT_TRUE(expected.contains("<N\xc3\xa4me>value 0 &amp; &quot;more&quot;</N\xc3\xa4me>\r\n"));
    EXPECT_TRUE(expected.contains("yyy&lt;&#0233;&gt;</Long>\r\n"));
    const QByteArray file = readFile("Long.XML");
    // The body starts after the header's File comment, and 5 is the length of "-->" with its CR
    // LF. With an empty root name, nothing else comes before the first element.
    const qsizetype bodyStart = file.indexOf("-->\r\n", file.indexOf("<!-- File ")) + 5;
    EXPECT_TRUE(file.mid(bodyStart) == expected);
}

// A large file is read in pieces: a line, a CR LF or a character of several bytes that a piece's
// end cuts still arrives whole, and a byte that is no UTF-8 in a later piece still makes the
// whole file read as Latin-1, the lines before it too.
TEST_F(XMLFileTest, ReadsLinesWholeAcrossThePiecesOfALargeFile)
{
    // A three-byte UTF-8 byte order mark comes before the root line. The expected lines below
    // leave it out.
    const QByteArray head = "\xEF\xBB\xBF<Root>\r\n";
    const QByteArray cut = "<V>\xE2\x82\xAC\xF0\x9F\x93\x85\xC3\xA9</V>\r\n"; // euro, calendar, e acute
    for (const bool latin1 : {false, true}) {
        // Every byte of the cut line in turn the first of a piece.
        for (qsizetype at = 0; at <= cut.size(); ++at) {
            // head is 11 bytes: 3 for the mark and 8 for "<Root>" with CR LF. So the filler line
            // ends, and the cut line starts, at kDataFilePiece - at. With at 0 the cut line opens
            // a piece, and with at equal to cut.size() the boundary falls just after its CR LF.
            const qsizetype filler = XMLCode::kDataFilePiece - head.size() - at - 9; // "<V>", "</V>\r\n"
            QByteArray bytes = head + "<V>" + QByteArray(filler, 'a') + "</V>\r\n" + cut;
            bytes +=
                "<T>" + (latin1 ? QByteArray(XMLCode::kDataFilePiece, 'b') + "\xE9" : "tail") + "</T>\r\n";
            bytes += "</Root>\r\n";
            ASSERT_EQ(bytes.indexOf(cut), XMLCode::kDataFilePiece - at);
            writeText("Pieces.XML", bytes);
            const QByteArray body = bytes.sliced(3);
            QStringList expected =
                (latin1 ? QString::fromLatin1(body) : QString::fromUtf8(body)).split(u'\n');
            expected.removeLast(); // after the last line break
            for (QString& line : expected)
                line.chop(1);
            QStringList lines;
            EXPECT_TRUE(
                XMLCode::XMLReadLines(pathOf("Pieces.XML"), [&lines](QString& line) { lines << line; }));
            EXPECT_EQ(lines, expected) << "latin1 " << latin1 << " at " << at;
        }
    }
}

TEST_F(XMLFileTest, FailedOpenReportsAndWritesNothing)
{
    const QString result = XMLCode::sharedWriter().open(pathOf("missing/folder/X.XML"), "Root", "");
    EXPECT_TRUE(result.startsWith("Error Creating File: ")) << result.toStdString();
    // After the failed open the writer stays closed and only returns the text.
    EXPECT_EQ(XMLCode::XMLWriteElement("A", "1"), "<A>1</A>");
    EXPECT_EQ(XMLCode::sharedWriter().close(), "XML already closed");
    EXPECT_FALSE(QFileInfo::exists(pathOf("missing/folder/X.XML")));
}

TEST_F(XMLFileTest, ReadOnlyFolderKeepsTheOldFile)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    writeText("ro/Data.XML", "old");
    // The folder is left readable and searchable only, so nothing can be created in it. Running
    // unprivileged keeps that permission from being bypassed.
    QFile::setPermissions(pathOf("ro"), QFile::ReadOwner | QFile::ExeOwner);
    EXPECT_TRUE(
        XMLCode::sharedWriter().open(pathOf("ro/Data.XML"), "Root", "").startsWith("Error Creating File: "));
    QFile::setPermissions(pathOf("ro"), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_EQ(readFile("ro/Data.XML"), "old");
}

TEST_F(XMLFileTest, WriteFailureKeepsTheOldFile)
{
    writeText("Data.XML", "old");
    // A file-size limit makes the writes fail part-way, as a full disk would.
    struct rlimit saved;
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    // With SIGXFSZ ignored, a write past the size limit fails with an error instead of ending the
    // process.
    auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = saved;
    // At 512 bytes, the 200 lines of 40 characters below pass the limit long before close.
    small.rlim_cur = 512;
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);

    ASSERT_EQ(XMLCode::sharedWriter().open(pathOf("Data.XML"), "Root", ""), "");
    for (int i = 0; i < 200; ++i)
        XMLCode::XMLWriteElement("Line", QString(40, u'x'));
    const QString result = XMLCode::sharedWriter().close();

    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, oldHandler);
    EXPECT_TRUE(result.startsWith("Error Saving File: ")) << result.toStdString();
    // The old content still being there shows that the failed save never replaced the file.
    EXPECT_EQ(readFile("Data.XML"), "old");
}

TEST_F(XMLFileTest, SecondOpenDropsTheUnfinishedFirst)
{
    writeText("First.XML", "old first");
    ASSERT_EQ(XMLCode::sharedWriter().open(pathOf("First.XML"), "A", ""), "");
    XMLCode::XMLWriteElement("X", "1");
    // Opening again drops the unfinished first file: it keeps its old content, and only the second
    // file is written.
    ASSERT_EQ(XMLCode::sharedWriter().open(pathOf("Second.XML"), "B", ""), "");
    EXPECT_EQ(XMLCode::sharedWriter().close(), "XML File closed");
    EXPECT_EQ(readFile("First.XML"), "old first");
    EXPECT_TRUE(readFile("Second.XML").endsWith("<B>\r\n</B>\r\n"));
}

TEST_F(XMLFileTest, PrivateFilesAreOwnerOnly)
{
    writeText("Connect.XML", "old");
    // The existing file starts out readable by group and others, so the check below shows that a
    // private save removes those bits.
    QFile::setPermissions(pathOf("Connect.XML"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup | QFile::ReadOther);
    const QString names[] = {QStringLiteral("Connect.XML"), QStringLiteral("New.XML")};
    for (const QString& name : names) {
        SCOPED_TRACE(name.toStdString());
        ASSERT_EQ(XMLCode::sharedWriter().open(pathOf(name), "Connect", "", XMLCode::FileAccess::Private),
                  "");
        ASSERT_EQ(XMLCode::sharedWriter().close(), "XML File closed");
        const QFile::Permissions others = QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                          QFile::ReadOther | QFile::WriteOther | QFile::ExeOther;
        // No group or other bit remains, and the owner can still write.
        EXPECT_EQ(QFile::permissions(pathOf(name)) & others, QFile::Permissions());
        EXPECT_TRUE(QFile::permissions(pathOf(name)) & QFile::WriteOwner);
    }
}

TEST(XMLCodeTest, ScramblesReversibly)
{
    double next = 0.0;
    // The lambda returns whatever next holds, so each case fixes the random value that the
    // scramble draws.
    XMLCode::setRandomSource([&next] { return next; });
    struct Case
    {
        const char* name;
        double random;
        QString password;
    };
    const Case cases[] = {
        {"empty", 0.5, QString()},
        {"key zero", 0.0, QStringLiteral("secret")},
        {"largest key", 0.999, QStringLiteral("pa ss&<>\"'")},
        {"non-ASCII", 0.3, QStringLiteral("p\u00e4ss\u20ac")},
        {"shift over the surrogate range", 0.999,
         QStringLiteral("\ud7ff\ud7fa") + QString::fromUtf8("\xF0\x9F\x98\x80")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        next = c.random;
        const QString scrambled = XMLCode::ScramblePassword(c.password);
        // The scrambled text has two code points for each code point of the password, plus one.
        // Counting in code points makes a surrogate pair count once.
        EXPECT_EQ(scrambled.toUcs4().size(), 2 * c.password.toUcs4().size() + 1);
        EXPECT_EQ(XMLCode::UnscramblePassword(scrambled), c.password);
        // The stored form survives the XML escaping.
        EXPECT_EQ(readValue(QStringLiteral("<P>") + XMLCode::XMLEscape(scrambled) + QStringLiteral("</P>")),
                  scrambled);
    }
    // An empty function is passed, so later scrambles stop reading next. The 50 round trips must
    // then hold for whatever value each one draws.
    XMLCode::setRandomSource({});
    EXPECT_EQ(XMLCode::UnscramblePassword(QString()), QString());
    for (int i = 0; i < 50; ++i)
        EXPECT_EQ(XMLCode::UnscramblePassword(XMLCode::ScramblePassword("Abc123!")), "Abc123!");
}
