// The operations the scheduler calls on the report engine, against SQLite and PostgreSQL.
#include "EngineTestSupport.h"

#include "PostgresTestServer.h"
#include "ServerSpools.h"
#include "TestSupport.h"

#include "platform/report/DatabaseTable.h"
#include "platform/report/OdbcConnection.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/ParameterField.h"
#include "platform/report/ReportError.h"
#include "platform/report/ReportObject.h"
#include "platform/report/ReportSection.h"

#include <QCoreApplication>
#include <QDate>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QThread>
#include <QTime>
#include <QJsonArray>
#include <QFile>
#include <QSet>

#include <algorithm>
#include <clocale>
#include <limits>
#include <string>

namespace {

// Report files looked up by name through the fixture's open() and reportPath(). The tests below
// expect OrdersByRegion to have two tables and three parameters, OrdersByStatus a Status parameter
// and a landscape layout, and CustomerOrders a subreport.
const QString kByRegion = QStringLiteral("OrdersByRegion.rpt");
const QString kByStatus = QStringLiteral("OrdersByStatus.rpt");
const QString kWithSubreport = QStringLiteral("CustomerOrders.rpt");
// Row count of the sample Orders table. Tests that feed odd values or table locations check it
// afterwards to show that every order is still there.
const int kSampleOrders = 60;
// Upper bound, in milliseconds, on polling a print job's progress. After 30 seconds the loop gives
// up, and the test checks whatever state the job reached.
const int kPrintWaitMs = 30000;

// Runs the process in another locale (nullptr: the one it has) while it lives, in the
// environment too, where a driver looks when the process's locale names no code set. Connections
// are made anew on both sides, as a driver learns the locale when it connects.
class LocaleScope
{
public:
    // Captures LC_ALL, whether it was set at all, and the current C locale before anything
    // changes. Pooled connections are closed first, so none opened under the old locale is reused.
    // A null name leaves both the environment and the locale untouched.
    explicit LocaleScope(const char* name)
        : m_had(qEnvironmentVariableIsSet("LC_ALL")), m_env(qgetenv("LC_ALL")),
          m_locale(std::setlocale(LC_ALL, nullptr))
    {
        OdbcPool::closeAll();
        if (name) {
            qputenv("LC_ALL", name);
            // Both the variable and the process locale change, since the class comment says a
            // driver may read either one.
            std::setlocale(LC_ALL, name);
        }
    }
    // Closes the connections opened under the temporary locale, then restores LC_ALL exactly: the
    // saved value if one existed, otherwise removed. Last, it reapplies the saved C locale.
    ~LocaleScope()
    {
        OdbcPool::closeAll();
        if (m_had)
            qputenv("LC_ALL", m_env);
        else
            qunsetenv("LC_ALL");
        std::setlocale(LC_ALL, m_locale.c_str());
    }

private:
    // Tells an unset LC_ALL apart from one set to an empty value, so the destructor can unset it
    // instead of writing an empty string.
    bool m_had;
    QByteArray m_env;
    // Copied into a std::string because the string setlocale returns may be overwritten by the
    // next setlocale call, including the one in the constructor.
    std::string m_locale;
};

// Parameter fields are numbered from 1 to parameterFieldCount(). Returns the first whose name
// matches exactly; if none does, it throws std::runtime_error, which gtest reports as a failure of
// the calling test.
ParameterField& field(Report& report, const QString& name)
{
    for (int i = 1; i <= report.parameterFieldCount(); ++i) {
        if (report.parameterField(i).name() == name)
            return report.parameterField(i);
    }
    throw std::runtime_error("no parameter " + name.toStdString());
}

// Walks sections and then their objects, both numbered from 1, and opens the subreport of the
// first SubreportObject in that order. Returns nullptr when the report has none.
Report* firstSubreport(Report& report)
{
    for (int s = 1; s <= report.sectionCount(); ++s) {
        for (int o = 1; o <= report.section(s).reportObjectCount(); ++o) {
            if (report.section(s).reportObject(o).kind() == ReportObject::SubreportObject)
                return report.section(s).reportObject(o).openSubreport();
        }
    }
    return nullptr;
}

// A report over a table of the test's own, with typed fields over columns that hold texts.
const char* const kOwnTableReport = R"(<?xml version="1.0" encoding="UTF-8"?>
<QuilvexReport version="2">
  <Title>Own table</Title>
  <Table name="T" dll="odbc" location="%1">
    <Property name="Connection String">Driver=SQLite3</Property>
    <Property name="Database">%2</Property>
  </Table>
  <Query>
    <Field name="Id" source="T.Id" type="Integer"/>
    <Field name="Amount" source="T.Amount" type="Number"/>
    <Field name="Day" source="T.Day" type="Date"/>
    <Field name="Note" source="T.Note" type="Text"/>
    <Sort field="T.Id"/>
  </Query>
</QuilvexReport>
)";

} // namespace

