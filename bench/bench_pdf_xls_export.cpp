// The PDF export of a 100,000-row report (2,500 pages) against a small cairo program drawing the
// same table (cairo_table), both as processes: time and peak memory in paired runs taken in
// turn, and our memory at a quarter of the pages to show it stays flat in the page count. Then
// the Excel workbook export against the CSV export of the same rows by a trivial writer, and,
// with --office when LibreOffice is installed, LibreOffice converting that CSV to the same two
// formats (minutes).
#include "BenchProcess.h"
#include "BenchSupport.h"

#include "platform/report/ExportText.h"
#include "platform/report/PdfExport.h"
#include "platform/report/XlsExport.h"

#include <QDate>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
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

using Bench::Run;

Run spawn(const std::vector<QByteArray>& command, const QString& scratch)
{
    return Bench::spawn(command, QString(), scratch);
}

void line(const char* what, const std::vector<double>& values, const char* unit)
{
    const Bench::Figures f = Bench::figures(values);
    std::printf("  %-36s min %9.2f  median %9.2f %s\n", what, f.min, f.median, unit);
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    if (argc == 4 && QByteArray(argv[1]) == "--pdf-child") {
        const ReportTable table = benchTable(QByteArray(argv[2]).toInt());
        return PdfExport::write(table, QString::fromLocal8Bit(argv[3]), nullptr) ? 0 : 1;
    }
    if (argc == 3 && QByteArray(argv[1]) == "--table-child") // the rows alone, for the memory figures
        return benchTable(QByteArray(argv[2]).toInt()).rows.isEmpty() ? 1 : 0;
    const bool smoke = Bench::smoke(argc, argv);
    const int rounds = Bench::rounds(argc, argv);
    const int rows = smoke ? kSmokeRows : kRows;
    QTemporaryDir dir;
    Bench::pinToOneProcessor();
    Bench::printLoad();
    bool ok = true;

    QString cairo = qEnvironmentVariable("QX_BENCH_CAIRO");
    if (cairo.isEmpty())
        cairo = QCoreApplication::applicationDirPath() + QStringLiteral("/cairo_table");
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QByteArray count = QByteArray::number(rows);
    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    const QString cairoPdf = dir.filePath(QStringLiteral("cairo.pdf"));
    if (QFileInfo(cairo).isExecutable()) {
        std::vector<double> ours, theirs, ratio, oursMb, theirsMb, ownMb, quarterOwnMb;
        for (int round = 0; round < rounds; ++round) {
            const Run o = spawn({self, "--pdf-child", count, QFile::encodeName(pdf)}, dir.path());
            const Run c = spawn({QFile::encodeName(cairo), count, QFile::encodeName(cairoPdf)}, dir.path());
            ok = ok && o.ok && c.ok;
            ours.push_back(o.ms);
            theirs.push_back(c.ms);
            ratio.push_back(c.ms > 0 ? o.ms / c.ms : 0);
            oursMb.push_back(o.peakMb);
            theirsMb.push_back(c.peakMb);
        }
        // The export's own memory: its peak less that of the same rows without the export.
        for (int round = 0; round < std::min(rounds, 3); ++round) {
            for (const int n : {rows, rows / 4}) {
                const QByteArray size = QByteArray::number(n);
                const Run e = spawn({self, "--pdf-child", size, QFile::encodeName(pdf)}, dir.path());
                const Run t = spawn({self, "--table-child", size}, dir.path());
                (n == rows ? ownMb : quarterOwnMb).push_back(e.peakMb - t.peakMb);
            }
        }
        std::printf("PDF of %d rows (%d pages), %d paired runs taken in turn\n", rows, (rows + 39) / 40,
                    rounds);
        line("PDF export", ours, "ms");
        line("cairo program", theirs, "ms");
        line("ratio PDF export / cairo", ratio, "(goal 1.2)");
        line("PDF export peak memory", oursMb, "MB");
        line("  of it the export's own", ownMb, "MB");
        line("  the export's own at 1/4 the pages", quarterOwnMb, "MB");
        line("cairo program peak memory", theirsMb, "MB");
        std::printf("  sizes: ours %lld, cairo %lld bytes\n", qlonglong(QFileInfo(pdf).size()),
                    qlonglong(QFileInfo(cairoPdf).size()));
    } else {
        std::printf("cairo_table not built (libcairo2-dev missing): no PDF reference run\n");
    }

    const ReportTable table = benchTable(rows);
    const QString csv = dir.filePath(QStringLiteral("bench.csv"));
    const QString xls = dir.filePath(QStringLiteral("bench.xls"));
    const Bench::Paired workbook = Bench::paired(
        rounds,
        [&] {
            return Bench::millisecondsOf([&] {
                ok = XlsExport::write(table, xls, XlsOptions::forExcelFormat(QStringLiteral("Excel 8.0")),
                                      nullptr) &&
                     ok;
            });
        },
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
