#pragma once

#include "platform/report/ReportExport.h"
#include "platform/report/XlsFormat.h"
#include "platform/report/XlsSpool.h"

#include <QByteArray>
#include <QString>

#include <memory>
#include <vector>

namespace Xls {

// The shared strings of the workbook, in order of first use. The string table (SST with its
// CONTINUE records) goes to a scratch file as new strings come. A text is found again through
// chains of strings by hash, compared with its copy in the table (the table's first megabytes stay
// in memory). Each string's hash, place and link go to a second scratch file; what stays in memory
// is the chains' heads and a filter that tells most new texts from known ones without reading
// the file, both growing with the strings up to a fixed size, so a workbook of any number of
// distinct texts takes bounded memory.
class SharedStrings
{
public:
    SharedStrings();

    quint32 indexOf(const QString& text);

    // Ends the string table, whose first record lies at `at` in the workbook stream, and adds
    // EXTSST (where each bucket's first string lies).
    void close(qint64 at);

    qint64 size() const { return m_table.size(); }
    void copyTo(ReportExport::PieceFile& out);

private:
    // What the entries file holds for each string.
    struct Entry
    {
        quint32 hash;
        quint32 pos;  // where the string starts in the table
        quint32 next; // the chain's previous string + 1, 0 for none
    };

    // A text found or added lately, by hash: a text met again and again is found with no read
    // of the entries.
    struct Hit
    {
        quint32 hash;
        quint32 index; // + 1, 0 for none
        quint32 pos;
    };

    static constexpr size_t kFirstHeads = 1024;
    // The chains' heads stop growing at 8 MB; past it the chains grow longer instead.
    static constexpr size_t kMaxHeads = size_t(1) << 21;
    static constexpr size_t kFilterBitsPerHead = 16;
    static constexpr int kFilterProbes = 3;
    static constexpr size_t kHits = 1 << 15;
    static constexpr size_t kHashSeed = 0x5157;
    static constexpr int kCountsBytes = 8;
    static constexpr int kStringHeader = 3; // length and flags
    static constexpr int kEntryBytes = 12;
    static constexpr quint32 kEntriesReadAtOnce = 4096;
    // The start of the table kept in memory: the texts met first, which are often the ones met
    // again and again (a region, a state), and all of a smaller report's.
    static constexpr qint64 kTableKeptBytes = 8 << 20;
    // The same for the entries: the first strings' entries, as often read again.
    static constexpr qint64 kEntriesKeptBytes = 256 << 10;

    quint32 recordStartOf(quint32 pos) const;

    // Where the record holding pos ends: the next one's start, or the current record's end.
    qint64 recordEndOf(qint64 pos) const;

    // Bytes of the table within one record, written or still in the current record.
    void readTable(qint64 pos, char* into, qint64 count);

    // Whether the string at pos in the table is the text, compared with its copy in the table
    // (split over records as the table keeps it).
    bool sameText(qint64 pos, const QString& text);

    Entry entry(quint32 index);

    // Puts the string of that index at the head of its chain, its entry at the end of entries.
    void link(Spool& entries, quint32 index, quint32 hash, quint32 pos);

    // False when no string of that hash was linked (true may also be a false alarm).
    bool mayHold(quint32 hash) const;

    // The bits a hash sets, all in one word of the filter (one read of memory for each text).
    static quint64 filterBits(quint32 hash);

    // Twice the heads and the filter, every chain linked again from the entries.
    void grow();

    // The string at the end of the table, split over CONTINUE records where one is full; returns
    // where it starts.
    quint32 append(const QString& s);

    void put16(quint16 v);

    void flushRecord();

    Spool m_table{kTableKeptBytes}; // the SST and CONTINUE records written so far
    QByteArray m_record;            // the record being filled
    quint16 m_recordType = kSst;
    std::vector<quint32> m_recordStarts; // where each record starts in the table, the current last
    quint32 m_total = 0;
    quint32 m_unique = 0;

    std::unique_ptr<Spool> m_entries; // an Entry for each string, in index order
    std::vector<quint32> m_heads;     // by hash: the chain's last string + 1, 0 when none
    std::vector<quint64> m_filter;    // bits set by each linked hash
    int m_filterShift = 0;            // 64 less the bits of a word's place in the filter
    std::vector<Hit> m_hits;
    QByteArray m_compare;
};

} // namespace Xls
