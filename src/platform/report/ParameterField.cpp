/*
 * Holds a parameter's definition and the current values a caller appends. effectiveValues falls
 * back to the defaults only while no current value has been added, and metaTypeOf maps the
 * value-type codes to Qt kinds.
 */
#include "platform/report/ParameterField.h"

ParameterField::ParameterField(const QString& name, int valueType, bool multipleValues, const QString& prompt,
                               const QList<QVariant>& defaultValues)
    : m_name(name), m_valueType(valueType), m_multipleValues(multipleValues), m_prompt(prompt),
      m_defaults(defaultValues)
{
}

QString ParameterField::formulaName() const
{
    return QStringLiteral("{?") + m_name + u'}';
}

void ParameterField::addCurrentValue(const QVariant& value)
{
    m_current.append(value);
}

QList<QVariant> ParameterField::effectiveValues() const
{
    // Defaults {5} with no current values give {5}. After addCurrentValue(7) they give {7} alone,
    // until clearCurrentValues.
    return m_current.isEmpty() ? m_defaults : m_current;
}

QMetaType::Type ParameterField::metaTypeOf(int valueType)
{
    switch (valueType) {
    case Number:
    case Currency:
        return QMetaType::Double;
    case Boolean:
        return QMetaType::Bool;
    case Date:
        return QMetaType::QDate;
    case DateTime:
        return QMetaType::QDateTime;
    case Time:
        return QMetaType::QTime;
    default:
        // Text (12) and any unlisted code, such as 0, come here.
        return QMetaType::QString;
    }
}
