/*
 * Builds a record body by appending little-endian fields to one byte array, each writer returning
 * the body so calls chain, as in Body().u16(a).u32(b). A string is its character count, a flag
 * byte of 1 when any character is above 0xFF and 0 otherwise, then its characters.
 */
#include "platform/report/XlsBody.h"

#include <QtEndian>

namespace Xls {

Body& Body::u8(quint8 v)
{
    m_data.append(char(v));
    return *this;
}

Body& Body::u16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    m_data.append(b, 2);
    return *this;
}

Body& Body::u32(quint32 v)
{
    char b[4];
    qToLittleEndian(v, b);
    m_data.append(b, 4);
    return *this;
}

Body& Body::f64(double v)
{
    char b[8];
    qToLittleEndian(v, b);
    m_data.append(b, 8);
    return *this;
}

Body& Body::chars(const QString& s, bool wide)
{
    for (QChar c : s) {
        if (wide)
            u16(c.unicode());
        else
            u8(quint8(c.unicode()));
    }
    return *this;
}

Body& Body::shortString(const QString& s)
{
    const bool wide = needsWide(s);
    // "é€" gives a count of 2, flag 1, then four character bytes.
    u8(quint8(s.size())).u8(wide ? 1 : 0);
    return chars(s, wide);
}

Body& Body::longString(const QString& s)
{
    const bool wide = needsWide(s);
    u16(quint16(s.size())).u8(wide ? 1 : 0);
    return chars(s, wide);
}

bool Body::needsWide(const QString& s)
{
    for (QChar c : s)
        if (c.unicode() > 0xFF)
            return true;
    return false;
}

} // namespace Xls
