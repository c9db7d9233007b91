// The formula language: what it reads, what each formula gives on a row, and why a bad one fails.
#include "platform/report/Formula.h"
#include "platform/report/ParameterField.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportValue.h"

#include "TestSupport.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

#include <limits>

namespace {

// The columns of the rows the cases read, and two parameters.
const QStringList kSources = {"Orders.Amount", "Orders.Status", "Orders.OrderDate", "Orders.Paid",
                              "Orders.ShippedAt"};
// Column kinds by index, matching kSources: Amount a double, Status a text, OrderDate a date, Paid
// a Boolean and ShippedAt a date-time. Bind checks each comparison against these kinds.
const QList<QMetaType::Type> kTypes = {QMetaType::Double, QMetaType::QString, QMetaType::QDate,
                                       QMetaType::Bool, QMetaType::QDateTime};

class FormulaTest : public ::testing::Test
{
protected:
    // Builds the context that bind resolves names through. column maps a field source to its index
    // in kSources without regard to letter case, or to -1 for an unknown field. parameter maps a
    // {?name} to one of the two fixture fields, also without regard to case, or to null for an
    // unknown one. Both report errors in the cases below. The parameter lambda captures this, so
    // the context must not outlive the fixture.
    Formula::Context context()
    {
        Formula::Context c;
        c.column = [](const QString& source) {
            for (qsizetype i = 0; i < kSources.size(); ++i) {
                if (kSources.at(i).compare(source, Qt::CaseInsensitive) == 0)
                    return int(i);
            }
            return -1;
        };
        c.columnTypes = kTypes;
        c.parameter = [this](const QString& name) -> const ParameterField* {
            if (name.compare(m_regions.name(), Qt::CaseInsensitive) == 0)
                return &m_regions;
            if (name.compare(m_least.name(), Qt::CaseInsensitive) == 0)
                return &m_least;
            return nullptr;
        };
        return c;
    }

    // Status holds the two values Open and Shipped. A field compared with it by "=" holds when it
    // equals any of them. Least holds the single number 1000.
    ParameterField m_regions{"Status", ParameterField::Text, true, "", {QString("Open"), QString("Shipped")}};
    ParameterField m_least{"Least", ParameterField::Number, false, "", {1000.0}};
};

} // namespace

TEST_F(FormulaTest, EvaluatesEachKindOfFormulaOnARow)
{
    // Amount 2500, Status Open, Paid true, and ShippedAt one day after OrderDate. The nulls row
    // gives every column a null, so every comparison on it fails and only formulas without fields
    // hold.
    const QVariantList row = {2500.0, QString("Open"), QDate(2026, 3, 14), true,
                              QDateTime(QDate(2026, 3, 15), QTime(10, 30))};
    const QVariantList nulls = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    struct Case
    {
        const char* formula;
        bool onRow;
        bool onNulls;
    };
    // An empty or blank formula holds on both rows. Field names match without letter case, but
    // texts do not. A quote inside a text is written twice. The and operator binds tighter than
    // or. So "> 3000 or = Open and Paid" is false or (true and true), which gives true. With the
    // parentheses the next case gives (false or true) and not true, which gives false. "not
    // {Orders.Amount} > 2000" negates the whole comparison.
    const Case cases[] = {
        {"", true, true},
        {"   ", true, true},
        {"{Orders.Amount} > 2000", true, false},
        {"{Orders.Amount} >= 2500 and {Orders.Amount} <= 2500", true, false},
        {"{Orders.Amount} < -1.5", false, false},
        {"{orders.amount} <> 2500", false, false},
        {"{Orders.Status} = \"Open\"", true, false},
        {"{Orders.Status} = 'open'", false, false}, // texts compare with letter case
        {"{Orders.Status} < \"P\"", true, false},
        {"{Orders.Status} = \"say \"\"hi\"\"\"", false, false},
        {"{Orders.OrderDate} = Date(2026,3,14)", true, false},
        {"{Orders.OrderDate} < Date(2026, 3, 15) AND {Orders.ShippedAt} > Date(2026,3,15)", true, false},
        {"{Orders.ShippedAt} > {Orders.OrderDate}", true, false},
        {"{Orders.Paid}", true, false},
        {"{Orders.Paid} = True", true, false},
        // As in SQL, "not" of a null is no truth either, so it keeps no row.
        {"not {Orders.Paid}", false, false},
        {"NOT ({Orders.Amount} > 2000)", false, false},
        {"not {Orders.Amount} > 2000 or {Orders.Paid}", true, false},
        {"not not {Orders.Paid}", true, false},
        {"{Orders.Amount} > 3000 or {Orders.Status} = \"Open\" and {Orders.Paid}", true, false},
        {"({Orders.Amount} > 3000 or {Orders.Status} = \"Open\") and not {Orders.Paid}", false, false},
        {"{Orders.Status} = {?Status}", true, false},   // one of several values
        {"{Orders.Status} <> {?status}", false, false}, // none of them
        {"{Orders.Amount} >= {?Least}", true, false},
        {"true", true, true},
        {"False or (1 = 1)", true, true},
        {"(({Orders.Amount} > 1))", true, false},
    };
    // Each case is parsed and bound to a fresh context, then evaluated on both rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        Formula formula = Formula::parse(QString::fromUtf8(c.formula));
        formula.bind(context());
        EXPECT_EQ(formula.holds(row), c.onRow);
        EXPECT_EQ(formula.holds(nulls), c.onNulls);
    }
}

