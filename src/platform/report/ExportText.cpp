#include "platform/report/ExportText.h"

#include "core/DateText.h"
#include "core/QxDate.h"

#include <QDateTime>

namespace {
constexpr int kDoubleDigits = 15; // what a double holds reliably
} // namespace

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
    if (!value.isValid() || value.isNull())
        return QString();
    switch (value.typeId()) {
    case QMetaType::QDate:
        return DateText::format(QxDate::fromQDate(value.toDate()));
    case QMetaType::QDateTime:
        return DateText::formatDateTime(QxDate::fromQDateTime(value.toDateTime()));
    case QMetaType::Double:
    case QMetaType::Float:
        return QString::number(value.toDouble(), 'g', kDoubleDigits);
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("True") : QStringLiteral("False");
    default:
        return value.toString();
    }
}

} // namespace ExportText
