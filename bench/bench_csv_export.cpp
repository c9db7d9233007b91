// Exports a 100,000-row report to CSV through the report engine (ODBC read and CSV writer) and,
// side by side, lets the sqlite3 shell write the same rows as CSV; prints both times and the ratio.
#include "platform/report/OdbcPool.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>

namespace {

const int kRows = 100000;
const int kRounds = 3;

const char* const kReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuilvexReport version="2">
  <Title>Bench orders</Title>
  <Table name="Orders" dll="odbc" location="Orders">
    <Property name="Connection String">Driver=SQLite3</Property>
    <Property name="Database">bench.db</Property>
  </Table>
  <Query>
    <Field name="OrderID" source="Orders.OrderID" type="Integer"/>
    <Field name="OrderDate" source="Orders.OrderDate" type="Date"/>
    <Field name="Customer" source="Orders.Customer" type="Text"/>
    <Field name="Amount" source="Orders.Amount" type="Number"/>
    <Field name="Status" source="Orders.Status" type="Text"/>
    <Sort field="Orders.OrderID"/>
  </Query>
</QuilvexReport>
)";

const char* const kQuery = "SELECT OrderID, OrderDate, Customer, Amount, Status FROM Orders ORDER BY OrderID";

bool run(const QString& program, const QStringList& arguments, const QString& input, const QString& output)
{
    QProcess process;
    if (!output.isEmpty())
        process.setStandardOutputFile(output);
    process.start(program, arguments);
    if (!input.isEmpty()) {
        process.write(input.toUtf8());
        process.closeWriteChannel();
    }
    if (!process.waitForFinished(600000) || process.exitCode() != 0) {
        std::fprintf(stderr, "%s failed: %s\n", qPrintable(program),
                     process.readAllStandardError().constData());
        return false;
    }
    return true;
}

} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bench.db"));
    const QString script =
        QStringLiteral("CREATE TABLE Orders (OrderID INTEGER PRIMARY KEY, OrderDate DATE, Customer TEXT, "
                       "Amount NUMERIC, Status TEXT);\n"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                       "INSERT INTO Orders SELECT i, date('2026-01-01', '+' || (i % 365) || ' days'),\n"
                       "  'Customer \"' || (i % 977) || '\", Ltd', round((i % 10000) * 1.37, 2),\n"
                       "  CASE i % 3 WHEN 0 THEN 'Open' WHEN 1 THEN 'Shipped' ELSE 'Cancelled' END FROM n;\n")
            .arg(kRows);
    if (!run(QStringLiteral("sqlite3"), {db}, script, QString()))
        return 1;
    const QString reportPath = dir.filePath(QStringLiteral("bench.rpt"));
    QFile report(reportPath);
    if (!report.open(QIODevice::WriteOnly) || report.write(kReport) < 0)
        return 1;
    report.close();

    qint64 engineBest = -1, shellBest = -1;
    for (int round = 0; round < kRounds; ++round) {
        OdbcPool::closeAll(); // each round connects, as a scheduled run does
        QElapsedTimer timer;
        timer.start();
        ReportApplication engine;
        std::unique_ptr<Report> opened = engine.openReport(reportPath);
        opened->readRecords();
        const qint64 readMs = timer.elapsed();
        opened->exportOptions().formatType = ExportOptions::CharSeparated;
        opened->exportOptions().diskFileName = dir.filePath(QStringLiteral("engine.csv"));
        opened->exportReport();
        const qint64 engineMs = timer.elapsed();
        std::printf("  round %d: read %lld ms, write %lld ms\n", round + 1, static_cast<long long>(readMs),
                    static_cast<long long>(engineMs - readMs));
        if (opened->printingStatus().recordCount != kRows) {
            std::fprintf(stderr, "engine read %d rows\n", opened->printingStatus().recordCount);
            return 1;
        }

        timer.restart();
        if (!run(QStringLiteral("sqlite3"),
                 {QStringLiteral("-csv"), QStringLiteral("-header"), db, QString::fromLatin1(kQuery)},
                 QString(), dir.filePath(QStringLiteral("shell.csv"))))
            return 1;
        const qint64 shellMs = timer.elapsed();
        engineBest = engineBest < 0 ? engineMs : std::min(engineBest, engineMs);
        shellBest = shellBest < 0 ? shellMs : std::min(shellBest, shellMs);
    }
    // A path on the command line keeps the engine's file, to compare the bytes across changes.
    if (argc > 1) {
        QFile::remove(QString::fromLocal8Bit(argv[1]));
        QFile::copy(dir.filePath(QStringLiteral("engine.csv")), QString::fromLocal8Bit(argv[1]));
    }
    std::printf("CSV export of %d rows (best of %d)\n", kRows, kRounds);
    std::printf("  report engine (ODBC + CSV writer): %lld ms, %lld bytes\n",
                static_cast<long long>(engineBest),
                static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("engine.csv"))).size()));
    std::printf("  sqlite3 -csv:                      %lld ms, %lld bytes\n",
                static_cast<long long>(shellBest),
                static_cast<long long>(QFileInfo(dir.filePath(QStringLiteral("shell.csv"))).size()));
    std::printf("  ratio engine / sqlite3: %.2f\n",
                shellBest > 0 ? double(engineBest) / double(shellBest) : 0.0);
    return 0;
}
