#include "platform/report/RecordSelection.h"

#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportError.h"

RecordSelection::RecordSelection(const QString& selectionFormula, const QList<ReportAlert>& alerts)
    : m_selection(Formula::parse(selectionFormula))
{
    for (const ReportAlert& alert : alerts) {
        try {
            m_alerts.push_back(Formula::parse(alert.condition));
            m_alertValid.append(!m_alerts.back().isEmpty());
        } catch (const ReportError&) {
            m_alerts.push_back(Formula());
            m_alertValid.append(false);
        }
        m_alertCounts.append(0);
    }
}

QStringList RecordSelection::extraColumns(const QList<ReportFieldDefinition>& fields) const
{
    QStringList extra;
    auto add = [&](const Formula& formula) {
        for (const QString& source : formula.fieldSources()) {
            bool shown = false;
            for (const ReportFieldDefinition& field : fields)
                shown = shown || field.source.compare(source, Qt::CaseInsensitive) == 0;
            for (const QString& known : std::as_const(extra))
                shown = shown || known.compare(source, Qt::CaseInsensitive) == 0;
            if (!shown)
                extra << source;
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
    m_fieldCount = fields.size();
    Formula::Context context;
    context.column = [&](const QString& source) {
        for (qsizetype i = 0; i < fields.size(); ++i) {
            if (fields.at(i).source.compare(source, Qt::CaseInsensitive) == 0)
                return int(i);
        }
        for (qsizetype i = 0; i < extraColumns.size(); ++i) {
            if (extraColumns.at(i).compare(source, Qt::CaseInsensitive) == 0)
                return int(fields.size() + i);
        }
        return -1;
    };
    context.columnTypes = columnTypes;
    context.parameter = parameter;
    context.parameterValuesRequired = true;
    m_selection.bind(context);
    for (size_t i = 0; i < m_alerts.size(); ++i) {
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
    if (!m_selection.holds(row))
        return false;
    for (size_t i = 0; i < m_alerts.size(); ++i) {
        if (m_alertValid.at(i) && m_alerts.at(i).holds(row))
            ++m_alertCounts[i];
    }
    if (row.size() > m_fieldCount)
        row.resize(m_fieldCount);
    return true;
}
