#pragma once

#include "platform/report/XlsRecordStream.h"
#include "platform/report/XlsSharedStrings.h"

#include <QString>
#include <QVariant>

namespace Xls {

// The cell records of one row's values, their texts in the shared strings.
struct CellSink
{
    RecordStream& out;
    SharedStrings& strings;

    void label(int row, int col, quint16 xf, const QString& text);
    void number(int row, int col, quint16 xf, double value);
    void boolean(int row, int col, bool value);

    void value(int row, int col, const QVariant& v);
};

} // namespace Xls
