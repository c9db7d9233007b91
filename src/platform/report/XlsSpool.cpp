/*
 * Appended bytes wait in m_buffer until a piece is full. flush then writes them at the file's end
 * (m_flushed) and copies the part that falls under keepFirst into m_head. Reads take bytes from
 * m_head, then the unflushed buffer, then the file. patch and read flush first when the file must
 * hold the bytes they touch. Any failure of the file throws a ReportError.
 */
#include "platform/report/XlsSpool.h"

#include "platform/report/ReportError.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <unistd.h>

namespace Xls {

Spool::Spool(qint64 keepFirst) : m_keepFirst(keepFirst)
{
    if (!m_file.create())
        fail();
}

void Spool::flushIfFull()
{
    if (m_buffer.size() >= ReportExport::PieceFile::kPieceBytes)
        flush();
}

void Spool::patch(qint64 at, const QByteArray& bytes)
{
    if (at >= m_flushed) {
        memcpy(m_buffer.data() + (at - m_flushed), bytes.constData(), size_t(bytes.size()));
        return;
    }
    flush();
    if (!m_file.seek(at) || m_file.write(bytes) != bytes.size())
        fail();
}

void Spool::read(qint64 at, char* into, qint64 count)
{
    if (at + count <= m_head.size()) {
        memcpy(into, m_head.constData() + at, size_t(count));
        return;
    }
    if (at >= m_flushed) {
        memcpy(into, m_buffer.constData() + (at - m_flushed), size_t(count));
        return;
    }
    // A read that starts in the file and runs into the buffer flushes first, so pread finds all of
    // its bytes in the file.
    if (at + count > m_flushed)
        flush();
    // Straight from the file: a read through the file's own buffer would fetch a whole buffer
    // and move the place where the next piece is written.
    if (::pread(m_file.handle(), into, size_t(count), at) != count)
        fail(qt_error_string(errno));
}

void Spool::copyTo(ReportExport::PieceFile& out)
{
    flush();
    if (!m_file.seek(0))
        fail();
    std::string& target = out.buffer();
    for (qint64 left = m_flushed; left > 0;) {
        const qint64 piece = std::min<qint64>(left, ReportExport::PieceFile::kPieceBytes);
        const size_t at = target.size();
        target.resize(at + size_t(piece));
        if (m_file.read(target.data() + at, piece) != piece)
            fail();
        left -= piece;
        out.flushIfFull();
    }
}

void Spool::flush()
{
    if (m_buffer.isEmpty())
        return;
    // patch and copyTo move the file's position, so the position is set back to the flushed end
    // before appending.
    if ((m_file.pos() != m_flushed && !m_file.seek(m_flushed)) || m_file.write(m_buffer) != m_buffer.size() ||
        !m_file.flush())
        fail();
    // Only the part still under keepFirst is kept. With keepFirst 10 and 6 bytes already held, 4
    // bytes of this piece are added; once the head is full the difference is zero or less and
    // nothing is added.
    const qint64 kept = std::min<qint64>(m_buffer.size(), m_keepFirst - m_head.size());
    if (kept > 0)
        m_head.append(m_buffer.constData(), kept);
    m_flushed += m_buffer.size();
    m_buffer.clear(); // keeps the room for the next piece
}

void Spool::fail() const
{
    fail(m_file.errorString());
}

void Spool::fail(const QString& why)
{
    throw ReportError(ReportError::ExportFailed,
                      QStringLiteral("Cannot write the workbook's scratch file: %1").arg(why));
}

} // namespace Xls