// Makes the table (Id, Amount, Day, Note: the last three texts) with rows numbered 1 to
// generated, then the extra rows, and a report over it; the table goes at the end of the test.
class OwnTable
{
public:
    // The table name carries the process id, so runs in separate processes don't share a table.
    // Amount and Day are VARCHAR, so the report's Number and Date fields must convert texts.
    // Failures here are EXPECTs, so construction carries on and the test's own checks then fail.
    OwnTable(const QString& connectionString, const QString& folder, const QString& sqliteFile, int generated,
             const QStringList& extraRows)
        : m_name(QStringLiteral("Own%1").arg(QCoreApplication::applicationPid()))
    {
        QString error;
        EXPECT_TRUE(m_connection.open(connectionString, &error)) << error.toStdString();
        // Dropping first removes a table left behind by a run that ended before its destructor
        // ran.
        run(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(m_name));
        run(QStringLiteral(
                "CREATE TABLE \"%1\" (\"Id\" INTEGER, \"Amount\" VARCHAR(400), \"Day\" VARCHAR(40), "
                "\"Note\" VARCHAR(400))")
                .arg(m_name));
        // The recursive query numbers rows from 1 to generated. For row i, Amount is i*3 followed
        // by ".25" (i = 1 gives "3.25"), Day is 2026-03-14 and Note is Row i, "quoted". WITH
        // RECURSIVE, CAST and || are accepted by both SQLite and PostgreSQL.
        run(QStringLiteral(
                "INSERT INTO \"%1\" WITH RECURSIVE n(i) AS (SELECT 1 UNION ALL SELECT i + 1 FROM n "
                "WHERE i < %2) SELECT i, CAST(i * 3 AS VARCHAR(40)) || '.25', '2026-03-14', "
                "'Row ' || CAST(i AS VARCHAR(40)) || ', \"quoted\"' FROM n")
                .arg(m_name)
                .arg(generated));
        // Each extra row is a literal SQL values list spliced into the statement, so its Id and
        // its quoting are up to the caller. These rows follow the generated ones.
        for (const QString& row : extraRows)
            run(QStringLiteral("INSERT INTO \"%1\" VALUES (%2)").arg(m_name, row));
        // In the written report, %1 becomes the table's location and %2 the Database property.
        m_report = folder + QStringLiteral("/Own.rpt");
        QFile file(m_report);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QString::fromUtf8(kOwnTableReport).arg(m_name, sqliteFile).toUtf8());
    }
    // Pooled connections are closed before the drop, so no report connection is still open on the
    // table. The drop itself goes through the object's own connection.
    ~OwnTable()
    {
        OdbcPool::closeAll();
        run(QStringLiteral("DROP TABLE IF EXISTS \"%1\"").arg(m_name));
    }
    QString reportPath() const { return m_report; }

private:
    // Any rows statementRows returns are discarded; only the statement's effect matters here.
    void run(const QString& sql) { statementRows(m_connection, sql); }
    QString m_name;
    QString m_report;
    OdbcConnection m_connection;
};

// Checks the report's object model without reading any data: title, tables, parameter metadata and
// current values, and subreports.
TEST_P(EngineTest, OpensAReportAndDescribesItsObjects)
{
    auto report = open(kByRegion);
    // application() hands back the fixture's own application object.
    EXPECT_EQ(report->application(), &m_app);
    EXPECT_EQ(report->title(), "Orders by region");
    // A report file opened fresh carries no saved rows.
    EXPECT_FALSE(report->hasSavedData());
    ASSERT_EQ(report->databaseTableCount(), 2);
    DatabaseTable& orders = report->databaseTable(1);
    EXPECT_EQ(orders.name(), "Orders");
    EXPECT_EQ(orders.dllName(), "odbc");
    EXPECT_EQ(orders.location(), "Orders");
    // findConnectionProperty returns a pointer, and nullptr for an unknown name rather than
    // throwing.
    ASSERT_NE(orders.findConnectionProperty("Database"), nullptr);
    EXPECT_EQ(orders.findConnectionProperty("Nothing"), nullptr);

    struct Expected
    {
        const char* name;
        int type;
        bool multiple;
        const char* prompt;
    };
    // The expected parameters in file order. formulaName wraps the name as {?Name}, so Region
    // gives "{?Region}".
    const Expected expected[] = {{"FromDate", ParameterField::Date, false, "First order date"},
                                 {"ToDate", ParameterField::Date, false, "Last order date"},
                                 {"Region", ParameterField::Text, true, "Regions to show"}};
    ASSERT_EQ(report->parameterFieldCount(), 3);
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(expected[i].name);
        ParameterField& parameter = report->parameterField(i + 1);
        EXPECT_EQ(parameter.name(), expected[i].name);
        EXPECT_EQ(parameter.formulaName(), QStringLiteral("{?%1}").arg(expected[i].name));
        EXPECT_EQ(parameter.valueType(), expected[i].type);
        EXPECT_EQ(parameter.enableMultipleValues(), expected[i].multiple);
        EXPECT_EQ(parameter.prompt(), expected[i].prompt);
    }
    // Region allows several values: added values keep their order (index 1 is the second, "East"),
    // and clearCurrentValues empties the list.
    ParameterField& region = report->parameterField(3);
    region.addCurrentValue(QStringLiteral("North"));
    region.addCurrentValue(QStringLiteral("East"));
    EXPECT_EQ(region.numberOfCurrentValues(), 2);
    EXPECT_EQ(region.currentValues().at(1).toString(), "East");
    region.clearCurrentValues();
    EXPECT_EQ(region.numberOfCurrentValues(), 0);
    // An index past parameterFieldCount throws QxError.
    EXPECT_THROW(report->parameterField(4), QxError);
    // OrdersByRegion is expected to define exactly one alert.
    EXPECT_EQ(report->alerts().size(), 1);

    auto withSubreport = open(kWithSubreport);
    Report* subreport = firstSubreport(*withSubreport);
    ASSERT_NE(subreport, nullptr);
    EXPECT_EQ(subreport->filePath(), withSubreport->filePath()); // its main report's file
    EXPECT_EQ(subreport->title(), "Orders of 1,000 or more");
    EXPECT_EQ(subreport->databaseTableCount(), 1);
    EXPECT_EQ(subreport->parameterFieldCount(), 1);
    // Object 1 of section 1 is a text object. Calling openSubreport on it throws, and
    // errorNumberOf extracts the NotASubreport number.
    EXPECT_EQ(withSubreport->section(1).reportObject(1).kind(), ReportObject::TextObject);
    EXPECT_EQ(errorNumberOf([&] { withSubreport->section(1).reportObject(1).openSubreport(); }),
              ReportError::NotASubreport);
}

