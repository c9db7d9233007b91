/*
 * Checks the text file rules and the list file writer built on them. decode picks an encoding from
 * the bytes (ASCII, UTF-8 with or without a byte order mark, otherwise Windows-1252), and encode
 * writes text back in that encoding, reporting a switch to UTF-8 with a mark when a character does
 * not fit Windows-1252. split breaks text into lines and keeps each line's own break, and compose
 * rebuilds text from edited pieces against that split form. The list file tests drive
 * ListFile::loadEntries and writeEntries through a real file, passing one Text form from the load
 * to every later save.
 */
#include "TestSupport.h"

#include "store/ListFile.h"
#include "store/TextFile.h"

namespace {

using TextFile::Encoding;
using namespace Qt::StringLiterals;

// Adds nothing to ProgramFolderTest; the list file tests below use its writeText, pathOf and
// readFile helpers on a scratch folder.
class TextFileTest : public ProgramFolderTest
{
};

TEST(TextFileRuleTest, ValidUtf8IsUtf8AndAnythingElseWindows1252)
{
    struct Case
    {
        const char* name;
        QByteArray bytes;
        Encoding encoding;
        QString text;
    };
    // Each row gives the bytes, the encoding decode must report and the text. In the last three
    // rows, a mark before non-UTF-8 bytes, an encoded surrogate and an overlong form all fail as
    // UTF-8, so every byte is read as its own Windows-1252 character; in the surrogate row, byte
    // 0x80 becomes U+20AC.
    const Case cases[] = {
        {"ascii", "plain\r\n", Encoding::Ascii, "plain\r\n"},
        {"utf-8", "M\xc3\xbcller", Encoding::Utf8, u"M\u00fcller"_s},
        {"utf-8 with a byte order mark",
         "\xef\xbb\xbf"
         "caf\xc3\xa9",
         Encoding::Utf8WithBom, u"caf\u00e9"_s},
        {"byte order mark alone", "\xef\xbb\xbf", Encoding::Utf8WithBom, ""},
        {"windows-1252", "M\xfcller \x80\x96", Encoding::Windows1252, u"M\u00fcller \u20ac\u2013"_s},
        {"bytes windows-1252 leaves undefined", "\x81\x8d\x8f\x90\x9d", Encoding::Windows1252,
         u"\u0081\u008d\u008f\u0090\u009d"_s},
        {"a mark before text that is no utf-8", "\xef\xbb\xbf\xfc", Encoding::Windows1252,
         u"\u00ef\u00bb\u00bf\u00fc"_s},
        {"an encoded surrogate is no utf-8", "\xed\xa0\x80", Encoding::Windows1252, u"\u00ed\u00a0\u20ac"_s},
        {"an overlong form is no utf-8", "\xc0\xaf", Encoding::Windows1252, u"\u00c0\u00af"_s},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The out value is preset to Ascii, so in every row but the ascii one the check below
        // passes only if decode writes it.
        Encoding encoding = Encoding::Ascii;
        EXPECT_EQ(TextFile::decode(c.bytes, &encoding), c.text);
        EXPECT_EQ(encoding, c.encoding);
        // Written back as read, byte for byte (the mark is written for a file that had one).
        const QByteArray mark =
            c.encoding == Encoding::Utf8WithBom ? QByteArray("\xef\xbb\xbf") : QByteArray();
        Encoding written = Encoding::Ascii;
        // Every Utf8WithBom row already begins with the mark, and any row starts with an empty
        // mark, so each row expects its input bytes back unchanged.
        EXPECT_EQ(TextFile::encode(c.text, encoding, &written),
                  c.bytes.startsWith(mark) ? c.bytes : mark + c.bytes);
        // For each row, the decoded text fits the encoding it was read in, so encode reports that
        // same encoding.
        EXPECT_EQ(written, encoding);
    }
    // Every byte has a character of its own, so any file reads and writes back whole.
    QByteArray all;
    // All 256 byte values in order; 0x80 on its own is not valid UTF-8, so decode must fall back
    // to Windows-1252.
    for (int byte = 0; byte < 256; ++byte)
        all += char(byte);
    Encoding encoding = Encoding::Ascii;
    const QString text = TextFile::decode(all, &encoding);
    EXPECT_EQ(encoding, Encoding::Windows1252);
    // Bytes Windows-1252 leaves undefined must still map to a character of their own rather than
    // U+FFFD, or encoding the text would not give back all 256 bytes.
    EXPECT_FALSE(text.contains(QChar::ReplacementCharacter));
    EXPECT_EQ(TextFile::encode(text, encoding), all);
}

// A file read as Windows-1252, and a new one, stay Windows-1252 while their text fits it.
TEST(TextFileRuleTest, CharactersWindows1252CannotHoldAreWrittenAsUtf8WithAMark)
{
    // A new file and a Windows-1252 file follow the same rule: text that fits stays single-byte.
    for (Encoding encoding : {Encoding::New, Encoding::Windows1252}) {
        Encoding written = encoding;
        // U+20AC is written as 0x80 and U+00E9 as 0xE9, and becameUtf8 stays false.
        EXPECT_EQ(TextFile::encode(u"\u20ac caf\u00e9"_s, encoding, &written), QByteArray("\x80 caf\xe9"));
        EXPECT_EQ(written, Encoding::Windows1252);
        EXPECT_FALSE(TextFile::becameUtf8(encoding, written));
        // U+0100 has no Windows-1252 byte, so the whole text, é included, goes out as UTF-8 after
        // the mark, and becameUtf8 tells the caller the file's encoding changed.
        EXPECT_EQ(TextFile::encode(u"\u0100 \u00e9"_s, encoding, &written),
                  QByteArray("\xef\xbb\xbf\xc4\x80 \xc3\xa9"));
        EXPECT_EQ(written, Encoding::Utf8WithBom);
        EXPECT_TRUE(TextFile::becameUtf8(encoding, written));
    }
    Encoding written = Encoding::New;
    // Pure ASCII text in a new file is reported as Ascii rather than Windows1252, matching what
    // decode says when the file is read again.
    EXPECT_EQ(TextFile::encode("plain", Encoding::New, &written), QByteArray("plain"));
    EXPECT_EQ(written, Encoding::Ascii) << "as the file reads back";
    // Byte 0x80 stands for U+20AC, so the code point U+0080 has no byte at all.
    EXPECT_FALSE(TextFile::fitsWindows1252(u"\u0080"_s)) << "no byte stands for it";
    // U+0081 fits because an undefined byte maps to its own code point; U+0178 fits through one of
    // the bytes 0x80 to 0x9F.
    EXPECT_TRUE(TextFile::fitsWindows1252(u"\u0081\u00ff\u0178"_s));
}

// A file of nothing beyond ASCII is UTF-8 as well: what is added to it is written as UTF-8,
// without a mark, and never turns it into Windows-1252.
TEST(TextFileRuleTest, AnAsciiFileStaysUtf8)
{
    Encoding encoding = Encoding::New;
    const QString text = TextFile::decode("plain\r\n", &encoding);
    ASSERT_EQ(encoding, Encoding::Ascii);
    Encoding written = encoding;
    // The added é and Ł are written as UTF-8 without a mark; becameUtf8 is false because Ascii
    // already counts as UTF-8.
    EXPECT_EQ(TextFile::encode(text + u" caf\u00e9 \u0141"_s, encoding, &written),
              QByteArray("plain\r\n caf\xc3\xa9 \xc5\x81"));
    EXPECT_EQ(written, Encoding::Utf8);
    EXPECT_FALSE(TextFile::becameUtf8(encoding, written)) << "it was UTF-8 already";
    // Once the text is pure ASCII again, written goes back to Ascii.
    EXPECT_EQ(TextFile::encode(text, encoding, &written), QByteArray("plain\r\n"));
    EXPECT_EQ(written, Encoding::Ascii);
}

TEST(TextFileRuleTest, LinesAndTheirEnds)
{
    struct Case
    {
        const char* name;
        QString text;
        QStringList lines;
        QStringList breaks;
        QString newLineEnd;
    };
    // A trailing break makes no extra empty line ("a\nb\n" gives two lines), while a lone "\r\n"
    // is one empty line, and "\r" before "\r\n" is two breaks. With no breaks, or mixed ones as in
    // these rows, newLineEnd is "\r\n"; the all-"\n" row gives "\n".
    const Case cases[] = {
        {"empty", "", {}, {}, "\r\n"},
        {"one line without an end", "a", {"a"}, {}, "\r\n"},
        {"one line end", "\r\n", {""}, {"\r\n"}, "\r\n"},
        {"lf", "a\nb\n", {"a", "b"}, {"\n", "\n"}, "\n"},
        {"mixed, cr alone too", "a\r\nb\nc\rd", {"a", "b", "c", "d"}, {"\r\n", "\n", "\r"}, "\r\n"},
        {"cr before cr lf", "a\r\r\nb", {"a", "", "b"}, {"\r", "\r\n"}, "\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const TextFile::Text text = TextFile::split(c.text, Encoding::Ascii);
        EXPECT_EQ(text.lines(), c.lines);
        EXPECT_EQ(text.breaks, c.breaks);
        EXPECT_EQ(text.newLineEnd(), c.newLineEnd);
        // Composing the unedited pieces against their own form rebuilds the text exactly, whether
        // or not it had a final break.
        EXPECT_EQ(TextFile::compose(text.pieces, text), c.text);
    }
}

TEST(TextFileRuleTest, AnEditChangesOnlyTheEditedLines)
{
    // The original mixes "\r\n", "\n", "\r" and "\n" breaks and has no final break.
    const TextFile::Text was = TextFile::split("a\r\nb\nc\rd\ne", Encoding::Ascii);
    struct Case
    {
        const char* name;
        QStringList pieces;
        QString text;
    };
    // Each unchanged line keeps its old break, and in every row the last line still has no break.
    // Removing b also drops b's "\n", so a keeps "\r\n"; the inserted and appended lines get "\n"
    // here.
    const Case cases[] = {
        {"one line changed", {"a", "B", "c", "d", "e"}, "a\r\nB\nc\rd\ne"},
        {"two lines changed", {"A", "b", "c", "D", "e"}, "A\r\nb\nc\rD\ne"},
        {"a line inserted", {"a", "b", "new", "c", "d", "e"}, "a\r\nb\nnew\nc\rd\ne"},
        {"a line removed", {"a", "c", "d", "e"}, "a\r\nc\rd\ne"},
        {"first changed and one added at the end", {"A", "b", "c", "d", "e", "f"}, "A\r\nb\nc\rd\ne\nf"},
        {"all replaced by fewer", {"x", "y"}, "x\ny"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(TextFile::compose(c.pieces, was), c.text);
    }
}

// The list file writer: each file loaded and saved unchanged keeps every byte; an edit (the first
// entry changed, one entry added at the end) changes only those entries' bytes.
TEST_F(TextFileTest, ListFilesRoundTripByteForByte)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        QStringList entries;
        QByteArray edited;
    };
    // Each row gives the file's bytes, the entries loaded from it, and the bytes after the first
    // entry becomes Zoë and "new" is appended. Windows-1252 files write ë as the single byte 0xEB.
    // ASCII and empty files write it as UTF-8 without a mark. The mixed file without a final break
    // gains "\r\n" after d once an entry follows it.
    const Case cases[] = {
        {"utf-8, cr lf",
         "M\xc3\xbcller@x.de\r\nb@x.de\r\n",
         {u"M\u00fcller@x.de"_s, "b@x.de"},
         "Zo\xc3\xab@x.de\r\nb@x.de\r\nnew\r\n"},
        {"utf-8 with a mark, lf",
         "\xef\xbb\xbf"
         "M\xc3\xbcller@x.de\nb@x.de\n",
         {u"M\u00fcller@x.de"_s, "b@x.de"},
         "\xef\xbb\xbf"
         "Zo\xc3\xab@x.de\nb@x.de\nnew\n"},
        {"windows-1252, cr lf",
         "M\xfcller@x.de\r\n\x80 b@x.de\r\n",
         {u"M\u00fcller@x.de"_s, u"\u20ac b@x.de"_s},
         "Zo\xeb@x.de\r\n\x80 b@x.de\r\nnew\r\n"},
        {"windows-1252, lf",
         "M\xfcller@x.de\nb@x.de\n",
         {u"M\u00fcller@x.de"_s, "b@x.de"},
         "Zo\xeb@x.de\nb@x.de\nnew\n"},
        {"mixed, no final line end",
         "a\r\nb\nc\rd",
         {"a", "b", "c", "d"},
         "Zo\xc3\xab@x.de\r\nb\nc\rd\r\nnew\r\n"},
        {"ascii, cr lf", "a\r\n\r\nb\r\n", {"a", "", "b"}, "Zo\xc3\xab@x.de\r\n\r\nb\r\nnew\r\n"},
        {"empty", "", {}, "Zo\xc3\xab@x.de\r\nnew\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText("l.lst", c.file);
        QStringList entries;
        TextFile::Text form;
        // The form records the file's encoding and breaks, for the saves below to follow.
        ASSERT_TRUE(ListFile::loadEntries(pathOf("l.lst"), &entries, &form));
        EXPECT_EQ(entries, c.entries);
        QString error;
        ASSERT_TRUE(ListFile::writeEntries(pathOf("l.lst"), entries, &error, &form)) << error.toStdString();
        // Saving the unchanged entries with that form must give back every byte of the file.
        EXPECT_EQ(readFile("l.lst"), c.file);

        // The empty file has no entry to change, so one is added first to make entries[0] exist.
        if (entries.isEmpty())
            entries.append(QString());
        entries[0] = u"Zo\u00eb@x.de"_s;
        entries.append("new");
        ASSERT_TRUE(ListFile::writeEntries(pathOf("l.lst"), entries, &error, &form));
        EXPECT_EQ(readFile("l.lst"), c.edited);
        // What was written is what a later save starts from.
        ASSERT_TRUE(ListFile::writeEntries(pathOf("l.lst"), entries, &error, &form));
        EXPECT_EQ(readFile("l.lst"), c.edited);
    }
}

TEST_F(TextFileTest, NewListsAreWindows1252WithCrLfUnlessACharacterDoesNotFit)
{
    TextFile::Text form;
    QString error;
    // An empty form is treated as a new list: Windows-1252, and "\r\n" after every entry, the last
    // empty one included.
    ASSERT_TRUE(ListFile::writeEntries(pathOf("n.lst"), {u"Fran\u00e7ois@x.fr"_s, ""}, &error, &form));
    EXPECT_EQ(readFile("n.lst"), QByteArray("Fran\xe7ois@x.fr\r\n\r\n"));
    EXPECT_EQ(form.encoding, Encoding::Windows1252);
    // Saved again, it stays as it was written.
    ASSERT_TRUE(
        ListFile::writeEntries(pathOf("n.lst"), {u"Fran\u00e7ois@x.fr"_s, u"Zo\u00eb"_s}, &error, &form));
    EXPECT_EQ(readFile("n.lst"), QByteArray("Fran\xe7ois@x.fr\r\nZo\xeb\r\n"));

    // Ł does not fit Windows-1252, so the file is rewritten as UTF-8 with a mark, and the form's
    // encoding is updated to match.
    ASSERT_TRUE(ListFile::writeEntries(pathOf("n.lst"), {u"\u0141ukasz@x.pl"_s}, &error, &form));
    EXPECT_EQ(readFile("n.lst"), QByteArray("\xef\xbb\xbf\xc5\x81ukasz@x.pl\r\n"));
    EXPECT_EQ(form.encoding, Encoding::Utf8WithBom) << "the caller says so";

    // Without a form (the engine's callers), the same as a new list.
    ASSERT_TRUE(ListFile::writeEntries(pathOf("n.lst"), {u"\u00e9"_s}));
    EXPECT_EQ(readFile("n.lst"), QByteArray("\xe9\r\n"));
}

TEST_F(TextFileTest, AnEntryHoldingALineBreakIsNeverWritten)
{
    writeText("l.lst", "kept\r\n");
    // A "\n", a "\r" or a "\r\n" inside any entry makes the write fail, name the entry by its
    // 1-based number, and leave the file's old bytes in place.
    for (const char* entry : {"a\nb", "a\rb", "a\r\n"}) {
        SCOPED_TRACE(entry);
        QString error;
        EXPECT_FALSE(ListFile::writeEntries(pathOf("l.lst"), {"x", QString::fromLatin1(entry)}, &error));
        EXPECT_EQ(error, QStringLiteral("Entry 2 holds a line break."));
        EXPECT_EQ(readFile("l.lst"), QByteArray("kept\r\n"));
    }
}

} // namespace
