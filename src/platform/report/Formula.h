#pragma once

#include <QList>
#include <QMetaType>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <functional>
#include <memory>

class ParameterField;

// A record selection or alert condition of a report (docs/report-format.md, "Formulas"):
//   {Orders.Amount} > 2000 and not ({Customers.Region} = "West" or {Orders.OrderDate} < Date(2026,2,1))
// It is parsed once, bound to the columns of the rows and the report's parameters, and then
// evaluated on each row the engine fetched. It never becomes SQL.
class Formula
{
public:
    // What a value of the formula is; a date and a date-time compare with each other.
    enum class Kind { Unknown, Number, Text, Boolean, Date, Time };

    // Where a bound formula finds its values.
    struct Context
    {
        // The position of the column holding "Table.Field" (letter case ignored), or -1.
        std::function<int(const QString& source)> column;
        // The type of each column; an UnknownType column takes any comparison.
        QList<QMetaType::Type> columnTypes;
        // The report's parameter of that name (letter case ignored), or nullptr.
        std::function<const ParameterField*(const QString& name)> parameter;
        // A read: a parameter the formula reads that has neither current nor default values
        // fails the binding (MissingValue), as a condition of the query does.
        bool parameterValuesRequired = false;
    };

    // The deepest nesting of parentheses a formula may have: reading, binding and evaluating
    // each level take stack, and a file may hold any text.
    static constexpr int kMaxNesting = 100;

    Formula();
    ~Formula();
    Formula(Formula&&) noexcept;
    Formula& operator=(Formula&&) noexcept;

    // Reads the text. Throws ReportError (BadFormula) with a message naming the position, also
    // for parentheses nested deeper than kMaxNesting. Runs of "and", "or" and "not" of any
    // length read. Blank text is the empty formula, which holds for every row.
    static Formula parse(const QString& text);

    bool isEmpty() const;
    // Every "Table.Field" the formula reads, once each, in the order written.
    QStringList fieldSources() const;

    // Ties the references to the context's columns and parameters (the parameters' values as
    // they are now) and checks the kinds: comparisons of like values, Booleans for and, or, not
    // and the result. Throws ReportError (BadFormula) naming what does not fit, and
    // (MissingValue) for a parameter without values when the context requires them.
    void bind(const Context& context);

    // The formula's verdict on one row of a bound formula: true when it holds. As in SQL, a
    // comparison with a null value (or with a value not of its field's kind) is unknown, "not"
    // of unknown is unknown, and unknown keeps no row.
    bool holds(const QVariantList& row) const;

    static Kind kindOf(QMetaType::Type type);

    struct Node;

private:
    std::unique_ptr<Node> m_root;
};
