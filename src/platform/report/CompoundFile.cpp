#include "platform/report/CompoundFile.h"

#include <QList>
#include <QtEndian>

#include <algorithm>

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

} // namespace

namespace CompoundFile {

QByteArray build(const QString& streamName, const QByteArray& stream)
{
    const qint64 streamSize = std::max<qint64>(stream.size(), kMiniStreamCutoff);
    const int streamSectors = ceilDiv(streamSize, kSectorSize);
    const int dirSectors = 1; // root and the one stream

    // The FAT must also map its own sectors and those of the DIFAT that lists it.
    int fatSectors = 1;
    int difatSectors = 0;
    for (;;) {
        difatSectors = fatSectors > kHeaderDifatEntries
                           ? ceilDiv(fatSectors - kHeaderDifatEntries, kDifatEntriesPerSector)
                           : 0;
        const int needed = streamSectors + dirSectors + fatSectors + difatSectors;
        if (ceilDiv(needed, kEntriesPerSector) <= fatSectors)
            break;
        ++fatSectors;
    }
    const quint32 dirStart = quint32(streamSectors);
    const quint32 fatStart = dirStart + dirSectors;
    const quint32 difatStart = fatStart + fatSectors;

    QList<quint32> fat(qsizetype(fatSectors) * kEntriesPerSector, kFree);
    for (int i = 0; i < streamSectors; ++i)
        fat[i] = i + 1 < streamSectors ? quint32(i + 1) : kEndOfChain;
    fat[dirStart] = kEndOfChain;
    for (int i = 0; i < fatSectors; ++i)
        fat[fatStart + i] = kFatSector;
    for (int i = 0; i < difatSectors; ++i)
        fat[difatStart + i] = kDifatSector;

    const qint64 total = qint64(kSectorSize) * (1 + streamSectors + dirSectors + fatSectors + difatSectors);
    QByteArray out(total, '\0');

    // Header.
    memcpy(out.data(), kSignature, 8);
    put16(out, 24, 0x003E); // minor version
    put16(out, 26, 0x0003); // major version 3
    put16(out, 28, 0xFFFE); // little-endian
    put16(out, 30, kSectorShift);
    put16(out, 32, kMiniSectorShift);
    put32(out, 44, quint32(fatSectors));
    put32(out, 48, dirStart);
    put32(out, 56, kMiniStreamCutoff);
    put32(out, 60, kEndOfChain); // no mini FAT
    put32(out, 68, difatSectors ? difatStart : kEndOfChain);
    put32(out, 72, quint32(difatSectors));
    for (int i = 0; i < kHeaderDifatEntries; ++i)
        put32(out, 76 + i * 4, i < fatSectors ? fatStart + i : kFree);

    auto sectorOffset = [](quint32 sector) { return qint64(kSectorSize) * (sector + 1); };

    memcpy(out.data() + sectorOffset(0), stream.constData(), size_t(stream.size()));

    QByteArray dir = dirEntry(QStringLiteral("Root Entry"), kTypeRoot, 1, kEndOfChain, 0);
    dir += dirEntry(streamName, kTypeStream, kNoStream, 0, quint32(streamSize));
    dir += dirEntry(QString(), 0, kNoStream, 0, 0);
    dir += dirEntry(QString(), 0, kNoStream, 0, 0);
    memcpy(out.data() + sectorOffset(dirStart), dir.constData(), size_t(dir.size()));

    for (qsizetype i = 0; i < fat.size(); ++i)
        qToLittleEndian(fat.at(i), out.data() + sectorOffset(fatStart) + i * 4);

    int listed = kHeaderDifatEntries;
    for (int d = 0; d < difatSectors; ++d) {
        char* at = out.data() + sectorOffset(difatStart + d);
        for (int i = 0; i < kDifatEntriesPerSector; ++i, ++listed)
            qToLittleEndian(listed < fatSectors ? fatStart + listed : kFree, at + i * 4);
        qToLittleEndian(d + 1 < difatSectors ? difatStart + d + 1 : kEndOfChain,
                        at + kDifatEntriesPerSector * 4);
    }
    return out;
}

} // namespace CompoundFile
