#include "platform/report/XlsExport.h"

#include "platform/report/CompoundFile.h"
#include "platform/report/ReportError.h"
#include "platform/report/XlsBody.h"
#include "platform/report/XlsCellSink.h"
#include "platform/report/XlsFormat.h"
#include "platform/report/XlsRecordStream.h"
#include "platform/report/XlsSharedStrings.h"
#include "platform/report/XlsSpool.h"

#include <QtEndian>

#include <algorithm>
#include <memory>

// The workbook's records, cells, shared strings and scratch files are the Xls parts.
using namespace Xls;

namespace {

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
        g.record(kFormat,
                 Body().u16(kFormatDateTimeMs).longString(QStringLiteral("yyyy-mm-dd hh:mm:ss.000")));
        g.record(kFormat, Body().u16(kFormatTimeMs).longString(QStringLiteral("hh:mm:ss.000")));
        for (int i = 0; i < kStyleXfCount; ++i)
            g.record(kXf, xfRecord(0, 0, true));
        g.record(kXf, xfRecord(0, 0, false));
        g.record(kXf, xfRecord(0, kFormatDate, false));
        g.record(kXf, xfRecord(0, kFormatDateTime, false));
        g.record(kXf, xfRecord(kFontBold, 0, false));
        g.record(kXf, xfRecord(kFontTitle, 0, false));
        g.record(kXf, xfRecord(0, kFormatTime, false));
        g.record(kXf, xfRecord(0, kFormatDateTimeMs, false));
        g.record(kXf, xfRecord(0, kFormatTimeMs, false));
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
