/*
 * Checks that ProgramFolder finds files under the program folder whatever their letter case, and
 * names a path under the folder relative to it while leaving any other path as given.
 */
#include "platform/ProgramFolder.h"

#include "TestSupport.h"

namespace {

class ProgramFolderCaseTest : public ProgramFolderTest
{
};

TEST_F(ProgramFolderCaseTest, FindsFilesWithoutRegardToCase)
{
    writeText("Quilvex.XML", "x");
    writeText("Web/livestat.htm", "y");
    // A lookup spelled in another case returns the path as it exists on disk, and a leading
    // backslash with backslash separators still reaches the file in Web.
    EXPECT_EQ(ProgramFolder::file("Quilvex.xml"), pathOf("Quilvex.XML"));
    EXPECT_EQ(ProgramFolder::file("\\WEB\\LiveStat.htm"), pathOf("Web/livestat.htm"));
    EXPECT_EQ(ProgramFolder::file("Connect.XML"), pathOf("Connect.XML")); // new files keep the spelling
}

TEST_F(ProgramFolderCaseTest, APathUnderTheFolderIsNamedRelativeToIt)
{
    // Each case is built on the folder's own path, so the table holds whatever the folder is
    // during the test.
    const QString home = ProgramFolder::path();
    const struct
    {
        QString given;
        QString named;
    } cases[] = {
        {home + "/Reports/Sales.rpt", "Reports/Sales.rpt"},
        {home + "/Runs/../Out/a.pdf", "Out/a.pdf"},
        {home + "/..", home + "/.."},                 // above it
        {home + "x/a.rpt", home + "x/a.rpt"},         // a sibling that starts alike
        {home, home},                                 // the folder itself
        {"/data/x.rpt", "/data/x.rpt"},               // elsewhere
        {"Reports\\Sales.rpt", "Reports\\Sales.rpt"}, // already relative
    };
    // The given path goes into the failure message so that a failing case can be told apart from
    // the others.
    for (const auto& c : cases)
        EXPECT_EQ(ProgramFolder::relativeName(c.given), c.named) << c.given.toStdString();
}

} // namespace
