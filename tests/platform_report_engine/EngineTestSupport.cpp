/*
 * Prepares a temporary copy of the sample reports and data for each engine test and loads the
 * sample SQL into the PostgreSQL test database once per test program. It points a report's tables,
 * and those of its subreports, at the backend under test, and runs readback.py to read exported
 * files back as JSON. SetUp copies the samples and closes pooled ODBC connections. open() then
 * opens a report from the copy and rewires its tables, while count() queries the backend through a
 * separate connection of its own. Every PostgreSQL setting comes from a QX_PG_* value read through
 * testEnv.
 */
#include "EngineTestSupport.h"

#include "PostgresTestServer.h"
#include "TestSupport.h"
#include "platform/report/DatabaseTable.h"
#include "platform/report/OdbcConnection.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/ReportObject.h"
#include "platform/report/ReportSection.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QProcess>

namespace {

// Set once the tables are found or loaded, so later tests in the same program skip the connection
// and the lock.
bool g_postgresLoaded = false;
const int kLoadLock = 42017; // advisory lock id of the sample tables' load

// The password is wrapped in braces so that a ";" inside it does not end the field in the ODBC
// connection string.
QString pgConnectionString(const QString& password, const QString& database)
{
    return QStringLiteral("Driver=%1;Server=%2;Port=%3;Database=%4;UID=%5;PWD={%6}")
        .arg(testEnv("QX_PG_DRIVER"), testEnv("QX_PG_HOST"), testEnv("QX_PG_PORT"), database,
             testEnv("QX_PG_USER"), password);
}

// Loads the sample SQL into the PostgreSQL test database once per test program.
void loadPostgres()
{
    if (g_postgresLoaded)
        return;
    OdbcConnection connection;
    QString error;
    ASSERT_TRUE(
        connection.open(pgConnectionString(testEnv("QX_PG_PASSWORD"), testEnv("QX_PG_DATABASE")), &error))
        << error.toStdString();
    QFile file(sampleFolder() + QStringLiteral("/Data/sample.sql"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    // Test programs run side by side: the first loads the tables, under a lock, and the others
    // find them there.
    statementRows(connection, QStringLiteral("SELECT pg_advisory_lock(%1)").arg(kLoadLock));
    const QList<QList<QVariant>> rows = statementRows(
        connection,
        QStringLiteral("SELECT COUNT(*) FROM information_schema.tables WHERE table_schema = 'public' "
                       "AND table_name IN ('Orders', 'Customers')"));
    // A count of 2 means Orders and Customers both exist because another test program loaded them,
    // so the lock is released and nothing is loaded again.
    if (rows.first().first().toInt() == 2) {
        statementRows(connection, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kLoadLock));
        g_postgresLoaded = true;
        return;
    }
    // Fewer than two tables means a missing or partial load, so both tables are dropped and the
    // whole script runs again.
    statementRows(connection, QStringLiteral("DROP TABLE IF EXISTS \"Orders\", \"Customers\""));
    QString script;
    // Whole-line "--" comments are removed before splitting, so their text can never become a
    // statement or part of one.
    for (const QString& line : QString::fromUtf8(file.readAll()).split(u'\n')) {
        if (!line.startsWith(QLatin1String("--")))
            script += line + u'\n';
    }
    // Statements are split on ";" at the end of a line, so a ";" inside a line stays in its
    // statement; pieces that are only blanks are skipped.
    for (const QString& statement : script.split(QStringLiteral(";\n"), Qt::SkipEmptyParts)) {
        if (!statement.trimmed().isEmpty())
            statementRows(connection, statement);
    }
    // Releasing the lock lets the test programs waiting on it go on and find both tables.
    statementRows(connection, QStringLiteral("SELECT pg_advisory_unlock(%1)").arg(kLoadLock));
    g_postgresLoaded = true;
}

// For PostgreSQL, adds connection properties to each of the report's database tables so that they
// reach the test server. For either backend it then recurses into every subreport object, so
// nested reports are rewired the same way.
void pointTables(Report& report, Backend backend, const QString& password)
{
    if (backend == Backend::PostgreSQL) {
        // Tables, sections and report objects are numbered from 1, so each loop runs up to the
        // count inclusive.
        for (int i = 1; i <= report.databaseTableCount(); ++i) {
            DatabaseTable& table = report.databaseTable(i);
            // Driver and port travel inside the connection-string property, while server,
            // database, user and password are separate properties.
            table.addConnectionProperty(
                QStringLiteral("Connection String"),
                QStringLiteral("Driver=%1;Port=%2").arg(testEnv("QX_PG_DRIVER"), testEnv("QX_PG_PORT")));
            table.addConnectionProperty(QStringLiteral("Server"), testEnv("QX_PG_HOST"));
            table.addConnectionProperty(QStringLiteral("Database"), testEnv("QX_PG_DATABASE"));
            table.addConnectionProperty(QStringLiteral("User ID"), testEnv("QX_PG_USER"));
            table.addConnectionProperty(QStringLiteral("Password"), password);
        }
    }
    for (int s = 1; s <= report.sectionCount(); ++s) {
        ReportSection& section = report.section(s);
        for (int o = 1; o <= section.reportObjectCount(); ++o) {
            if (section.reportObject(o).kind() == ReportObject::SubreportObject)
                pointTables(*section.reportObject(o).openSubreport(), backend, password);
        }
    }
}

} // namespace

std::string backendName(const ::testing::TestParamInfo<Backend>& info)
{
    // Gives each parameter its name in the test names; any value other than SQLite is named
    // PostgreSQL.
    return info.param == Backend::SQLite ? "SQLite" : "PostgreSQL";
}

// Runs readback.py from the source tree and parses its standard output as one JSON object. A
// non-zero exit adds a failure showing the script's stderr, but the function still returns
// whatever parsed, which is empty if the output was not an object.
QJsonObject readBack(const QStringList& arguments)
{
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral(QX_SOURCE_DIR) +
                             QStringLiteral("/tests/platform_report_engine/readback.py")} +
                     arguments);
    // Waits up to 30 seconds, and standard output is read only after that wait.
    python.waitForFinished(30000);
    const QByteArray out = python.readAllStandardOutput();
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    return QJsonDocument::fromJson(out).object();
}

