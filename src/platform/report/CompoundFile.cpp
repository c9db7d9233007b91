/*
 * Builds the bytes around one stream in a version-3 compound document with 512-byte sectors.
 * Layout fixes the sector order: the stream from sector 0, then one directory sector, the FAT
 * sectors and any DIFAT sectors. head() and tail() each rebuild that layout from the byte count,
 * so they agree only when given the same streamBytes. head() is the header sector; tail() pads the
 * stream to a sector boundary and writes the directory, the FAT chains and the DIFAT.
 */
#include "platform/report/CompoundFile.h"

#include <QtEndian>

#include <algorithm>
#include <cstring>

namespace {

constexpr int kSectorSize = 512;
constexpr int kSectorShift = 9;
constexpr int kMiniSectorShift = 6;
constexpr int kMiniStreamCutoff = 4096;
constexpr int kEntriesPerSector = kSectorSize / 4;            // FAT entries of one sector
constexpr int kHeaderDifatEntries = 109;                      // FAT sector ids kept in the header
constexpr int kDifatEntriesPerSector = kEntriesPerSector - 1; // the last one links the next
constexpr int kDirEntrySize = 128;
constexpr quint32 kFree = 0xFFFFFFFF;
constexpr quint32 kNoStream = 0xFFFFFFFF;
constexpr quint32 kEndOfChain = 0xFFFFFFFE;
constexpr quint32 kFatSector = 0xFFFFFFFD;
constexpr quint32 kDifatSector = 0xFFFFFFFC;
constexpr quint8 kTypeStream = 2;
constexpr quint8 kTypeRoot = 5;
constexpr quint8 kColorBlack = 1;
const char kSignature[] = "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1";

void put16(QByteArray& data, int at, quint16 v)
{
    qToLittleEndian(v, data.data() + at);
}

void put32(QByteArray& data, int at, quint32 v)
{
    qToLittleEndian(v, data.data() + at);
}

// A 128-byte directory entry: the name as UTF-16 units from offset 0, and at 64 its byte length
// with the terminator counted. Names are cut to 31 units so that name and terminator fit in 64
// bytes. An empty name leaves the length 0, and a type-0 entry gets colour 0. Both sibling links
// are kNoStream, so the tree is only the root and its child.
QByteArray dirEntry(const QString& name, quint8 type, quint32 child, quint32 start, quint32 size)
{
    QByteArray e(kDirEntrySize, '\0');
    if (!name.isEmpty()) {
        const QString n = name.left(31);
        for (int i = 0; i < n.size(); ++i)
            put16(e, i * 2, n.at(i).unicode());
        put16(e, 64, quint16((n.size() + 1) * 2));
    }
    e[66] = char(type);
    e[67] = char(type ? kColorBlack : 0);
    put32(e, 68, kNoStream);
    put32(e, 72, kNoStream);
    put32(e, 76, child);
    put32(e, 116, start);
    put32(e, 120, size);
    return e;
}

int ceilDiv(qint64 a, qint64 b)
{
    return int((a + b - 1) / b);
}

// Where the parts of a document with one stream of streamBytes lie: the stream from sector 0,
// then the directory, the FAT and the DIFAT.
struct Layout
{
    qint64 streamBytes = 0; // the stream's own bytes
    qint64 streamSize = 0;  // its size as the directory records it: at least the cutoff
    int streamSectors = 0;
    int fatSectors = 1;
    int difatSectors = 0;
    quint32 dirStart = 0;
    quint32 fatStart = 0;
    quint32 difatStart = 0;

    explicit Layout(qint64 bytes) : streamBytes(bytes)
    {
        // Raising small streams to the cutoff keeps them out of the mini stream: 100 bytes is
        // recorded as 4096 and takes 8 sectors.
        streamSize = std::max<qint64>(bytes, kMiniStreamCutoff);
        streamSectors = ceilDiv(streamSize, kSectorSize);
        constexpr int kDirSectors = 1; // root and the one stream
        // The FAT must also map its own sectors and those of the DIFAT that lists it.
        for (;;) {
            // The header lists 109 FAT sectors and each DIFAT sector lists 127 more, so 300 FAT
            // sectors need ceil(191 / 127) = 2 DIFAT sectors.
            difatSectors = fatSectors > kHeaderDifatEntries
                               ? ceilDiv(fatSectors - kHeaderDifatEntries, kDifatEntriesPerSector)
                               : 0;
            const int needed = streamSectors + kDirSectors + fatSectors + difatSectors;
            // Worked case: 1,000,000 bytes make 1954 stream sectors. With one FAT sector, 1956
            // entries are needed, which is 16 sectors' worth, so the count rises until 16 FAT
            // sectors cover 1954 + 1 + 16 = 1971 entries.
            if (ceilDiv(needed, kEntriesPerSector) <= fatSectors)
                break;
            ++fatSectors;
        }
        dirStart = quint32(streamSectors);
        fatStart = dirStart + kDirSectors;
        difatStart = fatStart + fatSectors;
    }
};

} // namespace

