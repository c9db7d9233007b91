#include "platform/report/ReportQuery.h"

#include "platform/report/DatabaseTable.h"
#include "platform/report/OdbcConnection.h"
#include "platform/report/ParameterField.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportValue.h"

namespace {

const QStringList kOperators = {QStringLiteral("="),  QStringLiteral("<>"), QStringLiteral("<"),
                                QStringLiteral("<="), QStringLiteral(">"),  QStringLiteral(">="),
                                QStringLiteral("in")};

[[noreturn]] void badQuery(const QString& what)
{
    throw ReportError(ReportError::BadQuery, what);
}

class Builder
{
public:
    Builder(const QList<DatabaseTable*>& tables, OdbcConnection* connection)
        : m_tables(tables), m_connection(connection)
    {
    }

    DatabaseTable* table(const QString& name) const
    {
        for (DatabaseTable* table : m_tables) {
            if (table->name() == name)
                return table;
        }
        for (DatabaseTable* table : m_tables) {
            if (table->name().compare(name, Qt::CaseInsensitive) == 0)
                return table;
        }
        badQuery(QStringLiteral("The report has no table %1").arg(name));
    }

    QString quote(const QString& identifier) const
    {
        return m_connection ? m_connection->quoteIdentifier(identifier)
                            : u'"' + QString(identifier).replace(u'"', QStringLiteral("\"\"")) + u'"';
    }

    // "Table.Column" as the quoted alias and column.
    QString column(const QString& source) const
    {
        const qsizetype dot = source.indexOf(u'.');
        if (dot <= 0 || dot == source.size() - 1)
            badQuery(QStringLiteral("A field must name its table: %1").arg(source));
        DatabaseTable* owner = table(source.left(dot));
        return quote(owner->name()) + u'.' + quote(source.mid(dot + 1));
    }

    // A table's location (possibly "schema.table") as quoted parts, then its alias.
    QString tableReference(DatabaseTable* table) const
    {
        QStringList parts;
        for (const QString& part : table->location().split(u'.'))
            parts << quote(part);
        return parts.join(u'.') + u' ' + quote(table->name());
    }

private:
    QList<DatabaseTable*> m_tables;
    OdbcConnection* m_connection;
};

// A SQLite column whose REAL values come as texts that read back as the same double: 18
// significant digits (SQLite's own conversion gets the 17th digit wrong now and then, never the
// 18th: its error stays far below half a unit of a double), and "1e999" for an infinity (its
// text "Inf" would read as a word). Every other value comes as it is. One CASE that tests the
// common value first costs half of what nested ones did. SQLite writes a zero without its sign:
// with zeroSigns, a zero comes as "-0.0" or "0.0" by the sign atan2 sees.
QString exactRealsOf(const QString& column, bool zeroSigns)
{
    if (!zeroSigns)
        return QStringLiteral("CASE WHEN typeof(%1) <> 'real' THEN %1 WHEN abs(%1) < 9e999 THEN "
                              "printf('%!.18g', %1) WHEN %1 > 0 THEN '1e999' ELSE '-1e999' END")
            .arg(column);
    return QStringLiteral("CASE WHEN typeof(%1) <> 'real' THEN %1 WHEN abs(%1) < 9e999 AND %1 <> 0 THEN "
                          "printf('%!.18g', %1) WHEN %1 = 0 THEN CASE WHEN atan2(%1, -1.0) < 0 THEN '-0.0' "
                          "ELSE '0.0' END "
                          "WHEN %1 > 0 THEN '1e999' ELSE '-1e999' END")
        .arg(column);
}

// The whole texts of text columns, for a driver that cuts a text at a NUL character: null for a
// row without one (the common case, tested first), else for each column its UTF-8 bytes in
// hexadecimal when it holds one, else nothing, the columns' parts separated by ",".
QString wholeTextsOf(const QStringList& columns)
{
    QStringList tests, parts;
    for (const QString& column : columns) {
        tests << QStringLiteral("instr(%1, char(0))").arg(column);
        parts << QStringLiteral(
                     "CASE WHEN typeof(%1) = 'text' AND instr(%1, char(0)) THEN hex(%1) ELSE '' END")
                     .arg(column);
    }
    return QStringLiteral("CASE WHEN ") + tests.join(QStringLiteral(" OR ")) + QStringLiteral(" THEN ") +
           parts.join(QStringLiteral(" || ',' || ")) + QStringLiteral(" END");
}

ParameterField* findParameter(const QList<ParameterField*>& parameters, const QString& name)
{
    for (ParameterField* parameter : parameters) {
        if (parameter->name().compare(name, Qt::CaseInsensitive) == 0)
            return parameter;
    }
    return nullptr;
}

} // namespace