TEST_F(FormulaTest, ListsTheFieldsItReads)
{
    // Letter case is mixed on purpose. Customers.Region has no column in the context, but
    // fieldSources is asked before any bind and so still lists it.
    const Formula formula = Formula::parse(
        "{Orders.Amount} > {?Least} and ({orders.amount} < 9 or {Customers.Region} = {?Status})");
    // Each field is listed once, spelled as first written and in the order first met. Parameters
    // are not listed.
    EXPECT_EQ(formula.fieldSources(), QStringList({"Orders.Amount", "Customers.Region"}));
}

TEST_F(FormulaTest, RejectsWhatDoesNotReadOrFitWithWhereAndWhy)
{
    struct Case
    {
        const char* formula;
        const char* message;
    };
    // Positions count from 1. "{Orders.Amount} >" is 17 characters long, so the missing value is
    // reported at 18, just past the end. A type clash is reported at its operator, the "=" at 17.
    // A bad date is reported at the D of Date, 22. That covers day 30 in February, a year too
    // large, and a fractional year. Comparisons do not chain, so the text from the second "=" at
    // 21 is refused. Unknown fields and parameters are found only by bind and carry no position.
    const Case cases[] = {
        {"{Orders.Amount} >", "A value is expected at position 18"},
        {"{Orders.Amount} > 2000 and", "A value is expected at position 27"},
        {"({Orders.Amount} > 2000", "A ')' is missing at position 24"},
        {"{Orders.Amount} > 2000)", "The text from position 23 is not part of the formula"},
        {"{Orders.Amount > 2000", "A '}' is missing after position 1"},
        {"{Amount} > 2000", "The field {Amount} at position 1 must name its table"},
        {"{?} = 1", "A parameter name is missing at position 1"},
        {"{Orders.Status} = \"Open", "The text at position 19 is not closed"},
        {"{Orders.OrderDate} = Date(2026,2,30)", "The date at position 22 does not exist"},
        {"{Orders.OrderDate} = Date(233333333333026,2,1)", "The date at position 22 does not exist"},
        {"{Orders.OrderDate} = Date(2026.5,2,1)", "The date at position 22 does not exist"},
        {"{Orders.OrderDate} = Date(2026,2)", "A ',' is missing at position 33"},
        {"{Orders.Amount} = = 1", "A value is expected at position 19"},
        {"{Orders.Amount} > 1 = True", "The text from position 21 is not part of the formula"},
        {"{Orders.Amount} => 1", "A value is expected at position 18"},
        {"{Orders.Amount} > 2000 xor True", "The text from position 24 is not part of the formula"},
        {"{Orders.Discount} > 1", "The report has no field {Orders.Discount}"},
        {"{Orders.Amount} > {?Nothing}", "The report has no parameter {?Nothing}"},
        {"{Orders.Amount} = \"high\"",
         "{Orders.Amount} is a number and cannot be compared with a text at position 17"},
        {"{Orders.OrderDate} > 5",
         "{Orders.OrderDate} is a date and cannot be compared with a number at position 20"},
        {"{Orders.Status} = {?Least}",
         "{Orders.Status} is a text and cannot be compared with a number at position 17"},
        {"{Orders.Amount}", "The formula gives a number, not a Boolean"},
        {"{Orders.Paid} and {Orders.Status}", "A Boolean is expected at position 19, not a text"},
        {"not 5", "A Boolean is expected at position 5, not a number"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        QString message;
        // Parse and bind run inside the same call, so an error from either one is caught. Every
        // case must give BadFormula.
        const int number = errorNumberOf(
            [&] {
                Formula formula = Formula::parse(QString::fromUtf8(c.formula));
                formula.bind(context());
            },
            &message);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(number, ReportError::BadFormula);
    }
}

TEST_F(FormulaTest, NestingDeeperThanTheLimitFailsTheReadingAndLongRunsRead)
{
    const QString term = QStringLiteral("{Orders.Amount} > 2000");
    // nested(n) puts n opening parentheses before the term and n closing ones after it.
    auto nested = [&](int depth) { return QString(depth, u'(') + term + QString(depth, u')'); };
    struct Case
    {
        QString formula;
        const char* message; // empty: reads, binds and holds on the row
    };
    // The limit counts parentheses, not "not". nested(kMaxNesting) reads, and the 101st opening
    // parenthesis fails. In the "not (" run each repeat is five characters long, so the 101st
    // parenthesis sits at 5 × 101 = 505. Runs of and, or and "not" with no parentheses have no
    // depth limit.
    const Case cases[] = {
        {nested(Formula::kMaxNesting), ""},
        {nested(Formula::kMaxNesting + 1),
         "The formula nests more than 100 parentheses deep at position 101"},
        {nested(100000), "The formula nests more than 100 parentheses deep at position 101"},
        {QString(200000, u'('), "The formula nests more than 100 parentheses deep at position 101"},
        {QStringLiteral("not (").repeated(5000) + term + QString(5000, u')'),
         "The formula nests more than 100 parentheses deep at position 505"},
        // Flat runs of tens of thousands of terms are no deeper than one.
        {QStringList(50000, term).join(QStringLiteral(" and ")), ""},
        {QStringList(50000, QStringLiteral("{Orders.Amount} < 0")).join(QStringLiteral(" or ")) +
             QStringLiteral(" or ") + term,
         ""},
        {QStringLiteral("not ").repeated(100000) + term, ""},
        {QStringList(20000, QStringLiteral("not not ") + term).join(QStringLiteral(" and not not ")), ""},
    };
    // ShippedAt is null here. None of the cases read it.
    const QVariantList row = {2500.0, QString("Open"), QDate(2026, 3, 14), true, QVariant()};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula.left(60).toStdString());
        bool held = false;
        QString message;
        const int number = errorNumberOf(
            [&] {
                Formula formula = Formula::parse(c.formula);
                formula.bind(context());
                held = formula.holds(row);
            },
            &message);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        // A case that reads must also hold. The term holds since 2500 > 2000. The or run ends with
        // the holding term after 50000 false ones. 100000 "not"s are an even count and cancel out.
        if (message.isEmpty())
            EXPECT_TRUE(held);
        else
            EXPECT_EQ(number, ReportError::BadFormula);
    }
}

