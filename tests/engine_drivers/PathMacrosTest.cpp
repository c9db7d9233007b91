/*
 * Tests how percent codes in output paths are expanded and how the folders of a path are made.
 * expandCodes is checked against a fixed moment and collection text. ExpandPathMacros uses the
 * clock set by setNow and also creates the folders. foldersOf lists which folders a path needs.
 * The fixture pins a US English locale and clears the shared collection name before and after each
 * test.
 */
#include "engine/PathMacros.h"
#include "engine/RunContext.h"

#include "TestSupport.h"

#include <QDir>
#include <QFileInfo>
#include <QLocale>

namespace {

class PathMacrosTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Month and day names such as "December" and "Sun" come from the default locale, so it is
        // pinned.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
        // CollectionName is shared state, so it is cleared to stop a %c value leaking between
        // tests.
        basQuilvex7::CollectionName.clear();
    }
    void TearDown() override
    {
        basQuilvex7::CollectionName.clear();
        QLocale::setDefault(QLocale::system());
        ProgramFolderTest::TearDown();
    }
};

TEST_F(PathMacrosTest, EveryCodeOnAFixedMoment)
{
    // Sunday 13 December 2026, 07:05:09
    const QxDate now = QxDate::fromParts(2026, 12, 13, 7, 5, 9);
    struct Case
    {
        char letter;
        const char* value;
    };
    // Each code is tested in both letter cases. %q is the previous month and %p the current one,
    // %n is the full timestamp, and %c is the collection text.
    const Case cases[] = {
        {'a', "December"}, {'b', "Dec"},    {'c', "North"}, {'d', "13-Dec-2026"},    {'e', "13"},
        {'f', "Sun"},      {'h', "07"},     {'m', "12"},    {'n', "20261213070509"}, {'p', "202612"},
        {'q', "202611"},   {'s', "070509"}, {'t', "0705"},  {'u', "13_Dec_2026"},    {'y', "20261213"},
        {'z', "2026"},
    };
    for (const Case& c : cases) {
        for (bool upper : {false, true}) {
            QChar letter = upper ? QChar(c.letter).toUpper() : QChar(c.letter);
            SCOPED_TRACE(QString(letter).toStdString());
            // The code appears twice, so the check covers every occurrence being replaced, e.g.
            // "x%a-%a" becomes "xDecember-December".
            QString path = QStringLiteral("x%1-%1").arg(QStringLiteral("%") + letter);
            EXPECT_EQ(PathMacros::expandCodes(path, now, QStringLiteral("North")),
                      QStringLiteral("x%1-%1").arg(QString::fromUtf8(c.value)));
        }
    }
}

TEST_F(PathMacrosTest, PreviousMonthAndOtherSequences)
{
    struct Case
    {
        const char* name;
        QxDate now;
        const char* path;
        const char* collection;
        const char* expected;
    };
    // %q steps back a whole month without day overflow: 31 March gives 202602, and January gives
    // December of the previous year. An unknown code or a lone % is left as it is, and "%%z" keeps
    // the first % and expands %z. Collection text is itself expanded.
    const Case cases[] = {
        {"q in January", QxDate::fromParts(2027, 1, 15), "%q %p", "", "202612 202701"},
        {"q on the 31st", QxDate::fromParts(2026, 3, 31), "%Q", "", "202602"},
        {"q in a leap year March", QxDate::fromParts(2024, 3, 30), "%q", "", "202402"},
        {"leap day", QxDate::fromParts(2024, 2, 29, 23, 59, 58), "%d %n", "", "29-Feb-2024 20240229235958"},
        {"unknown codes stay", QxDate::fromParts(2026, 12, 13), "a%x b% c%%z", "", "a%x b% c%2026"},
        {"no collection", QxDate::fromParts(2026, 12, 13), "r%c.pdf", "", "r.pdf"},
        {"collection text is expanded further", QxDate::fromParts(2026, 12, 13), "%c", "R-%y", "R-20261213"},
        {"no percent", QxDate::fromParts(2026, 12, 13), "C:\\Out\\a.pdf", "X", "C:\\Out\\a.pdf"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathMacros::expandCodes(QString::fromUtf8(c.path), c.now, QString::fromUtf8(c.collection)),
                  QString::fromUtf8(c.expected));
    }
}

TEST_F(PathMacrosTest, ExpandsWithTheClockAndMakesTheFolders)
{
    // Fixes the clock that ExpandPathMacros reads.
    setNow(2026, 12, 13, 10, 0);
    const QString path = folder() + QStringLiteral("/Reports/%Z/%p/sales-%e.pdf");
    EXPECT_EQ(basQuilvex7::ExpandPathMacros(path),
              folder() + QStringLiteral("/Reports/2026/202612/sales-13.pdf"));
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Reports/2026/202612"))).isDir());
    // Only the folders are made; the file itself is not created.
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Reports/2026/202612/sales-13.pdf"))));

    // No codes: the path is kept, its folders are still made (with either separator).
    const QString plain = folder() + QStringLiteral("\\Plain\\Deeper/out.csv");
    // The returned path keeps its backslashes as given, even though both separators are split when
    // making folders.
    EXPECT_EQ(basQuilvex7::ExpandPathMacros(plain), plain);
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Plain/Deeper"))).isDir());
}

TEST_F(PathMacrosTest, FolderThatCannotBeMadeIsAnError)
{
    writeText(QStringLiteral("blocker"), "a file, not a folder");
    // A regular file in the way makes folder creation throw.
    EXPECT_ANY_THROW(basQuilvex7::MakeFolderPath(pathOf(QStringLiteral("blocker/sub/x.pdf"))));
}

TEST(PathFoldersTest, FoldersOfPaths)
{
    struct Case
    {
        const char* name;
        const char* path;
        QStringList expected;
    };
    // Folders come back with forward slashes, one per ancestor below the root in order, without
    // the file part. A network path starts below server and share, and a file in a drive root
    // needs no folder.
    const Case cases[] = {
        {"network path skips server and share",
         "\\\\srv\\share\\Out\\20261213\\r.pdf",
         {"//srv/share/Out", "//srv/share/Out/20261213"}},
        {"network path without file part", "\\\\srv\\share", {}},
        {"file in a drive root", "C:\\r.pdf", {}},
        {"drive path", "C:\\Reports\\2026\\r.pdf", {"C:/Reports", "C:/Reports/2026"}},
        {"absolute unix path", "/tmp/a/b.pdf", {"/tmp", "/tmp/a"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(PathMacros::foldersOf(QString::fromUtf8(c.path)), c.expected);
    }
}

} // namespace
