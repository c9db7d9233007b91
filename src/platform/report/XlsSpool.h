#pragma once

#include "platform/SafeOpen.h"
#include "platform/report/ReportExport.h"

#include <QByteArray>

namespace Xls {

// A scratch file in the temporary folder, written through a buffer of one piece and read back
// at any place; the file is removed with it, whichever way the export ends. Its first bytes, up
// to keepFirst, also stay in memory, so reading them costs no call to the system.
class Spool
{
public:
    explicit Spool(qint64 keepFirst = 0);

    QByteArray& buffer() { return m_buffer; }
    qint64 size() const { return m_flushed + m_buffer.size(); }

    void flushIfFull();

    // Overwrites bytes already appended.
    void patch(qint64 at, const QByteArray& bytes);

    // Reads bytes already appended.
    void read(qint64 at, char* into, qint64 count);

    // Every byte appended, a piece at a time.
    void copyTo(ReportExport::PieceFile& out);

private:
    void flush();

    [[noreturn]] void fail() const;
    [[noreturn]] static void fail(const QString& why);

    SafeOpen::ScratchFile m_file;
    QByteArray m_buffer;
    qint64 m_flushed = 0;
    qint64 m_keepFirst = 0;
    QByteArray m_head; // the first bytes written, up to m_keepFirst
};

} // namespace Xls