// testConnectivity answers with a bool rather than throwing, and must really log on, not just
// check the settings.
TEST_P(EngineTest, ConnectivityTestReallyConnects)
{
    auto report = open(kByStatus);
    EXPECT_TRUE(report->databaseTable(1).testConnectivity());

    // Only PostgreSQL has a password to get wrong, so this part runs for that backend alone.
    if (GetParam() == Backend::PostgreSQL) {
        auto wrongPassword = m_app.openReport(reportPath(kByStatus));
        // With a wrong password, testConnectivity returns false and readRecords throws LogonFailed
        // with a non-empty reason.
        pointAtBackend(*wrongPassword, QStringLiteral("not-the-password"));
        EXPECT_FALSE(wrongPassword->databaseTable(1).testConnectivity());
        QString reason;
        EXPECT_EQ(errorNumberOf([&] { wrongPassword->readRecords(); }, &reason), ReportError::LogonFailed);
        EXPECT_FALSE(reason.isEmpty());
    }

    auto missing = open(kByStatus);
    // The SQLite name is relative to the report folder, so it resolves to Data/missing.db under
    // the test folder, which is the path checked afterwards.
    const QString missingName = GetParam() == Backend::PostgreSQL ? QStringLiteral("no_such_database")
                                                                  : QStringLiteral("../Data/missing.db");
    missing->databaseTable(1).findConnectionProperty("Database")->setValue(missingName);
    EXPECT_FALSE(missing->databaseTable(1).testConnectivity());
    EXPECT_FALSE(QFile::exists(m_dir.path() + "/Data/missing.db")); // no empty database made
}

// Both ends of the date range are inclusive, and Region's two values act as a list, either one
// matching.
TEST_P(EngineTest, ReadsTheRowsOfADateRangeAndSeveralValues)
{
    auto report = open(kByRegion);
    field(*report, "FromDate").addCurrentValue(QDate(2026, 1, 15));
    field(*report, "ToDate").addCurrentValue(QDate(2026, 2, 28));
    field(*report, "Region").addCurrentValue(QStringLiteral("North"));
    field(*report, "Region").addCurrentValue(QStringLiteral("East"));
    report->readRecords();

    // The expected count comes from the database with the same conditions, so the test doesn't
    // depend on the exact sample rows. ASSERT_GT keeps it from passing on an empty result.
    const int expected = count(QStringLiteral(
        "SELECT COUNT(*) FROM \"Orders\" o JOIN \"Customers\" c ON o.\"CustomerID\" = c.\"CustomerID\" "
        "WHERE o.\"OrderDate\" >= '2026-01-15' AND o.\"OrderDate\" <= '2026-02-28' "
        "AND c.\"Region\" IN ('North', 'East')"));
    ASSERT_GT(expected, 0);
    const ReportTable& data = report->data();
    ASSERT_EQ(data.rows.size(), expected);
    // Column 1 is the order date, column 3 the region and column 4 a number read as a double.
    for (const QVariantList& row : data.rows) {
        EXPECT_GE(row.at(1).toDate(), QDate(2026, 1, 15));
        EXPECT_LE(row.at(1).toDate(), QDate(2026, 2, 28));
        EXPECT_TRUE(row.at(3) == "North" || row.at(3) == "East") << row.at(3).toString().toStdString();
        EXPECT_EQ(row.at(4).typeId(), QMetaType::Double);
    }
    const PrintingStatus status = report->printingStatus();
    EXPECT_EQ(status.recordCount, expected);
    // Twenty rows per page, rounded up: 23 rows give (23 + 19) / 20 = 2 pages. readRecords alone
    // starts no print, so progress stays NotStarted.
    EXPECT_EQ(status.pageCount, (expected + 19) / 20);
    EXPECT_EQ(status.progress, PrintingStatus::NotStarted);
}

