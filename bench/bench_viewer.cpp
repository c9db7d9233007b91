// Views a report in the program's report viewer window (frmCrystal, shown on the offscreen
// platform as the user's command opens it) and, side by side, reads the same report whole through
// the engine. For 100,000 and 1,000,000 rows, prints min and median of paired runs:
//  - the longest pause of the event loop while the window reads (goal: under 50 ms);
//  - page 1 shown, from the command that opens the window to the page drawn (goal: 100 ms);
//  - the whole view against the whole read: reading in shares costs little more than at once;
//  - drawing the last page against the first: paging costs the same anywhere in the report;
//  - the process's peak memory while the window views, beside its memory when the window opens
//    (the engine's read before it given back first; goal: 150 MB at 1,000,000 rows);
// and how each grows from 100,000 to 1,000,000 rows. `--rows N` views N rows only.
#include "BenchSupport.h"

#include "platform/ProcessTuning.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/PrintingStatus.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "ui/editors/ReportView.h"
#include "ui/editors/frmAlert10.h"
#include "ui/editors/frmCrystal.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QPointer>
#include <QProcess>
#include <QTemporaryDir>
#include <QTimer>

#include <malloc.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

namespace {

const int kRows = 100000;
const int kLargeRows = 1000000;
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
    std::vector<double> openMs, firstPageMs, pauseMs, wholeMs, completeToWhole, pauseToWhole, lastToFirst,
        peakMb, startMb;
};

// A line of /proc/self/status ("VmRSS", "VmHWM") in MB; -1 when it cannot be read.
double statusMb(const char* name)
{
    std::ifstream status("/proc/self/status");
    std::string line;
    const std::string key = std::string(name) + ":";
    while (std::getline(status, line)) {
        if (line.rfind(key, 0) == 0)
            return std::stod(line.substr(key.size())) / 1024.0; // kB
    }
    return -1;
}

// Starts the peak (VmHWM) again from the memory the process holds now.
void resetPeak()
{
    std::ofstream("/proc/self/clear_refs") << "5";
}

double drawMs(ReportView& view, QWidget& canvas, int page)
{
    QElapsedTimer timer;
    timer.start();
    view.showPage(page);
    canvas.grab();
    return timer.nsecsElapsed() / 1e6;
}

bool makeDatabase(const QString& db, int rows)
{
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
    return sqlite.waitForFinished(600000) && sqlite.exitCode() == 0;
}

// One round of the viewer: the window opened as the user's command opens it (shown, the report
// loaded, then viewed while the command waits for the read), with a beat timer that notes each
// turn of the event loop; figures null for a round not counted. False when the view did not
// complete.
bool viewRound(const QString& reportPath, int rows, Figures* figures, double wholeMs)
{
    QElapsedTimer timer;
    double firstMs = -1;
    double longestPause = 0;
    QElapsedTimer sinceTurn;
    QTimer beat;
    QObject::connect(&beat, &QTimer::timeout, [&] {
        longestPause = std::max(longestPause, sinceTurn.nsecsElapsed() / 1e6);
        sinceTurn.restart();
    });
    // The engine's read before this round gave its memory back, so the peak is the window's.
    malloc_trim(0);
    const double startMb = statusMb("VmRSS");
    resetPeak();
    timer.start();
    QPointer<frmCrystal> viewer = new frmCrystal();
    viewer->show();
    viewer->LoadTCReport(reportPath);
    if (!viewer || !viewer->ViewerError.isEmpty()) {
        std::fprintf(stderr, "the viewer did not load the report: %s\n",
                     viewer ? qPrintable(viewer->ViewerError) : "closed");
        return false;
    }
    ReportView* view = viewer->findChild<ReportView*>();
    QObject::connect(view, &ReportView::firstPageShown, [&] {
        viewer->repaint(); // the page drawn on the screen, not only asked for
        firstMs = timer.nsecsElapsed() / 1e6;
    });
    // The pauses counted are those while the rows are read; opening the window and the report
    // before it is the command's own time, in "page 1 shown".
    const double openMs = timer.nsecsElapsed() / 1e6;
    sinceTurn.start();
    beat.start(0);
    viewer->ViewReport(); // returns when the whole report is read, as the menu command does
    const double completeMs = timer.nsecsElapsed() / 1e6;
    const double peakMb = statusMb("VmHWM");
    beat.stop();
    const bool done =
        view->progress() == PrintingStatus::Completed && view->recordCount() == rows && firstMs >= 0;
    if (!done) {
        std::fprintf(stderr, "the view did not complete: state %d, %d of %d rows\n", view->progress(),
                     view->recordCount(), rows);
        delete viewer;
        return false;
    }
    QWidget* canvas = view->findChild<QWidget*>(QStringLiteral("pgCanvas"));
    drawMs(*view, *canvas, 2); // the glyph caches filled once, as any view of a page does
    const double first = drawMs(*view, *canvas, 1);
    const double last = drawMs(*view, *canvas, view->pageCount());
    if (figures) {
        figures->openMs.push_back(openMs);
        figures->firstPageMs.push_back(firstMs);
        figures->pauseMs.push_back(longestPause);
        figures->wholeMs.push_back(wholeMs);
        figures->completeToWhole.push_back(completeMs / wholeMs);
        figures->pauseToWhole.push_back(longestPause / wholeMs);
        figures->lastToFirst.push_back(last / std::max(0.001, first));
        figures->peakMb.push_back(peakMb);
        figures->startMb.push_back(startMb);
        std::printf("  round: whole read %.1f ms, window and report open %.1f ms, page 1 shown %.1f ms, "
                    "longest pause %.1f ms, view %.1f ms, page 1 drawn %.2f ms, page %d %.2f ms, "
                    "memory %.1f MB at the start, peak %.1f MB\n",
                    wholeMs, openMs, firstMs, longestPause, completeMs, first, view->pageCount(), last,
                    startMb, peakMb);
    }
    delete viewer;
    return true;
}

