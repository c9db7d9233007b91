#include "platform/report/XlsExport.h"

#include "core/QxDate.h"
#include "platform/report/CompoundFile.h"
#include "platform/report/ExportText.h"
#include "platform/report/ReportError.h"

#include <QHash>
#include <QTemporaryFile>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

#include <unistd.h>

namespace {

// Record types of the Excel 97-2003 (BIFF8) stream.
enum RecordType : quint16 {
    kBof = 0x0809,
    kEof = 0x000A,
    kInterfaceHdr = 0x00E1,
    kInterfaceEnd = 0x00E2,
    kCodePage = 0x0042,
    kWindow1 = 0x003D,
    kDateMode = 0x0022,
    kFont = 0x0031,
    kFormat = 0x041E,
    kXf = 0x00E0,
    kStyle = 0x0293,
    kBoundSheet = 0x0085,
    kSst = 0x00FC,
    kContinue = 0x003C,
    kExtSst = 0x00FF,
    kHeader = 0x0014,
    kFooter = 0x0015,
    kSetup = 0x00A1,
    kColInfo = 0x007D,
    kDimensions = 0x0200,
    kNumber = 0x0203,
    kLabelSst = 0x00FD,
    kBoolErr = 0x0205,
    kWindow2 = 0x023E,
};

constexpr int kMaxRecordData = 8224;  // BIFF8 limit of one record's data
constexpr int kRecordHeaderBytes = 4; // type and length
constexpr quint16 kBiff8 = 0x0600;
constexpr quint16 kBofGlobals = 0x0005;
constexpr quint16 kBofWorksheet = 0x0010;
constexpr quint16 kCodePageUtf16 = 1200;
constexpr int kMaxRowsPerSheet = 65536;
constexpr int kMaxColumns = 256;
constexpr int kMaxCellChars = 32767;
constexpr int kMaxColumnChars = 255;
constexpr int kSstBucketsMax = 128;
constexpr int kSstBucketMin = 8;
constexpr double kFirstUnambiguousSerial =
    61; // 1 March 1900: before it the workbook's day count is off by one

// Fonts: four records for indices 0-3, then index 5 and 6 (index 4 does not exist in the format).
constexpr quint16 kFontBold = 5;
constexpr quint16 kFontTitle = 6;
constexpr quint16 kTwipsPerPoint = 20;

// Number formats of our own, after the built-in ones.
constexpr quint16 kFormatDate = 164;
constexpr quint16 kFormatDateTime = 165;
constexpr quint16 kFormatTime = 166;

// Cell formats: 0-14 are the style formats every workbook has, 15 the default cell format.
constexpr int kStyleXfCount = 15;
constexpr quint16 kXfGeneral = 15;
constexpr quint16 kXfDate = 16;
constexpr quint16 kXfDateTime = 17;
constexpr quint16 kXfHeading = 18;
constexpr quint16 kXfTitle = 19;
constexpr quint16 kXfTime = 20;

constexpr quint16 kPaperA4 = 9;

// Records appended to a buffer.
class RecordStream
{
public:
    explicit RecordStream(QByteArray& into) : data(into) {}
    QByteArray& data;

    void record(quint16 type, const QByteArray& body)
    {
        u16(type);
        u16(quint16(body.size()));
        data += body;
    }
    void u8(quint8 v) { data.append(char(v)); }
    void u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        data.append(b, 2);
    }
    void u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        data.append(b, 4);
    }
    void f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        data.append(b, 8);
    }
};