TEST_F(FormulaTest, AParameterWithoutValuesFailsOnlyAReadsBinding)
{
    // A parameter that has no values at all.
    ParameterField none{"None", ParameterField::Text, true, "", {}};
    Formula::Context c = context();
    c.parameter = [&](const QString&) { return &none; };
    Formula formula = Formula::parse("{Orders.Status} = {?None}");
    formula.bind(c); // a formula set before its values are given
    // Bound without parameterValuesRequired, a comparison with a parameter that has no values
    // binds but holds on no row.
    EXPECT_FALSE(formula.holds({2500.0, QString("Open"), QVariant(), QVariant(), QVariant()}));
    // With parameterValuesRequired set, binding the same formula again fails with MissingValue and
    // names the parameter.
    c.parameterValuesRequired = true;
    QString message;
    EXPECT_EQ(errorNumberOf([&] { formula.bind(c); }, &message), ReportError::MissingValue);
    EXPECT_EQ(message, "No value given for parameter None");
    // A value given as text to a number parameter counts as the number it reads as.
    ParameterField least{"Least", ParameterField::Number, false, "", {QString("2000")}};
    c.parameter = [&](const QString&) { return &least; };
    Formula above = Formula::parse("{Orders.Amount} > {?Least}");
    above.bind(c);
    // The text value "2000" reads as the number 2000. So 2500 holds and 1500 does not.
    EXPECT_TRUE(above.holds({2500.0, QVariant(), QVariant(), QVariant(), QVariant()}));
    EXPECT_FALSE(above.holds({1500.0, QVariant(), QVariant(), QVariant(), QVariant()}));
}

