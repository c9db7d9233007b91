#include "platform/report/XlsSharedStrings.h"

#include "platform/report/XlsBody.h"
#include "platform/report/XlsRecordStream.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace Xls {

SharedStrings::SharedStrings()
{
    m_slots.assign(kFirstSlots, 0);
    // The count of every use and the count of distinct strings come first; both are filled in
    // at the end.
    m_record.append(kCountsBytes, '\0');
    m_recordStarts.push_back(0);
}

quint32 SharedStrings::indexOf(const QString& text)
{
    ++m_total;
    const quint32 hash = quint32(qHash(QStringView(text), kHashSeed));
    const size_t mask = m_slots.size() - 1;
    size_t slot = hash & mask;
    for (; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const quint32 index = m_slots[slot] - 1;
        if (m_hashes.at(index) == hash && sameText(index, text))
            return index;
    }
    const quint32 index = quint32(m_hashes.size());
    m_slots[slot] = index + 1;
    m_hashes.append(hash);
    append(text);
    if (m_hashes.size() * 2 > m_slots.size())
        grow();
    return index;
}

void SharedStrings::close(qint64 at)
{
    flushRecord();
    const quint32 unique = quint32(m_hashes.size());
    QByteArray counts(kCountsBytes, '\0');
    qToLittleEndian(m_total, counts.data());
    qToLittleEndian(unique, counts.data() + 4);
    m_table.patch(kRecordHeaderBytes, counts);

    const quint32 bucket = std::max<quint32>(kSstBucketMin, (unique + kSstBucketsMax - 1) / kSstBucketsMax);
    Body ext;
    ext.u16(quint16(bucket));
    for (quint32 i = 0; i < unique; i += bucket) {
        const quint32 pos = m_stringPos.at(i);
        ext.u32(quint32(at + pos)).u16(quint16(pos - recordStartOf(pos))).u16(0);
    }
    RecordStream(m_table.buffer()).record(kExtSst, ext);
}

void SharedStrings::copyTo(ReportExport::PieceFile& out)
{
    m_table.copyTo(out);
}

quint32 SharedStrings::recordStartOf(quint32 pos) const
{
    return *(std::upper_bound(m_recordStarts.begin(), m_recordStarts.end(), pos) - 1);
}

qint64 SharedStrings::recordEndOf(qint64 pos) const
{
    const auto next = std::upper_bound(m_recordStarts.begin(), m_recordStarts.end(), quint32(pos));
    return next != m_recordStarts.end() ? *next
                                        : m_recordStarts.back() + kRecordHeaderBytes + m_record.size();
}

void SharedStrings::readTable(qint64 pos, char* into, qint64 count)
{
    const qint64 current = m_recordStarts.back() + kRecordHeaderBytes;
    if (pos >= current)
        memcpy(into, m_record.constData() + (pos - current), size_t(count));
    else
        m_table.read(pos, into, count);
}

bool SharedStrings::sameText(quint32 index, const QString& text)
{
    const qint64 pos = m_stringPos.at(index);
    char head[kStringHeader];
    readTable(pos, head, kStringHeader);
    if (qFromLittleEndian<quint16>(head) != text.size())
        return false;
    const int charSize = head[2] ? 2 : 1;
    qint64 at = pos + kStringHeader;
    qint64 recordEnd = recordEndOf(pos);
    for (int done = 0; done < text.size();) {
        const int room = int((recordEnd - at) / charSize);
        if (room == 0) {
            at = recordEnd + kRecordHeaderBytes + 1; // a continued string repeats its flags
            recordEnd = recordEndOf(at);
            continue;
        }
        const int n = std::min(room, int(text.size()) - done);
        m_compare.resize(qsizetype(n) * charSize);
        readTable(at, m_compare.data(), m_compare.size());
        const auto* bytes = reinterpret_cast<const uchar*>(m_compare.constData());
        for (int k = 0; k < n; ++k) {
            const quint16 c = charSize == 2 ? qFromLittleEndian<quint16>(bytes + 2 * k) : bytes[k];
            if (c != text.at(done + k).unicode())
                return false;
        }
        done += n;
        at += m_compare.size();
    }
    return true;
}

void SharedStrings::grow()
{
    const size_t size = m_slots.size() * 2;
    m_slots = std::vector<quint32>(); // the old table goes before the new one is made
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    for (quint32 i = 0; i < quint32(m_hashes.size()); ++i) {
        size_t slot = m_hashes.at(i) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = i + 1;
    }
}

void SharedStrings::append(const QString& s)
{
    const bool wide = Body::needsWide(s);
    const int charSize = wide ? 2 : 1;
    // The header and the first character stay together in one record.
    if (m_record.size() + kStringHeader + charSize > kMaxRecordData)
        flushRecord();
    m_stringPos.append(quint32(m_table.size() + kRecordHeaderBytes + m_record.size()));
    put16(quint16(s.size()));
    m_record.append(char(wide ? 1 : 0));
    int done = 0;
    while (done < s.size()) {
        const int room = int(kMaxRecordData - m_record.size()) / charSize;
        if (room == 0) {
            flushRecord();
            m_record.append(char(wide ? 1 : 0)); // a continued string repeats its flags
            continue;
        }
        const int n = std::min(room, int(s.size()) - done);
        for (int k = done; k < done + n; ++k) {
            if (wide)
                put16(s.at(k).unicode());
            else
                m_record.append(char(quint8(s.at(k).unicode())));
        }
        done += n;
    }
}

void SharedStrings::put16(quint16 v)
{
    char b[2];
    qToLittleEndian(v, b);
    m_record.append(b, 2);
}

void SharedStrings::flushRecord()
{
    RecordStream(m_table.buffer()).record(m_recordType, m_record);
    m_table.flushIfFull();
    m_record.clear();
    m_recordType = kContinue;
    m_recordStarts.push_back(quint32(m_table.size()));
}

} // namespace Xls
