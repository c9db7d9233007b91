// Exports a 100,000-row report to CSV through the report engine (ODBC read and CSV writer) and
// side by side, in turn, lets two references write the same rows as CSV: a small C program with
// the best ODBC use (odbc_csv_floor: bound column arrays, the SQLite driver's step mode) and the
// sqlite3 shell. All three run as processes in the same conditions; prints min and median of
// paired runs of time and peak memory, and the ratios. The engine and the C floor also time their
// own work (from before the connection to the file closed and the connection gone), so the ratio
// of the export itself shows apart from the start of each program: a scheduled run happens in a
// program that has long started. Beside them the same rows as a scheduled job: the program itself
// (quilvexmanager, offscreen) started on a program folder holding one due job that writes them as
// CSV, timed from its start until the run is in the run log, less the 6-second timer, and from
// its first tick.
#include "BenchJob.h"
#include "BenchProcess.h"
#include "BenchSupport.h"

#include "platform/ProcessTuning.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <cstdio>
#include <vector>

namespace {

constexpr int kRows = 100000;
constexpr int kSmokeRows = 2000;

const char* const kReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuilvexReport version="2">
  <Title>Bench orders</Title>
  <Table name="Orders" dll="odbc" location="Orders">
    <Property name="Connection String">Driver=SQLite3;StepAPI=1</Property>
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

// --numeric: a table of whole numbers and doubles only.
const char* const kNumericReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuilvexReport version="2">
  <Title>Bench measures</Title>
  <Table name="Measures" dll="odbc" location="Measures">
    <Property name="Connection String">Driver=SQLite3;StepAPI=1</Property>
    <Property name="Database">bench.db</Property>
  </Table>
  <Query>
    <Field name="ID" source="Measures.ID" type="Integer"/>
    <Field name="Quantity" source="Measures.Quantity" type="Integer"/>
    <Field name="Price" source="Measures.Price" type="Number"/>
    <Field name="Amount" source="Measures.Amount" type="Number"/>
    <Field name="Ratio" source="Measures.Ratio" type="Number"/>
    <Field name="Stock" source="Measures.Stock" type="Integer"/>
    <Sort field="Measures.ID"/>
  </Query>
</QuilvexReport>
)";

// The floor's queries ask SQLite for each REAL as the engine's query does (18 significant
// digits, which read back as the same double, and a zero with the sign atan2 sees), so both
// write the same bytes.
QByteArray exactReal(const char* column)
{
    return QByteArray("CASE WHEN typeof(%1) <> 'real' THEN %1 WHEN abs(%1) < 9e999 AND %1 <> 0 THEN "
                      "printf('%!.18g', %1) WHEN %1 = 0 THEN CASE WHEN atan2(%1, -1.0) < 0 THEN '-0.0' "
                      "ELSE '0.0' END WHEN %1 > 0 THEN '1e999' ELSE '-1e999' END AS %1")
        .replace("%1", column);
}

QByteArray numericFloorQuery()
{
    return "SELECT ID, Quantity, " + exactReal("Price") + ", " + exactReal("Amount") + ", " +
           exactReal("Ratio") + ", Stock FROM Measures ORDER BY ID";
}

// The text table's amounts too: the engine reads every Number field's REALs in 18 digits.
QByteArray textFloorQuery()
{
    return "SELECT OrderID, OrderDate, Customer, " + exactReal("Amount") +
           ", Status FROM Orders ORDER BY OrderID";
}

// The shell writes SQLite's own 15-digit texts of the doubles.
const char* const kNumericShellQuery =
    "SELECT ID, Quantity, Price, Amount, Ratio, Stock FROM Measures ORDER BY ID";

using Bench::JobRun;
using Bench::Run;
using Bench::spawn;

// The engine's side, in a child process of its own: open, then read and export, as a scheduled
// run to a disk file does.
int engineChild(const QString& reportPath, const QString& csvPath)
{
    QElapsedTimer work;
    work.start();
    ReportApplication engine;
    std::unique_ptr<Report> opened = engine.openReport(reportPath);
    opened->exportOptions().formatType = ExportOptions::CharSeparated;
    opened->exportOptions().diskFileName = csvPath;
    opened->readAndExport(false);
    OdbcPool::closeAll();
    std::printf("work ms: %.3f\n", double(work.nsecsElapsed()) / 1e6);
    return opened->printingStatus().recordCount > 0 ? 0 : 1;
}

// The "work ms: N" line a side printed into its output file.
double workMs(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return 0;
    for (const QByteArray& line : file.readAll().split('\n')) {
        if (line.startsWith("work ms: "))
            return line.mid(9).trimmed().toDouble();
    }
    return 0;
}

