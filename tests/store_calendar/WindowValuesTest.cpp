// The texts and checks the settings dialogs, the job editor's first-run line and the list
// editor's date modes apply, apart from their windows.
#include "store/FirstRunPreview.h"
#include "store/ListEntryText.h"
#include "store/SettingValues.h"

#include "TestSupport.h"

#include <QDir>

#include <gtest/gtest.h>

TEST(SettingValues, ListsAndChecks)
{
    // Both lists are compared whole, so the order and spelling of every entry matter; a reordered
    // or renamed week choice fails here.
    EXPECT_EQ(SettingValues::businessWeeks(), QStringList({"Monday-Friday", "Monday-Saturday"}));
    EXPECT_EQ(SettingValues::quarterEntries(), QStringList({"0", "15", "30", "45"}));
    EXPECT_EQ(SettingValues::hourEntries().size(), 24);
    EXPECT_EQ(SettingValues::minuteEntries().last(), "59");
    const QStringList intervals = SettingValues::intervalEntries();
    EXPECT_EQ(intervals.first(), "5");
    // mid(11) takes every entry from index 11 on, so matching six items also pins the list at
    // exactly seventeen entries, ending at 360.
    EXPECT_EQ(intervals.mid(11), QStringList({"60", "90", "120", "180", "240", "360"}));

    // Accepted are the two named days in exactly this letter case and whole numbers from 1 to
    // 32767; the refused set tries other case, 0, 32768, empty text, a fraction and a negative
    // number.
    for (const char* good : {"First Day", "Last Day", "1", "32767"})
        EXPECT_TRUE(SettingValues::isBusinessMonth(QString::fromUtf8(good))) << good;
    for (const char* bad : {"first day", "0", "32768", "", "1.5", "-3"})
        EXPECT_FALSE(SettingValues::isBusinessMonth(QString::fromUtf8(bad))) << bad;
}

TEST(SettingValues, MomentTakesWholeHoursAndMinutesInRange)
{
    const QDate day(2026, 12, 16);
    QxDate when;
    // Hour and minute arrive as text, as the dialog's lists give them; 23:59 is the last moment a
    // day accepts.
    ASSERT_TRUE(SettingValues::moment(day, "23", "59", &when));
    EXPECT_EQ(when, QxDate::fromParts(2026, 12, 16, 23, 59));
    struct Moment
    {
        const char* hour;
        const char* minute;
    };
    // Each pair is just out of range (hour 24, minute 60), empty, or not a whole number, and
    // moment returns false for each.
    const Moment refused[] = {{"24", "0"}, {"0", "60"}, {"", "5"}, {"7.5", "0"}, {"x", "1"}};
    for (const Moment& m : refused)
        EXPECT_FALSE(
            SettingValues::moment(day, QString::fromUtf8(m.hour), QString::fromUtf8(m.minute), &when))
            << m.hour << ":" << m.minute;
    // An invalid date is refused even with a valid hour and minute.
    EXPECT_FALSE(SettingValues::moment(QDate(), "1", "1", &when));
}

class HolidayListName : public ProgramFolderTest
{
};

TEST_F(HolidayListName, AFileOfTheProgramFolderIsKeptByName)
{
    writeText("Holidays.lst", "01-Jan-2027\r\n");
    // A file inside the program folder comes back as its bare name, while a path elsewhere is
    // returned unchanged.
    EXPECT_EQ(SettingValues::holidayListName(pathOf("Holidays.lst")), "Holidays.lst");
    const QString elsewhere = QDir::tempPath() + "/Other/Holidays.lst";
    EXPECT_EQ(SettingValues::holidayListName(elsewhere), elsewhere);
}

class FirstRunPreviewTest : public ProgramFolderTest
{
};

TEST_F(FirstRunPreviewTest, CustomCalendarNamesItsFileAndOtherFrequenciesTheWeekday)
{
    const QxDate day = QxDate::fromParts(2026, 12, 16);
    // For a custom calendar the preview shows the list file's name without its folder, here split
    // at a backslash, and says so when no name is given.
    EXPECT_EQ(FirstRunPreview::text("Custom Calendar", day, 9, 0, ""), "No Filename specified");
    EXPECT_EQ(FirstRunPreview::text("Custom Calendar", day, 9, 0, "Lists\\Month End.lst"), "Month End.lst");
    // Other frequencies show the long weekday name of the first run in the running locale; 16 Dec
    // 2026 is a Wednesday.
    EXPECT_EQ(FirstRunPreview::text("Week(s)", day, 9, 0, ""),
              QLocale().dayName(Qt::Wednesday, QLocale::LongFormat));
}

TEST(ListEntryText, EntriesAndPickerStarts)
{
    const QxDate day = QxDate::fromParts(2006, 3, 5);
    // Entries read day, three-letter month and four-digit year; hours and minutes are padded to
    // two digits, so 7 and 5 give "07:05".
    EXPECT_EQ(ListEntryText::dateEntry(day), "05-Mar-2006");
    EXPECT_EQ(ListEntryText::dateTimeEntry(day, 7, 5), "05-Mar-2006 07:05");

    const QxDate now = QxDate::fromParts(2026, 12, 16, 14, 30);
    const ListEntryText::PickerStart time = ListEntryText::pickerStart("05-Mar-2006 09:30", now);
    EXPECT_TRUE(time.isDate);
    EXPECT_EQ(time.date.dateOnly(), day);
    EXPECT_EQ(time.hour, 9);
    EXPECT_EQ(time.minute, 30);

    // An entry with a date but no time starts the picker at hour 0.
    const ListEntryText::PickerStart dayOnly = ListEntryText::pickerStart("05-Mar-2006", now);
    EXPECT_TRUE(dayOnly.isDate);
    EXPECT_EQ(dayOnly.hour, 0);

    // Text that is not a date leaves isDate false, and the picker starts at the now passed in.
    const ListEntryText::PickerStart notADate = ListEntryText::pickerStart("Easter", now);
    EXPECT_FALSE(notADate.isDate);
    EXPECT_EQ(notADate.date, now);
}