TEST_P(EngineTest, ParameterValuesReachTheDatabaseAsValues)
{
    struct Case
    {
        const char* name;
        QString value;
        int rows;
    };
    // Values with quotes, comment marks or double quotes must match no row, which holds only if
    // each reaches the database as one whole value. A rows of -1 means the count is taken from the
    // database instead.
    const Case cases[] = {
        {"quote trick", QStringLiteral("x' OR '1'='1"), 0},
        {"comment trick", QStringLiteral("Open'; --"), 0},
        {"double quote", QStringLiteral("Open\" OR \"1\"=\"1"), 0},
        {"plain value", QStringLiteral("Cancelled"), -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto report = open(kByStatus);
        field(*report, "Status").addCurrentValue(c.value);
        report->readRecords();
        const int expected =
            c.rows >= 0 ? c.rows : count("SELECT COUNT(*) FROM \"Orders\" WHERE \"Status\" = 'Cancelled'");
        EXPECT_EQ(report->printingStatus().recordCount, expected);
    }
    // After all the odd values, Orders still holds every sample row.
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Orders\""), kSampleOrders);
}

TEST_P(EngineTest, WholeNumberParametersReachTheDatabaseExactly)
{
    // Whole numbers a double cannot hold: bound as doubles, 2^53 + 1 would match 2^53.
    constexpr qlonglong k2To53 = qlonglong(1) << 53;
    constexpr qlonglong kLeast = std::numeric_limits<qlonglong>::min();
    constexpr qlonglong kMost = std::numeric_limits<qlonglong>::max();
    // The table name carries the process id and is left unquoted, both in creation and in every
    // query.
    const QString name = QStringLiteral("Big%1").arg(QCoreApplication::applicationPid());
    OdbcConnection connection;
    QString error;
    ASSERT_TRUE(connection.open(directConnectionString(), &error)) << error.toStdString();
    statementRows(connection, QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
    statementRows(connection, QStringLiteral("CREATE TABLE %1 (V BIGINT)").arg(name));
    // Five rows: 2^53, 2^53 + 1, the smallest qlonglong, and the largest and the one below it.
    for (const qlonglong value : {k2To53, k2To53 + 1, kLeast, kMost - 1, kMost})
        statementRows(connection, QStringLiteral("INSERT INTO %1 VALUES (%2)").arg(name).arg(value));
    struct Case
    {
        const char* condition;
        QVariant value;
        QList<qlonglong> kept;
    };
    // Each case gives the comparison, the bound value and the values expected back in ascending
    // order. For example, as a double, kLeast + 1 would round to kLeast, and "<" would keep
    // nothing. The last case binds a plain int, 7, which matches no row.
    const Case cases[] = {
        {"=", qlonglong(k2To53 + 1), {k2To53 + 1}},
        {"=", k2To53, {k2To53}},
        {">", k2To53, {k2To53 + 1, kMost - 1, kMost}},
        {"<", kLeast + 1, {kLeast}},
        {">=", kMost, {kMost}},
        {"=", int(7), {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " " + c.value.toString().toStdString());
        // The last list gives the result column's type, so V comes back as a 64-bit integer rather
        // than a double.
        const QList<QList<QVariant>> rows = statementRows(
            connection, QStringLiteral("SELECT V FROM %1 WHERE V %2 ? ORDER BY V").arg(name, c.condition),
            {c.value}, {QMetaType::LongLong});
        QList<qlonglong> kept;
        for (const QList<QVariant>& row : rows)
            kept << row.at(0).toLongLong();
        EXPECT_EQ(kept, c.kept);
    }
    statementRows(connection, QStringLiteral("DROP TABLE %1").arg(name));
}

// Times and date-times are bound with their milliseconds: cut to whole seconds, .500 would
// match .123 as well as .678.
TEST_P(EngineTest, TimeParametersReachTheDatabaseWithTheirMilliseconds)
{
    const QString name = QStringLiteral("Stamps%1").arg(QCoreApplication::applicationPid());
    OdbcConnection connection;
    QString error;
    ASSERT_TRUE(connection.open(directConnectionString(), &error)) << error.toStdString();
    statementRows(connection, QStringLiteral("DROP TABLE IF EXISTS %1").arg(name));
    statementRows(connection, QStringLiteral("CREATE TABLE %1 (A TIMESTAMP, T TIME)").arg(name));
    // Two rows: the first holds .123 in both columns, the second .678.
    for (const char* fraction : {"123", "678"})
        statementRows(connection,
                      QStringLiteral("INSERT INTO %1 VALUES ('2026-01-02 03:04:05.%2', '09:30:00.%2')")
                          .arg(name, QLatin1String(fraction)));
    struct Case
    {
        const char* condition;
        QVariant value;
        qlonglong count;
    };
    const QDate day(2026, 1, 2);
    // Against .123 and .678: "> .500" keeps only .678, "= .123" matches one row, and "> whole
    // second" keeps both. The TIME column is checked the same way.
    const Case cases[] = {
        {"A > ?", QDateTime(day, QTime(3, 4, 5, 500)), 1},
        {"A = ?", QDateTime(day, QTime(3, 4, 5, 123)), 1},
        {"A > ?", QDateTime(day, QTime(3, 4, 5)), 2},
        {"T > ?", QTime(9, 30, 0, 500), 1},
        {"T = ?", QTime(9, 30, 0, 678), 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.condition) + " " + c.value.toString().toStdString());
        const QList<QList<QVariant>> rows = statementRows(
            connection,
            QStringLiteral("SELECT COUNT(*) FROM %1 WHERE %2").arg(name, QLatin1String(c.condition)),
            {c.value}, {QMetaType::LongLong});
        ASSERT_EQ(rows.size(), 1);
        EXPECT_EQ(rows.at(0).at(0).toLongLong(), c.count);
    }
    statementRows(connection, QStringLiteral("DROP TABLE %1").arg(name));
}

TEST_P(EngineTest, ARewrittenTableLocationIsOneQuotedName)
{
    // Each location tries to end the table name and add a second statement.
    const QString locations[] = {QStringLiteral("Orders; DROP TABLE Orders"),
                                 QStringLiteral("Orders\"; DROP TABLE \"Orders"),
                                 QStringLiteral("Orders` ; DROP TABLE Orders")};
    for (const QString& location : locations) {
        SCOPED_TRACE(location.toStdString());
        auto report = open(kByStatus);
        report->databaseTable(1).setLocation(location);
        QString description;
        // The whole string is taken as one table name, which doesn't exist, so reading fails with
        // ReadFailed and a description. The count afterwards shows Orders still has every row.
        EXPECT_EQ(errorNumberOf([&] { report->readRecords(); }, &description), ReportError::ReadFailed);
        EXPECT_FALSE(description.isEmpty());
    }
    EXPECT_EQ(count("SELECT COUNT(*) FROM \"Orders\""), kSampleOrders);

    // A qualified location keeps its parts.
    auto report = open(kByStatus);
    // Each backend's default schema name followed by the table: the dot must separate schema and
    // table, and the read must find rows.
    report->databaseTable(1).setLocation(GetParam() == Backend::PostgreSQL ? QStringLiteral("public.Orders")
                                                                           : QStringLiteral("main.Orders"));
    report->readRecords();
    EXPECT_GT(report->printingStatus().recordCount, 0);
}

TEST_P(EngineTest, AReportWithoutRowsIsEmptyWithOnePage)
{
    auto report = open(kByStatus);
    // No sample order has the status Returned. Zero rows still give one page, whereas (0 + 19) /
    // 20 would give none.
    field(*report, "Status").addCurrentValue(QStringLiteral("Returned"));
    report->readRecords();
    const PrintingStatus status = report->printingStatus();
    EXPECT_EQ(status.recordCount, 0);
    EXPECT_EQ(status.pageCount, 1);
}

TEST_P(EngineTest, SubreportsReadTheirOwnTables)
{
    // The main report has one row per customer. The subreport's rows are the orders of 1,000 or
    // more, with the amount in column 2.
    auto report = open(kWithSubreport);
    report->readRecords();
    EXPECT_EQ(report->data().rows.size(), count("SELECT COUNT(*) FROM \"Customers\""));
    ASSERT_EQ(report->data().subreports.size(), 1);
    const ReportTable& large = report->data().subreports.first();
    EXPECT_EQ(large.rows.size(), count("SELECT COUNT(*) FROM \"Orders\" WHERE \"Amount\" >= 1000"));
    for (const QVariantList& row : large.rows)
        EXPECT_GE(row.at(2).toDouble(), 1000.0);
}

TEST_P(EngineTest, SavedDataIsKeptUntilDiscarded)
{
    const QString saved = m_dir.path() + QStringLiteral("/Reports/Saved.rpt");
    {
        // The inner scope destroys the exporting report before the saved file is opened again.
        // ReportFile writes the report together with its rows.
        auto report = open(kByStatus);
        field(*report, "Status").addCurrentValue(QStringLiteral("Shipped"));
        report->exportOptions().formatType = ExportOptions::ReportFile;
        report->exportOptions().diskFileName = saved;
        report->exportReport(false);
    }
    const int shipped = count("SELECT COUNT(*) FROM \"Orders\" WHERE \"Status\" = 'Shipped'");
    EXPECT_FALSE(QFile(saved).readAll().contains("Password"));

    auto report = m_app.openReport(saved);
    // Reopened from the saved file, the report carries its rows.
    ASSERT_TRUE(report->hasSavedData());
    // Saved rows need no database: a refused logon does not matter.
    pointAtBackend(*report, QStringLiteral("wrong"));
    report->databaseTable(1).findConnectionProperty("Database")->setValue(QStringLiteral("nowhere"));
    // The rows come from the file, so the count equals the Shipped orders even though the logon
    // settings are wrong.
    report->readRecords();
    EXPECT_EQ(report->printingStatus().recordCount, shipped);
    // Once the saved rows are discarded, readRecords must go to the database, which now has a
    // wrong password and a database name that doesn't exist, so it fails with some nonzero number.
    report->discardSavedData();
    EXPECT_FALSE(report->hasSavedData());
    EXPECT_NE(errorNumberOf([&] { report->readRecords(); }), 0);

    auto older = open(kByStatus);
    // ReportFileOlder writes the version 1 layout over the same file.
    older->exportOptions().formatType = ExportOptions::ReportFileOlder;
    older->exportOptions().diskFileName = saved;
    older->exportReport();
    QFile file(saved);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("<QuilvexReport version=\"1\">"));
}

