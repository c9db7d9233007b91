/*
 * Checks TextMacros::expand and ReadSubjectFile case by case under a fixed US English locale,
 * writing subject files into the folder that ProgramFolderTest provides. expand replaces the first
 * %C or %c with the collection name, replaces a text that is wholly a {$file} macro with that
 * file's first line, and replaces each {?Name} with its values joined by a comma and a space. The
 * collection name is substituted before the parameters are.
 */
#include "engine/TextMacros.h"

#include "TestSupport.h"

#include <QLocale>

namespace {

using TextMacros::Parameter;

class TextMacrosTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Expected number and date texts depend on this locale's separators and short date form.
        // TearDown puts the system locale back for later tests.
        QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    }
    void TearDown() override
    {
        QLocale::setDefault(QLocale::system());
        ProgramFolderTest::TearDown();
    }
};

TEST_F(TextMacrosTest, CollectionSubjectFileAndParameters)
{
    // Only the first line reaches the expanded text; the second line never appears in any expected
    // result.
    writeText(QStringLiteral("Subject.txt"), "Monthly figures for {?Region}\r\nsecond line\r\n");
    const QList<Parameter> region = {
        {QStringLiteral("Region"), {QStringLiteral("North"), QStringLiteral("South")}}};
    struct Case
    {
        const char* name;
        const char* text;
        const char* collection;
        QList<Parameter> parameters;
        const char* expected;
    };
    // Doubles print with the fewest digits that read back exactly, with group separators and an
    // upper-case exponent. The qlonglong keeps all its digits.
    const QList<Case> cases = {
        {"collection", "Sales for %C", "Region North", {}, "Sales for Region North"},
        {"outside a collection", "Sales for %C", "", {}, "Sales for %C"},
        {"only the first %c", "%c and %c", "X", {}, "X and %c"},
        {"subject file in capitals", "{$SUBJECT.TXT}", "", region, "Monthly figures for North, South"},
        {"subject macro among words", "{$subject.txt} today", "", region, "{$subject.txt} today"},
        {"one value", "R={?Region}", "", {{QStringLiteral("Region"), {QStringLiteral("A")}}}, "R=A"},
        {"no value", "R={?Region}.", "", {{QStringLiteral("Region"), {}}}, "R=."},
        {"every occurrence", "{?Region}/{?Region}", "", region, "North, South/North, South"},
        {"name case counts", "R={?region}", "", region, "R={?region}"},
        {"numbers and dates",
         "{?N} {?D}",
         "",
         {{QStringLiteral("N"), {12.5, 3}}, {QStringLiteral("D"), {QDate(2026, 3, 5)}}},
         "12.5, 3 3/5/26"},
        {"numbers with every digit they need",
         "{?N}",
         "",
         {{QStringLiteral("N"),
           {3.0000000000000004, 1234567.5, 0.1, 1.2345678901234568e17, 5e-324, qlonglong(9007199254740993)}}},
         "3.0000000000000004, 1,234,567.5, 0.1, 1.2345678901234568E+17, 5E-324, 9,007,199,254,740,993"},
        {"collection name goes through the later steps", "%c", "{?Region}", region, "North, South"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            TextMacros::expand(QString::fromUtf8(c.text), QString::fromUtf8(c.collection), c.parameters),
            QString::fromUtf8(c.expected));
    }
}

TEST_F(TextMacrosTest, SubjectFileMissingOrNotTheMacro)
{
    // A missing file or a different file name returns the macro unchanged. The file name itself is
    // found in any letter case, and an empty text stays empty.
    EXPECT_EQ(basQuilvex7::ReadSubjectFile(QStringLiteral("{$subject.txt}")), "{$subject.txt}");
    writeText(QStringLiteral("subject.TXT"), "Found by any case");
    EXPECT_EQ(basQuilvex7::ReadSubjectFile(QStringLiteral("{$Subject.txt}")), "Found by any case");
    EXPECT_EQ(basQuilvex7::ReadSubjectFile(QStringLiteral("{$other.txt}")), "{$other.txt}");
    EXPECT_EQ(basQuilvex7::ReadSubjectFile(QString()), QString());
}

} // namespace
