#include "platform/report/CompoundFile.h"
#include "platform/report/ExportOptions.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"

#include "PeakMemory.h"
#include "TestSupport.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTime>

#include <cmath>
#include <limits>

namespace {

// Rows for three worksheets whatever the lead rows: every value kind, texts met once, twice in a
// row and again far later, past the megabytes of the string table the writer keeps in memory
// (so they are compared with the table's copy on disk), texts split over the table's records,
// wide texts and nulls.
ReportTable threeSheetTable()
{
    constexpr int kRows = 2 * 65536 + 120;
    constexpr int kLate = 100000; // after about 10 MB of distinct texts
    constexpr int kRecurring = 10000;
    constexpr int kLongEvery = 1499;
    constexpr int kTextChars = 100;
    ReportTable t;
    t.title = QStringLiteral("Stream & sheets");
    t.landscape = true;
    t.columns = {
        {QStringLiteral("Pair"), QStringLiteral("Pair"), QMetaType::QString, 8},
        {QStringLiteral("Again"), QString(), QMetaType::QString, 300},
        {QStringLiteral("Value"), QStringLiteral("Value"), QMetaType::Double, 12},
        {QStringLiteral("When"), QStringLiteral("When \u0416"), QMetaType::QDateTime, 20},
    };
    const QString longText = QString(10000, u'x');
    const QString longWide = QString(40000, QChar(0x0416));
    const QList<QVariant> kinds = {
        QVariant(),
        QVariant(QMetaType(QMetaType::QString)),
        1.5,
        std::nan(""),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        qint64(1) << 53,
        (qint64(1) << 53) + 1,
        std::numeric_limits<quint64>::max(),
        std::numeric_limits<qint64>::min(),
        42,
        true,
        false,
        QDate(2024, 2, 29),
        QDate(1900, 2, 28),
        QDateTime(QDate(2021, 6, 1), QTime(13, 45, 30)),
        QTime(23, 59, 59, 500),
        QTime(0, 0),
        longText,
        longWide,
        QStringLiteral("\u00e9t\u00e9 \U0001F600"),
        QString(),
    };
    t.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i) {
        const QVariant kind = i % 997 == 0 ? kinds.at((i / 997) % kinds.size()) : QVariant();
        // Distinct texts, then those of the last rows before again and again, and long texts
        // first met late and met again.
        const int source = i < kLate ? i : kLate - 1 - i % kRecurring;
        const QVariant again =
            i >= kLate && i % kLongEvery == 0
                ? QVariant((i / kLongEvery) % 2 ? longText : longWide)
                : QVariant(QStringLiteral("b%1").arg(source).leftJustified(kTextChars, u'.'));
        t.rows.append({QString::number(i / 2), again, i * 0.25, kind});
    }
    return t;
}

struct FormatCase
{
    const char* name;
    int formatType;
    bool headings;
    int constantWidth;
    int area;
    const char* sha256; // of the workbook, written whole and streamed alike
};

const FormatCase kFormats[] = {
    {"Excel 7.0", ExportOptions::Excel70, true, 0, 4,
     "9085d9ec58986ece843a321fc0df596922dfa9b9bc1078542008da318350fe11"},
    {"Excel 7.0 extended, whole report", ExportOptions::Excel70Extended, true, 0, 0,
     "9085d9ec58986ece843a321fc0df596922dfa9b9bc1078542008da318350fe11"},
    {"Excel 8.0", ExportOptions::Excel80, true, 0, 4,
     "9085d9ec58986ece843a321fc0df596922dfa9b9bc1078542008da318350fe11"},
    {"Excel 8.0 extended", ExportOptions::Excel80Extended, true, 0, 4,
     "203c8ac528e805a3fb515bf49ec0b25d623df2c5f599be31de718171bf56fe55"},
    {"Excel 8.0 extended, no headings, one width", ExportOptions::Excel80Extended, false, 20, 4,
     "bc49c8606a32983cb27159f754b26b7bced0af8edef97fe18472713264fe623e"},
    {"Excel Data", ExportOptions::ExcelData, true, 0, 4,
     "203c8ac528e805a3fb515bf49ec0b25d623df2c5f599be31de718171bf56fe55"},
};

ExportOptions optionsFor(const FormatCase& c, const QString& path)
{
    ExportOptions o;
    o.formatType = c.formatType;
    o.destinationType = ExportOptions::DiskFile;
    o.diskFileName = path;
    o.excelTabHasColumnHeadings = c.headings;
    o.excelConstantColumnWidth = c.constantWidth;
    o.excelAreaType = c.area;
    return o;
}

QByteArray sha256Of(const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return QByteArray();
    return QCryptographicHash::hash(f.readAll(), QCryptographicHash::Sha256).toHex();
}

class XlsStreamTest : public ProgramFolderTest
{
};

// Every format's workbook has the bytes the whole-table writer wrote before rows were streamed,
// written whole (every other case) or row shares at a time as a scheduled job reads them.
TEST_F(XlsStreamTest, RowsStreamedInSharesWriteTheSameWorkbook)
{
    constexpr int kShare = 500;
    const ReportTable table = threeSheetTable();
    ReportTable header = table;
    header.rows.clear();
    bool whole = true;
    for (const FormatCase& c : kFormats) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QStringLiteral("%1.xls").arg(c.name));
        if (whole) {
            ReportExport::write(table, optionsFor(c, path));
        } else {
            const std::unique_ptr<ReportExport::RowStream> stream =
                ReportExport::openStream(optionsFor(c, path));
            stream->begin(header);
            for (qsizetype first = 0; first < table.rows.size(); first += kShare)
                stream->write(header, table.rows.mid(first, kShare));
            EXPECT_FALSE(QFile::exists(path)); // only once every row is in
            stream->finish(header);
        }
        EXPECT_EQ(sha256Of(path), c.sha256);
        whole = !whole;
    }
}

