/*
 * Appends little-endian values straight into a buffer the caller owns and holds by reference.
 * record() writes the type, the body's byte count as 16 bits, then the body.
 */
#include "platform/report/XlsRecordStream.h"

#include <QtEndian>

namespace Xls {

void RecordStream::record(quint16 type, const QByteArray& body)
{
    u16(type);
    u16(quint16(body.size()));
    data += body;
}

void RecordStream::u8(quint8 v)
{
    data.append(char(v));
}

void RecordStream::u16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    data.append(b, 2);
}

void RecordStream::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    data.append(b, 4);
}

void RecordStream::f64(double v)
{
    char b[8];
    qToLittleEndian(v, b);
    data.append(b, 8);
}

} // namespace Xls
