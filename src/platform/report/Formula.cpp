#include "platform/report/Formula.h"

#include "platform/report/ParameterField.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportValue.h"

#include <QDate>
#include <QDateTime>
#include <QTime>

#include <QSet>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr double kMsecsPerDay = 86400000.0;
constexpr double kLargestYear = 1e6; // beyond any year a formula means, well inside an int

[[noreturn]] void reject(const QString& message)
{
    throw ReportError(ReportError::BadFormula, message);
}

QString kindName(Formula::Kind kind)
{
    switch (kind) {
    case Formula::Kind::Number:
        return QStringLiteral("a number");
    case Formula::Kind::Text:
        return QStringLiteral("a text");
    case Formula::Kind::Boolean:
        return QStringLiteral("a Boolean");
    case Formula::Kind::Date:
        return QStringLiteral("a date");
    case Formula::Kind::Time:
        return QStringLiteral("a time");
    case Formula::Kind::Unknown:
        break;
    }
    return QStringLiteral("a value");
}

Formula::Kind kindOfParameter(int valueType)
{
    switch (valueType) {
    case ParameterField::Number:
    case ParameterField::Currency:
        return Formula::Kind::Number;
    case ParameterField::Boolean:
        return Formula::Kind::Boolean;
    case ParameterField::Date:
    case ParameterField::DateTime:
        return Formula::Kind::Date;
    case ParameterField::Time:
        return Formula::Kind::Time;
    default:
        return Formula::Kind::Text;
    }
}

// One value as the evaluator compares it: a number as the whole number or the double the
// database gave, dates and date-times as a day count with the time as its fraction, times as
// milliseconds of the day. A value that is not of its kind (a text the engine kept in a number,
// date or Boolean field) is no value of that kind: it is null.
struct Value
{
    Formula::Kind kind = Formula::Kind::Unknown;
    bool null = true;
    bool whole = false; // a number held in integer, not number
    qint64 integer = 0;
    double number = 0;
    QString text;

    static Value of(const QVariant& v, Formula::Kind kind)
    {
        Value value;
        if (v.isNull() || !v.isValid())
            return value;
        const Formula::Kind held = Formula::kindOf(QMetaType::Type(v.typeId()));
        if (kind == Formula::Kind::Unknown)
            kind = held == Formula::Kind::Unknown ? Formula::Kind::Text : held;
        if (kind != Formula::Kind::Text && held != kind)
            return value;
        value.kind = kind;
        value.null = false;
        switch (kind) {
        case Formula::Kind::Number:
            switch (v.typeId()) {
            case QMetaType::Double:
            case QMetaType::Float:
                value.number = v.toDouble();
                value.null = std::isnan(value.number);
                break;
            case QMetaType::ULongLong:
                if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max())) {
                    value.number = v.toDouble();
                    break;
                }
                [[fallthrough]];
            default:
                value.whole = true;
                value.integer = v.toLongLong();
                break;
            }
            break;
        case Formula::Kind::Boolean:
            value.number = v.toBool() ? 1 : 0;
            break;
        case Formula::Kind::Date:
            if (v.typeId() == QMetaType::QDateTime) {
                const QDateTime at = v.toDateTime();
                value.null = !at.isValid();
                value.number =
                    double(at.date().toJulianDay()) + at.time().msecsSinceStartOfDay() / kMsecsPerDay;
            } else {
                const QDate date = v.toDate();
                value.null = !date.isValid();
                value.number = double(date.toJulianDay());
            }
            break;
        case Formula::Kind::Time: {
            const QTime time = v.toTime();
            value.null = !time.isValid();
            value.number = time.msecsSinceStartOfDay();
            break;
        }
        case Formula::Kind::Text:
        case Formula::Kind::Unknown:
            value.kind = Formula::Kind::Text;
            value.text = v.toString();
            break;
        }
        return value;
    }
};

// A truth as SQL has it: a comparison with a null is neither true nor false, and a row is kept
// only when the whole formula is true.
enum class Truth { False, True, Unknown };

