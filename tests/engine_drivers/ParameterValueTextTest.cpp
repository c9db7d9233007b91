/*
 * Tests how parameter values are written as text and read back. The writers cover fixed dates and
 * date-times, booleans, bar-joined lists and Today-relative keywords. The readers turn that text
 * into dates, field values for a run, one value for a multi-run line, and editor state. Each
 * reading test builds a DateContext from RecordingEvaluator, with today fixed at 14 Dec 2026 09:30
 * plus an adjustment. Keyword text goes to the capturing callback, so literal forms must leave the
 * capture empty. WrittenDatesReadBack pairs the writers with readDate to check that each form
 * survives the round trip.
 */
#include "engine/ParameterValueText.h"

#include "TestSupport.h"

// Declared so GoogleTest can print QxDate values when an expectation fails.
void PrintTo(const QxDate& date, std::ostream* os);

namespace {

using namespace ParameterValueText;

// Functions, not globals: the date type's own statics may not be set up before ours.
QxDate unreadable()
{
    // The marker readDate returns for text it cannot parse; the cases below compare against it by
    // equality.
    return QxDates::unreadableParameterDate();
}

// Records what reaches the date-expression evaluator and answers with the base date, so a test
// sees the base (today plus the adjustment) and the untrimmed expression.
struct RecordingEvaluator
{
    // Each expression handed to evaluate, in call order; an empty list proves the evaluator was
    // never reached.
    QStringList expressions;
    DateContext context(const QxDate& today, int adjToday)
    {
        DateContext c;
        c.today = today;
        c.adjToday = adjToday;
        // The lambda captures this, so a context must not outlive its RecordingEvaluator.
        // Returning base unchanged exposes today shifted by adjToday, e.g. 14 Dec with -3 gives 11
        // Dec.
        c.evaluate = [this](const QxDate& base, const QString& expression) {
            expressions.append(expression);
            return base;
        };
        return c;
    }
};

QxDate today()
{
    return QxDate::fromParts(2026, 12, 14, 9, 30);
} // readers use its date only

TEST(ParameterValueTextTest, WritesEveryForm)
{
    const QDate march5(2026, 3, 5);
    EXPECT_EQ(fixedDate(march5), "Date(2026,03,05)");
    // Years below 1000 are zero-padded to four digits.
    EXPECT_EQ(fixedDate(QDate(987, 11, 25)), "Date(0987,11,25)");
    EXPECT_EQ(fixedDateTime(march5, 9, 5), "DateTime(2026,03,05,9,5,0)");
    EXPECT_EQ(fixedDateTime(march5, QStringLiteral("23"), QStringLiteral("59")),
              "DateTime(2026,03,05,23,59,0)");
    // An empty hour and a non-numeric minute are both written as 0.
    EXPECT_EQ(fixedDateTime(march5, QString(), QStringLiteral("x")), "DateTime(2026,03,05,0,0,0)");
    EXPECT_EQ(booleanText(true), "True");
    EXPECT_EQ(booleanText(false), "False");
    // Empty items are kept, which gives two bars in a row.
    EXPECT_EQ(joinList({"North", "", "South"}), "North||South");

    struct Case
    {
        const char* box;
        const char* written;
    };
    // Only a leading number in the box counts, so " -1 days" gives -1 and "abc" gives no suffix.
    // Halves round to the even number (2.5 to 2, 3.5 to 4), and positive values get an explicit
    // plus.
    const Case adjustments[] = {
        {"0", "Today"},     {"", "Today"},      {"-3", "Today-3"}, {"12", "Today+12"},
        {"2.5", "Today+2"}, {"3.5", "Today+4"}, {"abc", "Today"},  {" -1 days", "Today-1"},
    };
    for (const Case& c : adjustments) {
        SCOPED_TRACE(c.box);
        EXPECT_EQ(dynamicDate(QStringLiteral("Today"), QString::fromUtf8(c.box)),
                  QString::fromUtf8(c.written));
    }
    // Keyword order matters: editorDate reports a position in this list, e.g. 11 for Year.End.LY.
    EXPECT_EQ(dateKeywords().size(), 12);
    EXPECT_EQ(dateKeywords().first(), "Today");
    EXPECT_EQ(dateKeywords().last(), "Year.End.LY");
}

TEST(ParameterValueTextTest, ReadsEveryDateForm)
{
    struct Case
    {
        const char* name;
        const char* text;
        QxDate expected;
    };
    // Out-of-range parts roll forward: Feb 30 becomes Mar 2, month 13 becomes the next January,
    // day 0 becomes the previous month's last day, and hour 25 becomes 01:00 the next day. Seconds
    // are ignored. A missing field or bracket, a part beyond 16 bits, or a year past the calendar
    // is unreadable. Plain date text is trimmed. A leading blank stops keyword recognition.
    const Case cases[] = {
        {"fixed date", "Date(2026,03,05)", QxDate::fromParts(2026, 3, 5)},
        {"fixed date without zeros", "Date(2026,3,5)", QxDate::fromParts(2026, 3, 5)},
        {"lower-case literal", "date(2026,3,5)", QxDate::fromParts(2026, 3, 5)},
        {"date and time", "DateTime(2026,03,05,9,5,0)", QxDate::fromParts(2026, 3, 5, 9, 5)},
        {"evening", "DateTime(2026,12,24,18,30,0)", QxDate::fromParts(2026, 12, 24, 18, 30)},
        {"seconds never read", "DateTime(2026,12,24,18,30,45)", QxDate::fromParts(2026, 12, 24, 18, 30)},
        {"day rolls over", "Date(2026,2,30)", QxDate::fromParts(2026, 3, 2)},
        {"month rolls over", "Date(2026,13,1)", QxDate::fromParts(2027, 1, 1)},
        {"day zero", "Date(2026,1,0)", QxDate::fromParts(2025, 12, 31)},
        {"leap day", "Date(2024,2,29)", QxDate::fromParts(2024, 2, 29)},
        {"no leap day", "Date(2023,2,29)", QxDate::fromParts(2023, 3, 1)},
        {"hour rolls over", "DateTime(2026,3,5,25,0,0)", QxDate::fromParts(2026, 3, 6, 1, 0)},
        {"missing seconds field", "DateTime(2026,03,05,9,5)", unreadable()},
        {"missing minute field", "DateTime(2026,03,05,9)", unreadable()},
        {"missing bracket", "Date(2026,3,5", unreadable()},
        {"missing day", "Date(2026,3)", unreadable()},
        {"year beyond 16 bits", "Date(40000,1,1)", unreadable()},
        {"day beyond 16 bits", "Date(2026,1,99999)", unreadable()},
        {"hour beyond 16 bits", "DateTime(2026,1,1,70000,0,0)", unreadable()},
        {"year beyond the calendar", "Date(32000,1,1)", unreadable()},
        {"negative year", "Date(-5,1,1)", unreadable()},
        {"plain date text", "13-Dec-2026", QxDate::fromParts(2026, 12, 13)},
        {"plain date text with time", " 13-Dec-2026 09:30 ", QxDate::fromParts(2026, 12, 13, 9, 30)},
        {"empty is today without time", "", today().dateOnly()},
        {"anything else", "next week", unreadable()},
        {"leading blank before a keyword", " Today", unreadable()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEvaluator evaluator;
        EXPECT_EQ(readDate(QString::fromUtf8(c.text), evaluator.context(today(), 5)), c.expected);
        // No literal, plain or empty text may reach the evaluator.
        EXPECT_TRUE(evaluator.expressions.isEmpty());
    }
}

TEST(ParameterValueTextTest, KeywordsGoToTheEvaluatorFromTodayPlusTheAdjustment)
{
    struct Case
    {
        const char* text;
    };
    // Keywords match in any letter case. Any dotted word such as "x.y" is also treated as an
    // expression, and a trailing blank is still accepted.
    const Case cases[] = {{"Today"}, {"today+2"}, {"TODAY+2"}, {"Today "}, {"Month.End.TY"}, {"x.y"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingEvaluator evaluator;
        // The base is 14 Dec minus 3 days with the 09:30 dropped; the evaluator echoes it, so
        // every case gives 11 Dec.
        EXPECT_EQ(readDate(QString::fromUtf8(c.text), evaluator.context(today(), -3)),
                  QxDate::fromParts(2026, 12, 11));
        // The expression arrives exactly as written: untrimmed, and with its own +2 left for the
        // evaluator to apply.
        EXPECT_EQ(evaluator.expressions, QStringList{QString::fromUtf8(c.text)});
    }
}

TEST(ParameterValueTextTest, WrittenDatesReadBack)
{
    RecordingEvaluator evaluator;
    const DateContext context = evaluator.context(today(), 0);
    const QDate dates[] = {QDate(2026, 3, 5), QDate(2024, 2, 29), QDate(1999, 12, 31), QDate(9999, 12, 31)};
    for (const QDate& date : dates) {
        SCOPED_TRACE(date.toString(Qt::ISODate).toStdString());
        EXPECT_EQ(readDate(fixedDate(date), context), QxDate::fromQDate(date));
        EXPECT_EQ(readDate(fixedDateTime(date, 9, 5), context), QxDate::fromQDate(date, QTime(9, 5)));
        // A DateTime at 0:00 reads back equal to the plain date, so midnight is not told apart
        // from having no time.
        EXPECT_EQ(readDate(fixedDateTime(date, 0, 0), context), QxDate::fromQDate(date));
    }
}

TEST(ParameterValueTextTest, ValuesForARunAndForAMultiRunLine)
{
    using F = FieldValue;
    const QxDate march5 = QxDate::fromParts(2026, 3, 5);
    struct Case
    {
        const char* name;
        const char* text;
        int type;
        QList<FieldValue> run;
        bool numericError;
        FieldValue multiRun;
    };
    // Run values are trimmed numbers. A list or non-number gives no run values but a numeric
    // error, while the multi-run value falls back to the first number or 0. Booleans are
    // case-sensitive: a run takes "True" or "Yes", a multi-run line only "True". An unreadable
    // date gives no run values and no numeric error. Text lists are split with empties dropped for
    // a run but kept whole for a multi-run line. Time and unknown types give nothing.
    const Case cases[] = {
        {"number", "12.5", kNumber, {F::ofNumber(12.5)}, false, F::ofNumber(12.5)},
        {"currency with blanks", " 3 ", kCurrency, {F::ofNumber(3)}, false, F::ofNumber(3)},
        {"number list", "1|2", kNumber, {}, true, F::ofNumber(1)},
        {"number text", "abc", kNumber, {}, true, F::ofNumber(0)},
        {"empty number", "", kNumber, {}, true, F::ofNumber(0)},
        {"boolean True", "True", kBoolean, {F::ofBoolean(true)}, false, F::ofBoolean(true)},
        {"boolean Yes", "Yes", kBoolean, {F::ofBoolean(true)}, false, F::ofBoolean(false)},
        {"boolean yes", "yes", kBoolean, {F::ofBoolean(false)}, false, F::ofBoolean(false)},
        {"boolean true", "true", kBoolean, {F::ofBoolean(false)}, false, F::ofBoolean(false)},
        {"boolean empty", "", kBoolean, {F::ofBoolean(false)}, false, F::ofBoolean(false)},
        {"date", "Date(2026,03,05)", kDate, {F::ofDate(march5)}, false, F::ofDate(march5)},
        {"date-time field",
         "DateTime(2026,03,05,9,5,0)",
         kDateTime,
         {F::ofDate(march5.addMinutes(545))},
         false,
         F::ofDate(march5.addMinutes(545))},
        {"empty date", "", kDate, {F::ofDate(today().dateOnly())}, false, F::ofDate(today().dateOnly())},
        {"unreadable date", "DateTime(2026,12,24,18,30)", kDate, {}, false, F::ofDate(unreadable())},
        {"text", "North", kString, {F::ofText("North")}, false, F::ofText("North")},
        {"empty text", "", kString, {F::ofText("")}, false, F::ofText("")},
        {"text list",
         "North|South|East",
         kString,
         {F::ofText("North"), F::ofText("South"), F::ofText("East")},
         false,
         F::ofText("North|South|East")},
        {"text list with empties",
         "A|B||C|",
         kString,
         {F::ofText("A"), F::ofText("B"), F::ofText("C")},
         false,
         F::ofText("A|B||C|")},
        {"time", "10:00", kTime, {}, false, F()},
        {"other type", "x", 14, {}, false, F()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingEvaluator evaluator;
        // The adjustment of 4 does not affect empty dates, which still read as today's date
        // without time.
        const DateContext context = evaluator.context(today(), 4);
        RunValues run = runValues(QString::fromUtf8(c.text), c.type, context);
        EXPECT_EQ(run.values, c.run);
        EXPECT_EQ(run.numericError, c.numericError);
        EXPECT_EQ(multiRunValue(QString::fromUtf8(c.text), c.type, context), c.multiRun);
    }
}

TEST(ParameterValueTextTest, TheEditorShowsAStoredValueAgain)
{
    struct Case
    {
        const char* text;
        int keyword;
        const char* adjustment;
        QxDate date;
    };
    // Keywords give their index in dateKeywords and a signed adjustment, or "0" when none is
    // written. Literals and empty text give -1, no adjustment, and a date, with empty text meaning
    // today.
    const Case cases[] = {
        {"Month.End.TY", 4, "0", {}},
        {"today+7", 0, "+7", {}},
        {"TODAY-3", 0, "-3", {}},
        {"LastMth.Start.TY-1", 5, "-1", {}},
        {"Year.End.LY+12", 11, "+12", {}},
        {"Date(2026,03,05)", -1, "", QxDate::fromParts(2026, 3, 5)},
        {"DateTime(2026,03,05,9,5,0)", -1, "", QxDate::fromParts(2026, 3, 5, 9, 5)},
        {"", -1, "", today().dateOnly()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        RecordingEvaluator evaluator;
        EditorDate shown = editorDate(QString::fromUtf8(c.text), evaluator.context(today(), 0));
        EXPECT_EQ(shown.keywordIndex, c.keyword);
        EXPECT_EQ(shown.adjustment, QString::fromUtf8(c.adjustment));
        // The date is checked only where no keyword was recognised.
        if (c.keyword < 0) {
            EXPECT_EQ(shown.date, c.date);
        }
    }
}

} // namespace