bool makeDatabase(const QString& db, int rows, bool numeric)
{
    const QString numbers = QStringLiteral(
        "CREATE TABLE Measures (ID INTEGER PRIMARY KEY, Quantity INTEGER, Price REAL, Amount REAL, "
        "Ratio REAL, Stock INTEGER);\n"
        "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
        "INSERT INTO Measures SELECT i, i % 1000, round((i % 10000) * 1.37, 2), (i % 7919) * 0.1,\n"
        "  i / 7.0, (i * 7919) % 100003 - 50000 FROM n;\n");
    const QString orders =
        QStringLiteral("CREATE TABLE Orders (OrderID INTEGER PRIMARY KEY, OrderDate DATE, Customer TEXT, "
                       "Amount NUMERIC, Status TEXT);\n"
                       "WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                       "INSERT INTO Orders SELECT i, date('2026-01-01', '+' || (i % 365) || ' days'),\n"
                       "  'Customer \"' || (i % 977) || '\", Ltd', round((i % 10000) * 1.37, 2),\n"
                       "  CASE i % 3 WHEN 0 THEN 'Open' WHEN 1 THEN 'Shipped' ELSE 'Cancelled' END "
                       "FROM n;\n");
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {db});
    process.write((numeric ? numbers : orders).arg(rows).toUtf8());
    process.closeWriteChannel();
    return process.waitForFinished(600000) && process.exitCode() == 0;
}

} // namespace