ReportQuery ReportQuery::build(const ReportDefinition& definition, const QList<DatabaseTable*>& tables,
                               const QList<ParameterField*>& parameters, OdbcConnection* connection,
                               const QStringList& extraColumns, const QList<QMetaType::Type>& columnTypes)
{
    if (tables.isEmpty())
        badQuery(QStringLiteral("The report has no database table"));
    if (definition.fields.isEmpty())
        badQuery(QStringLiteral("The report has no fields"));
    Builder builder(tables, connection);
    ReportQuery query;
    query.table = definition.fromTable.isEmpty() ? tables.first() : builder.table(definition.fromTable);

    QStringList columns;
    for (const ReportFieldDefinition& field : definition.fields)
        columns << builder.column(field.source);
    for (const QString& source : extraColumns)
        columns << builder.column(source);
    if (connection && connection->cutsTextsAtNul()) {
        QStringList texts;
        for (qsizetype i = 0; i < columns.size() && i < columnTypes.size(); ++i) {
            if (columnTypes.at(i) == QMetaType::QString) {
                texts << columns.at(i);
                query.wholeTexts << i;
            }
        }
        if (!texts.isEmpty())
            columns << wholeTextsOf(texts);
    }
    if (connection && connection->roundsReals()) {
        const bool zeroSigns = connection->readsZeroSigns();
        for (qsizetype i = 0; i < columns.size() && i < columnTypes.size(); ++i) {
            if (columnTypes.at(i) == QMetaType::Double)
                columns[i] = exactRealsOf(columns.at(i), zeroSigns);
        }
    }
    query.sql = QStringLiteral("SELECT ") + columns.join(QStringLiteral(", ")) + QStringLiteral(" FROM ") +
                builder.tableReference(query.table);
    for (const ReportJoinDefinition& join : definition.joins) {
        query.sql += QStringLiteral(" INNER JOIN ") + builder.tableReference(builder.table(join.table)) +
                     QStringLiteral(" ON ") + builder.column(join.left) + QStringLiteral(" = ") +
                     builder.column(join.right);
    }

    QStringList conditions;
    for (const ReportConditionDefinition& condition : definition.conditions) {
        const QString op = condition.op.trimmed().toLower();
        if (!kOperators.contains(op))
            badQuery(QStringLiteral("Unknown comparison %1").arg(condition.op));
        ParameterField* parameter = findParameter(parameters, condition.parameter);
        if (!parameter)
            badQuery(QStringLiteral("The report has no parameter %1").arg(condition.parameter));
        const QList<QVariant> values = parameter->effectiveValues();
        if (values.isEmpty())
            throw ReportError(ReportError::MissingValue,
                              QStringLiteral("No value given for parameter %1").arg(parameter->name()));
        const QString field = builder.column(condition.field);
        const QMetaType::Type type = ParameterField::metaTypeOf(parameter->valueType());
        if (op == QLatin1String("in") || (values.size() > 1 && (op == u'=' || op == QLatin1String("<>")))) {
            QStringList markers;
            for (const QVariant& value : values) {
                markers << QStringLiteral("?");
                query.values << ReportValue::fromVariant(value, type);
            }
            conditions << field +
                              (op == QLatin1String("<>") ? QStringLiteral(" NOT IN (")
                                                         : QStringLiteral(" IN (")) +
                              markers.join(QStringLiteral(", ")) + u')';
        } else {
            conditions << field + u' ' + op + QStringLiteral(" ?");
            query.values << ReportValue::fromVariant(values.first(), type);
        }
    }
    if (!conditions.isEmpty())
        query.sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));

    QStringList order;
    for (const ReportSortDefinition& sort : definition.sort)
        order << builder.column(sort.field) + (sort.descending ? QStringLiteral(" DESC") : QString());
    if (!order.isEmpty())
        query.sql += QStringLiteral(" ORDER BY ") + order.join(QStringLiteral(", "));
    return query;
}
