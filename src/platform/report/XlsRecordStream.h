#pragma once

#include <QByteArray>

namespace Xls {

// Records appended to a buffer.
class RecordStream
{
public:
    explicit RecordStream(QByteArray& into) : data(into) {}
    QByteArray& data;

    void record(quint16 type, const QByteArray& body);
    void u8(quint8 v);
    void u16(quint16 v);
    void u32(quint32 v);
    void f64(double v);
};

} // namespace Xls