// Little-endian record bodies.
class Body
{
public:
    Body& u8(quint8 v)
    {
        m_data.append(char(v));
        return *this;
    }
    Body& u16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_data.append(b, 2);
        return *this;
    }
    Body& u32(quint32 v)
    {
        char b[4];
        qToLittleEndian(v, b);
        m_data.append(b, 4);
        return *this;
    }
    Body& f64(double v)
    {
        char b[8];
        qToLittleEndian(v, b);
        m_data.append(b, 8);
        return *this;
    }
    Body& zeros(int n)
    {
        m_data.append(n, '\0');
        return *this;
    }
    // The characters of a string: one byte each when all fit, else UTF-16.
    Body& chars(const QString& s, bool wide)
    {
        for (QChar c : s) {
            if (wide)
                u16(c.unicode());
            else
                u8(quint8(c.unicode()));
        }
        return *this;
    }
    // A string with an 8-bit length (sheet and font names).
    Body& shortString(const QString& s)
    {
        const bool wide = needsWide(s);
        u8(quint8(s.size())).u8(wide ? 1 : 0);
        return chars(s, wide);
    }
    // A string with a 16-bit length (formats, headers and footers).
    Body& longString(const QString& s)
    {
        const bool wide = needsWide(s);
        u16(quint16(s.size())).u8(wide ? 1 : 0);
        return chars(s, wide);
    }
    const QByteArray& data() const { return m_data; }
    operator const QByteArray&() const { return m_data; }

    static bool needsWide(const QString& s)
    {
        for (QChar c : s)
            if (c.unicode() > 0xFF)
                return true;
        return false;
    }

private:
    QByteArray m_data;
};

QByteArray fontRecord(bool bold, int points)
{
    constexpr quint16 kNormalWeight = 400;
    constexpr quint16 kBoldWeight = 700;
    constexpr quint16 kAutomaticColour = 0x7FFF;
    Body b;
    b.u16(quint16(points * kTwipsPerPoint)).u16(0).u16(kAutomaticColour);
    b.u16(bold ? kBoldWeight : kNormalWeight).u16(0).u8(0).u8(0).u8(0).u8(0);
    b.shortString(QStringLiteral("Arial"));
    return b;
}

// Cell format record: style formats have no parent; cell formats take every attribute from
// themselves (all "used" flags set) so readers need not look at the style.
QByteArray xfRecord(quint16 font, quint16 format, bool style)
{
    constexpr quint16 kLocked = 0x0001;
    constexpr quint16 kStyleFlag = 0x0004;
    constexpr quint16 kNoParent = 0xFFF0;
    constexpr quint8 kAlignBottom = 0x20;
    constexpr quint8 kCellUsesAll = 0xFC;
    constexpr quint8 kStyleUsesNone = 0xF4;
    constexpr quint16 kDefaultPattern = 0x20C0; // automatic fore and back colours
    Body b;
    b.u16(font).u16(format);
    b.u16(style ? quint16(kLocked | kStyleFlag | kNoParent) : kLocked);
    b.u8(kAlignBottom).u8(0).u8(0).u8(style ? (font == 0 && format == 0 ? 0 : kStyleUsesNone) : kCellUsesAll);
    b.u32(0).u32(0).u16(kDefaultPattern);
    return b;
}

// A scratch file in the temporary folder, written through a buffer of one piece and read back
// at any place; the file is removed with it, whichever way the export ends. Its first bytes, up
// to keepFirst, also stay in memory, so reading them costs no call to the system.
class Spool
{
public:
    explicit Spool(qint64 keepFirst = 0) : m_keepFirst(keepFirst)
    {
        if (!m_file.open())
            fail();
    }

    QByteArray& buffer() { return m_buffer; }
    qint64 size() const { return m_flushed + m_buffer.size(); }

    void flushIfFull()
    {
        if (m_buffer.size() >= ReportExport::PieceFile::kPieceBytes)
            flush();
    }

    // Overwrites bytes already appended.
    void patch(qint64 at, const QByteArray& bytes)
    {
        if (at >= m_flushed) {
            memcpy(m_buffer.data() + (at - m_flushed), bytes.constData(), size_t(bytes.size()));
            return;
        }
        flush();
        if (!m_file.seek(at) || m_file.write(bytes) != bytes.size())
            fail();
    }

    // Reads bytes already appended.
    void read(qint64 at, char* into, qint64 count)
    {
        if (at + count <= m_head.size()) {
            memcpy(into, m_head.constData() + at, size_t(count));
            return;
        }
        if (at >= m_flushed) {
            memcpy(into, m_buffer.constData() + (at - m_flushed), size_t(count));
            return;
        }
        if (at + count > m_flushed)
            flush();
        // Straight from the file: a read through the file's own buffer would fetch a whole buffer
        // and move the place where the next piece is written.
        if (::pread(m_file.handle(), into, size_t(count), at) != count)
            fail(qt_error_string(errno));
    }