Truth truthOf(bool holds)
{
    return holds ? Truth::True : Truth::False;
}

enum class Op { Equal, NotEqual, Less, LessEqual, Greater, GreaterEqual };

template <typename T> int order(T a, T b)
{
    return a < b ? -1 : (a > b ? 1 : 0);
}

// A whole number against a double, exactly (as SQLite compares them): no rounding of either to
// the other's type.
int orderWholeReal(qint64 whole, double real)
{
    constexpr double kTwoTo63 = 9223372036854775808.0;
    if (real >= kTwoTo63)
        return -1;
    if (real < -kTwoTo63)
        return 1;
    const double truncated = std::trunc(real); // a whole number that fits 64 bits exactly
    const int byWhole = order(whole, qint64(truncated));
    return byWhole != 0 ? byWhole : order(truncated, real);
}

int orderNumbers(const Value& a, const Value& b)
{
    if (a.whole && b.whole)
        return order(a.integer, b.integer);
    if (a.whole)
        return orderWholeReal(a.integer, b.number);
    if (b.whole)
        return -orderWholeReal(b.integer, a.number);
    return order(a.number, b.number);
}

// Texts in code point order, as the databases' binary collations have them: a character beyond
// U+FFFF (a surrogate pair in UTF-16) sorts after every character below it.
int orderTexts(const QString& a, const QString& b)
{
    const qsizetype common = std::min(a.size(), b.size());
    const QChar* x = a.constData();
    const QChar* y = b.constData();
    for (qsizetype i = 0; i < common; ++i) {
        char16_t u = x[i].unicode(), v = y[i].unicode();
        if (u == v)
            continue;
        // Surrogates move above the rest of the basic plane, which keeps code point order.
        auto key = [](char16_t c) {
            return c >= 0xD800 ? char16_t(c >= 0xE000 ? c - 0x800 : c + 0x2000) : c;
        };
        return order(key(u), key(v));
    }
    return order(a.size(), b.size());
}

Truth compare(const Value& a, const Value& b, Op op)
{
    if (a.null || b.null || a.kind != b.kind)
        return Truth::Unknown;
    int sign = 0;
    if (a.kind == Formula::Kind::Text)
        sign = orderTexts(a.text, b.text);
    else if (a.kind == Formula::Kind::Number)
        sign = orderNumbers(a, b);
    else
        sign = order(a.number, b.number);
    switch (op) {
    case Op::Equal:
        return truthOf(sign == 0);
    case Op::NotEqual:
        return truthOf(sign != 0);
    case Op::Less:
        return truthOf(sign < 0);
    case Op::LessEqual:
        return truthOf(sign <= 0);
    case Op::Greater:
        return truthOf(sign > 0);
    case Op::GreaterEqual:
        return truthOf(sign >= 0);
    }
    return Truth::Unknown;
}

} // namespace

struct Formula::Node
{
    enum Type { Literal, Field, Parameter, Compare, And, Or, Not };

    Type type = Literal;
    int position = 1; // of its first character, counted from 1
    Kind kind = Kind::Unknown;
    Value literal;
    QString name; // "Table.Field" or the parameter's name
    int column = -1;
    QList<Value> values; // a parameter's values, taken at binding
    Op op = Op::Equal;
    bool negated = true; // of a Not: false when an even run of "not" stands before its operand
    // A comparison's two sides, the operand of a Not, or every operand of one run of "and" or
    // "or": a long run stays one level deep however many terms it has.
    std::vector<std::unique_ptr<Node>> operands;

    // The operand's values on this row: a parameter may hold several.
    QList<Value> operand(const QVariantList& row) const
    {
        if (type == Literal)
            return {literal};
        if (type == Parameter)
            return values;
        if (type == Field)
            return {Value::of(column >= 0 && column < row.size() ? row.at(column) : QVariant(), kind)};
        const Truth t = truth(row);
        return {t == Truth::Unknown ? Value() : Value::of(t == Truth::True, Kind::Boolean)};
    }