TEST_P(EngineTest, LogOffClosesThePooledConnectionsOfThatServer)
{
    // The main report and its subreport use the same database, so reading takes one pooled
    // connection.
    auto report = open(kWithSubreport);
    report->readRecords();
    ASSERT_EQ(OdbcPool::openCount(), 1); // one database, one connection
    DatabaseTable& table = report->databaseTable(1);
    // logOffServer matches dll, server and database: a different server name closes nothing, the
    // report's own server closes the connection, and the next read opens one again.
    report->application()->logOffServer(table.dllName(), QStringLiteral("other"), table.databaseName());
    EXPECT_EQ(OdbcPool::openCount(), 1);
    report->application()->logOffServer(table.dllName(), table.serverName(), table.databaseName());
    EXPECT_EQ(OdbcPool::openCount(), 0);
    report->readRecords(); // connects again
    EXPECT_EQ(OdbcPool::openCount(), 1);
}

TEST_P(EngineTest, ReadFailuresCarryANumberAndADescription)
{
    auto report = open(kByStatus);
    // A database name that doesn't exist gives LogonFailed on both backends; for SQLite it is a
    // relative file name.
    report->databaseTable(1)
        .findConnectionProperty("Database")
        ->setValue(GetParam() == Backend::PostgreSQL ? QStringLiteral("no_such_database")
                                                     : QStringLiteral("missing.db"));
    QString description;
    EXPECT_EQ(errorNumberOf([&] { report->readRecords(); }, &description), ReportError::LogonFailed);
    EXPECT_FALSE(description.isEmpty());
    // When a PostgreSQL password is set in the environment, the error description must not contain
    // it.
    if (!testEnv("QX_PG_PASSWORD").isEmpty()) {
        EXPECT_FALSE(description.contains(testEnv("QX_PG_PASSWORD")));
    }
}

