/*
 * Builds the workbook's shared string table and gives each text its index in it, keeping the table
 * and the lookup entries in spools. indexOf tries a cache of recent hits, then a bit filter, then
 * hash chains whose entries (hash, position, next) sit in a spool. A new text is appended to the
 * current record, spilling into CONTINUE records, and equality is checked by reading stored
 * characters back. close() comes after the last indexOf and before copyTo.
 */
#include "platform/report/XlsSharedStrings.h"

#include "platform/report/XlsBody.h"
#include "platform/report/XlsRecordStream.h"

#include <QHash>
#include <QtEndian>

#include <algorithm>
#include <bit>
#include <cstring>

namespace Xls {

namespace {

// Odd multipliers spreading a hash over the filter's words and over the bits of a word.
constexpr quint64 kWordMix = 0x9E3779B97F4A7C15ull;
constexpr quint64 kBitMix = 0xC2B2AE3D27D4EB4Full;
// A 6-bit slice of a mixed hash picks one of a word's 64 bit places.
constexpr int kBitPlaceBits = 6; // a bit's place in a 64-bit word

} // namespace

SharedStrings::SharedStrings() : m_entries(std::make_unique<Spool>(kEntriesKeptBytes))
{
    m_heads.assign(kFirstHeads, 0);
    m_hits.assign(kHits, Hit{0, 0, 0});
    // The filter keeps kFilterBitsPerHead bits per head; the shift keeps the top log2(words) bits
    // of a mixed hash as the word index, so 1024 words give a shift of 54.
    m_filter.assign(kFirstHeads * kFilterBitsPerHead / 64, 0);
    m_filterShift = 64 - std::countr_zero(kFirstHeads * kFilterBitsPerHead / 64);
    // The count of every use and the count of distinct strings come first; both are filled in
    // at the end.
    m_record.append(kCountsBytes, '\0');
    m_recordStarts.push_back(0);
}

quint32 SharedStrings::indexOf(const QString& text)
{
    ++m_total;
    const quint32 hash = quint32(qHash(QStringView(text), kHashSeed));
    // The cache is direct-mapped: a slot holds the last text found or added with a hash landing
    // there, and a match is still confirmed against the stored characters.
    Hit& hit = m_hits[hash % kHits];
    // Indices in hits and chains are stored plus one, so 0 marks an empty slot or a chain's end.
    if (hit.index != 0 && hit.hash == hash && sameText(hit.pos, text))
        return hit.index - 1;
    // A clear filter bit proves the text is new, skipping the chain walk and its spool reads.
    if (mayHold(hash)) {
        // Masking by size minus one picks the chain only while the head count is a power of two.
        for (quint32 at = m_heads[hash & (m_heads.size() - 1)]; at != 0;) {
            const Entry e = entry(at - 1);
            if (e.hash == hash && sameText(e.pos, text)) {
                hit = {hash, at, e.pos};
                return at - 1;
            }
            at = e.next;
        }
    }
    const quint32 index = m_unique++;
    const quint32 pos = append(text);
    link(*m_entries, index, hash, pos);
    hit = {hash, index + 1, pos};
    // Doubling once distinct strings outnumber heads keeps chains near one entry on average, until
    // kMaxHeads.
    if (m_unique > m_heads.size() && m_heads.size() < kMaxHeads)
        grow();
    return index;
}

void SharedStrings::close(qint64 at)
{
    flushRecord();
    QByteArray counts(kCountsBytes, '\0');
    qToLittleEndian(m_total, counts.data());
    qToLittleEndian(m_unique, counts.data() + 4);
    m_table.patch(kRecordHeaderBytes, counts);

    // 500 strings give (500 + 127) / 128 = 4, raised to the minimum 8; 5000 give 40, so at most
    // 128 entries are written.
    const quint32 bucket = std::max<quint32>(kSstBucketMin, (m_unique + kSstBucketsMax - 1) / kSstBucketsMax);
    Body ext;
    ext.u16(quint16(bucket));
    for (quint32 i = 0; i < m_unique; i += bucket) {
        const quint32 pos = entry(i).pos;
        // Each entry holds the string's place in the workbook stream and its offset from its
        // record's start, header included.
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
    // A flushed record ends where the next starts; the one still being filled ends after its
    // header and the bytes gathered so far.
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

bool SharedStrings::sameText(qint64 pos, const QString& text)
{
    char head[kStringHeader];
    readTable(pos, head, kStringHeader);
    if (qFromLittleEndian<quint16>(head) != text.size())
        return false;
    const int charSize = head[2] ? 2 : 1;
    qint64 at = pos + kStringHeader;
    qint64 recordEnd = recordEndOf(pos);
    for (int done = 0; done < text.size();) {
        // Room counts whole characters left in this record; at zero the string resumes past the
        // next record's header and its repeated flag byte.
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

SharedStrings::Entry SharedStrings::entry(quint32 index)
{
    char bytes[kEntryBytes];
    // Entry i lives at i times kEntryBytes, since entries reach their spool in index order.
    m_entries->read(qint64(index) * kEntryBytes, bytes, kEntryBytes);
    return {qFromLittleEndian<quint32>(bytes), qFromLittleEndian<quint32>(bytes + 4),
            qFromLittleEndian<quint32>(bytes + 8)};
}

void SharedStrings::link(Spool& entries, quint32 index, quint32 hash, quint32 pos)
{
    quint32& head = m_heads[hash & (m_heads.size() - 1)];
    char bytes[kEntryBytes];
    qToLittleEndian(hash, bytes);
    qToLittleEndian(pos, bytes + 4);
    // The new entry points at the old chain head, so chains list newest entries first.
    qToLittleEndian(head, bytes + 8);
    head = index + 1;
    m_filter[(hash * kWordMix) >> m_filterShift] |= filterBits(hash);
    entries.buffer().append(bytes, kEntryBytes);
    entries.flushIfFull();
}

bool SharedStrings::mayHold(quint32 hash) const
{
    const quint64 bits = filterBits(hash);
    return (m_filter[(hash * kWordMix) >> m_filterShift] & bits) == bits;
}

quint64 SharedStrings::filterBits(quint32 hash)
{
    // Probe 1 takes bits 58-63 of the mixed hash, probe 2 bits 52-57, and so on down.
    const quint64 mixed = hash * kBitMix;
    quint64 bits = 0;
    for (int probe = 1; probe <= kFilterProbes; ++probe)
        bits |= quint64(1) << ((mixed >> (64 - probe * kBitPlaceBits)) % 64);
    return bits;
}

void SharedStrings::grow()
{
    const size_t size = m_heads.size() * 2;
    // The old heads and filter go before the new ones are made.
    m_heads = std::vector<quint32>();
    m_heads.assign(size, 0);
    m_filter = std::vector<quint64>();
    m_filter.assign(size * kFilterBitsPerHead / 64, 0);
    m_filterShift = 64 - std::countr_zero(size * kFilterBitsPerHead / 64);
    auto relinked = std::make_unique<Spool>(kEntriesKeptBytes);
    QByteArray chunk;
    // Relinking in index order rebuilds each chain, and the new spool, in the same order as
    // before.
    for (quint32 first = 0; first < m_unique; first += kEntriesReadAtOnce) {
        const quint32 count = std::min(kEntriesReadAtOnce, m_unique - first);
        chunk.resize(qsizetype(count) * kEntryBytes);
        m_entries->read(qint64(first) * kEntryBytes, chunk.data(), chunk.size());
        for (quint32 k = 0; k < count; ++k) {
            const char* bytes = chunk.constData() + qsizetype(k) * kEntryBytes;
            link(*relinked, first + k, qFromLittleEndian<quint32>(bytes),
                 qFromLittleEndian<quint32>(bytes + 4));
        }
    }
    m_entries = std::move(relinked);
}

quint32 SharedStrings::append(const QString& s)
{
    const bool wide = Body::needsWide(s);
    const int charSize = wide ? 2 : 1;
    // The header and the first character stay together in one record.
    if (m_record.size() + kStringHeader + charSize > kMaxRecordData)
        flushRecord();
    const quint32 pos = quint32(m_table.size() + kRecordHeaderBytes + m_record.size());
    put16(quint16(s.size()));
    m_record.append(char(wide ? 1 : 0));
    int done = 0;
    while (done < s.size()) {
        // Room is in whole characters, so a wide one is never split: 4 bytes left hold 2 wide or 4
        // narrow.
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
    return pos;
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
