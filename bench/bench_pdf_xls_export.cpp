// The PDF export of a 100,000-row report (2,500 pages) of nine columns of mixed types, two of them
// too wide for the page and cut with an ellipsis, against a small cairo program drawing the same
// table with the same widths and cuts (cairo_table), both as processes: time and peak memory in
// paired runs taken in turn, and our memory at a quarter of the pages to show it stays flat in the
// page count. Beside them the same export as a scheduled job: the program itself (quilvexmanager,
// offscreen) started on a program folder holding one due job that reads the same rows from a
// SQLite database and writes the PDF, timed from its start until the file is there, then stopped;
// and the same job writing CSV, for its peak memory and time; and the same two jobs writing an
// Excel workbook and CSV of a five-column table at
// 100,000 and 1,000,000 rows, for their peak memory side by side. Then the Excel workbook export against the
// CSV export of the same rows by a trivial writer, and, with --office when LibreOffice is installed,
// LibreOffice converting that CSV to the same two formats (minutes). --pdf-rows N draws N rows of
// the PDF table instead, --rounds N takes N paired runs instead of 7. With --texts distinct the
// workbook and CSV jobs read four columns of texts that never repeat instead of the usual table.
#include "BenchJob.h"
#include "BenchProcess.h"
#include "BenchSupport.h"

#include "platform/ProcessTuning.h"
#include "platform/report/ExportText.h"
#include "platform/report/PdfExport.h"
#include "platform/report/ReportError.h"
#include "platform/report/XlsExport.h"

#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kSmokeRows = 400;
constexpr int kOfficeTimeoutMs = 600000;

ReportTable benchTable(int rows)
{
    ReportTable t;
    t.title = QStringLiteral("Bench report");
    t.columns = {
        {QStringLiteral("Name"), QStringLiteral("Name"), QMetaType::QString, 16},
        {QStringLiteral("Units"), QStringLiteral("Units"), QMetaType::Int, 8},
        {QStringLiteral("Amount"), QStringLiteral("Amount"), QMetaType::Double, 12},
        {QStringLiteral("Day"), QStringLiteral("Day"), QMetaType::QDate, 11},
        {QStringLiteral("Region"), QStringLiteral("Region"), QMetaType::QString, 10},
    };
    const QStringList regions = {QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East"),
                                 QStringLiteral("West")};
    t.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        t.rows.append({QStringLiteral("Customer %1").arg(i), i % 977, i * 1.25,
                       QDate(2020, 1, 1).addDays(i % 2000), regions.at(i % regions.size())});
    return t;
}

// The table of the PDF runs, as the database of Bench::makeMixedTableDatabase holds it.
ReportTable mixedTable(int rows)
{
    ReportTable t;
    t.title = QStringLiteral("Mixed report");
    auto column = [](const char* name, QMetaType::Type type, int width) {
        return ReportColumn{QString::fromLatin1(name), QString::fromLatin1(name), type, width};
    };
    t.columns = {column("Id", QMetaType::LongLong, 8),      column("Name", QMetaType::QString, 16),
                 column("Units", QMetaType::LongLong, 8),   column("Amount", QMetaType::Double, 12),
                 column("Day", QMetaType::QDate, 11),       column("Region", QMetaType::QString, 10),
                 column("Product", QMetaType::QString, 12), column("Note", QMetaType::QString, 40),
                 column("Status", QMetaType::QString, 30)};
    const QStringList regions = {QStringLiteral("North"), QStringLiteral("South"), QStringLiteral("East"),
                                 QStringLiteral("West")};
    const QStringList statuses = {QStringLiteral("Awaiting the payment confirmation from the bank"),
                                  QStringLiteral("Paid in full and closed by the accounts team"),
                                  QStringLiteral("Disputed: the customer asked for a credit note")};
    t.rows.reserve(rows);
    for (int i = 0; i < rows; ++i)
        t.rows.append(
            {qlonglong(i), QStringLiteral("Customer %1").arg(i), qlonglong(i % 977), i * 1.25,
             QDate(2020, 1, 1).addDays(i % 2000), regions.at(i % regions.size()),
             QStringLiteral("Product %1").arg(i % 50),
             QStringLiteral("Order %1 went by road freight, was signed for at the gate and is filed "
                            "with the monthly statement")
                 .arg(i),
             statuses.at(i % statuses.size())});
    return t;
}

int argumentAfter(int argc, char** argv, const char* name, int fallback)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == name)
            return std::atoi(argv[i + 1]);
    return fallback;
}

// The workbook of the table as an export writes it, through its stream.
bool writeWorkbook(const ReportTable& table, const QString& path)
{
    try {
        const std::unique_ptr<ReportExport::RowStream> stream = XlsExport::open(path, XlsOptions());
        stream->begin(table);
        stream->write(table, table.rows);
        stream->finish(table);
    } catch (const ReportError&) {
        return false;
    }
    return true;
}