    // Every byte appended, a piece at a time.
    void copyTo(ReportExport::PieceFile& out)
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

private:
    void flush()
    {
        if (m_buffer.isEmpty())
            return;
        if ((m_file.pos() != m_flushed && !m_file.seek(m_flushed)) ||
            m_file.write(m_buffer) != m_buffer.size() || !m_file.flush())
            fail();
        const qint64 kept = std::min<qint64>(m_buffer.size(), m_keepFirst - m_head.size());
        if (kept > 0)
            m_head.append(m_buffer.constData(), kept);
        m_flushed += m_buffer.size();
        m_buffer.clear(); // keeps the room for the next piece
    }

    [[noreturn]] void fail() const { fail(m_file.errorString()); }
    [[noreturn]] static void fail(const QString& why)
    {
        throw ReportError(ReportError::ExportFailed,
                          QStringLiteral("Cannot write the workbook's scratch file: %1").arg(why));
    }

    QTemporaryFile m_file;
    QByteArray m_buffer;
    qint64 m_flushed = 0;
    qint64 m_keepFirst = 0;
    QByteArray m_head; // the first bytes written, up to m_keepFirst
};

// A growing list of numbers kept in blocks, so that growing never copies (and for a moment
// doubles) what it holds.
template <typename T> class BlockList
{
public:
    void append(T value)
    {
        if (m_size % kBlock == 0)
            m_blocks.emplace_back(new T[kBlock]);
        m_blocks.back()[m_size % kBlock] = value;
        ++m_size;
    }
    T at(size_t i) const { return m_blocks[i / kBlock][i % kBlock]; }
    size_t size() const { return m_size; }

private:
    static constexpr size_t kBlock = 1 << 14;
    std::vector<std::unique_ptr<T[]>> m_blocks;
    size_t m_size = 0;
};

// The shared strings of the workbook, in order of first use. The string table (SST with its
// CONTINUE records) goes to a scratch file as new strings come. A text is found again by its
// hash and then compared with its copy in the table (the table's first megabytes stay in
// memory), so what stays in memory for each further distinct text is a few numbers.
class SharedStrings
{
public:
    SharedStrings()
    {
        m_slots.assign(kFirstSlots, 0);
        // The count of every use and the count of distinct strings come first; both are filled in
        // at the end.
        m_record.append(kCountsBytes, '\0');
        m_recordStarts.push_back(0);
    }

    quint32 indexOf(const QString& text)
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

    // Ends the string table, whose first record lies at `at` in the workbook stream, and adds
    // EXTSST (where each bucket's first string lies).
    void close(qint64 at)
    {
        flushRecord();
        const quint32 unique = quint32(m_hashes.size());
        QByteArray counts(kCountsBytes, '\0');
        qToLittleEndian(m_total, counts.data());
        qToLittleEndian(unique, counts.data() + 4);
        m_table.patch(kRecordHeaderBytes, counts);

        const quint32 bucket =
            std::max<quint32>(kSstBucketMin, (unique + kSstBucketsMax - 1) / kSstBucketsMax);
        Body ext;
        ext.u16(quint16(bucket));
        for (quint32 i = 0; i < unique; i += bucket) {
            const quint32 pos = m_stringPos.at(i);
            ext.u32(quint32(at + pos)).u16(quint16(pos - recordStartOf(pos))).u16(0);
        }
        RecordStream(m_table.buffer()).record(kExtSst, ext);
    }

    qint64 size() const { return m_table.size(); }
    void copyTo(ReportExport::PieceFile& out) { m_table.copyTo(out); }

private:
    static constexpr size_t kFirstSlots = 1024;
    static constexpr size_t kHashSeed = 0x5157;
    static constexpr int kCountsBytes = 8;
    static constexpr int kStringHeader = 3; // length and flags
    // The start of the table kept in memory: the texts met first, which are often the ones met
    // again and again (a region, a state), and all of a smaller report's.
    static constexpr qint64 kTableKeptBytes = 8 << 20;

    quint32 recordStartOf(quint32 pos) const
    {
        return *(std::upper_bound(m_recordStarts.begin(), m_recordStarts.end(), pos) - 1);
    }