// The scratch files go however the export ends (where the system has unnamed temporary files
// they never show), and the target changes only when it is whole.
TEST_F(XlsStreamTest, ScratchFilesGoWhateverTheEnd)
{
    QTemporaryDir scratch;
    const QByteArray oldTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", scratch.path().toLocal8Bit());
    const auto scratchLeft = [&] {
        return QDir(scratch.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    };
    const QString path = pathOf(QStringLiteral("out.xls"));
    writeText(QStringLiteral("out.xls"), "old");
    ExportOptions options = optionsFor(kFormats[2], path);
    const ReportTable table = threeSheetTable();
    ReportTable header = table;
    header.rows.clear();
    {
        const std::unique_ptr<ReportExport::RowStream> stream = ReportExport::openStream(options);
        stream->begin(header);
        stream->write(header, table.rows.mid(0, 70000));
    } // dropped before its end, as when reading fails
    EXPECT_TRUE(scratchLeft().isEmpty());
    EXPECT_EQ(sha256Of(path), QCryptographicHash::hash("old", QCryptographicHash::Sha256).toHex());

    for (int i = 0; i < 257; ++i)
        header.columns.append({QStringLiteral("C%1").arg(i), QString(), QMetaType::QString, 4});
    try {
        ReportExport::openStream(options)->begin(header);
        ADD_FAILURE() << "a sheet of 261 columns was begun";
    } catch (const ReportError& e) {
        EXPECT_EQ(e.number(), ReportError::ExportFailed);
        EXPECT_TRUE(e.description().contains(QStringLiteral("at most 256 columns")))
            << qPrintable(e.description());
    }
    EXPECT_TRUE(scratchLeft().isEmpty());

    options.diskFileName = pathOf(QStringLiteral("missing/out.xls"));
    EXPECT_THROW(ReportExport::write(table, options), ReportError);
    EXPECT_TRUE(scratchLeft().isEmpty());
    qputenv("TMPDIR", oldTemp);
}

// Texts that never repeat take bounded memory however many there are: the index of the shared
// strings stays within a fixed size, where an index in memory of some sixteen bytes a text would
// take near 60 MB for these 2.4 million.
TEST_F(XlsStreamTest, DistinctTextsTakeBoundedMemory)
{
    constexpr int kRows = 600000;
    constexpr int kShare = 500;
    constexpr long long kMostGrowth = 48ll << 20;
    ReportTable header;
    header.title = QStringLiteral("Distinct");
    for (const char* name : {"Alpha", "Beta", "Gamma", "Delta"})
        header.columns.append({QLatin1String(name), QLatin1String(name), QMetaType::QString, 18});
    const QString path = pathOf(QStringLiteral("distinct.xls"));
    const long long growth = peakMemoryGrowth([&] {
        const std::unique_ptr<ReportExport::RowStream> stream =
            ReportExport::openStream(optionsFor(kFormats[0], path));
        stream->begin(header);
        QList<QList<QVariant>> rows;
        for (int first = 0; first < kRows; first += kShare) {
            rows.clear();
            for (int i = first; i < first + kShare; ++i) {
                QList<QVariant> row;
                for (const ReportColumn& column : header.columns)
                    row.append(QStringLiteral("%1 %2").arg(column.name).arg(i, 10, 16, QLatin1Char('0')));
                rows.append(row);
            }
            stream->write(header, rows);
        }
        stream->finish(header);
    });
    ASSERT_GE(growth, 0) << "the child failed";
    EXPECT_LT(growth, kMostGrowth) << "peak growth " << growth;
}

// The document around a stream written in parts has the bytes of the document built whole before
// (sizes below the cutoff, at it, past it, and past 109 FAT sectors, where the DIFAT begins).
TEST(CompoundFileParts, KeepTheDocumentsBytes)
{
    const struct
    {
        int size;
        const char* sha256;
    } cases[] = {
        {0, "8fc3c42b525e60f4c0b1a670c584ea1529a6ebdc30eed1a9d9635aea9e2da418"},
        {100, "f07ebb40f92359b9711345cf8b4f8f2b791010bae0c42a7ff4b94848ac9f1930"},
        {4096, "c5b8e9e5e191805a41198058fd7a1e69fb43bbb1e0726b1bd323795acb6dbbcf"},
        {513 * 512 + 7, "0009deca7e649b034a9fdcec80c59ee3d64b2a45f1ce321b95a997b758bbd766"},
        {9 * 1024 * 1024 + 3, "0002db496130ca7c42eefc4a5cb8670526d2d93c773cff1ef1ff8dd3acaf2ad7"},
        {20 * 1024 * 1024 + 511, "19617080a8466e647d209cb377368fc3ff67f8779a1f910199243810e704fa27"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.size);
        QByteArray stream(c.size, '\0');
        char* bytes = stream.data();
        for (int i = 0; i < c.size; ++i)
            bytes[i] = char(i * 7 + (i >> 9));
        const QByteArray document =
            CompoundFile::head(c.size) + stream + CompoundFile::tail(QStringLiteral("Workbook"), c.size);
        EXPECT_EQ(QCryptographicHash::hash(document, QCryptographicHash::Sha256).toHex(), c.sha256);
    }
}

} // namespace