TEST_P(EngineTest, ExportWritesCharacterSeparatedValues)
{
    auto report = open(kByStatus);
    field(*report, "Status").addCurrentValue(QStringLiteral("Open"));
    ExportOptions& options = report->exportOptions();
    // Fields are separated by | and texts enclosed in '. readBack parses the file with the same
    // two delimiters.
    options.formatType = ExportOptions::CharSeparated;
    options.destinationType = ExportOptions::DiskFile;
    options.charFieldDelimiter = QStringLiteral("|");
    options.charStringDelimiter = QStringLiteral("'");
    options.diskFileName = m_dir.path() + QStringLiteral("/open.csv");
    report->exportReport(false);
    const QJsonObject read = readBack({"csv", options.diskFileName, "|", "'"});
    EXPECT_EQ(read["rows"].toArray().size(),
              count("SELECT COUNT(*) FROM \"Orders\" WHERE \"Status\" = 'Open'"));
    // The first row's column 3 is the status, which must read back as Open.
    EXPECT_EQ(read["rows"].toArray().first().toArray().at(3).toString(), "Open");
}

TEST_P(EngineTest, PaperOrientationFollowsTheReportUnlessSet)
{
    auto report = open(kByStatus); // a landscape report
    EXPECT_EQ(report->paperOrientation(), Report::Landscape);
    // An orientation set here overrides the report's own layout. DefaultOrientation goes back to
    // landscape, and data() shows the change without another read.
    report->setPaperOrientation(Report::Portrait);
    report->readRecords();
    EXPECT_FALSE(report->data().landscape);
    report->setPaperOrientation(Report::DefaultOrientation);
    EXPECT_TRUE(report->data().landscape);
}

TEST_P(EngineTest, PrintingAnEmptyPrinterNameOrUnknownQueueFails)
{
    auto report = open(kByStatus);
    // A queue name no printer has makes printOut fail with PrintFailed. The second argument of
    // printOut is the number of copies.
    report->selectPrinter(QStringLiteral("driver"), QStringLiteral("qx-no-such-queue"),
                          QStringLiteral("port"));
    EXPECT_EQ(errorNumberOf([&] { report->printOut(false, 1); }), ReportError::PrintFailed);
}

TEST_P(EngineTest, PrintsOnTheSelectedQueueAndReportsProgress)
{
    const QString queue = testEnv("QX_TEST_PRINTER");
    // Skipped unless a test print queue and its output folder are configured.
    if (queue.isEmpty() || printOutFolder().isEmpty())
        GTEST_SKIP() << "CUPS test server not started (QX_TEST_PRINTER unset)";
    auto report = open(kByStatus);
    field(*report, "Status").addCurrentValue(QStringLiteral("Shipped"));
    report->setPaperOrientation(Report::Portrait);
    report->selectPrinter(QStringLiteral("Raw"), queue, QStringLiteral("qxfile:"));
    // printOut returns before the job ends. The loop polls every 100 ms until the job reaches
    // Completed, Failed or Cancelled, or until kPrintWaitMs have passed.
    report->printOut(false, 2);
    QElapsedTimer waited;
    waited.start();
    int progress = report->printingStatus().progress;
    while (progress != PrintingStatus::Completed && progress != PrintingStatus::Failed &&
           progress != PrintingStatus::Cancelled && waited.elapsed() < kPrintWaitMs) {
        QThread::msleep(100);
        progress = report->printingStatus().progress;
    }
    EXPECT_EQ(progress, PrintingStatus::Completed);
    EXPECT_GT(report->printingStatus().pageCount, 0);
    // The two copies asked for must appear on one of the queue's jobs.
    const QList<PrintedJob> jobs = printedJobs(queue);
    EXPECT_TRUE(
        std::any_of(jobs.begin(), jobs.end(), [](const PrintedJob& job) { return job.copies == "2"; }))
        << "no job with two copies in " << printOutFolder().toStdString();
}

