// The formula language: what it reads, what each formula gives on a row, and why a bad one fails.
#include "platform/report/Formula.h"
#include "platform/report/ParameterField.h"
#include "platform/report/ReportError.h"

#include <QDate>
#include <QDateTime>

#include <gtest/gtest.h>

namespace {

// The columns of the rows the cases read, and two parameters.
const QStringList kSources = {"Orders.Amount", "Orders.Status", "Orders.OrderDate", "Orders.Paid",
                              "Orders.ShippedAt"};
// Runs parallel to kSources. The index that Context.column returns for a source picks both the
// row's value and its type here.
const QList<QMetaType::Type> kTypes = {QMetaType::Double, QMetaType::QString, QMetaType::QDate,
                                       QMetaType::Bool, QMetaType::QDateTime};

class FormulaTest : public ::testing::Test
{
protected:
    Formula::Context context()
    {
        Formula::Context c;
        // Names match regardless of letter case, so {orders.amount} finds index 0. A name not in
        // the list gives -1, as for {Orders.Discount} below.
        c.column = [](const QString& source) {
            for (qsizetype i = 0; i < kSources.size(); ++i) {
                if (kSources.at(i).compare(source, Qt::CaseInsensitive) == 0)
                    return int(i);
            }
            return -1;
        };
        c.columnTypes = kTypes;
        // Returns pointers to the fixture's own members, so a context must not outlive the test
        // that made it. {?status} finds m_regions because the names match regardless of case.
        c.parameter = [this](const QString& name) -> const ParameterField* {
            if (name.compare(m_regions.name(), Qt::CaseInsensitive) == 0)
                return &m_regions;
            if (name.compare(m_least.name(), Qt::CaseInsensitive) == 0)
                return &m_least;
            return nullptr;
        };
        return c;
    }

    // m_regions is a multiple-value text parameter with two values: "=" against it means any of
    // them and "<>" none. m_least holds the single number 1000.
    ParameterField m_regions{"Status", ParameterField::Text, true, "", {QString("Open"), QString("Shipped")}};
    ParameterField m_least{"Least", ParameterField::Number, false, "", {1000.0}};
};

// Returns an empty text when step throws nothing, so a formula that wrongly succeeds fails against
// its expected message. *number then keeps the caller's 0.
QString errorOf(const std::function<void()>& step, int* number = nullptr)
{
    try {
        step();
    } catch (const ReportError& error) {
        if (number)
            *number = error.number();
        return error.description();
    }
    return QString();
}

} // namespace

TEST_F(FormulaTest, EvaluatesEachKindOfFormulaOnARow)
{
    // Each value sits at its kSources index. The nulls row checks that any comparison with a
    // missing value keeps no row.
    const QVariantList row = {2500.0, QString("Open"), QDate(2026, 3, 14), true,
                              QDateTime(QDate(2026, 3, 15), QTime(10, 30))};
    const QVariantList nulls = {QVariant(), QVariant(), QVariant(), QVariant(), QVariant()};
    struct Case
    {
        const char* formula;
        bool onRow;
        bool onNulls;
    };
    // An empty or blank formula and those reading no field hold on both rows. For example,
    // "{Orders.Amount} > 3000 or {Orders.Status} = \"Open\" and {Orders.Paid}" gives false or
    // (true and true), which is true. Parenthesised as below, it gives (false or true) and not
    // true, which is false. "{orders.amount} <> 2500" is false because 2500 <> 2500 is false, not
    // because of the lower-case name.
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
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        // Parsing comes first and binding resolves fields and parameters against the context;
        // holds is only called once both have run.
        Formula formula = Formula::parse(QString::fromUtf8(c.formula));
        formula.bind(context());
        EXPECT_EQ(formula.holds(row), c.onRow);
        EXPECT_EQ(formula.holds(nulls), c.onNulls);
    }
}

TEST_F(FormulaTest, ListsTheFieldsAndParametersItReads)
{
    // Only parsed, never bound, so {Customers.Region} is listed although the context knows no such
    // field. Repeats differing only in letter case appear once, under their first spelling, in
    // order of first appearance.
    const Formula formula = Formula::parse(
        "{Orders.Amount} > {?Least} and ({orders.amount} < 9 or {Customers.Region} = {?Status})");
    EXPECT_EQ(formula.fieldSources(), QStringList({"Orders.Amount", "Customers.Region"}));
    EXPECT_EQ(formula.parameterNames(), QStringList({"Least", "Status"}));
}

TEST_F(FormulaTest, RejectsWhatDoesNotReadOrFitWithWhereAndWhy)
{
    struct Case
    {
        const char* formula;
        const char* message;
    };
    // Positions count characters from 1. "{Orders.Amount} >" is 17 long, so 18 is just past its
    // end. Comparison type errors name the operator's position: '=' is 17th in "{Orders.Amount} =
    // \"high\"". Boolean errors name the operand's: '{' is 19th after "{Orders.Paid} and ".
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
    // Parse and bind errors alike must carry BadFormula as their number.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.formula);
        int number = 0;
        const QString message = errorOf(
            [&] {
                Formula formula = Formula::parse(QString::fromUtf8(c.formula));
                formula.bind(context());
            },
            &number);
        EXPECT_EQ(message, QString::fromUtf8(c.message));
        EXPECT_EQ(number, ReportError::BadFormula);
    }
}
