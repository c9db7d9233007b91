#include "platform/report/XlsExport.h"

#include "core/QxDate.h"
#include "platform/report/CompoundFile.h"
#include "platform/report/ExportText.h"

#include <QHash>
#include <QSaveFile>
#include <QTime>
#include <QtEndian>

#include <algorithm>
#include <cmath>
#include <cstring>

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

constexpr int kMaxRecordData = 8224; // BIFF8 limit of one record's data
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

class RecordStream
{
public:
    QByteArray data;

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

// The shared strings of the workbook, in order of first use.
class SharedStrings
{
public:
    quint32 indexOf(const QString& text)
    {
        ++m_total;
        auto it = m_index.constFind(text);
        if (it != m_index.constEnd())
            return *it;
        const quint32 index = quint32(m_strings.size());
        m_index.insert(text, index);
        m_strings.append(text);
        return index;
    }
    bool isEmpty() const { return m_strings.isEmpty(); }

    // Writes SST with its CONTINUE records, then EXTSST (where each bucket's first string lies).
    void write(RecordStream& out) const
    {
        const int unique = int(m_strings.size());
        const int bucket = std::max(kSstBucketMin, (unique + kSstBucketsMax - 1) / kSstBucketsMax);
        QList<QPair<quint32, quint16>> anchors;

        QByteArray rec;
        quint16 recType = kSst;
        auto flush = [&]() {
            out.record(recType, rec);
            rec.clear();
            recType = kContinue;
        };
        auto put16 = [&rec](quint16 v) {
            char b[2];
            qToLittleEndian(v, b);
            rec.append(b, 2);
        };
        char b4[4];
        qToLittleEndian(m_total, b4);
        rec.append(b4, 4);
        qToLittleEndian(quint32(unique), b4);
        rec.append(b4, 4);

        for (int i = 0; i < unique; ++i) {
            const QString& s = m_strings.at(i);
            const bool wide = Body::needsWide(s);
            const int charSize = wide ? 2 : 1;
            constexpr int kStringHeader = 3;
            // The header and the first character stay together in one record.
            if (rec.size() + kStringHeader + charSize > kMaxRecordData)
                flush();
            if (i % bucket == 0) {
                const int inRecord = 4 + int(rec.size());
                anchors.append({quint32(out.data.size() + inRecord), quint16(inRecord)});
            }
            put16(quint16(s.size()));
            rec.append(char(wide ? 1 : 0));
            int done = 0;
            while (done < s.size()) {
                int room = int(kMaxRecordData - rec.size()) / charSize;
                if (room == 0) {
                    flush();
                    rec.append(char(wide ? 1 : 0)); // a continued string repeats its flags
                    continue;
                }
                const int n = std::min(room, int(s.size()) - done);
                for (int k = done; k < done + n; ++k) {
                    if (wide)
                        put16(s.at(k).unicode());
                    else
                        rec.append(char(quint8(s.at(k).unicode())));
                }
                done += n;
            }
        }
        flush();

        Body ext;
        ext.u16(quint16(bucket));
        for (const auto& a : anchors)
            ext.u32(a.first).u16(a.second).u16(0);
        out.record(kExtSst, ext);
    }

private:
    QHash<QString, quint32> m_index;
    QList<QString> m_strings;
    quint32 m_total = 0;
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

// One worksheet's slice of the report: the header rows it starts with and its range of data rows.
struct SheetPlan
{
    QString name;
    int firstRow = 0;
    int rowCount = 0;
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

class WorkbookWriter
{
public:
    WorkbookWriter(const ReportTable& table, const XlsOptions& options) : m_table(table), m_options(options)
    {
        m_detailOnly = options.extended && options.areaType == XlsOptions::kAreaDetail;
        m_headings = !m_detailOnly || options.tabHasColumnHeadings;
        m_leadRows = m_detailOnly ? (m_headings ? 1 : 0) : 3; // title, blank line, headings
    }

