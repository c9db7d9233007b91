#include "platform/report/ExportText.h"

#include "platform/report/ReportValue.h"

namespace ExportText {

bool isNumeric(QMetaType::Type type)
{
    switch (type) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Double:
    case QMetaType::Float:
        return true;
    default:
        return false;
    }
}

QString cellText(const QVariant& value)
{
    // The same texts as every other output writes, dates included.
    return ReportValue::toText(value);
}

} // namespace ExportText
