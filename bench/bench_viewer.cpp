// Views a 100,000-row report in the report viewer control and, side by side, reads the same
// report whole through the engine. Prints, as min and median of paired runs:
//  - first page shown / whole read: the viewer shows page 1 long before every row is read;
//  - whole view / whole read: reading in shares costs little more than reading at once;
//  - longest pause of the event loop during the view / whole read: the window stays responsive;
//  - drawing the last page / drawing the first page: paging costs the same anywhere in the report.
#include "BenchSupport.h"

#include "platform/report/OdbcPool.h"
#include "platform/report/PrintingStatus.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "ui/editors/ReportView.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QPixmap>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <algorithm>
#include <cstdio>

namespace {

const int kRows = 100000;
const int kRounds = 7;
const int kSmokeRows = 2000; // --smoke: one short round that only shows the bench still runs

const char* const kReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuilvexReport version="2">
  <Title>Bench orders</Title>
  <RowsPerPage>40</RowsPerPage>
  <Table name="Orders" dll="odbc" location="Orders">
    <Property name="Connection String">Driver=SQLite3;StepAPI=1</Property>
    <Property name="Database">bench.db</Property>
  </Table>
  <Query>
    <Field name="OrderID" source="Orders.OrderID" type="Integer" width="8"/>
    <Field name="OrderDate" source="Orders.OrderDate" type="Date" width="10"/>
    <Field name="Customer" source="Orders.Customer" type="Text" width="24"/>
    <Field name="Amount" source="Orders.Amount" type="Number" width="10"/>
    <Field name="Status" source="Orders.Status" type="Text" width="10"/>
    <Sort field="Orders.OrderID"/>
  </Query>
  <SelectionFormula>{Orders.Amount} &gt;= 0</SelectionFormula>
</QuilvexReport>
)";

struct Figures
{
    QList<double> firstPage, complete, pause, lastPage;
    QList<double> pauseMs;     // the longest pause itself (goal: under 50 ms)
    QList<double> firstPageMs; // page 1 shown (goal: within 100 ms)
};

void print(const char* what, QList<double> ratios)
{
    std::sort(ratios.begin(), ratios.end());
    std::printf("%-44s min %.4f  median %.4f\n", what, ratios.first(), ratios.at(ratios.size() / 2));
}