void EngineTest::SetUp()
{
    // A PostgreSQL run is skipped, not failed, when the host or driver setting is empty; otherwise
    // the shared tables are loaded before any files are copied.
    if (GetParam() == Backend::PostgreSQL) {
        if (testEnv("QX_PG_HOST").isEmpty() || testEnv("QX_PG_DRIVER").isEmpty())
            GTEST_SKIP() << "PostgreSQL test server not started (QX_PG_HOST unset)";
        loadPostgres();
    }
    ASSERT_TRUE(m_dir.isValid());
    // Each test works on its own copies, so it can change reports and sample.db without touching
    // the samples.
    copyTree(sampleFolder() + QStringLiteral("/Reports"), m_dir.path() + QStringLiteral("/Reports"));
    copyTree(sampleFolder() + QStringLiteral("/Data"), m_dir.path() + QStringLiteral("/Data"));
    // Closing the pool before and after each test keeps a connection opened by one test from
    // serving the next, whose folder and backend may differ.
    OdbcPool::closeAll();
}

void EngineTest::TearDown()
{
    OdbcPool::closeAll();
}

QString EngineTest::reportPath(const QString& name) const
{
    return m_dir.path() + QStringLiteral("/Reports/") + name;
}

std::unique_ptr<Report> EngineTest::open(const QString& name)
{
    std::unique_ptr<Report> report = m_app.openReport(reportPath(name));
    // The password comes from the environment here; pointAtBackend takes it as a parameter so a
    // test can pass another one.
    pointAtBackend(*report, testEnv("QX_PG_PASSWORD"));
    return report;
}

void EngineTest::pointAtBackend(Report& report, const QString& password)
{
    pointTables(report, GetParam(), password);
}

QString EngineTest::directConnectionString() const
{
    if (GetParam() == Backend::PostgreSQL)
        return pgConnectionString(testEnv("QX_PG_PASSWORD"), testEnv("QX_PG_DATABASE"));
    // For SQLite this opens the copied sample.db in the test's folder; NoCreat=1 asks the SQLite
    // ODBC driver not to create a file that is missing.
    return QStringLiteral("Driver=SQLite3;Database=%1;NoCreat=1")
        .arg(m_dir.path() + QStringLiteral("/Data/sample.db"));
}

// Runs one query on a fresh connection and returns the first column of the first row as an int, or
// -1 when no rows come back. For example, a SELECT COUNT(*) query yields the count.
int EngineTest::count(const QString& sql) const
{
    OdbcConnection connection;
    QString error;
    EXPECT_TRUE(connection.open(directConnectionString(), &error)) << error.toStdString();
    const QList<QList<QVariant>> rows = statementRows(connection, sql);
    return rows.isEmpty() ? -1 : rows.first().first().toInt();
}

QString EngineTest::driverName() const
{
    // Always the ODBC driver name, whatever the backend.
    return QStringLiteral("odbc");
}

// Passes every file's arguments to one run of readback.py, with "--" between files, so {{a, x},
// {b}} becomes "a x -- b". With one file the script prints a single object, which is wrapped here
// so that callers always get one array entry per file.
QJsonArray readBackAll(const QList<QStringList>& files)
{
    QStringList arguments;
    for (const QStringList& file : files) {
        if (!arguments.isEmpty())
            arguments << QStringLiteral("--");
        arguments << file;
    }
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral(QX_SOURCE_DIR) +
                             QStringLiteral("/tests/platform_report_engine/readback.py")} +
                     arguments);
    python.waitForFinished(60000);
    EXPECT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
    const QJsonDocument document = QJsonDocument::fromJson(python.readAllStandardOutput());
    return files.size() == 1 ? QJsonArray{document.object()} : document.array();
}