// The reference of the workbook export: one line a row, values joined by commas.
bool writeCsv(const ReportTable& t, const QString& path)
{
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly))
        return false;
    QByteArray out;
    for (const QVariantList& row : t.rows) {
        for (int c = 0; c < row.size(); ++c) {
            if (c)
                out += ',';
            out += ExportText::cellText(row.at(c)).toUtf8();
        }
        out += '\n';
    }
    return f.write(out) == out.size();
}

using Bench::exists;
using Bench::JobRun;
using Bench::kTimerMs;
using Bench::makeHome;
using Bench::Run;
constexpr auto line = Bench::printLine;
using Bench::runJob;

Run spawn(const std::vector<QByteArray>& command, const QString& scratch)
{
    return Bench::spawn(command, QString(), scratch);
}

// A PDF file is complete once it ends with its end-of-file mark (the export also writes it under
// another name and renames it, so this is a second guard).
bool pdfComplete(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly) || file.size() < 8)
        return false;
    file.seek(file.size() - 8);
    return file.read(8).contains("%%EOF");
}

} // namespace

int main(int argc, char** argv)
{
    ProcessTuning::apply(); // as the program sets its process
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--pdf-child") {
        const ReportTable table = mixedTable(QByteArray(argv[2]).toInt());
        return PdfExport::write(table, QString::fromLocal8Bit(argv[3]), nullptr) ? 0 : 1;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--table-child") // the rows alone, for the memory figures
        return mixedTable(QByteArray(argv[2]).toInt()).rows.isEmpty() ? 1 : 0;
    const bool smoke = Bench::smoke(argc, argv);
    const int rounds = smoke ? 1 : argumentAfter(argc, argv, "--rounds", Bench::rounds(argc, argv));
    const int rows = smoke ? kSmokeRows : kRows;
    const int pdfRows = smoke ? kSmokeRows : argumentAfter(argc, argv, "--pdf-rows", kRows);
    const Bench::Table jobTable = Bench::tableOf(argc, argv);
    QTemporaryDir dir;
    Bench::pinToOneProcessor();
    Bench::printLoad();
    bool ok = true;

    QString cairo = qEnvironmentVariable("QX_BENCH_CAIRO");
    if (cairo.isEmpty())
        cairo = QCoreApplication::applicationDirPath() + QStringLiteral("/cairo_table");
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray count = QByteArray::number(pdfRows);
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    const QString cairoPdf = dir.filePath(QStringLiteral("cairo.pdf"));
    // The scheduled job's program, folder and data.
    QString program = qEnvironmentVariable("QX_BENCH_PROGRAM");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/quilvexmanager");
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString jobReport = dir.filePath(QStringLiteral("bench.rpt"));
    const QString jobPdf = dir.filePath(QStringLiteral("job.pdf"));
    const QString jobCsv = dir.filePath(QStringLiteral("job.csv"));
    const QString mixedReport = dir.filePath(QStringLiteral("mixed.rpt"));
    const QString jobLog = home + QStringLiteral("/QuilvexLog.XML");
    Bench::useOwnSettings(dir.path());
    const bool jobs =
        QFileInfo(program).isExecutable() &&
        Bench::makeTableDatabase(dir.filePath(QStringLiteral("bench.db")), rows, jobTable) &&
        Bench::writeTableReport(jobReport, dir.filePath(QStringLiteral("bench.db")), jobTable) &&
        Bench::makeMixedTableDatabase(dir.filePath(QStringLiteral("mixed.db")), pdfRows) &&
        Bench::writeMixedTableReport(mixedReport, dir.filePath(QStringLiteral("mixed.db")));
    const QByteArray programPath = QFile::encodeName(QFileInfo(program).canonicalFilePath());
    auto pdfJob = [&] {
        QFile::remove(jobPdf);
        if (!makeHome(home, mixedReport, jobPdf, QStringLiteral("Acrobat File")))
            return JobRun();
        return runJob(programPath, home, dir.path(), [&] { return exists(jobPdf) && pdfComplete(jobPdf); });
    };
    // A job writing a file other than PDF is done once its run is in the run log (the file alone
    // could still be written).
    auto fileJob = [&](const QString& report, const QString& output, const QString& format) {
        QFile::remove(output);
        if (!makeHome(home, report, output, format))
            return JobRun();
        return runJob(programPath, home, dir.path(), [&] {
            QFile log(jobLog);
            return exists(output) && log.open(QIODevice::ReadOnly) &&
                   log.readAll().contains("<LogReportID>1<");
        });
    };
    auto csvJob = [&] { return fileJob(mixedReport, jobCsv, QStringLiteral("CSV File")); };
    if (!jobs)
        std::printf("quilvexmanager (%s) or sqlite3 missing: no scheduled-job runs\n", qPrintable(program));

    if (QFileInfo(cairo).isExecutable()) {
        std::vector<double> ours, theirs, ratio, oursMb, theirsMb, ownMb, quarterOwnMb;
        std::vector<double> jobMs, jobLessTimer, jobTick, jobMb, csvJobMb, jobRatio, jobTickRatio, jobToCsvMb;
        std::vector<double> csvJobTick, jobToCsvTick;
        for (int round = 0; round < rounds; ++round) {
            const Run o = spawn({self, "--pdf-child", count, QFile::encodeName(pdf)}, dir.path());
            const Run c = spawn({QFile::encodeName(cairo), count, QFile::encodeName(cairoPdf)}, dir.path());
            ok = ok && o.ok && c.ok;
            ours.push_back(o.ms);
            theirs.push_back(c.ms);
            ratio.push_back(c.ms > 0 ? o.ms / c.ms : 0);
            oursMb.push_back(o.peakMb);
            theirsMb.push_back(c.peakMb);
            if (jobs) {
                const JobRun j = pdfJob();
                ok = ok && j.run.ok;
                jobMs.push_back(j.run.ms);
                jobLessTimer.push_back(j.run.ms - kTimerMs);
                jobTick.push_back(j.tickMs);
                jobMb.push_back(j.run.peakMb);
                jobRatio.push_back(c.ms > 0 ? (j.run.ms - kTimerMs) / c.ms : 0);
                jobTickRatio.push_back(c.ms > 0 ? j.tickMs / c.ms : 0);
            }
        }
        // The CSV job's peak memory, the yardstick of the PDF job's.
        for (int round = 0; jobs && round < std::min(rounds, 3); ++round) {
            const JobRun j = csvJob();
            ok = ok && j.run.ok;
            csvJobMb.push_back(j.run.peakMb);
            csvJobTick.push_back(j.tickMs);
        }
        if (!csvJobMb.empty()) {
            for (const double mb : jobMb)
                jobToCsvMb.push_back(mb / Bench::figures(csvJobMb).median);
            for (const double ms : jobTick)
                jobToCsvTick.push_back(ms / Bench::figures(csvJobTick).median);
        }
        // The export's own memory: its peak less that of the same rows without the export.
        for (int round = 0; round < std::min(rounds, 3); ++round) {
            for (const int n : {pdfRows, pdfRows / 4}) {
                const QByteArray size = QByteArray::number(n);
                const Run e = spawn({self, "--pdf-child", size, QFile::encodeName(pdf)}, dir.path());
                const Run t = spawn({self, "--table-child", size}, dir.path());
                (n == pdfRows ? ownMb : quarterOwnMb).push_back(e.peakMb - t.peakMb);
            }
        }
        std::printf("PDF of %d rows of nine columns (%d pages), %d paired runs taken in turn\n", pdfRows,
                    (pdfRows + 39) / 40, rounds);
        line("PDF export", ours, "ms");
        line("cairo program", theirs, "ms");
        line("ratio PDF export / cairo", ratio, "(goal 1.2)");
        line("PDF export peak memory", oursMb, "MB");
        line("  of it the export's own", ownMb, "MB");
        line("  the export's own at 1/4 the pages", quarterOwnMb, "MB");
        line("cairo program peak memory", theirsMb, "MB");
        if (jobs) {
            std::printf("PDF as a scheduled job: the program started on a folder with one due job\n");
            line("start until the file is complete", jobMs, "ms");
            line("  less the 6 s timer", jobLessTimer, "ms");
            line("  from the first tick", jobTick, "ms");
            line("ratio job less timer / cairo", jobRatio, "(goal 1.0)");
            line("ratio job from tick / cairo", jobTickRatio, "(goal 1.0)");
            line("PDF job peak memory", jobMb, "MB");
            line("CSV job peak memory (same rows)", csvJobMb, "MB");
            line("ratio PDF job / CSV job memory", jobToCsvMb, "(goal 2)");
            line("CSV job from the first tick", csvJobTick, "ms");
            line("ratio PDF job / CSV job from tick", jobToCsvTick, "(goal 4)");
            std::printf("  sizes: job PDF %lld, job CSV %lld bytes\n", qlonglong(QFileInfo(jobPdf).size()),
                        qlonglong(QFileInfo(jobCsv).size()));
        }
        std::printf("  sizes: ours %lld, cairo %lld bytes\n", qlonglong(QFileInfo(pdf).size()),
                    qlonglong(QFileInfo(cairoPdf).size()));
    } else {
        std::printf("cairo_table not built (libcairo2-dev missing): no PDF reference run\n");
    }

    // The workbook as a scheduled job against the CSV job on the same rows, at the bench's rows and
    // ten times as many: peak memory (goal: within twice the CSV job's) and time from the first
    // tick, each job done once its run is in the run log.
    if (jobs) {
        const QString jobXls = dir.filePath(QStringLiteral("job.xls"));
        constexpr int kLargerScale = 10;
        std::vector<double> medianXlsMb;
        for (const int scale : {1, kLargerScale}) {
            if (smoke && scale != 1)
                break; // the smoke run only shows the jobs run
            const int n = rows * scale;
            QString report = jobReport;
            if (scale != 1) {
                const QString db = dir.filePath(QStringLiteral("bench-larger.db"));
                report = dir.filePath(QStringLiteral("bench-larger.rpt"));
                if (!Bench::makeTableDatabase(db, n, jobTable) ||
                    !Bench::writeTableReport(report, db, jobTable)) {
                    ok = false;
                    break;
                }
            }
            std::vector<double> xlsMb, csvMb, ratio, xlsMs, csvMs;
            for (int round = 0; round < std::min(rounds, 3); ++round) {
                const JobRun x = fileJob(report, jobXls, QStringLiteral("Excel Worksheet"));
                const JobRun c = fileJob(report, jobCsv, QStringLiteral("CSV File"));
                ok = ok && x.run.ok && c.run.ok;
                xlsMb.push_back(x.run.peakMb);
                csvMb.push_back(c.run.peakMb);
                ratio.push_back(c.run.peakMb > 0 ? x.run.peakMb / c.run.peakMb : 0);
                xlsMs.push_back(x.tickMs);
                csvMs.push_back(c.tickMs);
            }
            std::printf("Excel 8.0 workbook as a scheduled job, %d rows, %d paired runs taken in turn\n", n,
                        std::min(rounds, 3));
            line("workbook job peak memory", xlsMb, "MB");
            line("CSV job peak memory (same rows)", csvMb, "MB");
            line("ratio workbook job / CSV job memory", ratio, "(goal 2)");
            line("workbook job from the first tick", xlsMs, "ms");
            line("CSV job from the first tick", csvMs, "ms");
            std::printf("  sizes: job workbook %lld, job CSV %lld bytes\n",
                        qlonglong(QFileInfo(jobXls).size()), qlonglong(QFileInfo(jobCsv).size()));
            medianXlsMb.push_back(Bench::figures(xlsMb).median);
        }
        if (medianXlsMb.size() == 2)
            std::printf("  workbook job memory growth from %d to %d rows: %.1f MB (medians)\n", rows,
                        rows * kLargerScale, medianXlsMb.at(1) - medianXlsMb.at(0));
    }

    const ReportTable table = benchTable(rows);
    const QString csv = dir.filePath(QStringLiteral("bench.csv"));
    const QString xls = dir.filePath(QStringLiteral("bench.xls"));
    const Bench::Paired workbook = Bench::paired(
        rounds, [&] { return Bench::millisecondsOf([&] { ok = writeWorkbook(table, xls) && ok; }); },
        [&] { return Bench::millisecondsOf([&] { ok = writeCsv(table, csv) && ok; }); });
    Bench::print("XLS export / trivial CSV writer", workbook, "ms", rounds);

    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty() || !app.arguments().contains(QStringLiteral("--office"))) {
        std::printf("LibreOffice reference skipped (run with --office when it is installed)\n");
        return ok ? 0 : 1;
    }
    // LibreOffice converting the same CSV: the time of a general office suite doing the job.
    const QString profile =
        QStringLiteral("-env:UserInstallation=file://") + dir.filePath(QStringLiteral("profile"));
    auto convert = [&](const QString& target, const QString& name) {
        QProcess p;
        p.start(office, {profile, QStringLiteral("--headless"), QStringLiteral("--convert-to"), target,
                         QStringLiteral("--outdir"), dir.filePath(name), csv});
        return p.waitForFinished(kOfficeTimeoutMs) && p.exitCode() == 0;
    };
    convert(QStringLiteral("ods"), QStringLiteral("warmup")); // creates the profile
    const double officeXlsMs =
        Bench::millisecondsOf([&] { convert(QStringLiteral("xls"), QStringLiteral("office")); });
    const double officePdfMs =
        Bench::millisecondsOf([&] { convert(QStringLiteral("pdf"), QStringLiteral("office")); });
    std::printf("LibreOffice CSV to XLS %.1f ms, to PDF %.1f ms (one run each)\n", officeXlsMs, officePdfMs);
    return ok ? 0 : 1;
}