int main(int argc, char** argv)
{
    ProcessTuning::apply(); // as the program sets its process
    if (argc == 4 && QByteArray(argv[1]) == "--engine-child") {
        QCoreApplication app(argc, argv);
        return engineChild(QString::fromLocal8Bit(argv[2]), QString::fromLocal8Bit(argv[3]));
    }
    QCoreApplication app(argc, argv);
    const bool smoke = Bench::smoke(argc, argv);
    const int rounds = Bench::rounds(argc, argv);
    const int rows = smoke ? kSmokeRows : kRows;
    const bool numeric = QCoreApplication::arguments().contains(QStringLiteral("--numeric"));
    const char* const kReport = numeric ? kNumericReport : ::kReport;
    const QByteArray query = numeric ? numericFloorQuery() : textFloorQuery();
    QTemporaryDir dir;
    const QString db = dir.filePath(QStringLiteral("bench.db"));
    if (!makeDatabase(db, rows, numeric))
        return 1;
    const QString reportPath = dir.filePath(QStringLiteral("bench.rpt"));
    QFile report(reportPath);
    if (!report.open(QIODevice::WriteOnly) || report.write(kReport) < 0)
        return 1;
    report.close();

    // The scheduled job's program and its report, reading the same database.
    QString program = qEnvironmentVariable("QX_BENCH_PROGRAM");
    if (program.isEmpty())
        program = QCoreApplication::applicationDirPath() + QStringLiteral("/../src/quilvexmanager");
    const QString home = dir.filePath(QStringLiteral("home"));
    const QString jobReport = dir.filePath(QStringLiteral("job.rpt"));
    const QString jobCsv = dir.filePath(QStringLiteral("job.csv"));
    const QString jobLog = home + QStringLiteral("/QuilvexLog.XML");
    qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(dir.filePath(QStringLiteral("config"))));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(dir.filePath(QStringLiteral("runtime"))));
    QDir().mkpath(dir.filePath(QStringLiteral("runtime")));
    QFile::setPermissions(dir.filePath(QStringLiteral("runtime")),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    const bool jobs = QFileInfo(program).isExecutable() &&
                      Bench::writeFile(jobReport, QString::fromUtf8(kReport)
                                                      .replace(QStringLiteral(">bench.db<"),
                                                               u'>' + db.toHtmlEscaped() + u'<')
                                                      .toUtf8());
    const QByteArray programPath = QFile::encodeName(QFileInfo(program).canonicalFilePath());
    // The job is done once its run is in the run log (the file alone could still be written).
    auto csvJob = [&] {
        QFile::remove(jobCsv);
        if (!Bench::makeHome(home, jobReport, jobCsv, QStringLiteral("CSV File")))
            return JobRun();
        return Bench::runJob(programPath, home, dir.path(), [&] {
            QFile log(jobLog);
            return Bench::exists(jobCsv) && log.open(QIODevice::ReadOnly) &&
                   log.readAll().contains("<LogReportID>1<");
        });
    };
    if (!jobs)
        std::printf("quilvexmanager (%s) missing: no scheduled-job runs\n", qPrintable(program));

    QString floor = qEnvironmentVariable("QX_BENCH_FLOOR");
    if (floor.isEmpty())
        floor = QCoreApplication::applicationDirPath() + QStringLiteral("/odbc_csv_floor");
    const QByteArray self = QFile::encodeName(QCoreApplication::applicationFilePath());
    const QString engineCsv = dir.filePath(QStringLiteral("engine.csv"));
    const QString floorCsv = dir.filePath(QStringLiteral("floor.csv"));
    const QString shellCsv = dir.filePath(QStringLiteral("shell.csv"));
    const std::vector<QByteArray> engineRun = {self, "--engine-child", QFile::encodeName(reportPath),
                                               QFile::encodeName(engineCsv)};
    const std::vector<QByteArray> floorRun = {
        QFile::encodeName(floor), "Driver=SQLite3;Database=" + QFile::encodeName(db) + ";StepAPI=1", query,
        QFile::encodeName(floorCsv), numeric ? "3,4,5" : "4"};
    // The shell writes SQLite's own 15-digit texts of the doubles.
    const std::vector<QByteArray> shellRun = {"sqlite3", "-csv", "-header", QFile::encodeName(db),
                                              numeric ? kNumericShellQuery : kQuery};

    Bench::pinToOneProcessor();
    Bench::printLoad();
    const QString engineOut = dir.filePath(QStringLiteral("engine.out"));
    const QString floorOut = dir.filePath(QStringLiteral("floor.out"));
    std::vector<double> engineMs, floorMs, shellMs, engineMb, floorMb, shellMb, toFloor, toShell, memToFloor;
    std::vector<double> engineWork, floorWork, workToFloor, floorToShell;
    std::vector<double> jobLessTimer, jobTick, jobMb, jobToFloor, jobTickToFloor;
    bool ok = true;
    for (int round = 0; round < rounds; ++round) {
        const Run e = spawn(engineRun, engineOut, dir.path());
        const Run f = spawn(floorRun, floorOut, dir.path());
        const Run s = spawn(shellRun, shellCsv, dir.path());
        engineWork.push_back(workMs(engineOut));
        floorWork.push_back(workMs(floorOut));
        workToFloor.push_back(floorWork.back() > 0 ? engineWork.back() / floorWork.back() : 0);
        ok = ok && e.ok && f.ok && s.ok;
        engineMs.push_back(e.ms);
        floorMs.push_back(f.ms);
        shellMs.push_back(s.ms);
        engineMb.push_back(e.peakMb);
        floorMb.push_back(f.peakMb);
        shellMb.push_back(s.peakMb);
        toFloor.push_back(f.ms > 0 ? e.ms / f.ms : 0);
        toShell.push_back(s.ms > 0 ? e.ms / s.ms : 0);
        floorToShell.push_back(s.ms > 0 ? f.ms / s.ms : 0);
        memToFloor.push_back(f.peakMb > 0 ? e.peakMb / f.peakMb : 0);
        if (jobs) {
            const JobRun j = csvJob();
            ok = ok && j.run.ok;
            jobLessTimer.push_back(j.run.ms - Bench::kTimerMs);
            jobTick.push_back(j.tickMs);
            jobMb.push_back(j.run.peakMb);
            jobToFloor.push_back(f.ms > 0 ? (j.run.ms - Bench::kTimerMs) / f.ms : 0);
            jobTickToFloor.push_back(f.ms > 0 ? j.tickMs / f.ms : 0);
        }
    }
    const auto line = Bench::printLine;
    std::printf("CSV export of %d rows (%s), %d paired runs taken in turn\n", rows,
                numeric ? "whole numbers and doubles" : "two text columns among five", rounds);
    line("report engine, whole process", engineMs, "ms");
    line("C floor, whole process", floorMs, "ms");
    line("sqlite3 -csv, whole process", shellMs, "ms");
    line("report engine, export alone", engineWork, "ms");
    line("C floor, export alone", floorWork, "ms");
    line("report engine peak memory", engineMb, "MB");
    line("C floor peak memory", floorMb, "MB");
    line("sqlite3 peak memory", shellMb, "MB");
    line("ratio engine / C floor, export alone", workToFloor, "(goal 1.15)");
    line("ratio engine / C floor, whole process", toFloor, "");
    line("ratio engine / sqlite3, whole process", toShell, "(goal 1.6)");
    line("ratio C floor / sqlite3, whole process", floorToShell, "(what ODBC itself costs)");
    line("memory engine / C floor", memToFloor, "(goal 2)");
    if (jobs) {
        std::printf("CSV as a scheduled job: the program started on a folder with one due job\n");
        line("start until the run is logged, less 6 s", jobLessTimer, "ms");
        line("  from the first tick", jobTick, "ms");
        line("scheduled job peak memory", jobMb, "MB");
        line("ratio job less timer / C floor process", jobToFloor, "(goal 1.15)");
        line("ratio job from tick / C floor process", jobTickToFloor, "(goal 1.15)");
    }
    std::printf("  sizes: engine %lld, floor %lld, sqlite3 %lld, scheduled job %lld bytes\n",
                qlonglong(QFileInfo(engineCsv).size()), qlonglong(QFileInfo(floorCsv).size()),
                qlonglong(QFileInfo(shellCsv).size()), qlonglong(QFileInfo(jobCsv).size()));
    // A path on the command line keeps the engine's file, to compare the bytes across changes.
    if (argc > 1 && !smoke && argv[1][0] != '-') {
        QFile::remove(QString::fromLocal8Bit(argv[1]));
        QFile::copy(engineCsv, QString::fromLocal8Bit(argv[1]));
    }
    return ok ? 0 : 1;
}
