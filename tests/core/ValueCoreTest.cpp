/*
 * Tests the date value's day serial and arithmetic, the locale-free date text reader and writer,
 * and the number text readers and range checks. Most tests are tables of cases, each named through
 * SCOPED_TRACE.
 */
#include "core/DateText.h"
#include "core/NumberText.h"
#include "core/QxDate.h"
#include "core/QxError.h"

#include "TestSupport.h"

#include <cstdint>
#include <optional>

TEST(QxDateTest, SerialMatchesTheClassicDayCount)
{
    struct Case
    {
        const char* name;
        QxDate date;
        double serial;
    };
    // The time of day is the fraction of a day: noon on 5 Mar 2007 adds 0.5 to day 39146. 29 Dec
    // 1899 at 06:00 is day -1 plus a quarter day, and the expected -1.25 shows the fraction taking
    // the day's sign rather than being added to it.
    const Case cases[] = {
        {"zero", QxDate(), 0.0},
        {"first of 1900", QxDate::fromParts(1900, 1, 1), 2.0},
        {"noon", QxDate::fromParts(2007, 3, 5, 12, 0), 39146.5},
        {"before the zero date", QxDate::fromParts(1899, 12, 29, 6, 0), -1.25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_DOUBLE_EQ(c.date.serial(), c.serial);
    }
}

TEST(QxDateTest, AddingMinutesNeverDrifts)
{
    QxDate d = QxDate::fromParts(2026, 1, 1);
    // That is 525600 / 15 = 35040 additions of 15 minutes. 2026 has no 29 February, so an exact
    // sum lands on 1 Jan 2027.
    for (int i = 0; i < 60 * 24 * 365; i += 15)
        d = d.addMinutes(15);
    EXPECT_EQ(d, QxDate::fromParts(2027, 1, 1));
    // Adding a month to 31 January clamps to the last day of February.
    EXPECT_EQ(QxDate::fromParts(2026, 1, 31).addMonths(1), QxDate::fromParts(2026, 2, 28));
    EXPECT_EQ(QxDate::fromParts(2026, 12, 14).dayOfWeek(), 2); // a Monday
}

TEST(DateTextTest, FormatsAndParsesWithoutLocale)
{
    QxDate d = QxDate::fromParts(2007, 3, 5, 9, 30, 59);
    EXPECT_EQ(DateText::format(d), "05-Mar-2007");
    EXPECT_EQ(DateText::formatDateTime(d), "05-Mar-2007 09:30");

    struct Case
    {
        const char* text;
        bool ok;
        QxDate expected;
    };
    // Accepted: a day, month name and year in any letter case, with blanks around, one-digit
    // fields and optional seconds, and ISO dates with a T before the time. Refused: an impossible
    // date, minute 60, hour 24, an unknown month, non-ASCII characters, empty text and a word.
    const Case cases[] = {
        {"05-Mar-2007", true, QxDate::fromParts(2007, 3, 5)},
        {"5-mar-2007 9:30", true, QxDate::fromParts(2007, 3, 5, 9, 30)},
        {" 05-MAR-2007 09:30:15 ", true, QxDate::fromParts(2007, 3, 5, 9, 30, 15)},
        {"14-Dec-2026 9:5:00", true, QxDate::fromParts(2026, 12, 14, 9, 5)}, // the timer's own form
        {"14-Dec-2026 9:60", false, {}},
        {"2024-02-29", true, QxDate::fromParts(2024, 2, 29)},
        {"2024-02-29T23:59", true, QxDate::fromParts(2024, 2, 29, 23, 59)},
        {"2023-02-29", false, {}},
        {"31-Abc-2007", false, {}},
        {"", false, {}},
        {"today", false, {}},
        // The stored form itself, read without the patterns.
        {"29-Feb-2024 23:59", true, QxDate::fromParts(2024, 2, 29, 23, 59)},
        {"29-fEB-2024 00:00", true, QxDate::fromParts(2024, 2, 29)},
        {"29-Feb-2023 10:00", false, {}},
        {"14-Dec-2026 24:00", false, {}},
        {"\u017f-Sep-2026 10:00", false, {}},
        {"14-\u017fep-2026 10:00", false, {}}, // a letter that folds to an ASCII one is no month
        {"\u0661\u0664-Dec-2026 10:00", false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        QxDate parsed;
        // The returned flag must match each case; the parsed value is checked only where reading
        // succeeds.
        EXPECT_EQ(DateText::parse(QString::fromUtf8(c.text), &parsed), c.ok);
        if (c.ok) {
            EXPECT_EQ(parsed, c.expected);
        }
    }
    // Exactly the texts formatDateTime writes, so they can be kept as read.
    EXPECT_TRUE(DateText::isDateTimeText(u"29-Feb-2024 23:59"));
    // Each of these is refused: a lower-case month, a day that does not exist, a one-digit day,
    // seconds, a doubled blank with a short minute, and empty text.
    for (const char16_t* other : {u"29-feb-2024 23:59", u"29-Feb-2023 23:59", u"9-Feb-2024 23:59",
                                  u"29-Feb-2024 23:59:00", u"29-Feb-2024  23:5", u""})
        EXPECT_FALSE(DateText::isDateTimeText(other)) << QString::fromUtf16(other).toStdString();
}

TEST(NumberTextTest, ReadsLeadingAndWholeNumbers)
{
    EXPECT_EQ(NumberText::leadingNumber(" 12abc"), 12);
    EXPECT_EQ(NumberText::leadingNumber("2.5"), 2.5);
    EXPECT_EQ(NumberText::leadingNumber("-7x"), -7);
    EXPECT_EQ(NumberText::leadingNumber("abc"), 0);
    double v = 0;
    EXPECT_TRUE(NumberText::wholeNumber(" 42 ", &v));
    EXPECT_EQ(v, 42);
    EXPECT_FALSE(NumberText::wholeNumber("42a", &v));
    // Halves round to the even neighbour: 2.5 gives 2 and 3.5 gives 4.
    EXPECT_EQ(NumberText::toInt16(2.5), 2);
    EXPECT_EQ(NumberText::toInt16(3.5), 4);
    // 32768 is one past the 16-bit range and 3e9 past the 32-bit one; both must throw QxError.
    EXPECT_THROW(NumberText::toInt16(32768), QxError);
    EXPECT_THROW(NumberText::toInt32(3e9), QxError);
    EXPECT_EQ(NumberText::signedText(120), " 120");
    EXPECT_EQ(NumberText::signedText(-5), "-5");
}

TEST(NumberTextTest, WholeNumberInARangeIsDigitsOnly)
{
    struct Case
    {
        const char* text;
        int64_t lowest;
        int64_t highest;
        std::optional<int64_t> value;
    };
    // Only an optional sign and decimal digits, with blanks around them, are read. Any decimal
    // point (even 25.0), an exponent, trailing letters or inner blanks give no value. Both bounds
    // count as inside, so 0 to 0 reads 0. A number past int64 gives nothing, and any count of
    // leading zeros is allowed.
    const Case cases[] = {
        {"25", 1, 65535, 25},
        {" +25 ", 1, 65535, 25},
        {"-3", -10, 10, -3},
        {"007", 0, 10, 7},
        {"0", 0, 0, 0},
        {"32767", -32768, 32767, 32767},
        {"-32768", -32768, 32767, -32768},
        {"25.4", 1, 65535, std::nullopt},
        {"25.0", 1, 65535, std::nullopt},
        {"2.5e1", 1, 65535, std::nullopt},
        {"12abc", 0, 100, std::nullopt},
        {"abc", -100, 100, std::nullopt},
        {"", -100, 100, std::nullopt},
        {"-", -100, 100, std::nullopt},
        {"1 2", 0, 100, std::nullopt},
        {"99999", -32768, 32767, std::nullopt},
        {"7", 8, 16, std::nullopt},
        {"17", 8, 16, std::nullopt},
        {"99999999999999999999", 0, INT64_MAX, std::nullopt},
        {"000000000000000000000042", 0, 100, 42},
    };
    for (const Case& c : cases)
        EXPECT_EQ(NumberText::wholeNumberIn(QString::fromLatin1(c.text), c.lowest, c.highest), c.value)
            << '"' << c.text << '"';
}