    // Where the record holding pos ends: the next one's start, or the current record's end.
    qint64 recordEndOf(qint64 pos) const
    {
        const auto next = std::upper_bound(m_recordStarts.begin(), m_recordStarts.end(), quint32(pos));
        return next != m_recordStarts.end() ? *next
                                            : m_recordStarts.back() + kRecordHeaderBytes + m_record.size();
    }

    // Bytes of the table within one record, written or still in the current record.
    void readTable(qint64 pos, char* into, qint64 count)
    {
        const qint64 current = m_recordStarts.back() + kRecordHeaderBytes;
        if (pos >= current)
            memcpy(into, m_record.constData() + (pos - current), size_t(count));
        else
            m_table.read(pos, into, count);
    }

    // Whether the string of that index is the text, compared with its copy in the table (split
    // over records as the table keeps it).
    bool sameText(quint32 index, const QString& text)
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

    void grow()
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

    // The string at the end of the table, split over CONTINUE records where one is full.
    void append(const QString& s)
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

    void put16(quint16 v)
    {
        char b[2];
        qToLittleEndian(v, b);
        m_record.append(b, 2);
    }

    void flushRecord()
    {
        RecordStream(m_table.buffer()).record(m_recordType, m_record);
        m_table.flushIfFull();
        m_record.clear();
        m_recordType = kContinue;
        m_recordStarts.push_back(quint32(m_table.size()));
    }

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

constexpr qint64 kMsecsPerDay = 86400000;

// True when the whole number is a double exactly: every one up to 2 to the power 53 is.
bool exactAsDouble(const QVariant& v)
{
    constexpr quint64 kExactLimit = quint64(1) << 53;
    if (v.typeId() == QMetaType::ULongLong)
        return v.toULongLong() <= kExactLimit;
    const qint64 whole = v.toLongLong();
    return whole >= -qint64(kExactLimit) && whole <= qint64(kExactLimit);
}

struct CellSink
{
    RecordStream& out;
    SharedStrings& strings;

    void label(int row, int col, quint16 xf, const QString& text)
    {
        const quint32 sst = strings.indexOf(text.left(kMaxCellChars));
        out.u16(kLabelSst);
        out.u16(10);
        out.u16(quint16(row));
        out.u16(quint16(col));
        out.u16(xf);
        out.u32(sst);
    }
    void number(int row, int col, quint16 xf, double value)
    {
        out.u16(kNumber);
        out.u16(14);
        out.u16(quint16(row));
        out.u16(quint16(col));
        out.u16(xf);
        out.f64(value);
    }
    void boolean(int row, int col, bool value)
    {
        out.u16(kBoolErr);
        out.u16(8);
        out.u16(quint16(row));
        out.u16(quint16(col));
        out.u16(kXfGeneral);
        out.u8(value ? 1 : 0);
        out.u8(0); // a Boolean, not an error code
    }

