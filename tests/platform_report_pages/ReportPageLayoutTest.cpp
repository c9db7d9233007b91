// The drawn pages of a report: columns as wide as their widest text, headings and values that
// never run into each other, and the sample's reports readable as PDF.
#include "TestSupport.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/PdfExport.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportPageLayout.h"
#include "platform/report/TextExport.h"

#include <QDate>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

namespace {

QString pdfLayoutText(const QString& path)
{
    QProcess p;
    p.start(QStringLiteral("pdftotext"), {QStringLiteral("-layout"), path, QStringLiteral("-")});
    if (!p.waitForFinished(60000) || p.exitCode() != 0)
        return QString();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// The heading line of the first page: the first line holding every heading.
QString headingLine(const QString& text, const QStringList& headings)
{
    for (const QString& line : text.split(u'\n')) {
        bool all = true;
        for (const QString& heading : headings)
            all = all && line.contains(heading);
        if (all)
            return line;
    }
    return QString();
}

// Each heading stands whole on the line, with blanks (or the line's end) on both sides.
void expectReadableHeadings(const QString& text, const QStringList& headings)
{
    const QString line = headingLine(text, headings);
    ASSERT_FALSE(line.isEmpty()) << "no line holds every heading:\n" << text.left(2000).toStdString();
    for (const QString& heading : headings) {
        const QRegularExpression whole(
            QStringLiteral("(^|\\s)%1(\\s|$)").arg(QRegularExpression::escape(heading)));
        EXPECT_TRUE(whole.match(line).hasMatch()) << heading.toStdString() << " in: " << line.toStdString();
    }
}

class ReportPageLayoutTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        if (QStandardPaths::findExecutable(QStringLiteral("pdftotext")).isEmpty())
            GTEST_SKIP() << "poppler-utils is not installed";
    }
};

ReportTable unevenTable()
{
    ReportTable table;
    table.title = QStringLiteral("Uneven columns");
    // Character widths that say nothing of the real texts: the layout must not trust them.
    table.columns = {
        {QStringLiteral("Id"), QStringLiteral("Order number"), QMetaType::LongLong, 2},
        {QStringLiteral("Note"), QStringLiteral("Note"), QMetaType::QString, 40},
        {QStringLiteral("Amount"), QStringLiteral("Amount"), QMetaType::Double, 1},
        {QStringLiteral("Status"), QStringLiteral("Status"), QMetaType::QString, 1},
        {QStringLiteral("Day"), QStringLiteral("Order date"), QMetaType::QDate, 1},
    };
    for (int i = 0; i < 30; ++i)
        table.rows.append({i + 1, QStringLiteral("n%1").arg(i), 1234567.25 + i,
                           i == 7 ? QStringLiteral("Cancelled by the customer") : QStringLiteral("Open"),
                           QDate(2026, 3, 28)});
    return table;
}

TEST_F(ReportPageLayoutTest, ColumnsFitTheirWidestTextAndNeverOverlap)
{
    struct Case
    {
        const char* name;
        ReportTable table;
    };
    ReportTable wide = unevenTable();
    // One very long text: its column gives way, the others keep their widths.
    wide.rows[3][1] = QStringLiteral("A note long enough to fill more than the whole width of the page by "
                                     "itself, which must be cut inside its column and not run into the next");
    ReportTable landscape = wide;
    landscape.landscape = true;
    const Case cases[] = {{"short texts", unevenTable()}, {"one long text", wide}, {"landscape", landscape}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = pathOf(QStringLiteral("uneven.pdf"));
        QString error;
        ASSERT_TRUE(PdfExport::write(c.table, path, &error)) << error.toStdString();
        const QString text = pdfLayoutText(path);
        expectReadableHeadings(text, {"Order number", "Note", "Amount", "Status", "Order date"});
        // Values whole and apart from their neighbours on the row of the long status.
        const QRegularExpression row8(QStringLiteral(
            "(^|\\s)8\\s+n7\\s+1234574\\.25\\s+Cancelled by the customer\\s+2026-03-28(\\s|$)"));
        EXPECT_TRUE(row8.match(text).hasMatch()) << text.left(3000).toStdString();
        if (c.table.rows[3][1].toString().size() > 40) {
            EXPECT_FALSE(text.contains(QStringLiteral("not run into the next")));
            EXPECT_TRUE(
                QRegularExpression(QStringLiteral("(^|\\s)4\\s+A note long.*…\\s+1234570\\.25\\s+Open"))
                    .match(text)
                    .hasMatch())
                << text.left(3000).toStdString();
        }
    }
}