    Truth truth(const QVariantList& row) const
    {
        switch (type) {
        case And: {
            Truth result = Truth::True;
            for (const auto& each : operands) {
                const Truth t = each->truth(row);
                if (t == Truth::False)
                    return Truth::False;
                if (t == Truth::Unknown)
                    result = Truth::Unknown;
            }
            return result;
        }
        case Or: {
            Truth result = Truth::False;
            for (const auto& each : operands) {
                const Truth t = each->truth(row);
                if (t == Truth::True)
                    return Truth::True;
                if (t == Truth::Unknown)
                    result = Truth::Unknown;
            }
            return result;
        }
        case Not: {
            const Truth t = operands.front()->truth(row);
            if (t == Truth::Unknown || !negated)
                return t;
            return t == Truth::True ? Truth::False : Truth::True;
        }
        case Compare: {
            const QList<Value> a = operands.at(0)->operand(row);
            const QList<Value> b = operands.at(1)->operand(row);
            if (a.isEmpty() || b.isEmpty())
                return Truth::Unknown;
            // Several values of a parameter: "=" holds when one of them matches, "<>" when none
            // does (SQL's IN and NOT IN); the other comparisons take the first value, as the
            // report's query does.
            if (op == Op::Equal || op == Op::NotEqual) {
                bool match = false;
                bool unknown = false;
                for (const Value& x : a) {
                    for (const Value& y : b) {
                        const Truth t = compare(x, y, Op::Equal);
                        match = match || t == Truth::True;
                        unknown = unknown || t == Truth::Unknown;
                    }
                }
                if (match)
                    return truthOf(op == Op::Equal);
                if (unknown)
                    return Truth::Unknown;
                return truthOf(op == Op::NotEqual);
            }
            return compare(a.first(), b.first(), op);
        }
        case Literal:
        case Field:
        case Parameter: {
            const QList<Value> v = operand(row);
            if (v.isEmpty() || v.first().null || v.first().kind != Kind::Boolean)
                return Truth::Unknown;
            return truthOf(v.first().number != 0);
        }
        }
        return Truth::Unknown;
    }
};

namespace {

using Node = Formula::Node;

class Parser
{
public:
    explicit Parser(const QString& text) : m_text(text) {}

    std::unique_ptr<Node> formula()
    {
        skipBlanks();
        if (m_pos >= m_text.size())
            return nullptr;
        auto root = disjunction();
        skipBlanks();
        if (m_pos < m_text.size())
            reject(QStringLiteral("The text from position %1 is not part of the formula").arg(m_pos + 1));
        return root;
    }

private:
    void skipBlanks()
    {
        while (m_pos < m_text.size() && m_text.at(m_pos).isSpace())
            ++m_pos;
    }

    // The word at the position (letters only), without moving.
    QString peekWord()
    {
        skipBlanks();
        qsizetype end = m_pos;
        while (end < m_text.size() && (m_text.at(end).isLetterOrNumber() || m_text.at(end) == u'_'))
            ++end;
        return m_text.mid(m_pos, end - m_pos).toLower();
    }

    bool takeWord(const char* word)
    {
        if (peekWord() != QLatin1String(word))
            return false;
        m_pos += qstrlen(word);
        return true;
    }

    bool takeChar(QChar c)
    {
        skipBlanks();
        if (m_pos < m_text.size() && m_text.at(m_pos) == c) {
            ++m_pos;
            return true;
        }
        return false;
    }

    void expectChar(QChar c)
    {
        if (!takeChar(c))
            reject(QStringLiteral("A '%1' is missing at position %2").arg(c).arg(m_pos + 1));
    }

    std::unique_ptr<Node> logical(Node::Type type, int position, std::unique_ptr<Node> first)
    {
        auto node = std::make_unique<Node>();
        node->type = type;
        node->position = position;
        node->kind = Formula::Kind::Boolean;
        node->operands.push_back(std::move(first));
        return node;
    }

