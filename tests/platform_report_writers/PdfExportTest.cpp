#include "WriterTestSupport.h"

#include "platform/report/PdfExport.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportPageLayout.h"

#include "TestSupport.h"

#include <QRegularExpression>

#include <zlib.h>

using namespace WriterTest;

namespace {

class PdfExportTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        if (tool(QStringLiteral("pdfinfo")).isEmpty() || tool(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "poppler-utils is not installed";
    }
};

// Pages follow the page model: each one with the title, the headings and its number.
TEST_F(PdfExportTest, PagesFollowThePageModel)
{
    struct Case
    {
        const char* name;
        int rows;
        int rowsPerPage;
        bool landscape;
    };
    const Case cases[] = {
        {"one portrait page", 5, 40, false},         {"three landscape pages", 95, 40, true},
        {"empty report has one page", 0, 40, false}, {"66 lines a page", 200, 66, false},
        {"last page exactly full", 80, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportTable table = numberedTable(c.rows, c.rowsPerPage, c.landscape);
        const int pages = int(drawnPages(table).size());
        const QString path = pathOf(QStringLiteral("out.pdf"));
        QString error;
        ASSERT_TRUE(PdfExport::write(table, path, &error)) << qPrintable(error);
        const PdfInfo info = pdfInfo(path);
        EXPECT_EQ(info.pages, pages);
        EXPECT_EQ(info.width > info.height, c.landscape);
        const QString text = pdfText(path);
        EXPECT_EQ(text.count(table.title), pages);
        EXPECT_EQ(text.count(QStringLiteral("Amount")), pages);
        EXPECT_TRUE(text.contains(QStringLiteral("Page %1 of %1").arg(pages)));
        for (const QVariantList& row : table.rows) {
            ASSERT_TRUE(text.contains(row.at(0).toString())) << qPrintable(row.at(0).toString());
            ASSERT_TRUE(text.contains(QString::number(row.at(1).toDouble(), 'g', 15)));
        }
        // Rows land on the page the model gives them.
        const QStringList pageTexts = text.split(QLatin1Char('\f'));
        for (const ReportPage& p : drawnPages(table)) {
            if (p.rowCount > 0) {
                EXPECT_TRUE(
                    pageTexts.value(p.number - 1).contains(table.rows.at(p.firstRow).at(0).toString()));
            }
        }
    }
}

TEST_F(PdfExportTest, ValuesOfEveryKindAndFailures)
{
    const ReportTable table = mixedTable();
    const QString path = pathOf(QStringLiteral("mixed.pdf"));
    QString error;
    ASSERT_TRUE(PdfExport::write(table, path, &error)) << qPrintable(error);
    const QString text = pdfText(path);
    for (const QString& expected : {QStringLiteral("Zürich {x} \\ y"), QStringLiteral("2026-03-05"),
                                    QStringLiteral("2026-03-05 09:30:15"), QStringLiteral("1234.5"),
                                    QStringLiteral("4000000000"), QStringLiteral("True")})
        EXPECT_TRUE(text.contains(expected)) << qPrintable(expected);

    error.clear();
    EXPECT_FALSE(PdfExport::write(table, pathOf(QStringLiteral("no/such/folder/x.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

// Every compressed stream of the document (pages and fonts) inflates whole, and the export leaves
// zlib as it is to every other caller in the process: a stream compressed at zlib's default level
// says so in its header.
TEST_F(PdfExportTest, StreamsInflateWholeAndZlibKeepsItsDefault)
{
    const QString path = pathOf(QStringLiteral("levels.pdf"));
    QString error;
    ASSERT_TRUE(PdfExport::write(numberedTable(95, 40, false), path, &error)) << qPrintable(error);
    const QByteArray bytes = readFile(QStringLiteral("levels.pdf"));
    int streams = 0;
    for (qsizetype at = bytes.indexOf("/FlateDecode"); at >= 0; at = bytes.indexOf("/FlateDecode", at + 1)) {
        const qsizetype start = bytes.indexOf("stream\n", at) + 7;
        const qsizetype end = bytes.indexOf("\nendstream", start);
        ASSERT_TRUE(start >= 7 && end > start + 2);
        const QByteArray data = bytes.mid(start, end - start);
        QByteArray inflated(1 << 22, Qt::Uninitialized);
        uLongf size = uLongf(inflated.size());
        EXPECT_EQ(uncompress(reinterpret_cast<Bytef*>(inflated.data()), &size,
                             reinterpret_cast<const Bytef*>(data.constData()), uLong(data.size())),
                  Z_OK)
            << "stream " << streams;
        ++streams;
    }
    EXPECT_GE(streams, 4); // three pages and a font at least

    const QByteArray plain(4096, 'x');
    QByteArray packed(qsizetype(compressBound(uLong(plain.size()))), Qt::Uninitialized);
    uLongf packedSize = uLongf(packed.size());
    ASSERT_EQ(compress(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
                       reinterpret_cast<const Bytef*>(plain.constData()), uLong(plain.size())),
              Z_OK);
    constexpr int kDefaultLevelFlag = 2; // the header's FLEVEL for levels 6 and 7
    EXPECT_EQ(quint8(packed.at(1)) >> 6, kDefaultLevelFlag);
}

// The document without its creation time, which differs between two writes.
QByteArray withoutDates(QByteArray bytes)
{
    static const QRegularExpression date(QStringLiteral("D:\\d{14}[^)<]*"));
    return QString::fromLatin1(bytes).replace(date, QString()).toLatin1();
}

// Every page reads back as text, whatever its texts: fitting, cut short, shaped (a combining
// accent, Arabic), Chinese and Japanese from the second font. Every font is embedded with the map
// from its glyphs back to characters, so the document reads the same where its fonts are missing.
TEST_F(PdfExportTest, EveryPageReadsBackWithItsFontsEmbedded)
{
    if (tool(QStringLiteral("pdffonts")).isEmpty())
        GTEST_SKIP() << "poppler-utils is not installed";
    ReportTable table = numberedTable(95, 40, false);
    ReportTable texts = mixedTable();
    const QStringList written = {
        QStringLiteral("Cafe\u0301"), QStringLiteral("\u0645\u0631\u062D\u0628\u0627"),
        QStringLiteral("\u4E2D\u6587\u62A5\u8868"), QStringLiteral("\u65E5\u672C\u8A9E")};
    for (const QString& text : written)
        texts.rows.append({text, 1, 2.5, QVariant(), QVariant(), QVariant()});
    texts.rows.append({QStringLiteral("A region whose name is far wider than its column"), 2, 1e-7,
                       QVariant(), QVariant(), QVariant()});
    table.subreports << texts;
    const int pages = int(drawnPages(table).size());
    ASSERT_GE(pages, 4);
    const QString path = pathOf(QStringLiteral("texts.pdf"));
    QString error;
    ASSERT_TRUE(PdfExport::write(table, path, &error)) << qPrintable(error);
    ASSERT_EQ(pdfInfo(path).pages, pages);

    const QStringList pageTexts = pdfText(path).split(QLatin1Char('\f'));
    ASSERT_GE(pageTexts.size(), pages);
    for (int number = 1; number <= pages; ++number) {
        SCOPED_TRACE(number);
        EXPECT_TRUE(
            pageTexts.at(number - 1).contains(QStringLiteral("Page %1 of %2").arg(number).arg(pages)));
    }
    // Shaped texts read back in their shaped forms (Arabic in presentation forms, between
    // direction marks): compared as the same characters.
    auto comparable = [](const QString& text) {
        QString plain = text.normalized(QString::NormalizationForm_KC);
        plain.removeIf([](QChar c) { return c.category() == QChar::Other_Format; });
        return plain;
    };
    const QString last = comparable(pageTexts.at(pages - 1));
    for (const QString& text : written)
        EXPECT_TRUE(last.contains(comparable(text))) << qPrintable(text);
    EXPECT_TRUE(last.contains(QStringLiteral("A region")));
    EXPECT_FALSE(last.contains(QStringLiteral("than its column")));

    bool ok = false;
    const QStringList fonts =
        QString::fromUtf8(run(tool(QStringLiteral("pdffonts")), {path}, &ok)).split(QLatin1Char('\n'));
    ASSERT_TRUE(ok);
    // name, type, encoding, then "emb sub uni" and the object's number and generation.
    static const QRegularExpression font(
        QStringLiteral("\\s(yes|no)\\s+(yes|no)\\s+(yes|no)\\s+\\d+\\s+\\d+$"));
    int embedded = 0;
    for (const QString& line : fonts) {
        const QRegularExpressionMatch m = font.match(line.trimmed());
        if (!m.hasMatch())
            continue;
        EXPECT_EQ(m.captured(1), QStringLiteral("yes")) << qPrintable(line);
        EXPECT_EQ(m.captured(3), QStringLiteral("yes")) << qPrintable(line);
        ++embedded;
    }
    EXPECT_GE(embedded, 2); // the text font and the one for Chinese and Japanese
}

// Rows written as they are read make the same document as the whole table, subreports after
// the report's own pages; one page's rows are held at a time.
TEST_F(PdfExportTest, StreamedRowsMakeTheWholeTablesDocument)
{
    struct Case
    {
        const char* name;
        ReportTable table;
        int share;
    };
    ReportTable withSubreports = numberedTable(95, 40, false);
    withSubreports.subreports << numberedTable(3, 40, false) << mixedTable();
    withSubreports.subreports.front().title = QStringLiteral("First subreport");
    const Case cases[] = {
        {"three pages in shares of 7 rows", numberedTable(95, 40, true), 7},
        {"values of every kind", mixedTable(), 1},
        {"subreports after the pages", withSubreports, 40},
        {"no rows", numberedTable(0, 40, false), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString whole = pathOf(QStringLiteral("whole.pdf"));
        const QString streamed = pathOf(QStringLiteral("streamed.pdf"));
        QString error;
        ASSERT_TRUE(PdfExport::write(c.table, whole, &error)) << qPrintable(error);
        ReportTable shown = c.table;
        shown.rows.clear();
        {
            const std::unique_ptr<ReportExport::RowStream> stream = PdfExport::open(streamed);
            stream->begin(shown);
            for (qsizetype r = 0; r < c.table.rows.size(); r += c.share) {
                stream->write(shown, c.table.rows.mid(r, c.share));
            }
            stream->finish(shown);
        }
        EXPECT_EQ(pdfInfo(streamed).pages, pdfInfo(whole).pages);
        EXPECT_EQ(pdfText(streamed), pdfText(whole));
        const QByteArray bytes = readFile(QStringLiteral("streamed.pdf"));
        ASSERT_TRUE(bytes.startsWith("%PDF-"));
        EXPECT_EQ(withoutDates(bytes), withoutDates(readFile(QStringLiteral("whole.pdf"))));
    }

    // A file that cannot be made fails at once, and leaves nothing behind.
    EXPECT_THROW(PdfExport::open(pathOf(QStringLiteral("no/such/folder/x.pdf"))), ReportError);
}

} // namespace
