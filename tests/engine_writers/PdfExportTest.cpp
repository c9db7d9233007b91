/*
 * Checks PdfExport::write against the page model from the writer test support, reading each
 * written PDF back with poppler's pdfinfo and pdftotext. Every case builds a numbered table and
 * takes its expected page count from paginate, then compares the page count, the orientation, the
 * title and headings on each page, the last "Page n of n" and the page each row lands on. A second
 * test covers values of mixed kinds and a write into a missing folder.
 */
#include "WriterTestSupport.h"

#include "platform/report/PdfExport.h"

#include "TestSupport.h"

using namespace WriterTest;

namespace {

class PdfExportTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Both tools are needed to read the PDF back, so the whole fixture is skipped when either
        // cannot be found.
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
    // Zero rows must still give one page, and 80 rows at 40 a page must give exactly two pages
    // with no empty third.
    const Case cases[] = {
        {"one portrait page", 5, 40, false},         {"three landscape pages", 95, 40, true},
        {"empty report has one page", 0, 40, false}, {"66 lines a page", 200, 66, false},
        {"last page exactly full", 80, 40, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReportTable table = numberedTable(c.rows, c.rowsPerPage, c.landscape);
        // The expected count comes from the model rather than from a fixed number, so a change to
        // paginate moves writer and test together.
        const int pages = int(paginate(table).size());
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
            // The amount is matched in the form number('g', 15) gives, up to fifteen significant
            // digits.
            ASSERT_TRUE(text.contains(QString::number(row.at(1).toDouble(), 'g', 15)));
        }
        // Rows land on the page the model gives them.
        const QStringList pageTexts = text.split(QLatin1Char('\f'));
        for (const ReportPage& p : paginate(table)) {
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
    // A text with braces and a backslash, a date, a date and time, a fraction, an integer beyond
    // 32 bits and a boolean shown as True.
    for (const QString& expected : {QStringLiteral("Zürich {x} \\ y"), QStringLiteral("2026-03-05"),
                                    QStringLiteral("2026-03-05 09:30:15"), QStringLiteral("1234.5"),
                                    QStringLiteral("4000000000"), QStringLiteral("True")})
        EXPECT_TRUE(text.contains(expected)) << qPrintable(expected);

    error.clear();
    // A folder that does not exist makes the write return false and fill the error text.
    EXPECT_FALSE(PdfExport::write(table, pathOf(QStringLiteral("no/such/folder/x.pdf")), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