// A number or a date too wide for its column (the page has no room for it once the texts are cut
// to their headings) shows as "#" over the column, never cut into what reads as another value
// ("-1.7976931348623157e+…"); a text is still cut with an ellipsis, and a value that fits shows
// whole.
TEST_F(ReportPageLayoutTest, ANumberTooWideForItsColumnIsNeverCut)
{
    ReportTable table;
    table.title = QStringLiteral("Narrow numbers");
    table.columns = {{QStringLiteral("Value"), QStringLiteral("Value"), QMetaType::Double, 12},
                     {QStringLiteral("When"), QStringLiteral("When"), QMetaType::QDateTime, 12}};
    for (int c = 0; c < 8; ++c)
        table.columns.append(
            {QStringLiteral("T%1").arg(c), QStringLiteral("Text %1").arg(c), QMetaType::QString, 12});
    const QString longText = QStringLiteral("a text far too long for its narrow column, cut at its end");
    const QList<QVariant> values = {-1.7976931348623157e308, 12.5};
    for (const QVariant& value : values) {
        QVariantList row{value, value == 12.5 ? QVariant()
                                              : QVariant(QDateTime(QDate(2026, 3, 28), QTime(10, 15, 30)))};
        for (int c = 0; c < 8; ++c)
            row.append(longText);
        table.rows.append(row);
    }
    const QString path = pathOf(QStringLiteral("narrow.pdf"));
    QString error;
    ASSERT_TRUE(PdfExport::write(table, path, &error)) << error.toStdString();
    const QString text = pdfLayoutText(path);
    ASSERT_TRUE(text.contains(QStringLiteral("Narrow numbers"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("1.79"))) << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("2026"))) << text.toStdString();
    // Each of the first row's two values is a run of "#" alone; the second row's number is whole.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n)\\s*#{4,}\\s+#{4,}\\s+a t")).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(QRegularExpression(QStringLiteral("(^|\\n)\\s*12\\.5\\s+a t")).match(text).hasMatch())
        << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("\u2026"))) << "texts are still cut with an ellipsis";
}

// Texts give way first: while the text columns can be cut to their headings, a date and a number
// keep the width their widest value needs and show whole; the texts are cut.
TEST_F(ReportPageLayoutTest, TextsGiveWayBeforeDatesAndNumbers)
{
    ReportTable table;
    table.title = QStringLiteral("Wide texts");
    table.columns = {{QStringLiteral("Day"), QStringLiteral("Day"), QMetaType::QDate, 10},
                     {QStringLiteral("Amount"), QStringLiteral("Amount"), QMetaType::Double, 12}};
    for (int c = 0; c < 10; ++c)
        table.columns.append(
            {QStringLiteral("T%1").arg(c), QStringLiteral("T%1").arg(c), QMetaType::QString, 12});
    const QString longText = QStringLiteral("a text far too long for its narrow column, cut at its end");
    for (int r = 0; r < 3; ++r) {
        QVariantList row{QDate(2026, 12, 28 + r), 123456789.25};
        for (int c = 0; c < 10; ++c)
            row.append(longText);
        table.rows.append(row);
    }

    const QString path = pathOf(QStringLiteral("wide.pdf"));
    QString error;
    ASSERT_TRUE(PdfExport::write(table, path, &error)) << error.toStdString();
    const QString text = pdfLayoutText(path);
    ASSERT_TRUE(text.contains(QStringLiteral("Wide texts"))) << text.toStdString();
    EXPECT_FALSE(text.contains(u'#')) << text.toStdString();
    for (int r = 0; r < 3; ++r)
        EXPECT_TRUE(
            QRegularExpression(QStringLiteral("(^|\\n)\\s*2026-12-%1\\s+123456789\\.25\\s+a t").arg(28 + r))
                .match(text)
                .hasMatch())
            << text.toStdString();
    EXPECT_FALSE(text.contains(QStringLiteral("cut at its end"))) << "the texts are cut";
}