    // One run of "or" (and of "and" below) is one node holding all its terms, read in a loop:
    // only parentheses make the tree deeper.
    std::unique_ptr<Node> disjunction()
    {
        auto first = conjunction();
        std::unique_ptr<Node> node;
        for (;;) {
            const int position = int(m_pos) + 1;
            if (!takeWord("or"))
                return node ? std::move(node) : std::move(first);
            if (!node)
                node = logical(Node::Or, position, std::move(first));
            node->operands.push_back(conjunction());
        }
    }

    std::unique_ptr<Node> conjunction()
    {
        auto first = negation();
        std::unique_ptr<Node> node;
        for (;;) {
            const int position = int(m_pos) + 1;
            if (!takeWord("and"))
                return node ? std::move(node) : std::move(first);
            if (!node)
                node = logical(Node::And, position, std::move(first));
            node->operands.push_back(negation());
        }
    }

    // "not" binds looser than a comparison, as in SQL: "not {A} > 1" is "not ({A} > 1)". A run
    // of them is one node that negates when the run is odd.
    std::unique_ptr<Node> negation()
    {
        skipBlanks();
        const int position = int(m_pos) + 1;
        int count = 0;
        while (takeWord("not"))
            ++count;
        if (count == 0)
            return comparison();
        auto node = logical(Node::Not, position, comparison());
        node->negated = count % 2 == 1;
        return node;
    }

    std::unique_ptr<Node> comparison()
    {
        auto left = primary();
        skipBlanks();
        const int position = int(m_pos) + 1;
        static const QList<QPair<QString, Op>> operators = {
            {QStringLiteral("<>"), Op::NotEqual},     {QStringLiteral("<="), Op::LessEqual},
            {QStringLiteral(">="), Op::GreaterEqual}, {QStringLiteral("="), Op::Equal},
            {QStringLiteral("<"), Op::Less},          {QStringLiteral(">"), Op::Greater},
        };
        for (const auto& [symbol, op] : operators) {
            if (QStringView(m_text).mid(m_pos).startsWith(symbol)) {
                m_pos += symbol.size();
                auto node = logical(Node::Compare, position, std::move(left));
                node->operands.push_back(primary());
                node->op = op;
                return node;
            }
        }
        return left;
    }

    std::unique_ptr<Node> primary()
    {
        skipBlanks();
        const int position = int(m_pos) + 1;
        if (m_pos >= m_text.size())
            reject(QStringLiteral("A value is expected at position %1").arg(position));
        const QChar c = m_text.at(m_pos);
        if (c == u'(') {
            // Each level of parentheses costs the reading, binding and evaluation some stack.
            if (++m_depth > Formula::kMaxNesting)
                reject(QStringLiteral("The formula nests more than %1 parentheses deep at position %2")
                           .arg(Formula::kMaxNesting)
                           .arg(position));
            ++m_pos;
            auto inner = disjunction();
            expectChar(u')');
            --m_depth;
            return inner;
        }
        if (c == u'{')
            return reference(position);
        if (c == u'"' || c == u'\'')
            return textLiteral(position);
        if (c.isDigit() || c == u'.' || c == u'-')
            return literal(position, Formula::Kind::Number, numberLiteral());
        const QString word = peekWord();
        if (word == QLatin1String("true") || word == QLatin1String("false")) {
            m_pos += word.size();
            return literal(position, Formula::Kind::Boolean, word == QLatin1String("true"));
        }
        if (word == QLatin1String("date"))
            return dateLiteral(position);
        reject(QStringLiteral("A value is expected at position %1").arg(position));
    }

    std::unique_ptr<Node> literal(int position, Formula::Kind kind, const QVariant& value)
    {
        auto node = std::make_unique<Node>();
        node->type = Node::Literal;
        node->position = position;
        node->kind = kind;
        node->literal = Value::of(value, kind);
        return node;
    }

