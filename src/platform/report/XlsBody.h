#pragma once

#include <QByteArray>
#include <QString>

namespace Xls {

// Little-endian record bodies.
class Body
{
public:
    Body& u8(quint8 v);
    Body& u16(quint16 v);
    Body& u32(quint32 v);
    Body& f64(double v);
    // The characters of a string: one byte each when all fit, else UTF-16.
    Body& chars(const QString& s, bool wide);
    // A string with an 8-bit length (sheet and font names).
    Body& shortString(const QString& s);
    // A string with a 16-bit length (formats, headers and footers).
    Body& longString(const QString& s);
    operator const QByteArray&() const { return m_data; }

    static bool needsWide(const QString& s);

private:
    QByteArray m_data;
};

} // namespace Xls
