/*
 * Tests how list files in the program folder are read as lines, entries and comma-separated items,
 * and how list file names are resolved against that folder. Each fixture test writes or copies
 * files into the folder that ProgramFolderTest provides and reads them back through ListFile.
 * readLines and readEntries report success as a bool and fill an output list. readItems returns an
 * empty list when the file is missing.
 */
#include "TestSupport.h"

#include "platform/ProgramFolder.h"
#include "store/ListFile.h"

#include <QDir>

namespace {

class ListFileTest : public ProgramFolderTest
{
};

TEST_F(ListFileTest, LinesKeepEmptyEntriesAndDropTheLastLineEnd)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        QStringList lines;
    };
    // The cases cover CRLF and LF line ends, a last line without an end, empty lines inside the
    // file, a leading byte order mark that must not reach the first line, and UTF-8 text decoded
    // to one character.
    const Case cases[] = {
        {"empty file", "", {}},
        {"crlf ends", "a\r\nb\r\n", {"a", "b"}},
        {"no final line end", "a\r\nb", {"a", "b"}},
        {"empty line inside", "a\r\n\r\nb\r\n", {"a", "", "b"}},
        {"lf only", "a\n\nb\n", {"a", "", "b"}},
        {"byte order mark",
         "\xef\xbb\xbf"
         "x\r\n",
         {"x"}},
        {"utf-8 text", "J\xc3\xb6rg\r\n", {QString::fromUtf8("J\xc3\xb6rg")}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case overwrites the same file, so each read sees only that case's content.
        writeText("l.lst", c.content);
        // Starting from a non-empty list shows that readLines replaces the contents rather than
        // appending; the empty file case then expects no lines at all.
        QStringList lines{"stale"};
        ASSERT_TRUE(ListFile::readLines(pathOf("l.lst"), &lines));
        EXPECT_EQ(lines, c.lines);
    }
    QStringList none;
    // A missing file makes readLines return false.
    EXPECT_FALSE(ListFile::readLines(pathOf("missing.lst"), &none));
}

TEST_F(ListFileTest, EntriesLoseEnclosingQuotes)
{
    copyData("store_calendar/recipients.lst");
    QStringList all;
    ASSERT_TRUE(ListFile::readEntries(pathOf("recipients.lst"), &all));
    // Enclosing quotes are removed but a lone quote stays as it is, and by default empty and
    // blank-only entries are kept.
    EXPECT_EQ(all, (QStringList{"a@x.org", "", "b@x.org", "   ", "\"", "c@x.org, d@x.org"}));
    QStringList kept;
    // With the third argument true, empty and blank-only entries are left out, so "" and "   "
    // drop out of the list above.
    ASSERT_TRUE(ListFile::readEntries(pathOf("recipients.lst"), &kept, true));
    EXPECT_EQ(kept, (QStringList{"a@x.org", "b@x.org", "\"", "c@x.org, d@x.org"}));
}

TEST_F(ListFileTest, ItemsSplitAtCommasOutsideQuotes)
{
    struct Case
    {
        const char* name;
        QString line;
        QStringList items;
    };
    // Commas inside quotes do not split, and blanks and tabs around an item are trimmed. Text
    // after a closing quote up to the next comma is dropped, an unclosed quote runs to the end of
    // the line, and empty items are never returned.
    const Case cases[] = {
        {"one date", "05-Mar-2006", {"05-Mar-2006"}},
        {"two dates", "05-Mar-2006, 06-Mar-2006", {"05-Mar-2006", "06-Mar-2006"}},
        {"blanks around", "  a  ,\tb ", {"a", "b"}},
        {"quoted comma", "\"a, b\",c", {"a, b", "c"}},
        {"text after closing quote", "\"a\" x,c", {"a", "c"}},
        {"unclosed quote", "\"a, b", {"a, b"}},
        {"lone quote", "\"", {}},
        {"empty fields", ",,a,", {"a"}},
        {"blank line", "   ", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(ListFile::splitItems(c.line), c.items);
    }
}

TEST_F(ListFileTest, ItemsOfAFileInOrder)
{
    copyData("store_calendar/holiday.lst");
    // Text that is not a date comes back as an item too, so no date check happens here, and items
    // keep their file order.
    EXPECT_EQ(
        ListFile::readItems(pathOf("holiday.lst")),
        (QStringList{"05-Mar-2007", "12-Mar-2007, comment", "not a date", "09-Mar-2007", "13-Mar-2007"}));
    EXPECT_TRUE(ListFile::readItems(pathOf("missing.lst")).isEmpty());
}

TEST_F(ListFileTest, NamesWithoutFolderAreInTheProgramFolder)
{
    writeText("Holiday.LST", "x\r\n");
    // A bare name is matched against the program folder's files without regard to letter case and
    // returns the file's own spelling; a name with no match is placed in the folder as given.
    EXPECT_EQ(ListFile::completeName("holiday.lst"), pathOf("Holiday.LST"));
    EXPECT_EQ(ListFile::completeName("new.lst"), pathOf("new.lst"));
    EXPECT_EQ(ListFile::completeName(pathOf("holiday.lst")), pathOf("Holiday.LST"));
    // Backslashes in a path become slashes, and an empty name stays empty.
    EXPECT_EQ(ListFile::completeName("/tmp\\x.lst"), QStringLiteral("/tmp/x.lst"));
    EXPECT_EQ(ListFile::completeName(QString()), QString());

    QDir(folder()).mkdir("Lists");
    writeText("Lists/Dates.lst", "x\r\n");
    // The folder part of a relative name matches regardless of case too.
    EXPECT_EQ(ListFile::completeName("lists\\dates.lst"), pathOf("Lists/Dates.lst"));
    EXPECT_TRUE(ListFile::isRelativeName("lists/dates.lst"));
    EXPECT_FALSE(ListFile::isRelativeName("/tmp/x.lst"));
    // A drive-letter path counts as absolute, and an empty name is not relative.
    EXPECT_FALSE(ListFile::isRelativeName("C:\\Lists\\x.lst"));
    EXPECT_FALSE(ListFile::isRelativeName(""));
}

} // namespace