namespace CompoundFile {

QByteArray head(qint64 streamBytes)
{
    const Layout l(streamBytes);
    QByteArray out(kSectorSize, '\0');
    memcpy(out.data(), kSignature, 8);
    put16(out, 24, 0x003E); // minor version
    put16(out, 26, 0x0003); // major version 3
    put16(out, 28, 0xFFFE); // little-endian
    put16(out, 30, kSectorShift);
    put16(out, 32, kMiniSectorShift);
    put32(out, 44, quint32(l.fatSectors));
    put32(out, 48, l.dirStart);
    put32(out, 56, kMiniStreamCutoff);
    put32(out, 60, kEndOfChain); // no mini FAT
    // Without DIFAT sectors, the DIFAT start is end-of-chain.
    put32(out, 68, l.difatSectors ? l.difatStart : kEndOfChain);
    put32(out, 72, quint32(l.difatSectors));
    for (int i = 0; i < kHeaderDifatEntries; ++i)
        put32(out, 76 + i * 4, i < l.fatSectors ? l.fatStart + i : kFree);
    return out;
}

QByteArray tail(const QString& streamName, qint64 streamBytes)
{
    const Layout l(streamBytes);
    // The padding fills the stream's last sector, and also pads short streams up to the cutoff:
    // 100 bytes gives 8 * 512 - 100 = 3996.
    const qint64 padding = qint64(kSectorSize) * l.streamSectors - streamBytes;
    QByteArray out(padding + qint64(kSectorSize) * (1 + l.fatSectors + l.difatSectors), '\0');
    // Sector numbers count from the first sector after the header, and this buffer starts inside
    // the stream's last sector, so an offset is the padding plus the whole sectors past the
    // directory.
    auto sectorOffset = [&](quint32 sector) { return padding + qint64(kSectorSize) * (sector - l.dirStart); };

    // The root (child 1, no stream of its own) and the stream take two of the four 128-byte slots
    // in the directory sector; the other two stay empty.
    QByteArray dir = dirEntry(QStringLiteral("Root Entry"), kTypeRoot, 1, kEndOfChain, 0);
    dir += dirEntry(streamName, kTypeStream, kNoStream, 0, quint32(l.streamSize));
    dir += dirEntry(QString(), 0, kNoStream, 0, 0);
    dir += dirEntry(QString(), 0, kNoStream, 0, 0);
    memcpy(out.data() + sectorOffset(l.dirStart), dir.constData(), size_t(dir.size()));

    char* fat = out.data() + sectorOffset(l.fatStart);
    const qint64 fatEntries = qint64(l.fatSectors) * kEntriesPerSector;
    // Each stream sector links to the next, and the last one ends the chain, as does the single
    // directory sector. FAT and DIFAT sectors are marked as such, and every remaining entry is
    // free.
    for (qint64 i = 0; i < fatEntries; ++i) {
        quint32 entry = kFree;
        if (i < l.streamSectors)
            entry = i + 1 < l.streamSectors ? quint32(i + 1) : kEndOfChain;
        else if (i == l.dirStart)
            entry = kEndOfChain;
        else if (i >= l.fatStart && i < l.difatStart)
            entry = kFatSector;
        else if (i >= l.difatStart && i < l.difatStart + quint32(l.difatSectors))
            entry = kDifatSector;
        qToLittleEndian(entry, fat + i * 4);
    }

    // The numbering carries on after the 109 FAT sectors that the header already lists.
    int listed = kHeaderDifatEntries;
    for (int d = 0; d < l.difatSectors; ++d) {
        char* at = out.data() + sectorOffset(l.difatStart + d);
        for (int i = 0; i < kDifatEntriesPerSector; ++i, ++listed)
            qToLittleEndian(listed < l.fatSectors ? l.fatStart + listed : kFree, at + i * 4);
        // The last slot of each DIFAT sector links to the next DIFAT sector; the final one ends
        // the chain.
        qToLittleEndian(d + 1 < l.difatSectors ? l.difatStart + d + 1 : kEndOfChain,
                        at + kDifatEntriesPerSector * 4);
    }
    return out;
}

} // namespace CompoundFile
