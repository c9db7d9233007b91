#include "platform/report/XlsCellSink.h"

#include "core/QxDate.h"
#include "platform/report/ExportText.h"
#include "platform/report/XlsFormat.h"

#include <QTime>

#include <cmath>

namespace Xls {

namespace {

constexpr qint64 kMsecsPerDay = 86400000;

// True when the whole number is a double exactly: every one up to 2 to the power 53 is.
bool exactAsDouble(const QVariant& v)
{
    constexpr quint64 kExactLimit = quint64(1) << 53;
    if (v.typeId() == QMetaType::ULongLong)
        return v.toULongLong() <= kExactLimit;
    const qint64 whole = v.toLongLong();
    return whole >= -qint64(kExactLimit) && whole <= qint64(kExactLimit);
}

} // namespace

void CellSink::label(int row, int col, quint16 xf, const QString& text)
{
    const quint32 sst = strings.indexOf(text.left(kMaxCellChars));
    out.u16(kLabelSst);
    out.u16(10);
    out.u16(quint16(row));
    out.u16(quint16(col));
    out.u16(xf);
    out.u32(sst);
}

void CellSink::number(int row, int col, quint16 xf, double value)
{
    out.u16(kNumber);
    out.u16(14);
    out.u16(quint16(row));
    out.u16(quint16(col));
    out.u16(xf);
    out.f64(value);
}

void CellSink::boolean(int row, int col, bool value)
{
    out.u16(kBoolErr);
    out.u16(8);
    out.u16(quint16(row));
    out.u16(quint16(col));
    out.u16(kXfGeneral);
    out.u8(value ? 1 : 0);
    out.u8(0); // a Boolean, not an error code
}

void CellSink::value(int row, int col, const QVariant& v)
{
    if (!v.isValid() || v.isNull())
        return;
    switch (v.typeId()) {
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
        // A workbook number is a double: a whole number it cannot hold exactly stays its text.
        if (!exactAsDouble(v)) {
            label(row, col, kXfGeneral, ExportText::cellText(v));
            return;
        }
        [[fallthrough]];
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Double:
    case QMetaType::Float:
        // A workbook number cannot be infinite or not a number; such values stay readable as text.
        if (!std::isfinite(v.toDouble())) {
            label(row, col, kXfGeneral, ExportText::cellText(v));
            return;
        }
        number(row, col, kXfGeneral, v.toDouble());
        return;
    case QMetaType::Bool:
        boolean(row, col, v.toBool());
        return;
    case QMetaType::QDate:
    case QMetaType::QDateTime: {
        const bool withTime = v.typeId() == QMetaType::QDateTime;
        const QxDate date = withTime ? QxDate::fromQDateTime(v.toDateTime()) : QxDate::fromQDate(v.toDate());
        // Dates before March 1900 have no faithful day number in the workbook: keep them as text.
        if (date.serial() >= kFirstUnambiguousSerial) {
            // The day count holds whole seconds: the milliseconds are added as their fraction,
            // and shown by the cell's format.
            const int msec = withTime ? v.toDateTime().time().msec() : 0;
            const quint16 xf = !withTime ? kXfDate : msec != 0 ? kXfDateTimeMs : kXfDateTime;
            number(row, col, xf, date.serial() + msec / double(kMsecsPerDay));
            return;
        }
        label(row, col, kXfGeneral, ExportText::cellText(v));
        return;
    }
    case QMetaType::QTime: {
        const QTime time = v.toTime();
        number(row, col, time.msec() != 0 ? kXfTimeMs : kXfTime,
               time.msecsSinceStartOfDay() / double(kMsecsPerDay));
        return;
    }
    default:
        label(row, col, kXfGeneral, v.toString());
    }
}

} // namespace Xls