// Runs every EngineTest case once per backend, named by backendName. TEST_P cases defined after
// this line are included too, since gtest expands them when the run starts.
INSTANTIATE_TEST_SUITE_P(Databases, EngineTest, ::testing::Values(Backend::SQLite, Backend::PostgreSQL),
                         backendName);

TEST_P(EngineTest, TypedFieldsKeepTheTextsThatAreNoValues)
{
    // Typed values come from the driver as narrow text; anything else is read again as it is.
    const QString longNumber(300, u'7');
    // Row 1 is generated (3.25, 2026-03-14). Row 2 holds texts that are no number or date, row 3
    // non-ASCII texts, row 4 a 300-digit number and a NULL note, and row 5 NULLs and an empty
    // note.
    OwnTable table(
        directConnectionString(), m_dir.path(), m_dir.path() + QStringLiteral("/Data/sample.db"), 1,
        {QStringLiteral("2, 'n/a', 'not a date', 'plain'"), QStringLiteral("3, 'ça 3', 'été', 'ça va €'"),
         QStringLiteral("4, '%1', '2026-12-15', NULL").arg(longNumber), QStringLiteral("5, NULL, NULL, ''")});
    auto report = m_app.openReport(table.reportPath());
    pointAtBackend(*report, testEnv("QX_PG_PASSWORD"));
    report->readRecords();
    const QList<QVariantList>& rows = report->data().rows;
    ASSERT_EQ(rows.size(), 5);
    EXPECT_EQ(rows.at(0).at(1), QVariant(3.25));
    EXPECT_EQ(rows.at(0).at(2), QVariant(QDate(2026, 3, 14)));
    // A text that isn't a number or a date stays as the text itself instead of becoming an empty
    // value.
    EXPECT_EQ(rows.at(1).at(1), QVariant(QStringLiteral("n/a")));
    EXPECT_EQ(rows.at(1).at(2), QVariant(QStringLiteral("not a date")));
    EXPECT_EQ(rows.at(2).at(1), QVariant(QStringLiteral("ça 3")));
    EXPECT_EQ(rows.at(2).at(2), QVariant(QStringLiteral("été")));
    EXPECT_EQ(rows.at(2).at(3), QVariant(QStringLiteral("ça va €")));
    // 300 sevens are far beyond any integer type, so the value is compared as the double that the
    // same text parses to.
    EXPECT_DOUBLE_EQ(rows.at(3).at(1).toDouble(), longNumber.toDouble());
    EXPECT_EQ(rows.at(3).at(2), QVariant(QDate(2026, 12, 15)));
    // A NULL column arrives as an invalid QVariant.
    EXPECT_FALSE(rows.at(3).at(3).isValid());
    EXPECT_FALSE(rows.at(4).at(1).isValid());
    EXPECT_FALSE(rows.at(4).at(2).isValid());
}

TEST_P(EngineTest, TextColumnsKeepEveryCharacter)
{
    // Texts longer than a bound value's buffer, of characters of several bytes, and a leading
    // byte order mark come whole, whichever way the driver's texts are read: also in a locale
    // without UTF-8, where a driver may turn its narrow texts into the locale's code page.
    const QString accents(300, u'\u00e9');
    const QString bom = QStringLiteral("\ufeffmarked");
    OwnTable table(
        directConnectionString(), m_dir.path(), m_dir.path() + QStringLiteral("/Data/sample.db"), 1,
        {QStringLiteral("2, 1, '2026-12-15', '%1'").arg(accents),
         QStringLiteral("3, 1, '2026-12-15', '%1'").arg(bom),
         // Made by the database: the driver would have to pass it in a statement.
         QStringLiteral("4, 1, '2026-12-15', %1(128512) || ' ' || %1(8364)")
             .arg(GetParam() == Backend::SQLite ? QStringLiteral("char") : QStringLiteral("chr"))});
    // nullptr keeps the current locale, while "C" names no UTF-8 code set. Each pass reopens the
    // report under its LocaleScope.
    for (const char* locale : {static_cast<const char*>(nullptr), "C"}) {
        SCOPED_TRACE(locale ? locale : "the program's locale");
        LocaleScope scope(locale);
        auto report = m_app.openReport(table.reportPath());
        pointAtBackend(*report, testEnv("QX_PG_PASSWORD"));
        report->readRecords();
        const QList<QVariantList>& rows = report->data().rows;
        ASSERT_EQ(rows.size(), 4);
        EXPECT_EQ(rows.at(1).at(3), QVariant(accents));
        EXPECT_EQ(rows.at(2).at(3), QVariant(bom));
        EXPECT_EQ(rows.at(3).at(3), QVariant(QStringLiteral("\U0001F600 \u20ac")));
    }
}

