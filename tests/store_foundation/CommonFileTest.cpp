/*
 * Checks CommonFile helpers: splitting paths that use backslash or slash separators, changing an
 * extension, finding a list item with a fallback index, stripping quotes, conditional replacing,
 * date text, reading a text file and looking up an ODBC data source. ReadTextFile runs against the
 * scratch folder from ProgramFolderTest. OdbcDsnExists reads ini files named by environment
 * variables that the test sets and then restores.
 */
#include "store/CommonFile.h"

#include "TestSupport.h"

#include <QFile>
#include <QTemporaryDir>

TEST(CommonFileTest, PathPieces)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* title;
        const char* fileName;
        const char* folder;
    };
    // Only the last dot of the file name counts, so Sales.tar.gz gives gz and the title Sales.tar,
    // while a dot in a folder name is never an extension. Without an extension the title is empty
    // too. A path with no separator is returned as its own folder, and a trailing separator gives
    // an empty file name and the folder without that separator.
    const Case cases[] = {
        {"C:\\Reports\\Sales.rpt", "rpt", "Sales", "Sales.rpt", "C:\\Reports"},
        {"/srv/reports/Sales.rpt", "rpt", "Sales", "Sales.rpt", "/srv/reports"},
        {"Sales.rpt", "rpt", "Sales", "Sales.rpt", "Sales.rpt"},
        {"C:\\Sales.rpt", "rpt", "Sales", "Sales.rpt", "C:"},
        {"C:\\Reports\\Sales", "", "", "Sales", "C:\\Reports"},
        {"C:\\Re.ports\\Sales", "", "", "Sales", "C:\\Re.ports"},
        {"/srv/Out.d/Sales", "", "", "Sales", "/srv/Out.d"},
        {"C:\\Re.ports/Sales.tar.gz", "gz", "Sales.tar", "Sales.tar.gz", "C:\\Re.ports"},
        {"mixed/one\\two.txt", "txt", "two", "two.txt", "mixed/one"},
        {"Folder\\", "", "", "", "Folder"},
        {"", "", "", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        const QString path = QString::fromUtf8(c.path);
        EXPECT_EQ(CommonFile::GetFileExtension(path), QString::fromUtf8(c.extension));
        EXPECT_EQ(CommonFile::GetFileTitle(path), QString::fromUtf8(c.title));
        EXPECT_EQ(CommonFile::GetFileName(path), QString::fromUtf8(c.fileName));
        EXPECT_EQ(CommonFile::GetFolderName(path), QString::fromUtf8(c.folder));
    }
}

TEST(CommonFileTest, ChangeFileExtension)
{
    struct Case
    {
        const char* path;
        const char* extension;
        const char* result;
    };
    // A missing extension is added, an empty new extension leaves the path unchanged, an empty
    // path stays empty, and a trailing dot is replaced rather than doubled ("report." gives
    // "report.csv").
    const Case cases[] = {
        {"C:\\Out\\Sales.rpt", "pdf", "C:\\Out\\Sales.pdf"},
        {"C:\\Out\\Sales", "pdf", "C:\\Out\\Sales.pdf"},
        {"C:\\Out\\Sales.rpt", "", "C:\\Out\\Sales.rpt"},
        {"", "pdf", ""},
        {"/data/Out.d/Sales", "pdf", "/data/Out.d/Sales.pdf"},
        {"C:\\Out.d\\Sales", "xls", "C:\\Out.d\\Sales.xls"},
        {"report.", "csv", "report.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(CommonFile::ChangeFileExtension(QString::fromUtf8(c.path), QString::fromUtf8(c.extension)),
                  QString::fromUtf8(c.result));
    }
}

TEST(CommonFileTest, TextHelpers)
{
    // FindListItem returns the index of the first exact, case-sensitive match, or the given
    // default (-1 and 5 here) when nothing matches.
    EXPECT_EQ(CommonFile::FindListItem({}, "a", 0), -1);
    EXPECT_EQ(CommonFile::FindListItem({"a", "b", "b"}, "b", 0), 1);
    EXPECT_EQ(CommonFile::FindListItem({"a", "b"}, "B", 5), 5);

    struct Case
    {
        const char* text;
        const char* stripped;
    };
    // Quotes are removed only when they sit at both ends; one at a single end, or a lone quote, is
    // kept as it is.
    const Case quotes[] = {
        {"\"\"", ""}, {"\"abc\"", "abc"}, {"\"abc", "\"abc"}, {"abc\"", "abc\""}, {"\"", "\""}, {"", ""},
    };
    for (const Case& c : quotes) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(CommonFile::StripQuotes(QString::fromUtf8(c.text)), QString::fromUtf8(c.stripped));
    }

    EXPECT_EQ(CommonFile::ReplaceIfSet("a-b-c", "-", "+"), "a+b+c");
    // An empty search text leaves the text unchanged.
    EXPECT_EQ(CommonFile::ReplaceIfSet("abc", "", "+"), "abc");
    EXPECT_EQ(CommonFile::ReplaceIfSet("", "a", "+"), "");
    EXPECT_FALSE(CommonFile::GetComputerNameText().isEmpty());
}

