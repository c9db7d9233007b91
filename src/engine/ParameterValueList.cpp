/*
 * Splits a value text at the list separator and tracks the index of the value shown. Each method
 * keeps that index within 0 to count()-1, and text() joins the values back with joinList.
 */
#include "engine/ParameterValueList.h"

#include "engine/ParameterValueText.h"

ParameterValueList::ParameterValueList(const QString& text)
    : m_values(text.split(ParameterValueText::kListSeparator))
{
}

QString ParameterValueList::text() const
{
    return ParameterValueText::joinList(m_values);
}

QString ParameterValueList::positionText() const
{
    return QStringLiteral("%1 of %2").arg(m_index + 1).arg(m_values.size());
}

void ParameterValueList::replaceCurrent(const QString& value)
{
    m_values[m_index] = value;
}

bool ParameterValueList::previous()
{
    if (m_index <= 0)
        return false;
    --m_index;
    return true;
}

bool ParameterValueList::next()
{
    if (m_index >= count() - 1)
        return false;
    ++m_index;
    return true;
}

void ParameterValueList::add()
{
    m_values.append(QString());
    m_index = count() - 1;
}

bool ParameterValueList::removeCurrent()
{
    // Refusing at one value keeps the list non-empty, which current() and replaceCurrent() need.
    if (count() < 2)
        return false;
    m_values.removeAt(m_index);
    if (m_index >= count())
        m_index = count() - 1;
    return true;
}
