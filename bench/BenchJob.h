#pragma once

// The program itself running one scheduled job: a fresh program folder holding one due job, and
// the program started on it as a user starts it, timed until the job's output is there.

#include "BenchProcess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QString>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <thread>
#include <vector>

namespace Bench {

// The scheduled job. The program's heartbeat ticks first 6 seconds after start and runs the due
// job inside that tick; the tick writes the live-status page before it starts the job.
constexpr double kTimerMs = 6000;
constexpr int kJobTimeoutMs = 600000;
constexpr int kPollMs = 2;

inline bool writeFile(const QString& path, const QByteArray& bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush();
}

// A fresh program folder holding one job, due an hour ago, that runs the report; jobFields are
// the job's own schedule-file lines (its destination, location, format...) and settings the
// program's (its mail server...). The schedule is active and runs without asking at start.
inline bool makeJobHome(const QString& home, const QString& report, const QString& jobFields,
                        const QString& settings = QString())
{
    if (!QDir(home).removeRecursively() || !QDir().mkpath(home))
        return false;
    const QString due =
        QDateTime::currentDateTime().addSecs(-3600).toString(QStringLiteral("dd-MMM-yyyy HH:mm"));
    return writeFile(
        home + QStringLiteral("/Quilvex.XML"),
        QStringLiteral("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Schedule>\r\n"
                       "<Current_Version>\r\n<AutoRun>Set</AutoRun>\r\n"
                       "<Schedule_State>Active</Schedule_State>\r\n"
                       "<BackupDate>01-Jan-2099 00:00</BackupDate>\r\n"
                       "<BackupFrequency>Never</BackupFrequency>\r\n%1</Current_Version>\r\n"
                       "<Report_Schedule>\r\n<Report>\r\n<ReportID>1</ReportID>\r\n"
                       "<ReportName>Bench report</ReportName>\r\n<ReportFile>%2</ReportFile>\r\n"
                       "<ReportSchedule>Y</ReportSchedule>\r\n"
                       "<ReportFrequency>Day(s)</ReportFrequency>\r\n<FreqTimes>1</FreqTimes>\r\n"
                       "%3<NextRun>%4</NextRun>\r\n"
                       "</Report>\r\n</Report_Schedule>\r\n</Schedule>\r\n")
            .arg(settings, report.toHtmlEscaped(), jobFields, due)
            .toUtf8());
}

// The same with a disk job that writes the report in the format to the output file.
inline bool makeHome(const QString& home, const QString& report, const QString& output, const QString& format)
{
    return makeJobHome(home, report,
                       QStringLiteral("<ReportDest>D</ReportDest>\r\n<ReportLocation>%1</ReportLocation>\r\n"
                                      "<ReportFormat>%2</ReportFormat>\r\n")
                           .arg(output.toHtmlEscaped(), format));
}

// The tables a bench can read: the usual one, whose texts repeat (a region), or four columns
// of texts that never repeat, the worst case for a workbook's shared strings.
enum class Table { Mixed, DistinctTexts };

// The table asked for by --texts distinct among the arguments.
inline Table tableOf(int argc, char** argv)
{
    for (int i = 1; i + 1 < argc; ++i)
        if (QByteArray(argv[i]) == "--texts" && QByteArray(argv[i + 1]) == "distinct")
            return Table::DistinctTexts;
    return Table::Mixed;
}

// The sqlite3 shell run on the database with the script; true when it ran it without an error.
inline bool runSqlite(const QString& db, const QByteArray& script)
{
    QProcess process;
    process.start(QStringLiteral("sqlite3"), {db});
    process.write(script);
    process.closeWriteChannel();
    return process.waitForFinished(kJobTimeoutMs) && process.exitStatus() == QProcess::NormalExit &&
           process.exitCode() == 0;
}

// A report of one SQLite table: its title, the table, the fields' lines and 40 rows a page.
inline bool writeSqliteReport(const QString& path, const QString& db, const QString& title,
                              const QString& table, const QString& fields, const QString& parameters = {})
{
    return writeFile(path, QStringLiteral(R"(<?xml version="1.0" encoding="UTF-8"?>
<QuilvexReport version="2">
  <Title>%1</Title>
  <PaperOrientation>Portrait</PaperOrientation>
  <RowsPerPage>40</RowsPerPage>
  <Table name="%2" dll="odbc" location="%2">
    <Property name="Connection String">Driver=SQLite3;StepAPI=1</Property>
    <Property name="Database">%3</Property>
  </Table>
%5  <Query>
%4  </Query>
</QuilvexReport>
)")
                               .arg(title, table, db.toHtmlEscaped(), fields, parameters)
                               .toUtf8());
}

// A SQLite database of one table, Bench, of the rows given: a text name, a whole number, an
// amount, a date and a text region; or four texts, each a word and a number in hexadecimal
// distinct in its column (an odd multiplier modulo a power of two repeats no value).
inline bool makeTableDatabase(const QString& db, int rows, Table table = Table::Mixed)
{
    if (table == Table::DistinctTexts)
        return runSqlite(
            db,
            (QStringLiteral("CREATE TABLE Bench (Id INTEGER PRIMARY KEY, A TEXT, B TEXT, C TEXT, D TEXT);\n"
                            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < ") +
             QString::number(rows - 1) + // not by arg(): the hexadecimal formats hold "%01"
             QStringLiteral(")\nINSERT INTO Bench SELECT i,\n"
                            "  'Alpha ' || printf('%010X', (i * 2654435761) % 1099511627776),\n"
                            "  'Beta ' || printf('%010X', (i * 2246822519) % 1099511627776),\n"
                            "  'Gamma ' || printf('%012X', (i * 11400714819) % 281474976710656),\n"
                            "  'Delta ' || printf('%012X', (i * 3266489917) % 281474976710656) FROM n;\n"))
                .toUtf8());
    return runSqlite(
        db, QStringLiteral("CREATE TABLE Bench (Id INTEGER PRIMARY KEY, Name TEXT, Units INTEGER, "
                           "Amount REAL, Day DATE, Region TEXT);\n"
                           "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
                           "INSERT INTO Bench SELECT i, 'Customer ' || i, i % 977, i * 1.25,\n"
                           "  date('2020-01-01', '+' || (i % 2000) || ' days'),\n"
                           "  CASE i % 4 WHEN 0 THEN 'North' WHEN 1 THEN 'South' WHEN 2 THEN 'East' "
                           "ELSE 'West' END FROM n;\n")
                .arg(rows - 1)
                .toUtf8());
}

// The report of that table: its title, columns and 40 rows a page.
inline bool writeTableReport(const QString& path, const QString& db, Table table = Table::Mixed,
                             const QString& parameters = {})
{
    if (table == Table::DistinctTexts)
        return writeSqliteReport(
            path, db, QStringLiteral("Bench report"), QStringLiteral("Bench"),
            QStringLiteral(R"(    <Field name="A" heading="A" source="Bench.A" type="Text" width="18"/>
    <Field name="B" heading="B" source="Bench.B" type="Text" width="18"/>
    <Field name="C" heading="C" source="Bench.C" type="Text" width="18"/>
    <Field name="D" heading="D" source="Bench.D" type="Text" width="18"/>
)"),
            parameters);
    return writeSqliteReport(
        path, db, QStringLiteral("Bench report"), QStringLiteral("Bench"),
        QStringLiteral(R"(    <Field name="Name" heading="Name" source="Bench.Name" type="Text" width="16"/>
    <Field name="Units" heading="Units" source="Bench.Units" type="Integer" width="8"/>
    <Field name="Amount" heading="Amount" source="Bench.Amount" type="Number" width="12"/>
    <Field name="Day" heading="Day" source="Bench.Day" type="Date" width="11"/>
    <Field name="Region" heading="Region" source="Bench.Region" type="Text" width="10"/>
)"),
        parameters);
}

// A SQLite database of one table, Mixed, of nine columns: whole numbers, an amount, a date and
// texts, two of them too wide for their columns on the page (cut with an ellipsis there), one of
// those two repeating three texts, the other different on every row. cairo_table draws the same
// rows.
inline bool makeMixedTableDatabase(const QString& db, int rows)
{
    return runSqlite(
        db,
        QStringLiteral(
            "CREATE TABLE Mixed (Id INTEGER PRIMARY KEY, Name TEXT, Units INTEGER, Amount REAL, Day DATE, "
            "Region TEXT, Product TEXT, Note TEXT, Status TEXT);\n"
            "WITH RECURSIVE n(i) AS (SELECT 0 UNION ALL SELECT i + 1 FROM n WHERE i < %1)\n"
            "INSERT INTO Mixed SELECT i, 'Customer ' || i, i % 977, i * 1.25,\n"
            "  date('2020-01-01', '+' || (i % 2000) || ' days'),\n"
            "  CASE i % 4 WHEN 0 THEN 'North' WHEN 1 THEN 'South' WHEN 2 THEN 'East' ELSE 'West' END,\n"
            "  'Product ' || (i % 50),\n"
            "  'Order ' || i || ' went by road freight, was signed for at the gate and is filed with "
            "the monthly statement',\n"
            "  CASE i % 3 WHEN 0 THEN 'Awaiting the payment confirmation from the bank' WHEN 1 THEN "
            "'Paid in full and closed by the accounts team' ELSE 'Disputed: the customer asked for a "
            "credit note' END FROM n;\n")
            .arg(rows - 1)
            .toUtf8());
}

// The report of that table: its title, columns and 40 rows a page.
inline bool writeMixedTableReport(const QString& path, const QString& db)
{
    return writeSqliteReport(
        path, db, QStringLiteral("Mixed report"), QStringLiteral("Mixed"),
        QStringLiteral(R"(    <Field name="Id" heading="Id" source="Mixed.Id" type="Integer" width="8"/>
    <Field name="Name" heading="Name" source="Mixed.Name" type="Text" width="16"/>
    <Field name="Units" heading="Units" source="Mixed.Units" type="Integer" width="8"/>
    <Field name="Amount" heading="Amount" source="Mixed.Amount" type="Number" width="12"/>
    <Field name="Day" heading="Day" source="Mixed.Day" type="Date" width="11"/>
    <Field name="Region" heading="Region" source="Mixed.Region" type="Text" width="10"/>
    <Field name="Product" heading="Product" source="Mixed.Product" type="Text" width="12"/>
    <Field name="Note" heading="Note" source="Mixed.Note" type="Text" width="40"/>
    <Field name="Status" heading="Status" source="Mixed.Status" type="Text" width="30"/>
)"));
}

// The programs started from here keep their settings and runtime files under scratch.
inline void useOwnSettings(const QString& scratch)
{
    qputenv("XDG_CONFIG_HOME", QFile::encodeName(scratch + QStringLiteral("/config")));
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(scratch + QStringLiteral("/runtime")));
    QDir().mkpath(scratch + QStringLiteral("/runtime"));
    QFile::setPermissions(scratch + QStringLiteral("/runtime"),
                          QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

inline bool exists(const QString& path)
{
    return QFileInfo::exists(path);
}

struct JobRun
{
    Run run;           // from the program's start until the job's file is complete
    double tickMs = 0; // from the first tick (its live-status page) until then
};

// The program started on the folder, as a user starts it, under GNU time for its peak memory;
// stopped once done() holds.
inline JobRun runJob(const QByteArray& program, const QString& home, const QString& scratch,
                     const std::function<bool()>& done)
{
    JobRun job;
    qputenv("QUILVEX_HOME", QFile::encodeName(home));
    const QByteArray peakFile = QFile::encodeName(scratch) + "/job-peak.txt";
    const QByteArray errors = QFile::encodeName(scratch) + "/job-errors.txt";
    const bool measured = QFileInfo(QString::fromLatin1(kTimeProgram)).isExecutable();
    const std::vector<QByteArray> arguments = measuredCommand({program}, peakFile);
    std::vector<char*> argv = argvOf(arguments);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, errors.constData(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    const QString status = home + QStringLiteral("/Web/livestat.htm");
    pid_t pid = 0;
    const auto start = std::chrono::steady_clock::now();
    auto since = [&start] {
        return std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    };
    const bool started = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ) == 0;
    posix_spawn_file_actions_destroy(&actions);
    if (!started) {
        std::fprintf(stderr, "%s failed to start\n", argv[0]);
        return job;
    }
    double tickAt = 0;
    bool exited = false;
    int statusCode = 0;
    while (since() < kJobTimeoutMs) {
        if (tickAt == 0 && exists(status))
            tickAt = since();
        if (done()) {
            job.run.ms = since();
            job.run.ok = true;
            break;
        }
        if (waitpid(pid, &statusCode, WNOHANG) == pid) {
            exited = true;
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(kPollMs));
    }
    job.tickMs = job.run.ok && tickAt > 0 ? job.run.ms - tickAt : 0;
    if (!exited) {
        // The program runs on until stopped; under GNU time it is time's child, and time writes
        // the peak once it is gone.
        QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
        if (measured && children.open(QIODevice::ReadOnly)) {
            for (const QByteArray& child : children.readAll().simplified().split(' '))
                if (child.toInt() > 0)
                    kill(child.toInt(), SIGKILL);
        } else {
            kill(pid, SIGKILL);
        }
        waitpid(pid, &statusCode, 0);
    }
    QFile peak(QFile::decodeName(peakFile));
    if (measured && peak.open(QIODevice::ReadOnly))
        job.run.peakMb = peak.readAll().trimmed().split('\n').last().toDouble() / 1024.0;
    if (!job.run.ok)
        std::fprintf(stderr, "the scheduled job did not finish; see %s\n", errors.constData());
    return job;
}

} // namespace Bench
