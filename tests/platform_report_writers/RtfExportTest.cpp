/*
 * Exports tables as rich text and as a Word document, reads each file back with the unrtf program,
 * and checks that the title, every heading and every row's cells come back, with rows in table
 * order. A second test checks that an unwritable path fails with a message. documentText strips
 * all whitespace from what it reads, so each expected string is stripped the same way before it is
 * searched for.
 */
#include "WriterTestSupport.h"

#include "platform/report/ExportOptions.h"
#include "platform/report/ExportText.h"

#include "TestSupport.h"

#include <QRegularExpression>
#include <QTextDocument>

using namespace WriterTest;

namespace {

QString withoutBlanks(QString text)
{
    // Drops every whitespace character, line breaks included, so "Sales & Returns" becomes
    // "Sales&Returns".
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// The document's text as unrtf reads it: its HTML output, entities decoded.
QString documentText(const QString& path)
{
    bool ok = false;
    QByteArray errors;
    const QByteArray html =
        run(tool(QStringLiteral("unrtf")), {QStringLiteral("--html"), path}, &ok, &errors);
    // A failed run is only recorded, so the searches that follow fail on the empty text as well.
    EXPECT_TRUE(ok) << errors.constData();
    QTextDocument doc;
    doc.setHtml(QString::fromUtf8(html));
    // unrtf sets a cell's leading non-ASCII characters just before the cell's markup, so the
    // comparison ignores line breaks and blanks.
    return withoutBlanks(doc.toPlainText());
}

TEST(RtfExportTest, RowsReadBackFromRtfAndDoc)
{
    if (tool(QStringLiteral("unrtf")).isEmpty())
        GTEST_SKIP() << "unrtf is not installed";
    struct Case
    {
        const char* name;
        const char* file;
        int formatType;
        ReportTable table;
    };
    // 120 rows at 40 rows per page, in landscape, so the rows fill three page lengths.
    ReportTable landscape = numberedTable(120, 40, true);
    const Case cases[] = {
        {"rich text", "out.rtf", ExportOptions::RichText, mixedTable()},
        {"word document", "out.doc", ExportOptions::WordDocument, mixedTable()},
        {"long landscape table", "long.rtf", ExportOptions::RichText, landscape},
    };
    QTemporaryDir dir;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(QString::fromLatin1(c.file));
        QString error;
        ASSERT_TRUE(exportTable(c.table, c.formatType, path, &error)) << qPrintable(error);
        const QString text = documentText(path);
        EXPECT_TRUE(text.contains(withoutBlanks(c.table.title)));
        // Headings are searched for unstripped, which matches only while they hold no whitespace,
        // as in both tables here.
        for (const ReportColumn& col : c.table.columns)
            EXPECT_TRUE(text.contains(col.heading));
        // Row by row, in order.
        qsizetype at = 0;
        // Each row's cells are joined with nothing between them and must be found at or after the
        // end of the previous row's match, so a row out of order fails the assertion.
        for (const QVariantList& row : c.table.rows) {
            QString cells;
            for (const QVariant& v : row)
                cells += withoutBlanks(ExportText::cellText(v));
            const qsizetype found = text.indexOf(cells, at);
            ASSERT_GE(found, 0) << qPrintable(cells);
            at = found + cells.size();
        }
    }
}

TEST(RtfExportTest, UnwritablePathFails)
{
    QString error;
    EXPECT_FALSE(exportTable(mixedTable(), ExportOptions::RichText,
                             QStringLiteral("/nonexistent-folder/x.rtf"), &error));
    EXPECT_FALSE(error.isEmpty());
}

} // namespace
