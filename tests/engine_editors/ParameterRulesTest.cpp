// The rules of the parameter editor's working table and value lists, without a window.
#include "engine/ParameterTable.h"
#include "engine/ParameterValueList.h"
#include "engine/ParameterValueText.h"

#include <QDateTime>

#include <gtest/gtest.h>

namespace {

enum class Step { Previous, Next, Add, Remove, Replace };

struct ListCase
{
    const char* name;
    const char* start;
    QList<Step> steps;
    const char* replacement; // for Replace
    const char* text;        // the value text afterwards
    const char* position;    // lPos afterwards
    const char* shown;       // the value shown afterwards
};

TEST(ParameterValueListTest, StateTable)
{
    const ListCase cases[] = {
        {"opens on the first value", "A|B|C", {}, "", "A|B|C", "1 of 3", "A"},
        {"an empty text is one empty value", "", {}, "", "", "1 of 1", ""},
        {"deleting the first shows the next", "A|B|C", {Step::Remove}, "", "B|C", "1 of 2", "B"},
        {"deleting the last shows the new last",
         "A|B|C",
         {Step::Next, Step::Next, Step::Remove},
         "",
         "A|B",
         "2 of 2",
         "B"},
        {"deleting the middle shows the one after",
         "A|B|C",
         {Step::Next, Step::Remove},
         "",
         "A|C",
         "2 of 2",
         "C"},
        {"deleting the only value changes nothing", "A", {Step::Remove}, "", "A", "1 of 1", "A"},
        {"previous at the start stays", "A|B", {Step::Previous}, "", "A|B", "1 of 2", "A"},
        {"next at the end stays", "A|B", {Step::Next, Step::Next}, "", "A|B", "2 of 2", "B"},
        {"add shows a new empty value", "A|B", {Step::Add}, "", "A|B|", "3 of 3", ""},
        {"a typed value then add keeps it", "A", {Step::Replace, Step::Add}, "Z", "Z|", "2 of 2", ""},
        {"an empty element is a value", "A||C", {Step::Next}, "", "A||C", "2 of 3", ""},
    };
    for (const ListCase& c : cases) {
        SCOPED_TRACE(c.name);
        ParameterValueList list(QString::fromLatin1(c.start));
        for (Step step : c.steps) {
            switch (step) {
            case Step::Previous:
                list.previous();
                break;
            case Step::Next:
                list.next();
                break;
            case Step::Add:
                list.add();
                break;
            case Step::Remove:
                list.removeCurrent();
                break;
            case Step::Replace:
                list.replaceCurrent(QString::fromLatin1(c.replacement));
                break;
            }
        }
        EXPECT_EQ(list.text(), QString::fromLatin1(c.text));
        EXPECT_EQ(list.positionText(), QString::fromLatin1(c.position));
        EXPECT_EQ(list.current(), QString::fromLatin1(c.shown));
    }
}

TEST(ParameterTableTest, StoredValuesFillTheFirstEmptyRowOfTheirName)
{
    ParameterTable table;
    table.addField(QStringLiteral("Region"), 12, true, QStringLiteral("Regions"));
    table.addField(QStringLiteral("From"), 10, false, QString());
    table.takeStoredValue(QStringLiteral("Region"), QString()); // an empty value leaves room
    table.takeStoredValue(QStringLiteral("Region"), QStringLiteral("North"));
    table.takeStoredValue(QStringLiteral("Region"), QStringLiteral("South")); // a second row: ignored
    table.takeStoredValue(QStringLiteral("region"), QStringLiteral("West"));  // names match exactly
    table.takeStoredValue(QStringLiteral("Gone"), QStringLiteral("x"));
    ASSERT_EQ(table.count(), 2);
    EXPECT_EQ(table.row(0).value, "North");
    EXPECT_EQ(table.row(1).value, "");
}

TEST(ParameterTableTest, CollectionUnionKeepsTheFirstMembersField)
{
    ParameterTable table;
    EXPECT_TRUE(table.addField(QStringLiteral("Region"), 12, true, QStringLiteral("Regions of A")));
    EXPECT_TRUE(table.addField(QStringLiteral("From"), 10, false, QString()));
    EXPECT_TRUE(table.addField(QStringLiteral("Flag"), 9, false, QString()));
    EXPECT_FALSE(table.addField(QStringLiteral("Region"), 7, false, QStringLiteral("Regions of B")));
    EXPECT_TRUE(table.addField(QStringLiteral("REGION"), 7, false, QString()));
    ASSERT_EQ(table.count(), 4);
    EXPECT_EQ(table.row(0).typeCode, 12);
    EXPECT_EQ(table.row(0).prompt, "Regions of A");
    EXPECT_TRUE(table.row(0).multiple);
}

TEST(ParameterTableTest, EditorsByType)
{
    struct Case
    {
        int type;
        bool multiple;
        bool editor;
        bool list;
    };
    const Case cases[] = {{7, true, true, true},    {8, true, true, true},     {12, true, true, true},
                          {12, false, true, false}, {9, true, true, false},    {10, true, true, false},
                          {16, false, true, false}, {11, false, false, false}, {14, true, false, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.type);
        EXPECT_EQ(ParameterTable::hasEditor(c.type), c.editor);
        EXPECT_EQ(ParameterTable::usesValueList({QStringLiteral("P"), c.type, c.multiple, {}, {}}), c.list);
    }
    EXPECT_EQ(ParameterTable::unsupportedTypeText(11),
              "Can't currently process a parameter with a type of 11");
}

// A report's default values in the value text the editor shows them by, one table row per type.
TEST(ParameterTableTest, ReportDefaultsAsValueTexts)
{
    using namespace ParameterValueText;
    struct Case
    {
        QList<QVariant> values;
        int type;
        const char* text;
    };
    const Case cases[] = {
        {{QDate(2026, 9, 1)}, kDate, "Date(2026,09,01)"},
        {{QDateTime(QDate(2026, 9, 1), QTime(7, 5))}, kDateTime, "DateTime(2026,09,01,7,5,0)"},
        {{QDate(2026, 9, 1)}, kDateTime, "DateTime(2026,09,01,0,0,0)"},
        {{true}, kBoolean, "True"},
        {{false}, kBoolean, "False"},
        {{50.0}, kNumber, "50"},
        {{2.5}, kCurrency, "2.5"},
        {{QStringLiteral("North"), QStringLiteral("South")}, kString, "North|South"},
        {{}, kString, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(valueTextOf(c.values, c.type), QLatin1String(c.text));
    }
    ParameterTable table;
    table.addField(QStringLiteral("From"), kDate, false, QString(), QStringLiteral("Date(2026,09,01)"));
    table.addField(QStringLiteral("To"), kDate, false, QString());
    table.takeStoredValue(QStringLiteral("To"), QString());
    EXPECT_TRUE(table.row(0).hasDefault);
    EXPECT_FALSE(table.row(0).stored);
    EXPECT_FALSE(table.row(1).hasDefault);
    EXPECT_TRUE(table.row(1).stored) << "an empty stored value is stored";
}

} // namespace
