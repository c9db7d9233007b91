// The value rules behind the job editor's lists and checks.
#include "engine/JobFieldRules.h"

#include <gtest/gtest.h>

// frequencyChoice accepts the full item text or a one-letter upper-case code, and an empty value
// selects the first item. A lower-case code or unknown text gives index -1 and comes back as the
// extra item.
TEST(JobFieldRules, StoredFrequenciesSelectTheirItem)
{
    const QStringList items = JobFieldRules::frequencyItems();
    struct Case
    {
        QString stored;
        int index;
        QString extra;
    };
    const Case cases[] = {
        {"Week(s)", 2, ""},
        {"W", 2, ""},
        {"D", 1, ""},
        {"M", 3, ""},
        {"H", 8, ""},
        {"B", 4, ""},
        {"L", 7, ""},
        {"O", 0, ""},
        {"C", 10, ""},
        {"", 0, ""},
        {"w", -1, "w"},
        {"X", -1, "X"},
        {"Fortnightly", -1, "Fortnightly"},
    };
    for (const Case& c : cases) {
        const JobFieldRules::Choice choice = JobFieldRules::frequencyChoice(items, c.stored);
        EXPECT_EQ(choice.index, c.index) << c.stored.toStdString();
        EXPECT_EQ(choice.extra, c.extra) << c.stored.toStdString();
    }
}

// Copies and repeat counts must be whole numbers from 1 to 32767, with surrounding spaces allowed.
// The out value is checked only when the text is accepted.
TEST(JobFieldRules, CopiesAndRepeatCounts)
{
    struct Copies
    {
        QString text;
        bool ok;
        int16_t copies;
    };
    const Copies copies[] = {
        {"3", true, 3},    {" 3 ", true, 3},       {"3 copies", false, 0}, {"", false, 0},  {"2.5", false, 0},
        {"abc", false, 0}, {"32767", true, 32767}, {"32768", false, 0},    {"0", false, 0}, {"-1", false, 0}};
    for (const Copies& c : copies) {
        int16_t value = -7;
        EXPECT_EQ(JobFieldRules::copiesValue(c.text, &value), c.ok) << c.text.toStdString();
        if (c.ok) {
            EXPECT_EQ(value, c.copies) << c.text.toStdString();
        }
    }
    for (const char* good : {"1", " 7 ", "32767"})
        EXPECT_TRUE(JobFieldRules::repeatCountValid(QLatin1String(good))) << good;
    for (const char* bad : {"0", "", "1.5", "32768", "-2", "3 weeks"})
        EXPECT_FALSE(JobFieldRules::repeatCountValid(QLatin1String(bad))) << bad;
}

// Destination codes match in exact case, and unknown ones fall to index 0. An empty name is
// replaced for COLLECTION and for the backslash path ending in .XML, but not for the slash path
// shown, and a given name is kept. The next run is composed as a padded day, abbreviated month,
// year and 24-hour time.
TEST(JobFieldRules, DestinationsNamesAndNextRun)
{
    const QStringList items = JobFieldRules::destinationItems();
    EXPECT_EQ(JobFieldRules::destinationIndex(items, "E"), 1);
    EXPECT_EQ(JobFieldRules::destinationIndex(items, "M"), 3);
    EXPECT_EQ(JobFieldRules::destinationIndex(items, "e"), 0);
    EXPECT_EQ(JobFieldRules::destinationIndex(items, ""), 0);
    EXPECT_EQ(JobFieldRules::savedName("", "COLLECTION"), "Report Collection");
    EXPECT_EQ(JobFieldRules::savedName("", "C:\\jobs\\.XML"), "Quilvex Global Command file");
    EXPECT_EQ(JobFieldRules::savedName("", "/jobs/cmd.xml"), "");
    EXPECT_EQ(JobFieldRules::savedName("Mine", "COLLECTION"), "Mine");
    EXPECT_EQ(JobFieldRules::composeNextRun(QxDate::fromParts(2007, 3, 5), 9, 30), "05-Mar-2007 09:30");
    EXPECT_EQ(JobFieldRules::formatItems().size(), 15);
}