double drawMs(ReportView& view, QWidget& canvas, int page)
{
    QElapsedTimer timer;
    timer.start();
    view.showPage(page);
    canvas.grab();
    return timer.nsecsElapsed() / 1e6;
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    // --rows N views N rows in place of 100,000 (1,000,000 for the longest-pause goal).
    const int rowsAt = app.arguments().indexOf(QStringLiteral("--rows"));
    const int rows = smoke ? kSmokeRows
                     : rowsAt > 0 && rowsAt + 1 < app.arguments().size()
                         ? app.arguments().at(rowsAt + 1).toInt()
                         : kRows;
    const int rounds = smoke ? 1 : kRounds;
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bench.db"));
    const QString script =
        QStringLiteral("CREATE TABLE Orders (OrderID INTEGER PRIMARY KEY, OrderDate DATE, Customer TEXT, "
                       "Amount NUMERIC, Status TEXT);\n"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                       "INSERT INTO Orders SELECT i, date('2026-01-01', '+' || (i % 365) || ' days'),\n"
                       "  'Customer ' || (i % 977), round((i % 10000) * 1.37, 2),\n"
                       "  CASE i % 3 WHEN 0 THEN 'Open' WHEN 1 THEN 'Shipped' ELSE 'Cancelled' END FROM n;\n")
            .arg(rows);
    QProcess sqlite;
    sqlite.start(QStringLiteral("sqlite3"), {db});
    sqlite.write(script.toUtf8());
    sqlite.closeWriteChannel();
    if (!sqlite.waitForFinished(600000) || sqlite.exitCode() != 0) {
        std::fprintf(stderr, "sqlite3 failed\n");
        return 1;
    }
    const QString reportPath = dir.filePath(QStringLiteral("bench.rpt"));
    QFile file(reportPath);
    if (!file.open(QIODevice::WriteOnly) || file.write(kReport) < 0)
        return 1;
    file.close();

    ReportApplication engine;
    Figures figures;
    Bench::printLoad();
    for (int round = 0; round < rounds; ++round) {
        // The reference: the whole result read by the engine in one go.
        double wholeMs = 0;
        {
            auto report = engine.openReport(reportPath);
            QElapsedTimer timer;
            timer.start();
            report->readRecords();
            wholeMs = timer.nsecsElapsed() / 1e6;
            if (report->data().rows.size() != rows) {
                std::fprintf(stderr, "read %lld rows\n", qlonglong(report->data().rows.size()));
                return 1;
            }
        }
        // The viewer: when page 1 shows, and the longest the event loop waited meanwhile.
        auto report = engine.openReport(reportPath);
        ReportView view;
        view.resize(1000, 800);
        view.show();
        view.setReportSource(report.get());
        QElapsedTimer timer;
        double firstMs = -1;
        double longestPause = 0;
        QElapsedTimer sinceTurn;
        QTimer beat;
        QObject::connect(&beat, &QTimer::timeout, [&] {
            longestPause = std::max(longestPause, sinceTurn.nsecsElapsed() / 1e6);
            sinceTurn.restart();
        });
        QObject::connect(&view, &ReportView::firstPageShown, [&] {
            view.repaint();
            firstMs = timer.nsecsElapsed() / 1e6;
        });
        QEventLoop loop;
        QObject::connect(&view, &ReportView::renderFinished, &loop, &QEventLoop::quit);
        timer.start();
        sinceTurn.start();
        beat.start(0);
        view.viewReport();
        loop.exec();
        beat.stop();
        if (view.progress() != PrintingStatus::Completed || view.recordCount() != rows || firstMs < 0) {
            std::fprintf(stderr, "the view did not complete: %s\n", qPrintable(view.errorText()));
            return 1;
        }
        const double completeMs = timer.nsecsElapsed() / 1e6;
        QWidget* canvas = view.findChild<QWidget*>(QStringLiteral("pgCanvas"));
        drawMs(view, *canvas, 2); // the glyph caches filled once, as any view of a page does
        const double first = drawMs(view, *canvas, 1);
        const double last = drawMs(view, *canvas, view.pageCount());
        figures.firstPage << firstMs / wholeMs;
        figures.complete << completeMs / wholeMs;
        figures.pause << longestPause / wholeMs;
        figures.pauseMs << longestPause;
        figures.firstPageMs << firstMs;
        figures.lastPage << last / std::max(0.001, first);
        std::printf("round %d: whole read %.1f ms, first page %.1f ms, longest pause %.1f ms, "
                    "page 1 %.2f ms, page %d %.2f ms\n",
                    round + 1, wholeMs, firstMs, longestPause, first, view.pageCount(), last);
        OdbcPool::closeAll();
    }
    print("first page shown / whole read", figures.firstPage);
    print("whole view / whole read", figures.complete);
    print("longest event-loop pause / whole read", figures.pause);
    std::sort(figures.pauseMs.begin(), figures.pauseMs.end());
    std::printf("%-44s min %.1f  median %.1f ms (goal under 50 ms), %d rows\n", "longest event-loop pause",
                figures.pauseMs.first(), figures.pauseMs.at(figures.pauseMs.size() / 2), rows);
    std::sort(figures.firstPageMs.begin(), figures.firstPageMs.end());
    std::printf("%-44s min %.1f  median %.1f ms (goal within 100 ms)\n", "first page shown",
                figures.firstPageMs.first(), figures.firstPageMs.at(figures.firstPageMs.size() / 2));
    print("last page drawn / first page drawn", figures.lastPage);
    return 0;
}
