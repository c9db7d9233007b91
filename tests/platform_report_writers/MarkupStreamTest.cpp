#include "WriterTestSupport.h"

#include "platform/report/HtmlExport.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportExport.h"
#include "platform/report/XmlExport.h"

#include "TestSupport.h"

using namespace WriterTest;

namespace {

using MarkupStreamTest = ProgramFolderTest;

// XML and one-file HTML written in shares as the rows are read make the bytes the whole table
// makes, with values of every kind, subreports after the rows, no rows, and rows past a piece.
TEST_F(MarkupStreamTest, StreamedRowsMakeTheWholeTablesFile)
{
    ReportTable withSubreports = numberedTable(95, 40, false);
    withSubreports.subreports << numberedTable(3, 40, false) << mixedTable();
    const ReportTable tables[] = {mixedTable(), withSubreports, numberedTable(0, 40, false),
                                  numberedTable(3000, 40, false)};
    const int types[] = {ExportOptions::Xml, ExportOptions::Html, ExportOptions::DHtml};
    for (const ReportTable& table : tables) {
        for (int type : types) {
            SCOPED_TRACE(testing::Message() << "type " << type << ", " << table.rows.size() << " rows");
            ExportOptions options;
            options.formatType = type;
            ASSERT_TRUE(ReportExport::streams(options));
            QString error;
            const QString whole = pathOf(QStringLiteral("whole.out"));
            ASSERT_TRUE(type == ExportOptions::Xml
                            ? ReportExport::saveFile(whole, XmlExport::document(table), &error)
                            : HtmlExport::write(table, whole, options, &error))
                << qPrintable(error);
            options.diskFileName = pathOf(QStringLiteral("streamed.out"));
            ReportTable shown = table;
            shown.rows.clear();
            {
                const std::unique_ptr<ReportExport::RowStream> stream = ReportExport::openStream(options);
                stream->begin(shown);
                for (qsizetype r = 0; r < table.rows.size(); r += 7)
                    stream->write(shown, table.rows.mid(r, 7));
                stream->finish(shown);
            }
            EXPECT_EQ(readFile(QStringLiteral("streamed.out")), readFile(QStringLiteral("whole.out")));
        }
    }
    // Separated HTML pages name the page count on the first page: written after the read.
    ExportOptions pages;
    pages.formatType = ExportOptions::Html;
    pages.htmlEnableSeparatedPages = true;
    EXPECT_FALSE(ReportExport::streams(pages));
    pages.formatType = ExportOptions::Xml;
    pages.diskFileName = pathOf(QStringLiteral("no/such/folder/x.xml"));
    EXPECT_THROW(ReportExport::openStream(pages), ReportError);
}

} // namespace