TEST(CommonFileTest, DateTexts)
{
    // Day and month as two digits and a month name, a four-digit year, and a 24-hour time with the
    // seconds dropped: 09:30:59 is shown as 09:30.
    const QxDate d = QxDate::fromParts(2007, 3, 5, 9, 30, 59);
    EXPECT_EQ(CommonFile::FormatDateText(d), "05-Mar-2007");
    EXPECT_EQ(CommonFile::FormatDateTimeText(d), "05-Mar-2007 09:30");
    EXPECT_EQ(CommonFile::FormatDateTimeText(QxDate::fromParts(2026, 12, 31, 23, 5)), "31-Dec-2026 23:05");
}

class ReadTextFileTest : public ProgramFolderTest
{
};

TEST_F(ReadTextFileTest, JoinsLinesWithCrLf)
{
    struct Case
    {
        const char* name;
        QByteArray content;
        QString text;
    };
    // Lines are joined with "\r\n" and the final break is dropped, so a file holding only "\r\n"
    // reads as empty; UTF-8 bytes are decoded.
    const Case cases[] = {
        {"empty file", "", ""},
        {"one empty line", "\r\n", ""},
        {"unix lines", "a\nb\n", "a\r\nb"},
        {"windows lines without last break", "a\r\nb", "a\r\nb"},
        {"blank line inside", "a\r\n\r\nb\r\n", "a\r\n\r\nb"},
        {"UTF-8",
         "Gr\xc3\xbc\xc3\x9f"
         "e\n",
         QStringLiteral("Gr\u00fc\u00dfe")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText("t.txt", c.content);
        EXPECT_EQ(CommonFile::ReadTextFile(pathOf("t.txt")), c.text);
    }
    // An empty path and a missing file both read as empty text.
    EXPECT_EQ(CommonFile::ReadTextFile(""), "");
    EXPECT_EQ(CommonFile::ReadTextFile(pathOf("missing.txt")), "");
}

TEST(OdbcDsnTest, FindsDataSourcesByExactName)
{
    const QString driver = QStringLiteral("/usr/lib/x86_64-linux-gnu/odbc/libsqlite3odbc.so");
    if (!QFile::exists(driver))
        GTEST_SKIP() << "SQLite ODBC driver not installed";
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    QFile ini(dir.filePath("odbc.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly));
    // odbc.ini names two sources, one with a space in its name.
    ini.write("[QxSales]\nDescription=Sales data\nDriver=" + driver.toUtf8() + "\nDatabase=" +
              dir.filePath("sales.db").toUtf8() + "\n\n[Other DSN]\nDriver=" + driver.toUtf8() + "\n");
    ini.close();
    // An empty odbcinst.ini, with ODBCSYSINI pointing at its folder, keeps system ODBC settings
    // out of the lookup.
    QFile(dir.filePath("odbcinst.ini")).open(QIODevice::WriteOnly);
    const QByteArray oldSys = qgetenv("ODBCSYSINI");
    const QByteArray oldIni = qgetenv("ODBCINI");
    qputenv("ODBCSYSINI", dir.path().toUtf8());
    qputenv("ODBCINI", dir.filePath("odbc.ini").toUtf8());

    struct Case
    {
        const char* name;
        bool exists;
    };
    // Names match only exactly: a different case or a prefix is not found, and neither is an empty
    // name.
    const Case cases[] = {
        {"QxSales", true}, {"Other DSN", true}, {"qxsales", false}, {"QxSale", false}, {"", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(CommonFile::OdbcDsnExists(QString::fromUtf8(c.name)), c.exists);
    }

    // A null old value means the variable was unset, so it is unset again rather than set to
    // empty.
    const auto restore = [](const char* name, const QByteArray& old) {
        if (old.isNull())
            qunsetenv(name);
        else
            qputenv(name, old);
    };
    restore("ODBCSYSINI", oldSys);
    restore("ODBCINI", oldIni);
}