TEST_P(EngineTest, AValueLongerThanItsBufferComesWholeAtTheEdgeOfABlock)
{
    // Rows come in blocks of 256 where the driver allows; a value to read again whole is the
    // last row of the first block or the first of the second, with short rows and a text
    // holding a NUL (SQLite) after it.
    const QString longText = QStringLiteral("\U0001F600").repeated(400); // 1600 bytes in UTF-8
    const QString longNumber(300, u'7');
    const bool sqlite = GetParam() == Backend::SQLite;
    // Made by the database: the driver would have to pass it in a statement.
    const QString makeLongText = sqlite ? QStringLiteral("replace(printf('%.400c', 'x'), 'x', char(128512))")
                                        : QStringLiteral("repeat(chr(128512), 400)");
    // With ids 1 to before generated, the long row is row 256 when before is 255 (last of the
    // first block) and row 257 when before is 256 (first of the second).
    for (const int before : {255, 256}) {
        SCOPED_TRACE(before);
        QStringList extra = {
            QStringLiteral("%1, '%2', '2026-12-15', %3").arg(before + 1).arg(longNumber, makeLongText),
            QStringLiteral("%1, '1.5', '2026-12-16', 'after'").arg(before + 2)};
        if (sqlite)
            extra << QStringLiteral("%1, '2.5', '2026-12-17', 'a' || char(0) || 'b'").arg(before + 3);
        OwnTable table(directConnectionString(), m_dir.path(),
                       m_dir.path() + QStringLiteral("/Data/sample.db"), before, extra);
        auto report = m_app.openReport(table.reportPath());
        pointAtBackend(*report, testEnv("QX_PG_PASSWORD"));
        report->readRecords();
        const QList<QVariantList>& rows = report->data().rows;
        ASSERT_EQ(rows.size(), before + extra.size());
        // rows.at(before - 1) is the last generated row, so its note must be Row before, "quoted",
        // undisturbed by the long row after it.
        EXPECT_EQ(rows.at(before - 1).at(3), QVariant(QStringLiteral("Row %1, \"quoted\"").arg(before)));
        EXPECT_DOUBLE_EQ(rows.at(before).at(1).toDouble(), longNumber.toDouble());
        EXPECT_EQ(rows.at(before).at(3), QVariant(longText));
        EXPECT_EQ(rows.at(before + 1).at(1), QVariant(1.5));
        EXPECT_EQ(rows.at(before + 1).at(3), QVariant(QStringLiteral("after")));
        if (sqlite) {
            EXPECT_EQ(rows.at(before + 2).at(3),
                      QVariant(QStringLiteral("a") + QChar(0) + QStringLiteral("b")));
        }
    }
}

TEST_P(EngineTest, AStreamedExportWritesWhatTheWholeReadWrites)
{
    // More rows than one share of a read, so the file is written in several steps.
    const int rows = 9000;
    // The same 9000-row table serves every format.
    OwnTable table(directConnectionString(), m_dir.path(), m_dir.path() + QStringLiteral("/Data/sample.db"),
                   rows, {});
    struct Case
    {
        const char* name;
        int formatType;
    };
    // Each format is written twice: after a full readRecords, and by readAndExport, which reads
    // and writes in steps.
    const Case cases[] = {{"csv", ExportOptions::CharSeparated},
                          {"tab-separated values", ExportOptions::TabSeparatedValues},
                          {"tab-separated text", ExportOptions::TabSeparatedText},
                          {"records", ExportOptions::RecordFormat},
                          {"text", ExportOptions::Text},
                          {"paginated text", ExportOptions::PaginatedText},
                          {"rich text", ExportOptions::RichText},
                          {"report file with its rows", ExportOptions::ReportFile},
                          {"older report file with its rows", ExportOptions::ReportFileOlder}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto whole = m_app.openReport(table.reportPath());
        pointAtBackend(*whole, testEnv("QX_PG_PASSWORD"));
        whole->exportOptions().formatType = c.formatType;
        whole->exportOptions().diskFileName = m_dir.path() + QStringLiteral("/whole.txt");
        whole->readRecords();
        whole->exportReport();

        auto streamed = m_app.openReport(table.reportPath());
        pointAtBackend(*streamed, testEnv("QX_PG_PASSWORD"));
        streamed->exportOptions().formatType = c.formatType;
        streamed->exportOptions().diskFileName = m_dir.path() + QStringLiteral("/streamed.txt");
        int opened = 0;
        // The callback counts how often the output is opened; a streamed export opens it exactly
        // once.
        streamed->readAndExport(false, [&] { ++opened; });
        EXPECT_EQ(opened, 1);
        // The streamed report keeps no rows but still knows the row count and the page count.
        EXPECT_TRUE(streamed->data().rows.isEmpty());
        EXPECT_EQ(streamed->printingStatus().recordCount, rows);
        EXPECT_EQ(streamed->printingStatus().pageCount, whole->printingStatus().pageCount);

        QFile a(whole->exportOptions().diskFileName);
        QFile b(streamed->exportOptions().diskFileName);
        ASSERT_TRUE(a.open(QIODevice::ReadOnly) && b.open(QIODevice::ReadOnly));
        const QByteArray expected = a.readAll();
        // At least one line per row, so both files really carry the data.
        EXPECT_GT(expected.count('\n'), rows - 1);
        EXPECT_TRUE(b.readAll() == expected);

        // Streamed rows are gone: a print or another export reads again.
        streamed->exportOptions().formatType = ExportOptions::Xml;
        streamed->exportOptions().diskFileName = m_dir.path() + QStringLiteral("/again.xml");
        streamed->exportReport();
        EXPECT_EQ(streamed->data().rows.size(), rows);
    }
}