    void value(int row, int col, const QVariant& v)
    {
        if (!v.isValid() || v.isNull())
            return;
        switch (v.typeId()) {
        case QMetaType::LongLong:
        case QMetaType::ULongLong:
            // A workbook number is a double: a whole number it cannot hold exactly stays its text.
            if (!exactAsDouble(v)) {
                label(row, col, kXfGeneral, ExportText::cellText(v));
                return;
            }
            [[fallthrough]];
        case QMetaType::Int:
        case QMetaType::UInt:
        case QMetaType::Short:
        case QMetaType::UShort:
        case QMetaType::Double:
        case QMetaType::Float:
            // A workbook number cannot be infinite or not a number; such values stay readable as text.
            if (!std::isfinite(v.toDouble())) {
                label(row, col, kXfGeneral, ExportText::cellText(v));
                return;
            }
            number(row, col, kXfGeneral, v.toDouble());
            return;
        case QMetaType::Bool:
            boolean(row, col, v.toBool());
            return;
        case QMetaType::QDate:
        case QMetaType::QDateTime: {
            const bool withTime = v.typeId() == QMetaType::QDateTime;
            const QxDate date =
                withTime ? QxDate::fromQDateTime(v.toDateTime()) : QxDate::fromQDate(v.toDate());
            // Dates before March 1900 have no faithful day number in the workbook: keep them as text.
            if (date.serial() >= kFirstUnambiguousSerial) {
                number(row, col, withTime ? kXfDateTime : kXfDate, date.serial());
                return;
            }
            label(row, col, kXfGeneral, ExportText::cellText(v));
            return;
        }
        case QMetaType::QTime: {
            const QTime time = v.toTime();
            number(row, col, kXfTime, time.msecsSinceStartOfDay() / double(kMsecsPerDay));
            return;
        }
        default:
            label(row, col, kXfGeneral, v.toString());
        }
    }
};

constexpr int kMaxHeaderChars = 255;

// A page header of "&C" and the title: "&" doubled, as it starts a header code, and the whole
// text within the format's limit.
QString centredHeader(QString title)
{
    title.replace(u'&', QStringLiteral("&&"));
    QString text = QStringLiteral("&C") + title;
    if (text.size() > kMaxHeaderChars) {
        text.truncate(kMaxHeaderChars);
        // Never end on half of a doubled "&".
        int amps = 0;
        for (int i = int(text.size()) - 1; i >= 2 && text.at(i) == u'&'; --i)
            ++amps;
        if (amps % 2)
            text.chop(1);
    }
    return text;
}

// The workbook written as the rows come: each worksheet's records go to a scratch file, a new
// sheet when one is full; the globals, which name every sheet's place and hold the shared
// strings met in them, are made at the end, and the compound document is then written around
// the globals and the sheets, copied a piece at a time. No row is held after it is written.
class WorkbookStream final : public ReportExport::RowStream
{
public:
    WorkbookStream(const QString& path, const XlsOptions& options)
        : m_path(path), m_options(options), m_file(path)
    {
        m_detailOnly = options.extended && options.areaType == XlsOptions::kAreaDetail;
        m_headings = !m_detailOnly || options.tabHasColumnHeadings;
        m_leadRows = m_detailOnly ? (m_headings ? 1 : 0) : 3; // title, blank line, headings
    }

    void begin(const ReportTable& table) override
    {
        if (table.columns.size() > kMaxColumns)
            throw ReportError(ReportError::ExportFailed,
                              QStringLiteral("Cannot write %1: a worksheet holds at most %2 columns; the "
                                             "report has %3")
                                  .arg(m_path)
                                  .arg(kMaxColumns)
                                  .arg(table.columns.size()));
        m_columns = int(table.columns.size());
        startSheet(table);
    }

    void write(const ReportTable& table, const QList<QVariantList>& rows) override
    {
        // A worksheet holds 65536 rows; longer reports go on in further sheets, each with its
        // own header rows.
        const int perSheet = kMaxRowsPerSheet - m_leadRows;
        for (const QVariantList& values : rows) {
            if (m_sheetRows == perSheet) {
                endSheet();
                startSheet(table);
            }
            RecordStream out(m_sheets.buffer());
            CellSink cells{out, m_strings};
            const int row = m_leadRows + m_sheetRows;
            const int n = std::min(m_columns, int(values.size()));
            for (int c = 0; c < n; ++c)
                cells.value(row, c, values.at(c));
            ++m_sheetRows;
            m_sheets.flushIfFull();
        }
    }

    void finish(const ReportTable&) override
    {
        endSheet();
        QByteArray head;
        RecordStream globals(head);
        writeGlobalsHead(globals);
        QList<int> sheetOffsetFields;
        for (int i = 0; i < m_sheetStarts.size(); ++i) {
            sheetOffsetFields.append(int(head.size()) + kRecordHeaderBytes);
            Body b;
            b.u32(0).u8(0).u8(0).shortString(QStringLiteral("Sheet%1").arg(i + 1));
            globals.record(kBoundSheet, b);
        }
        m_strings.close(head.size());
        QByteArray end;
        RecordStream(end).record(kEof, QByteArray());
        const qint64 globalsSize = head.size() + m_strings.size() + end.size();
        for (int i = 0; i < m_sheetStarts.size(); ++i)
            qToLittleEndian(quint32(globalsSize + m_sheetStarts.at(i)),
                            head.data() + sheetOffsetFields.at(i));

        const qint64 streamSize = globalsSize + m_sheets.size();
        put(CompoundFile::head(streamSize));
        put(head);
        m_strings.copyTo(m_file);
        put(end);
        m_sheets.copyTo(m_file);
        put(CompoundFile::tail(QStringLiteral("Workbook"), streamSize));
        m_file.commit();
    }

private:
    void put(const QByteArray& bytes)
    {
        m_file.buffer().append(bytes.constData(), size_t(bytes.size()));
        m_file.flushIfFull();
    }