    // A number as written: a whole number stays whole (within 64 bits), as a database's literal.
    QVariant numberLiteral()
    {
        skipBlanks();
        const qsizetype start = m_pos;
        if (m_pos < m_text.size() && m_text.at(m_pos) == u'-')
            ++m_pos;
        while (m_pos < m_text.size() && (isAsciiDigit(m_text.at(m_pos)) || m_text.at(m_pos) == u'.'))
            ++m_pos;
        const QString text = m_text.mid(start, m_pos - start);
        const QVariant value = ReportValue::fromText(text, QMetaType::Double);
        if (value.typeId() != QMetaType::QString)
            return value;
        // ".5" and "5." read too; the scan took digits, dots and a minus only.
        bool ok = false;
        const double number = text.toDouble(&ok);
        if (!ok)
            reject(QStringLiteral("A number is expected at position %1").arg(start + 1));
        return number;
    }

    double number() { return numberLiteral().toDouble(); }

    static bool isAsciiDigit(QChar c) { return c >= u'0' && c <= u'9'; }

    std::unique_ptr<Node> textLiteral(int position)
    {
        const QChar quote = m_text.at(m_pos++);
        QString text;
        for (;;) {
            if (m_pos >= m_text.size())
                reject(QStringLiteral("The text at position %1 is not closed").arg(position));
            const QChar c = m_text.at(m_pos++);
            if (c == quote) {
                // A doubled quote stands for one quote inside the text.
                if (m_pos < m_text.size() && m_text.at(m_pos) == quote) {
                    text += quote;
                    ++m_pos;
                    continue;
                }
                break;
            }
            text += c;
        }
        return literal(position, Formula::Kind::Text, text);
    }

    std::unique_ptr<Node> dateLiteral(int position)
    {
        m_pos += 4;
        expectChar(u'(');
        const double year = number();
        expectChar(u',');
        const double month = number();
        expectChar(u',');
        const double day = number();
        expectChar(u')');
        // Whole numbers of a calendar's range only: a number beyond an int has no int to be.
        auto whole = [](double part) { return std::abs(part) < kLargestYear && part == std::trunc(part); };
        if (!whole(year) || !whole(month) || !whole(day))
            reject(QStringLiteral("The date at position %1 does not exist").arg(position));
        const QDate date{int(year), int(month), int(day)};
        if (!date.isValid())
            reject(QStringLiteral("The date at position %1 does not exist").arg(position));
        return literal(position, Formula::Kind::Date, date);
    }

    std::unique_ptr<Node> reference(int position)
    {
        const qsizetype close = m_text.indexOf(u'}', m_pos);
        if (close < 0)
            reject(QStringLiteral("A '}' is missing after position %1").arg(position));
        const QString inner = m_text.mid(m_pos + 1, close - m_pos - 1).trimmed();
        m_pos = close + 1;
        auto node = std::make_unique<Node>();
        node->position = position;
        if (inner.startsWith(u'?')) {
            node->type = Node::Parameter;
            node->name = inner.mid(1).trimmed();
            if (node->name.isEmpty())
                reject(QStringLiteral("A parameter name is missing at position %1").arg(position));
            return node;
        }
        const qsizetype dot = inner.indexOf(u'.');
        if (dot <= 0 || dot == inner.size() - 1)
            reject(
                QStringLiteral("The field {%1} at position %2 must name its table").arg(inner).arg(position));
        node->type = Node::Field;
        node->name = inner;
        return node;
    }

