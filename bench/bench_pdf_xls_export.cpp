// Times the PDF and Excel workbook exports of a 100,000-row report against the CSV export of the
// same rows by a trivial writer, and, with --office when LibreOffice is installed, against
// LibreOffice converting that CSV to the same two formats (minutes). Prints each time and the ratio.
#include "platform/report/ExportText.h"
#include "platform/report/PdfExport.h"
#include "platform/report/XlsExport.h"

#include <QDate>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <cstdio>
#include <functional>

namespace {

constexpr int kRows = 100000;
constexpr int kOfficeTimeoutMs = 600000;

ReportTable benchTable()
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
    t.rows.reserve(kRows);
    for (int i = 0; i < kRows; ++i)
        t.rows.append({QStringLiteral("Customer %1").arg(i), i % 977, i * 1.25,
                       QDate(2020, 1, 1).addDays(i % 2000), regions.at(i % regions.size())});
    return t;
}

// The reference: one line a row, values joined by commas.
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

double timeMs(const std::function<bool()>& run, bool* ok)
{
    QElapsedTimer timer;
    timer.start();
    *ok = run();
    return double(timer.nsecsElapsed()) / 1e6;
}

void report(const char* what, double ms, double referenceMs, const QString& file)
{
    std::printf("%-34s %10.1f ms  ratio %7.2f  (%lld bytes)\n", what, ms, ms / referenceMs,
                qlonglong(QFileInfo(file).size()));
}

} // namespace

int main(int argc, char** argv)
{
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    QTemporaryDir dir;
    const ReportTable table = benchTable();
    bool ok = false;

    const QString csv = dir.filePath(QStringLiteral("bench.csv"));
    const double csvMs = timeMs([&] { return writeCsv(table, csv); }, &ok);
    std::printf("%d rows\n", kRows);
    report("CSV, trivial writer (reference)", csvMs, csvMs, csv);

    const QString pdf = dir.filePath(QStringLiteral("bench.pdf"));
    const double pdfMs = timeMs([&] { return PdfExport::write(table, pdf, nullptr); }, &ok);
    report(ok ? "PDF export" : "PDF export FAILED", pdfMs, csvMs, pdf);

    const QString xls = dir.filePath(QStringLiteral("bench.xls"));
    const double xlsMs = timeMs(
        [&] {
            return XlsExport::write(table, xls, XlsOptions::forExcelFormat(QStringLiteral("Excel 8.0")),
                                    nullptr);
        },
        &ok);
    report(ok ? "XLS export" : "XLS export FAILED", xlsMs, csvMs, xls);

    const QString office = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (office.isEmpty() || !app.arguments().contains(QStringLiteral("--office"))) {
        std::printf("LibreOffice reference skipped (run with --office when it is installed)\n");
        return 0;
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
        timeMs([&] { return convert(QStringLiteral("xls"), QStringLiteral("office")); }, &ok);
    report("LibreOffice CSV to XLS", officeXlsMs, csvMs, dir.filePath(QStringLiteral("office/bench.xls")));
    std::printf("%-34s %10.2f\n", "XLS export / LibreOffice", xlsMs / officeXlsMs);
    const double officePdfMs =
        timeMs([&] { return convert(QStringLiteral("pdf"), QStringLiteral("office")); }, &ok);
    report("LibreOffice CSV to PDF", officePdfMs, csvMs, dir.filePath(QStringLiteral("office/bench.pdf")));
    std::printf("%-34s %10.2f\n", "PDF export / LibreOffice", pdfMs / officePdfMs);
    return 0;
}
