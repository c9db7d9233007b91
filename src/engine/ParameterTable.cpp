/*
 * Builds the parameter editor's table in two steps. addField lists each field name once, then
 * takeStoredValue fills in the job's values. Static helpers sort type codes by the kinds that
 * ParameterValueText defines.
 */
#include "engine/ParameterTable.h"

#include "engine/ParameterValueText.h"

bool ParameterTable::addField(const QString& name, int typeCode, bool multiple, const QString& prompt,
                              const std::optional<QString>& reportDefault)
{
    // The name match is exact and case-sensitive, so a repeat keeps the first row's type, prompt
    // and default.
    for (const Row& row : m_rows) {
        if (row.name == name)
            return false;
    }
    Row row;
    row.name = name;
    row.typeCode = typeCode;
    row.multiple = multiple;
    row.prompt = prompt;
    // An empty reportDefault with hasDefault false tells "no default" apart from an empty default.
    row.reportDefault = reportDefault.value_or(QString());
    row.hasDefault = reportDefault.has_value();
    m_rows.append(row);
    return true;
}

void ParameterTable::takeStoredValue(const QString& name, const QString& value)
{
    for (Row& row : m_rows) {
        // A second stored value for the same name is ignored, unless the first one was empty text.
        if (row.name == name && row.value.isEmpty()) {
            row.value = value;
            row.stored = true;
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
    // A multiple Boolean or date field still returns false.
    return row.multiple && (row.typeCode == kNumber || row.typeCode == kCurrency || row.typeCode == kString);
}

QString ParameterTable::unsupportedTypeText(int typeCode)
{
    return QStringLiteral("Can't currently process a parameter with a type of ") + QString::number(typeCode);
}
