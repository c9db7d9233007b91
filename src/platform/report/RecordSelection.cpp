/*
 * Parses the record selection formula and each alert condition once, then prepares them in stages
 * before any row is filtered. checkTables clears alerts that name unknown tables, extraColumns
 * lists the columns the formulas read beyond the report's fields, and bind turns each source into
 * a fetched column index. Only then can take filter rows, since it relies on the bound formulas
 * and on m_fieldCount. m_alerts, m_alertValid and m_alertCounts run in parallel, one entry per
 * alert, in the report's alert order.
 */
#include "platform/report/RecordSelection.h"

#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportError.h"

#include <QHash>
#include <QSet>

RecordSelection::RecordSelection(const QString& selectionFormula, const QList<ReportAlert>& alerts)
    : m_selection(Formula::parse(selectionFormula))
{
    for (const ReportAlert& alert : alerts) {
        // An alert that fails to parse still gets a slot, an empty formula marked invalid, so the
        // three lists keep the alert's position.
        try {
            m_alerts.push_back(Formula::parse(alert.condition));
            // A condition that parses to an empty formula is marked invalid as well, so it counts
            // no records.
            m_alertValid.append(!m_alerts.back().isEmpty());
        } catch (const ReportError&) {
            m_alerts.push_back(Formula());
            m_alertValid.append(false);
        }
        m_alertCounts.append(0);
    }
}

void RecordSelection::checkTables(const std::function<bool(const QString& table)>& known)
{
    auto unknown = [&](const Formula& formula) -> QString {
        for (const QString& source : formula.fieldSources()) {
            // The table is the text before the first dot. With no dot, indexOf gives -1 and
            // left(-1) returns the whole source.
            const QString table = source.left(source.indexOf(u'.'));
            if (!known(table))
                return source;
        }
        return QString();
    };
    const QString source = unknown(m_selection);
    if (!source.isEmpty())
        throw ReportError(ReportError::BadFormula, QStringLiteral("The report has no table %1 for {%2}")
                                                       .arg(source.left(source.indexOf(u'.')), source));
    // Unlike the selection, an alert that names an unknown table does not throw. It is cleared and
    // marked invalid, so extraColumns no longer asks for its columns.
    for (size_t i = 0; i < m_alerts.size(); ++i) {
        if (m_alertValid.at(i) && !unknown(m_alerts.at(i)).isEmpty()) {
            m_alerts[i] = Formula();
            m_alertValid[i] = false;
        }
    }
}

QStringList RecordSelection::extraColumns(const QList<ReportFieldDefinition>& fields) const
{
    // Sets of the folded sources keep this linear in the number of references.
    QSet<QString> known;
    for (const ReportFieldDefinition& field : fields)
        known.insert(field.source.toCaseFolded());
    QStringList extra;
    auto add = [&](const Formula& formula) {
        for (const QString& source : formula.fieldSources()) {
            const QString folded = source.toCaseFolded();
            // Comparing folded names means that "Orders.Total" and "orders.total" are fetched
            // once. The first spelling met is the one returned.
            if (!known.contains(folded)) {
                known.insert(folded);
                extra << source;
            }
        }
    };
    add(m_selection);
    for (const Formula& alert : m_alerts)
        add(alert);
    return extra;
}

void RecordSelection::bind(const QList<ReportFieldDefinition>& fields, const QStringList& extraColumns,
                           const QList<QMetaType::Type>& columnTypes,
                           const std::function<const ParameterField*(const QString&)>& parameter)
{
    // take cuts each kept row back to this count.
    m_fieldCount = fields.size();
    // Each source's first column, found by its folded name.
    QHash<QString, int> columns;
    columns.reserve(fields.size() + extraColumns.size());
    // Indexes run over the fields and then the extra columns, in the order the query fetches them.
    // With fields A.x and a.X, both fold alike and map to column 0.
    for (qsizetype i = 0; i < fields.size() + extraColumns.size(); ++i) {
        const QString& source = i < fields.size() ? fields.at(i).source : extraColumns.at(i - fields.size());
        const QString folded = source.toCaseFolded();
        if (!columns.contains(folded))
            columns.insert(folded, int(i));
    }
    Formula::Context context;
    // Returns -1 for a source that matches no fetched column.
    context.column = [&columns](const QString& source) { return columns.value(source.toCaseFolded(), -1); };
    context.columnTypes = columnTypes;
    context.parameter = parameter;
    context.parameterValuesRequired = true;
    m_selection.bind(context);
    for (size_t i = 0; i < m_alerts.size(); ++i) {
        // Counts restart at every bind, so each read counts only its own rows.
        m_alertCounts[i] = 0;
        if (!m_alertValid.at(i))
            continue;
        try {
            m_alerts[i].bind(context);
        } catch (const ReportError&) {
            m_alertValid[i] = false;
        }
    }
}

bool RecordSelection::take(QVariantList& row)
{
    // A row the selection rejects counts for no alert.
    if (!m_selection.holds(row))
        return false;
    for (size_t i = 0; i < m_alerts.size(); ++i) {
        if (m_alertValid.at(i) && m_alerts.at(i).holds(row))
            ++m_alertCounts[i];
    }
    // The extra columns are dropped only after the alerts are counted, because the alerts may read
    // them. With 3 fields and 2 extra columns, a row of 5 values becomes 3.
    if (row.size() > m_fieldCount)
        row.resize(m_fieldCount);
    return true;
}