// The fixed-width texts the same way: a number or a date wider than its column, or cut by the
// line's end, is "#" over what shows of its cell; texts are cut.
TEST(TextExportTest, ANumberTooWideForItsColumnIsNeverCut)
{
    QTemporaryDir dir;
    ReportTable table;
    table.columns = {{QStringLiteral("Name"), QStringLiteral("Name"), QMetaType::QString, 5},
                     {QStringLiteral("Value"), QStringLiteral("Value"), QMetaType::Double, 8},
                     {QStringLiteral("Day"), QStringLiteral("Day"), QMetaType::QDate, 10}};
    table.rows = {{QStringLiteral("abcdefgh"), -1.7976931348623157e308, QDate(2026, 3, 28)},
                  {QStringLiteral("ab"), 12.5, QVariant()}};
    ExportOptions options;
    options.textUseDefaultCharactersPerInch = false;
    options.textCharactersPerInch = 2; // lines of 16 characters: the Day column is cut
    struct Case
    {
        const char* name;
        std::unique_ptr<ReportExport::RowStream> (*open)(const QString&, const ExportOptions&);
        QStringList rows;
    };
    const Case cases[] = {
        {"record format",
         [](const QString& path, const ExportOptions&) { return TextExport::openRecords(path); },
         {"abcde########2026-03-28", "ab   " + QString(4, u' ') + "12.5" + QString(10, u' ')}},
        {"text", TextExport::openText, {"abcde ######## #", "ab    " + QString(4, u' ') + "12.5"}},
        {"paginated text",
         TextExport::openPaginated,
         {"abcde ######## #", "ab    " + QString(4, u' ') + "12.5"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QStringLiteral("out.txt"));
        {
            std::unique_ptr<ReportExport::RowStream> stream = c.open(path, options);
            stream->begin(table);
            stream->write(table, table.rows);
            stream->finish(table);
        }
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        const QStringList lines = QString::fromUtf8(file.readAll()).split(u'\n');
        const qsizetype first = lines.indexOf(c.rows.first());
        ASSERT_GE(first, 0) << lines.join(u'\n').toStdString();
        EXPECT_EQ(lines.mid(first, 2), c.rows) << lines.join(u'\n').toStdString();
    }
}

// The viewer draws the same page on a screen painter: the same marks land in the same places.
TEST_F(ReportPageLayoutTest, PagesDrawOnAnyPainter)
{
    const ReportTable table = unevenTable();
    const ReportPageLayout layout(table);
    EXPECT_EQ(layout.pageCount(), 1);
    const double scale = 96.0 / ReportPageLayout::kResolutionDpi;
    QImage image((layout.pageSize() * scale).toSize(), QImage::Format_RGB32);
    image.fill(Qt::white);
    {
        QPainter painter(&image);
        painter.scale(scale, scale);
        painter.translate(layout.printableArea().topLeft());
        layout.drawPage(painter, 1);
        layout.drawPage(painter, 2); // no such page: nothing drawn
    }
    int dark = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            dark += qGray(image.pixel(x, y)) < 128;
    EXPECT_GT(dark, 1000);
}

// Every report of the sample, written as PDF, shows each heading whole.
TEST_F(ReportPageLayoutTest, TheSampleReportsHaveReadableHeadings)
{
    const QString sample = QStringLiteral(QX_SOURCE_DIR) + QStringLiteral("/sample");
    QDirIterator it(sample, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString from = it.next();
        const QString to = folder() + from.mid(sample.size());
        QDir().mkpath(QFileInfo(to).absolutePath());
        ASSERT_TRUE(QFile::copy(from, to));
    }
    OdbcPool::closeAll();
    ReportApplication app;
    const QRegularExpression heading(QStringLiteral("heading=\"([^\"]+)\""));
    for (const QString& name : QDir(pathOf(QStringLiteral("Reports"))).entryList({QStringLiteral("*.rpt")})) {
        SCOPED_TRACE(name.toStdString());
        std::unique_ptr<Report> report = app.openReport(QStringLiteral("Reports/") + name);
        report->exportOptions().formatType = ExportOptions::Pdf;
        report->exportOptions().destinationType = ExportOptions::DiskFile;
        report->exportOptions().diskFileName = QStringLiteral("Output/") + name + QStringLiteral(".pdf");
        QDir().mkpath(pathOf(QStringLiteral("Output")));
        report->exportReport(false);
        QStringList headings;
        const QString definition = QString::fromUtf8(readFile(QStringLiteral("Reports/") + name));
        const QString mainPart = definition.section(QStringLiteral("<Subreport"), 0, 0);
        for (auto m = heading.globalMatch(mainPart); m.hasNext();)
            headings << m.next().captured(1);
        ASSERT_FALSE(headings.isEmpty());
        expectReadableHeadings(
            pdfLayoutText(pathOf(QStringLiteral("Output/") + name + QStringLiteral(".pdf"))), headings);
    }
    OdbcPool::closeAll();
}

} // namespace

// The viewer counts pages without listing them: the same count as the list, for empty and full
// reports, a last page part full, and subreports with and without rows.
TEST(ReportPagesTest, CountMatchesTheListOfPages)
{
    struct Case
    {
        int rowsPerPage;
        qsizetype rows;
        QList<qsizetype> subreportRows;
    };
    const Case cases[] = {{40, 0, {}}, {40, 40, {}},      {40, 41, {}},
                          {0, 3, {}},  {40, 1000000, {}}, {25, 60, {0, 51, 25}}};
    for (const Case& c : cases) {
        ReportTable table;
        table.rowsPerPage = c.rowsPerPage;
        table.rows.resize(c.rows);
        for (qsizetype rows : c.subreportRows) {
            ReportTable subreport;
            subreport.rows.resize(rows);
            table.subreports.append(subreport);
        }
        EXPECT_EQ(drawnPageCount(table, table.rows.size()), drawnPages(table).size()) << c.rows << " rows";
    }
}