    QByteArray build()
    {
        const QList<SheetPlan> sheets = planSheets();
        // Cells are written first so the shared strings are known before the globals are.
        QList<QByteArray> sheetStreams;
        for (int i = 0; i < sheets.size(); ++i)
            sheetStreams.append(sheetStream(sheets.at(i), i == 0));

        RecordStream globals;
        QList<int> sheetOffsetFields;
        writeGlobalsHead(globals);
        for (const SheetPlan& s : sheets) {
            sheetOffsetFields.append(int(globals.data.size()) + 4);
            Body b;
            b.u32(0).u8(0).u8(0).shortString(s.name);
            globals.record(kBoundSheet, b);
        }
        m_strings.write(globals);
        globals.record(kEof, QByteArray());

        QByteArray stream = globals.data;
        for (int i = 0; i < sheets.size(); ++i) {
            qToLittleEndian(quint32(stream.size()), stream.data() + sheetOffsetFields.at(i));
            stream += sheetStreams.at(i);
        }
        return stream;
    }

private:
    QList<SheetPlan> planSheets() const
    {
        // A worksheet holds 65536 rows; longer reports go on in further sheets, each with its
        // own header rows.
        const int perSheet = kMaxRowsPerSheet - m_leadRows;
        QList<SheetPlan> plans;
        int first = 0;
        do {
            SheetPlan p;
            p.name = QStringLiteral("Sheet%1").arg(plans.size() + 1);
            p.firstRow = first;
            p.rowCount = std::min(perSheet, int(m_table.rows.size()) - first);
            plans.append(p);
            first += perSheet;
        } while (first < m_table.rows.size());
        return plans;
    }

    void writeGlobalsHead(RecordStream& g)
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

    QByteArray sheetStream(const SheetPlan& plan, bool first)
    {
        RecordStream s;
        s.data.reserve(qsizetype(plan.rowCount) * m_table.columns.size() * 18 + 1024);
        constexpr quint16 kBuild = 0x0DBB;
        constexpr quint16 kYear = 0x07CC;
        s.record(kBof, Body().u16(kBiff8).u16(kBofWorksheet).u16(kBuild).u16(kYear).u32(0).u32(0x06));
        if (!m_detailOnly) {
            s.record(kHeader, Body().longString(centredHeader(m_table.title)));
            s.record(kFooter, Body().longString(QStringLiteral("&CPage &P of &N")));
        }
        writeSetup(s);
        const int cols = int(m_table.columns.size());
        for (int c = 0; c < cols; ++c) {
            const int chars = m_options.extended && m_options.constantColumnWidth > 0
                                  ? m_options.constantColumnWidth
                                  : std::max(1, m_table.columns.at(c).width) + 1;
            const quint16 width = quint16(std::min(kMaxColumnChars, chars) * 256);
            s.record(kColInfo,
                     Body().u16(quint16(c)).u16(quint16(c)).u16(width).u16(kXfGeneral).u16(0).u16(0));
        }
        const int usedRows = m_leadRows + plan.rowCount;
        const bool empty = usedRows == 0 || cols == 0;
        s.record(
            kDimensions,
            Body().u32(0).u32(empty ? 0 : quint32(usedRows)).u16(0).u16(empty ? 0 : quint16(cols)).u16(0));

        CellSink cells{s, m_strings};
        int row = 0;
        if (!m_detailOnly) {
            if (!m_table.title.isEmpty())
                cells.label(row, 0, kXfTitle, m_table.title);
            row += 2;
        }
        if (m_headings) {
            for (int c = 0; c < cols; ++c) {
                const ReportColumn& col = m_table.columns.at(c);
                cells.label(row, c, kXfHeading, col.heading.isEmpty() ? col.name : col.heading);
            }
            ++row;
        }
        for (int r = plan.firstRow; r < plan.firstRow + plan.rowCount; ++r, ++row) {
            const QVariantList& values = m_table.rows.at(r);
            const int n = std::min(cols, int(values.size()));
            for (int c = 0; c < n; ++c)
                cells.value(row, c, values.at(c));
        }

        constexpr quint16 kWindowShown = 0x00B6;    // grid, headers, zeros, outline, default colours
        constexpr quint16 kWindowSelected = 0x0600; // the active, selected sheet
        constexpr quint16 kHeaderColour = 0x40;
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
        return s.data;
    }

    void writeSetup(RecordStream& s) const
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
                             .u16(m_table.landscape ? 0 : kPortrait)
                             .u16(kResolution)
                             .u16(kResolution)
                             .f64(kMarginInches)
                             .f64(kMarginInches)
                             .u16(1));
    }

    const ReportTable& m_table;
    XlsOptions m_options;
    SharedStrings m_strings;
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

bool write(const ReportTable& table, const QString& path, const XlsOptions& options, QString* error)
{
    auto fail = [error](const QString& text) {
        if (error)
            *error = text;
        return false;
    };
    if (table.columns.size() > kMaxColumns)
        return fail(QStringLiteral("A worksheet holds at most %1 columns; the report has %2")
                        .arg(kMaxColumns)
                        .arg(table.columns.size()));
    WorkbookWriter writer(table, options);
    const QByteArray file = CompoundFile::build(QStringLiteral("Workbook"), writer.build());
    QSaveFile out(path);
    if (!out.open(QIODevice::WriteOnly) || out.write(file) != file.size() || !out.commit())
        return fail(QStringLiteral("Cannot write %1: %2").arg(path, out.errorString()));
    return true;
}

} // namespace XlsExport