    // What a worksheet starts with: page setup, column widths, its size (filled in at its end)
    // and the header rows.
    void startSheet(const ReportTable& table)
    {
        m_sheetStarts.append(m_sheets.size());
        m_sheetRows = 0;
        RecordStream s(m_sheets.buffer());
        constexpr quint16 kBuild = 0x0DBB;
        constexpr quint16 kYear = 0x07CC;
        s.record(kBof, Body().u16(kBiff8).u16(kBofWorksheet).u16(kBuild).u16(kYear).u32(0).u32(0x06));
        if (!m_detailOnly) {
            s.record(kHeader, Body().longString(centredHeader(table.title)));
            s.record(kFooter, Body().longString(QStringLiteral("&CPage &P of &N")));
        }
        writeSetup(s, table);
        for (int c = 0; c < m_columns; ++c) {
            const int chars = m_options.extended && m_options.constantColumnWidth > 0
                                  ? m_options.constantColumnWidth
                                  : std::max(1, table.columns.at(c).width) + 1;
            const quint16 width = quint16(std::min(kMaxColumnChars, chars) * 256);
            s.record(kColInfo,
                     Body().u16(quint16(c)).u16(quint16(c)).u16(width).u16(kXfGeneral).u16(0).u16(0));
        }
        m_dimensionsAt = m_sheets.size() + kRecordHeaderBytes;
        s.record(kDimensions, dimensions());

        CellSink cells{s, m_strings};
        int row = 0;
        if (!m_detailOnly) {
            if (!table.title.isEmpty())
                cells.label(row, 0, kXfTitle, table.title);
            row += 2;
        }
        if (m_headings) {
            for (int c = 0; c < m_columns; ++c) {
                const ReportColumn& col = table.columns.at(c);
                cells.label(row, c, kXfHeading, col.heading.isEmpty() ? col.name : col.heading);
            }
        }
        m_sheets.flushIfFull();
    }

    void endSheet()
    {
        m_sheets.patch(m_dimensionsAt, dimensions());
        RecordStream s(m_sheets.buffer());
        constexpr quint16 kWindowShown = 0x00B6;    // grid, headers, zeros, outline, default colours
        constexpr quint16 kWindowSelected = 0x0600; // the active, selected sheet
        constexpr quint16 kHeaderColour = 0x40;
        const bool first = m_sheetStarts.size() == 1;
        s.record(kWindow2, Body()
                               .u16(first ? quint16(kWindowShown | kWindowSelected) : kWindowShown)
                               .u16(0)
                               .u16(0)
                               .u16(kHeaderColour)
                               .u16(0)
                               .u16(0)
                               .u16(0)
                               .u32(0));
        s.record(kEof, QByteArray());
        m_sheets.flushIfFull();
    }

    // The used area of the sheet with the rows written so far.
    QByteArray dimensions() const
    {
        const int usedRows = m_leadRows + m_sheetRows;
        const bool empty = usedRows == 0 || m_columns == 0;
        return Body()
            .u32(0)
            .u32(empty ? 0 : quint32(usedRows))
            .u16(0)
            .u16(empty ? 0 : quint16(m_columns))
            .u16(0);
    }

