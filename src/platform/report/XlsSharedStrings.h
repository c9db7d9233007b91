#pragma once

#include "platform/report/BlockList.h"
#include "platform/report/ReportExport.h"
#include "platform/report/XlsFormat.h"
#include "platform/report/XlsSpool.h"

#include <QByteArray>
#include <QString>

#include <vector>

namespace Xls {

// The shared strings of the workbook, in order of first use. The string table (SST with its
// CONTINUE records) goes to a scratch file as new strings come. A text is found again by its
// hash and then compared with its copy in the table (the table's first megabytes stay in
// memory), so what stays in memory for each further distinct text is a few numbers.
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
    static constexpr size_t kFirstSlots = 1024;
    static constexpr size_t kHashSeed = 0x5157;
    static constexpr int kCountsBytes = 8;
    static constexpr int kStringHeader = 3; // length and flags
    // The start of the table kept in memory: the texts met first, which are often the ones met
    // again and again (a region, a state), and all of a smaller report's.
    static constexpr qint64 kTableKeptBytes = 8 << 20;

    quint32 recordStartOf(quint32 pos) const;

    // Where the record holding pos ends: the next one's start, or the current record's end.
    qint64 recordEndOf(qint64 pos) const;

    // Bytes of the table within one record, written or still in the current record.
    void readTable(qint64 pos, char* into, qint64 count);

    // Whether the string of that index is the text, compared with its copy in the table (split
    // over records as the table keeps it).
    bool sameText(quint32 index, const QString& text);

    void grow();

    // The string at the end of the table, split over CONTINUE records where one is full.
    void append(const QString& s);

    void put16(quint16 v);

    void flushRecord();

    Spool m_table{kTableKeptBytes}; // the SST and CONTINUE records written so far
    QByteArray m_record;            // the record being filled
    quint16 m_recordType = kSst;
    std::vector<quint32> m_recordStarts; // where each record starts in the table, the current last
    BlockList<quint32> m_stringPos;      // where each string starts in the table
    quint32 m_total = 0;

    std::vector<quint32> m_slots; // open addressing by hash: a string's index + 1, 0 when free
    BlockList<quint32> m_hashes;  // each string's hash
    QByteArray m_compare;
};

} // namespace Xls