// Paired rounds on `rows` rows: the engine's whole read, then the window's view; figures null
// for rounds not counted.
bool measure(const QDir& dir, int rows, int rounds, Figures* figures)
{
    const QString db = dir.filePath(QStringLiteral("bench%1.db").arg(rows));
    const QString reportPath = dir.filePath(QStringLiteral("bench%1.rpt").arg(rows));
    QFile file(reportPath);
    if (!makeDatabase(db, rows) || !file.open(QIODevice::WriteOnly) ||
        file.write(QByteArray(kReport).replace(">bench.db<", ">" + QFile::encodeName(db) + "<")) < 0)
        return false;
    file.close();
    if (figures)
        std::printf("%d rows:\n", rows);
    ReportApplication engine;
    for (int round = 0; round < rounds; ++round) {
        double wholeMs = 0;
        {
            auto report = engine.openReport(reportPath);
            QElapsedTimer timer;
            timer.start();
            report->readRecords();
            wholeMs = timer.nsecsElapsed() / 1e6;
            if (report->data().rows.size() != rows) {
                std::fprintf(stderr, "read %lld rows\n", qlonglong(report->data().rows.size()));
                return false;
            }
        }
        OdbcPool::closeAll();
        if (!viewRound(reportPath, rows, figures, wholeMs))
            return false;
        OdbcPool::closeAll();
    }
    return true;
}

void printFigures(const Figures& f)
{
    Bench::printLine("longest event-loop pause", f.pauseMs, "ms (goal under 50)");
    Bench::printLine("page 1 shown from the command", f.firstPageMs, "ms (goal within 100)");
    Bench::printLine("  of it the window and report opened", f.openMs, "ms");
    Bench::printLine("the engine's whole read", f.wholeMs, "ms (the reference)");
    Bench::printLine("whole view / whole read", f.completeToWhole, "");
    Bench::printLine("longest pause / whole read", f.pauseToWhole, "");
    Bench::printLine("last page drawn / first page drawn", f.lastToFirst, "");
    Bench::printLine("peak memory while the window views", f.peakMb, "MB (goal 150 at 1,000,000 rows)");
    Bench::printLine("  the process's memory at the start", f.startMb, "MB");
}

double median(const std::vector<double>& values)
{
    return Bench::figures(values).median;
}

} // namespace

int main(int argc, char** argv)
{
    ProcessTuning::apply(); // as the program sets its process
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QTemporaryDir dir;
    // The window's settings (its remembered place, the wait limit) and its program folder of its
    // own, never the user's.
    QDir(dir.path()).mkpath(QStringLiteral("home"));
    qputenv("QUILVEX_HOME", QFile::encodeName(dir.filePath(QStringLiteral("home"))));
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    QApplication app(argc, argv);
    const bool smoke = app.arguments().contains(QStringLiteral("--smoke"));
    const int rowsAt = app.arguments().indexOf(QStringLiteral("--rows"));
    QList<int> sizes = {kRows, kLargeRows};
    if (smoke)
        sizes = {kSmokeRows};
    else if (rowsAt > 0 && rowsAt + 1 < app.arguments().size())
        sizes = {app.arguments().at(rowsAt + 1).toInt()};
    const int rounds = smoke ? 1 : Bench::kPairedRounds;
    Bench::pinToOneProcessor();
    Bench::printLoad();
    std::printf("the report viewer window (frmCrystal) shown offscreen, %d paired runs taken in turn "
                "with the engine's whole read\n",
                rounds);
    // A window of the program opened once before, as the main window is when the user opens a
    // viewer: the style, the fonts and the offscreen surface are made then, not in any round.
    if (!smoke && !measure(QDir(dir.path()), kSmokeRows, 1, nullptr))
        return 1;
    QList<Figures> all;
    for (int rows : sizes) {
        Figures figures;
        if (!measure(QDir(dir.path()), rows, rounds, &figures))
            return 1;
        all.append(figures);
    }
    for (qsizetype i = 0; i < sizes.size(); ++i) {
        std::printf("%d rows:\n", sizes.at(i));
        printFigures(all.at(i));
    }
    if (sizes.size() == 2) {
        const Figures& a = all.first();
        const Figures& b = all.last();
        std::printf("growth from %d to %d rows (medians): longest pause %.2fx, page 1 shown %.2fx, "
                    "whole read %.2fx, whole view / whole read %.2fx, peak memory of the view %.2fx\n",
                    sizes.first(), sizes.last(), median(b.pauseMs) / median(a.pauseMs),
                    median(b.firstPageMs) / median(a.firstPageMs), median(b.wholeMs) / median(a.wholeMs),
                    median(b.completeToWhole) / median(a.completeToWhole),
                    median(b.peakMb) / median(a.peakMb));
    }
    Bench::printLoad();
    return 0;
}