    static void writeGlobalsHead(RecordStream& g)
    {
        constexpr quint16 kBuild = 0x0DBB;
        constexpr quint16 kYear = 0x07CC;
        constexpr quint32 kLowestVersion = 0x06;
        g.record(kBof, Body().u16(kBiff8).u16(kBofGlobals).u16(kBuild).u16(kYear).u32(0).u32(kLowestVersion));
        g.record(kInterfaceHdr, Body().u16(kCodePageUtf16));
        g.record(kInterfaceEnd, QByteArray());
        g.record(kCodePage, Body().u16(kCodePageUtf16));
        constexpr quint16 kWindowWidth = 0x4000, kWindowHeight = 0x2000, kWindowFlags = 0x0038,
                          kTabRatio = 600;
        g.record(kWindow1, Body()
                               .u16(0)
                               .u16(0)
                               .u16(kWindowWidth)
                               .u16(kWindowHeight)
                               .u16(kWindowFlags)
                               .u16(0)
                               .u16(0)
                               .u16(1)
                               .u16(kTabRatio));
        g.record(kDateMode, Body().u16(0)); // days counted from 1900
        constexpr int kBodyPoints = 10, kTitlePoints = 14;
        for (int i = 0; i < 4; ++i)
            g.record(kFont, fontRecord(false, kBodyPoints));
        g.record(kFont, fontRecord(true, kBodyPoints));  // index 5
        g.record(kFont, fontRecord(true, kTitlePoints)); // index 6
        g.record(kFormat, Body().u16(kFormatDate).longString(QStringLiteral("yyyy-mm-dd")));
        g.record(kFormat, Body().u16(kFormatDateTime).longString(QStringLiteral("yyyy-mm-dd hh:mm:ss")));
        g.record(kFormat, Body().u16(kFormatTime).longString(QStringLiteral("hh:mm:ss")));
        for (int i = 0; i < kStyleXfCount; ++i)
            g.record(kXf, xfRecord(0, 0, true));
        g.record(kXf, xfRecord(0, 0, false));
        g.record(kXf, xfRecord(0, kFormatDate, false));
        g.record(kXf, xfRecord(0, kFormatDateTime, false));
        g.record(kXf, xfRecord(kFontBold, 0, false));
        g.record(kXf, xfRecord(kFontTitle, 0, false));
        g.record(kXf, xfRecord(0, kFormatTime, false));
        constexpr quint16 kBuiltInNormal = 0x8000;
        g.record(kStyle, Body().u16(kBuiltInNormal).u8(0).u8(0xFF));
    }

    static void writeSetup(RecordStream& s, const ReportTable& table)
    {
        constexpr quint16 kScale = 100;
        constexpr quint16 kPortrait = 0x0002;
        constexpr quint16 kResolution = 600;
        constexpr double kMarginInches = 0.5;
        s.record(kSetup, Body()
                             .u16(kPaperA4)
                             .u16(kScale)
                             .u16(1)
                             .u16(1)
                             .u16(1)
                             .u16(table.landscape ? 0 : kPortrait)
                             .u16(kResolution)
                             .u16(kResolution)
                             .f64(kMarginInches)
                             .f64(kMarginInches)
                             .u16(1));
    }

    QString m_path;
    XlsOptions m_options;
    ReportExport::PieceFile m_file;
    Spool m_sheets; // the worksheets' records
    SharedStrings m_strings;
    QList<qint64> m_sheetStarts; // where each sheet starts among them
    qint64 m_dimensionsAt = 0;   // the current sheet's DIMENSIONS body
    int m_sheetRows = 0;         // data rows in the current sheet
    int m_columns = 0;
    bool m_detailOnly = false;
    bool m_headings = true;
    int m_leadRows = 0;
};

} // namespace

XlsOptions XlsOptions::forExcelFormat(const QString& excelFormat)
{
    XlsOptions o;
    if (excelFormat == QLatin1String("Excel 8.0 Extended"))
        o.formatType = 30;
    else if (excelFormat == QLatin1String("Excel 7.0"))
        o.formatType = 27;
    else if (excelFormat == QLatin1String("Excel 7.0 Extended"))
        o.formatType = 28;
    o.extended = o.formatType == 28 || o.formatType == 30;
    return o;
}

XlsOptions XlsOptions::forExcelData()
{
    XlsOptions o;
    o.formatType = 38;
    o.extended = true;
    return o;
}

namespace XlsExport {

std::unique_ptr<ReportExport::RowStream> open(const QString& path, const XlsOptions& options)
{
    return std::make_unique<WorkbookStream>(path, options);
}

} // namespace XlsExport
