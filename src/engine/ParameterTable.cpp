#include "engine/ParameterTable.h"

#include "engine/ParameterValueText.h"

bool ParameterTable::addField(const QString& name, int typeCode, bool multiple, const QString& prompt)
{
    for (const Row& row : m_rows) {
        if (row.name == name)
            return false;
    }
    m_rows.append(Row{name, typeCode, multiple, prompt, QString()});
    return true;
}

void ParameterTable::takeStoredValue(const QString& name, const QString& value)
{
    for (Row& row : m_rows) {
        if (row.name == name && row.value.isEmpty()) {
            row.value = value;
            return;
        }
    }
}

bool ParameterTable::hasEditor(int typeCode)
{
    using namespace ParameterValueText;
    switch (typeCode) {
    case kNumber:
    case kCurrency:
    case kString:
    case kBoolean:
    case kDate:
    case kDateTime:
        return true;
    default:
        return false;
    }
}

bool ParameterTable::usesValueList(const Row& row)
{
    using namespace ParameterValueText;
    return row.multiple && (row.typeCode == kNumber || row.typeCode == kCurrency || row.typeCode == kString);
}

QString ParameterTable::unsupportedTypeText(int typeCode)
{
    return QStringLiteral("Can't currently process a parameter with a type of ") + QString::number(typeCode);
}