    const QString& m_text;
    qsizetype m_pos = 0;
    int m_depth = 0; // parentheses open at the position
};

// The names once each, letter case ignored: a set of the folded names keeps it linear however
// many distinct references a formula holds.
void collect(const Node* node, Node::Type type, QStringList* names, QSet<QString>* seen)
{
    if (!node)
        return;
    if (node->type == type && !seen->contains(node->name.toCaseFolded())) {
        seen->insert(node->name.toCaseFolded());
        names->append(node->name);
    }
    for (const auto& each : node->operands)
        collect(each.get(), type, names, seen);
}

QString describe(const Node& node)
{
    if (node.type == Node::Field)
        return u'{' + node.name + u'}';
    if (node.type == Node::Parameter)
        return QStringLiteral("{?") + node.name + u'}';
    return QStringLiteral("the value at position %1").arg(node.position);
}

void bindNode(Node& node, const Formula::Context& context)
{
    switch (node.type) {
    case Node::Literal:
        return;
    case Node::Field: {
        node.column = context.column ? context.column(node.name) : -1;
        if (node.column < 0)
            reject(QStringLiteral("The report has no field {%1}").arg(node.name));
        node.kind = node.column < context.columnTypes.size()
                        ? Formula::kindOf(context.columnTypes.at(node.column))
                        : Formula::Kind::Unknown;
        return;
    }
    case Node::Parameter: {
        const ParameterField* field = context.parameter ? context.parameter(node.name) : nullptr;
        if (!field)
            reject(QStringLiteral("The report has no parameter {?%1}").arg(node.name));
        node.kind = kindOfParameter(field->valueType());
        node.values.clear();
        const QList<QVariant> values = field->effectiveValues();
        // As the query's conditions: a read cannot compare with a parameter that has no value.
        if (values.isEmpty() && context.parameterValuesRequired)
            throw ReportError(ReportError::MissingValue,
                              QStringLiteral("No value given for parameter %1").arg(field->name()));
        for (const QVariant& value : values) {
            Value taken = Value::of(value, node.kind);
            // A value given in another type (a number as text) counts as what it reads as.
            if (taken.null)
                taken =
                    Value::of(ReportValue::fromVariant(value, ParameterField::metaTypeOf(field->valueType())),
                              node.kind);
            node.values << taken;
        }
        return;
    }
    case Node::Compare: {
        const Node& left = *node.operands.at(0);
        bindNode(*node.operands.at(0), context);
        bindNode(*node.operands.at(1), context);
        const Formula::Kind a = left.kind;
        const Formula::Kind b = node.operands.at(1)->kind;
        if (a != Formula::Kind::Unknown && b != Formula::Kind::Unknown && a != b)
            reject(QStringLiteral("%1 is %2 and cannot be compared with %3 at position %4")
                       .arg(describe(left), kindName(a), kindName(b))
                       .arg(node.position));
        return;
    }
    case Node::And:
    case Node::Or:
    case Node::Not:
        for (const auto& operand : node.operands) {
            bindNode(*operand, context);
            if (operand->kind != Formula::Kind::Boolean && operand->kind != Formula::Kind::Unknown)
                reject(QStringLiteral("A Boolean is expected at position %1, not %2")
                           .arg(operand->position)
                           .arg(kindName(operand->kind)));
        }
        return;
    }
}

} // namespace

Formula::Formula() = default;
Formula::~Formula() = default;
Formula::Formula(Formula&&) noexcept = default;
Formula& Formula::operator=(Formula&&) noexcept = default;

Formula Formula::parse(const QString& text)
{
    Formula formula;
    formula.m_root = Parser(text).formula();
    return formula;
}

bool Formula::isEmpty() const
{
    return !m_root;
}

QStringList Formula::fieldSources() const
{
    QStringList names;
    QSet<QString> seen;
    collect(m_root.get(), Node::Field, &names, &seen);
    return names;
}

void Formula::bind(const Context& context)
{
    if (!m_root)
        return;
    bindNode(*m_root, context);
    if (m_root->kind != Kind::Boolean && m_root->kind != Kind::Unknown)
        reject(QStringLiteral("The formula gives %1, not a Boolean").arg(kindName(m_root->kind)));
}

bool Formula::holds(const QVariantList& row) const
{
    return !m_root || m_root->truth(row) == Truth::True;
}

Formula::Kind Formula::kindOf(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return Kind::Number;
    case QMetaType::Bool:
        return Kind::Boolean;
    case QMetaType::QDate:
    case QMetaType::QDateTime:
        return Kind::Date;
    case QMetaType::QTime:
        return Kind::Time;
    case QMetaType::QString:
        return Kind::Text;
    default:
        return Kind::Unknown;
    }
}