TEST(ReportValueTest, ReadsEachKindOnlyInItsDocumentedForms)
{
    // An invalid QVariant in a case marks a text that must come back unchanged as a QString.
    const QVariant text; // marks a text that is no value of the kind: it stays the text
    const double inf = std::numeric_limits<double>::infinity();
    struct Case
    {
        const char* text;
        QMetaType::Type type;
        QVariant value;
    };
    // Whole numbers take only digits with an optional minus, within the qlonglong range. Any sign,
    // space, dot or exponent keeps the text. In a Double column a whole-number text that fits a
    // qlonglong reads as one, so the value stays exact. A larger one, such as twenty nines, reads
    // as a double, 1e20. Exponents past the double range give infinity or 0. Word forms, hex,
    // commas, spaces and bare leading or trailing dots are refused. Dates need yyyy-MM-dd and a
    // real calendar day. A date-time uses a space or T, needs seconds, takes up to three fraction
    // digits and no zone. A Bool takes exactly 1, True, 0 or False.
    const Case cases[] = {
        {"-12", QMetaType::LongLong, qlonglong(-12)},
        {"9223372036854775807", QMetaType::LongLong, std::numeric_limits<qlonglong>::max()},
        {"9223372036854775808", QMetaType::LongLong, text},
        {"2.5", QMetaType::LongLong, text},
        {"3.0", QMetaType::LongLong, text},
        {"1e20", QMetaType::LongLong, text},
        {" 5", QMetaType::LongLong, text},
        {"+5", QMetaType::LongLong, text},
        {"", QMetaType::LongLong, text},
        {"9007199254740993", QMetaType::Double, qlonglong(9007199254740993)},
        {"-0.5", QMetaType::Double, -0.5},
        {"3.0000000000000004", QMetaType::Double, 3.0000000000000004},
        {"3.00000000000000044409e+00", QMetaType::Double, 3.0000000000000004},
        {"1.0e+20", QMetaType::Double, 1e20},
        {"1.79769313486231562234e+308", QMetaType::Double, std::numeric_limits<double>::max()},
        {"4.94065645841246544288e-324", QMetaType::Double, std::numeric_limits<double>::denorm_min()},
        {"99999999999999999999", QMetaType::Double, 1e20},
        {"1e999", QMetaType::Double, inf},
        {"-1e999", QMetaType::Double, -inf},
        {"1e-999", QMetaType::Double, 0.0},
        {"inf", QMetaType::Double, text},
        {"-INF", QMetaType::Double, text},
        {"+inf", QMetaType::Double, text},
        {"Infinity", QMetaType::Double, text},
        {"nan", QMetaType::Double, text},
        {"0x10", QMetaType::Double, text},
        {"1,5", QMetaType::Double, text},
        {"5 ", QMetaType::Double, text},
        {".5", QMetaType::Double, text},
        {"5.", QMetaType::Double, text},
        {"1e", QMetaType::Double, text},
        // Longer than the plain fast path reads, as a driver's REAL texts of 18 digits are.
        {"-1.50000000000000000000", QMetaType::Double, -1.5},
        {"1.00000000000000000000e999", QMetaType::Double, inf},
        {"-.500000000000000000000", QMetaType::Double, text},
        {"5.e00000000000000000005", QMetaType::Double, text},
        {"1.50000000000000000000.5", QMetaType::Double, text},
        {"1.50000000000000000000 ", QMetaType::Double, text},
        {"Infinity.000000000000000", QMetaType::Double, text},
        {"2026-03-14", QMetaType::QDate, QDate(2026, 3, 14)},
        {"0900-01-01", QMetaType::QDate, QDate(900, 1, 1)},
        {"2026-03-14 10:30:00", QMetaType::QDate, text},
        {"2026-03-14Z", QMetaType::QDate, text},
        {"2026-02-30", QMetaType::QDate, text},
        {"2026-3-14", QMetaType::QDate, text},
        {"2026-03-14 10:30:00", QMetaType::QDateTime, QDateTime(QDate(2026, 3, 14), QTime(10, 30))},
        {"2026-03-14T10:30:00", QMetaType::QDateTime, QDateTime(QDate(2026, 3, 14), QTime(10, 30))},
        {"2026-03-14 10:30:00.25", QMetaType::QDateTime,
         QDateTime(QDate(2026, 3, 14), QTime(10, 30, 0, 250))},
        {"2026-03-14 10:30:00Z", QMetaType::QDateTime, text},
        {"2026-03-14 10:30:00+01:00", QMetaType::QDateTime, text},
        {"2026-03-14 10:30:00.123456", QMetaType::QDateTime, text},
        {"2026-03-14 10:30", QMetaType::QDateTime, text},
        {"2026-03-14", QMetaType::QDateTime, text},
        {"10:30:00", QMetaType::QTime, QTime(10, 30)},
        {"23:59:59.999", QMetaType::QTime, QTime(23, 59, 59, 999)},
        {"10:30:00.5", QMetaType::QTime, QTime(10, 30, 0, 500)},
        {"10:30", QMetaType::QTime, text},
        {"25:00:00", QMetaType::QTime, text},
        {"10:30:00Z", QMetaType::QTime, text},
        {"10:30:00.1234", QMetaType::QTime, text},
        {"1", QMetaType::Bool, true},
        {"True", QMetaType::Bool, true},
        {"0", QMetaType::Bool, false},
        {"False", QMetaType::Bool, false},
        {"true", QMetaType::Bool, text},
        {"T", QMetaType::Bool, text},
        {"yes", QMetaType::Bool, text},
        {"2", QMetaType::Bool, text},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.text) + " as " + QMetaType(c.type).name());
        const QVariant read = ReportValue::fromText(QString::fromUtf8(c.text), c.type);
        // A number column's narrow driver text is read the same way, straight from its bytes.
        const bool number = c.type == QMetaType::LongLong || c.type == QMetaType::Double;
        // For the two number kinds, numberFromAscii must give the same value from the raw bytes.
        // For a text it must give an invalid QVariant, not a string.
        const QVariant narrow = number ? ReportValue::numberFromAscii(c.text, c.type) : QVariant();
        if (!c.value.isValid()) {
            EXPECT_EQ(read.typeId(), QMetaType::QString);
            EXPECT_EQ(read.toString(), QString::fromUtf8(c.text));
            EXPECT_FALSE(narrow.isValid());
            continue;
        }
        ASSERT_EQ(read.typeId(), c.value.typeId());
        if (number) {
            ASSERT_EQ(narrow.typeId(), c.value.typeId());
        }
        // == treats 0.0 and -0.0 as equal, so these checks ignore the sign of zero, e.g. for
        // "1e-999".
        if (c.value.typeId() == QMetaType::Double) { // the very double, sign of zero aside
            EXPECT_EQ(read.toDouble(), c.value.toDouble());
            EXPECT_EQ(narrow.toDouble(), c.value.toDouble());
        } else {
            EXPECT_EQ(read, c.value);
            if (number) {
                EXPECT_EQ(narrow, c.value);
            }
        }
    }
    // A text of more than 1024 characters is no number, whatever its form.
    const std::string longest = "1." + std::string(1023, '0');
    EXPECT_EQ(ReportValue::fromText(QString::fromStdString(longest), QMetaType::Double).typeId(),
              QMetaType::QString);
    EXPECT_FALSE(ReportValue::numberFromAscii(longest, QMetaType::Double).isValid());
    EXPECT_TRUE(ReportValue::numberFromAscii(longest.substr(0, 1024), QMetaType::Double).isValid());
}

TEST_F(FormulaTest, ComparesWholeNumbersDoublesAndTextsExactly)
{
    const QList<QMetaType::Type> types = {QMetaType::LongLong, QMetaType::Double, QMetaType::QString};
    const QStringList sources = {"T.I", "T.N", "T.S"};
    Formula::Context c;
    // Names here are matched exactly, not without letter case as in the fixture. No parameter
    // lookup is set, so these formulas must not use parameters.
    c.column = [&](const QString& source) { return int(sources.indexOf(source)); };
    c.columnTypes = types;
    struct Case
    {
        const char* formula;
        QVariantList row;
        bool holds;
    };
    // 9007199254740993 (2^53 + 1) becomes 2^53 when turned into a double. The integer must
    // therefore compare greater, not equal. The largest qlonglong sits below 2^63 as a double, and
    // the smallest sits above minus infinity. The text "inf" in a Double column counts as no
    // value, so both it and its "not" fail. Texts compare by code point. U+1F600 is stored as a
    // surrogate pair whose first UTF-16 unit is below U+FF21, yet it sorts above it.
    const Case cases[] = {
        {"{T.I} = {T.N}", {qlonglong(9007199254740993), 9007199254740992.0, QVariant()}, false},
        {"{T.I} > {T.N}", {qlonglong(9007199254740993), 9007199254740992.0, QVariant()}, true},
        {"{T.I} = 9007199254740992", {qlonglong(9007199254740993), QVariant(), QVariant()}, false},
        {"{T.I} = {T.N}", {qlonglong(3), 3.0000000000000004, QVariant()}, false},
        {"{T.N} > 3", {QVariant(), 3.0000000000000004, QVariant()}, true},
        {"{T.I} < {T.N}", {std::numeric_limits<qlonglong>::max(), 9223372036854775808.0, QVariant()}, true},
        {"{T.I} > {T.N}",
         {std::numeric_limits<qlonglong>::min(), -std::numeric_limits<double>::infinity(), QVariant()},
         true},
        {"{T.N} > 10", {QVariant(), QString("inf"), QVariant()}, false},
        {"not {T.N} > 10", {QVariant(), QString("inf"), QVariant()}, false},
        {"{T.N} > 100000000000000000000",
         {QVariant(), std::numeric_limits<double>::infinity(), QVariant()},
         true},
        // Code point order: U+1F600 sorts above U+FF21, unlike its UTF-16 units.
        {"{T.S} > \"\uFF21\"", {QVariant(), QVariant(), QString::fromUtf8("\U0001F600")}, true},
        {"{T.S} < \"\uFFFD\"", {QVariant(), QVariant(), QString::fromUtf8("\u00e9")}, true},
        {"{T.S} < \"a\U0001F600\"", {QVariant(), QVariant(), QString::fromUtf8("a\uFF21")}, true},
    };
    // Each case is bound to the same context and evaluated on its own row.
    for (const Case& k : cases) {
        SCOPED_TRACE(k.formula);
        Formula formula = Formula::parse(QString::fromUtf8(k.formula));
        formula.bind(c);
        EXPECT_EQ(formula.holds(k.row), k.holds);
    }
}

TEST(FormulaReferencesTest, TwentyThousandDistinctReferencesAreListedOnceEach)
{
    // Listing them compared each with every one before: twenty seconds for this formula.
    constexpr int kReferences = 20000;
    // Builds 20000 terms, each naming a different column T.C0, T.C1 and so on.
    QStringList terms;
    for (int i = 0; i < kReferences; ++i)
        terms << QStringLiteral("{T.C%1} = 1").arg(i);
    // This repeat differs only in letter case. It must not add a 20001st entry.
    terms << QStringLiteral("{t.c0} = 2"); // the same column in other letter case
    const Formula formula = Formula::parse(terms.join(QStringLiteral(" or ")));
    const QStringList sources = formula.fieldSources();
    // The list holds exactly one entry per column, in the order first met. Its first entry keeps
    // the spelling T.C0 from its first use, not the later lowercase one.
    ASSERT_EQ(sources.size(), kReferences);
    EXPECT_EQ(sources.first(), "T.C0");
    EXPECT_EQ(sources.last(), QStringLiteral("T.C%1").arg(kReferences - 1));
}
