/*
 * Tests Connect9's logon of a report's database tables against the shared connection store and
 * table maps, plus its helpers for connection strings, property listings and table rules.
 * LogonTest points the store at a Connect.XML file in the test folder, empties the store, maps and
 * logon list, and gives job kReportId two parameters. reportWith derives report variants from
 * Sales.rpt by text replacement. The tests check which connections are stored or saved, which
 * credentials reach each table, where a failing table stops the walk and what message it shows,
 * and that OdbcPool's open count returns to zero once a RunContext ends. The PostgreSQL test is
 * skipped when no server host is configured.
 */
#include "DriversFixture.h"
#include "PostgresTestServer.h"

#include "engine/Connect9.h"
#include "engine/ReportParameters.h"
#include "engine/RunContext.h"
#include "engine/TableMaps.h"
#include "platform/report/ConnectionProperty.h"
#include "platform/report/DatabaseTable.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/Report.h"
#include "platform/report/ReportObject.h"
#include "platform/report/ReportSection.h"
#include "store/clsConnect.h"
#include "store/clsMap.h"

#include <QFile>
#include <QFileInfo>

namespace {

class LogonTest : public DriversFixture
{
protected:
    void SetUp() override
    {
        DriversFixture::SetUp();
        // Starting from an empty pool lets the tests assert openCount() exactly.
        OdbcPool::closeAll();
        clsConnect& store = qxShared::Connect();
        store.Clear();
        // Saves go to the test folder, so tests can read back what LogonReport wrote.
        store.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        store.setEncodeOption(QStringLiteral("Yes"));
        // With the user option "No", a stored row matches without comparing the user. Two tests
        // switch it to "Yes" to show the user then counts.
        store.setUserOption(QStringLiteral("No"));
        store.setCaseSensitive(true);
        qxShared::Map().Clear();
        Connect9::ClearLogonList();
        // Gives job kReportId rows for Region, which holds two values joined by '|', and for
        // MinAmount.
        addParameter(QStringLiteral("Region"), QStringLiteral("North|South"));
        addParameter(QStringLiteral("MinAmount"), QStringLiteral("0"));
    }
    void TearDown() override
    {
        qxShared::Connect().Clear();
        qxShared::Map().Clear();
        OdbcPool::closeAll();
        DriversFixture::TearDown();
    }

    // A copy of the sales report with some texts replaced.
    QString reportWith(const QString& name, const QList<QPair<QString, QString>>& replacements)
    {
        // QByteArray::replace changes every occurrence. A text that is not found leaves the copy
        // unchanged without any error, so a wrong pattern shows up only as a failed expectation
        // later.
        QByteArray text = readFile(QStringLiteral("Sales.rpt"));
        for (const auto& r : replacements)
            text.replace(r.first.toUtf8(), r.second.toUtf8());
        writeText(name, text);
        return pathOf(name);
    }

    // Appends one row to the shared store and fills its fields on the current row. Nothing is
    // saved to Connect.XML here.
    void addStored(const QString& dll, const QString& server, const QString& database, const QString& user,
                   const QString& password)
    {
        clsConnect& store = qxShared::Connect();
        store.AddNew();
        store.setDLL(dll);
        store.setServer(server);
        store.setDatabase(database);
        store.setUser(user);
        store.setPassword(password);
    }
};

// The eight-space indent before </Table> matches only the subreport's table, because the main
// report's tables close with two spaces.
const QString kSubreportDatabase =
    QStringLiteral("<Property name=\"Database\">sales.db</Property>\n        </Table>");

TEST_F(LogonTest, UnknownConnectionsAreStoredAndEveryLogonLoggedOff)
{
    // The subreport names the database its own way, so it is a connection of its own.
    const QString path =
        reportWith(QStringLiteral("Two.rpt"),
                   {{kSubreportDatabase,
                     QStringLiteral("<Property name=\"Database\">./sales.db</Property>\n        </Table>")}});
    {
        RunContext run;
        Report& report = run.openReport(path);
        EXPECT_EQ(Connect9::LogonReport(report, QString::fromLatin1(kReportId)), "");
        EXPECT_EQ(Connect9::LogonError, "");

        clsConnect& store = qxShared::Connect();
        // The main tables and the subreport name their database differently, so two rows are
        // stored, in walk order.
        ASSERT_EQ(store.Count(), 2);
        store.Locate(0);
        EXPECT_EQ(store.DLL(), "odbc");
        EXPECT_EQ(store.Server(), "files");
        EXPECT_EQ(store.Database(), "sales.db");
        EXPECT_EQ(store.Password(), "");
        store.Locate(1);
        EXPECT_EQ(store.Database(), "./sales.db");
        const QByteArray saved = readFile(QStringLiteral("Connect.XML"));
        EXPECT_TRUE(saved.contains("<ConnectDB>./sales.db</ConnectDB>")) << saved.constData();
        // Storing connections that were unknown shows no message.
        EXPECT_TRUE(m_messages.shown.isEmpty());

        basQuilvex7::ApplyReportParameters(report, QString());
        report.readRecords();
        EXPECT_EQ(report.data().rows.size(), 3);
        // While the run is alive, the tables it logged on keep pool entries open.
        EXPECT_GT(OdbcPool::openCount(), 0);
    }
    // The run has ended: everything it logged on, its subreport's too, is logged off.
    EXPECT_EQ(OdbcPool::openCount(), 0);

    // A second run finds both connections stored and adds nothing.
    RunContext again;
    EXPECT_EQ(Connect9::LogonReport(again.openReport(path), QString::fromLatin1(kReportId)), "");
    EXPECT_EQ(qxShared::Connect().Count(), 2);
}

TEST_F(LogonTest, StoredUserAndPasswordAreWrittenToEveryTable)
{
    // The stored row has an empty DLL and still matches the report's "odbc" tables, because the
    // count stays at 1 after the logon.
    addStored(QString(), QStringLiteral("files"), QStringLiteral("sales.db"), QStringLiteral("U"),
              QStringLiteral("P"));
    RunContext run;
    Report& report = run.openReport(reportPath());
    // A stale password on Orders shows that the stored one overwrites it.
    report.databaseTable(1).addConnectionProperty(QStringLiteral("Password"), QStringLiteral("old"));
    EXPECT_EQ(Connect9::LogonReport(report, QString::fromLatin1(kReportId)), "");
    // Orders has "User ID" and "Password"; Customers neither: it gets the password property.
    DatabaseTable& orders = report.databaseTable(1);
    EXPECT_EQ(orders.connectionPropertyValue(QStringLiteral("User ID")), "U");
    EXPECT_EQ(orders.connectionPropertyValue(QStringLiteral("Password")), "P");
    DatabaseTable& customers = report.databaseTable(2);
    EXPECT_EQ(customers.findConnectionProperty(QStringLiteral("User ID")), nullptr);
    EXPECT_EQ(customers.connectionPropertyValue(QStringLiteral("Password")), "P");
    EXPECT_EQ(qxShared::Connect().Count(), 1);

    // With the user option on, the user must match too: an unknown user is a new connection.
    qxShared::Connect().setUserOption(QStringLiteral("Yes"));
    RunContext second;
    EXPECT_EQ(Connect9::LogonReport(second.openReport(reportPath()), QString::fromLatin1(kReportId)), "");
    EXPECT_EQ(qxShared::Connect().Count(), 2);
}

TEST_F(LogonTest, AFailedTableStopsTheLogon)
{
    // Only the Orders table's Database is changed to missing.db, so the very first table fails.
    const QString mainFails = reportWith(
        QStringLiteral("MainFails.rpt"),
        {{QStringLiteral("<Table name=\"Orders\" dll=\"odbc\" location=\"Orders\">\n    <Property "
                         "name=\"Connection String\">Driver=SQLite3;</Property>\n    <Property "
                         "name=\"Server\">files</Property>\n    <Property name=\"Database\">sales.db"),
          QStringLiteral("<Table name=\"Orders\" dll=\"odbc\" location=\"Orders\">\n    <Property "
                         "name=\"Connection String\">Driver=SQLite3;</Property>\n    <Property "
                         "name=\"Server\">files</Property>\n    <Property name=\"Database\">missing.db")}});
    {
        RunContext run;
        EXPECT_EQ(Connect9::LogonReport(run.openReport(mainFails), QString::fromLatin1(kReportId)),
                  "Cannot connect to Orders");
        // Neither the second table nor the subreport was tried.
        EXPECT_EQ(qxShared::Connect().Count(), 1);
        // A failure in the main report returns its text without showing a message. The subreport
        // failure below shows one "DB Connection" warning and also sets LogonError.
        EXPECT_TRUE(m_messages.shown.isEmpty());
    }
    const QString subFails =
        reportWith(QStringLiteral("SubFails.rpt"),
                   {{kSubreportDatabase,
                     QStringLiteral("<Property name=\"Database\">gone.db</Property>\n        </Table>")}});
    RunContext run;
    EXPECT_EQ(Connect9::LogonReport(run.openReport(subFails), QString::fromLatin1(kReportId)),
              "Cannot connect to CustomerList");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, "DB Connection");
    EXPECT_EQ(m_messages.shown[0].text, "Cannot connect to CustomerList");
    EXPECT_EQ(m_messages.shown[0].icon, MessageService::Warning);
    EXPECT_EQ(Connect9::LogonError, "Cannot connect to CustomerList");
}

// The sales report whose subreport holds a subreport of its own: the three levels name three
// databases, the deepest with a user.
const QString kSubreportEnd = QStringLiteral("        </Query>\n      </QuilvexReport>");
// Replaces the end of the subreport's query with a Details section holding a subreport "Inner".
// That subreport's table "Deepest" uses deepDatabase and the user "deep".
QString nestedSubreportEnd(const QString& deepDatabase)
{
    return QStringLiteral("        </Query>\n"
                          "        <Section name=\"Details\">\n"
                          "          <Subreport name=\"Inner\">\n"
                          "            <QuilvexReport version=\"2\">\n"
                          "              <Table name=\"Deepest\" dll=\"odbc\" location=\"Customers\">\n"
                          "                <Property name=\"Connection String\">Driver=SQLite3;</Property>\n"
                          "                <Property name=\"Server\">files</Property>\n"
                          "                <Property name=\"Database\">%1</Property>\n"
                          "                <Property name=\"User ID\">deep</Property>\n"
                          "              </Table>\n"
                          "              <Query from=\"Deepest\"><Field name=\"Name\" "
                          "source=\"Deepest.name\"/></Query>\n"
                          "            </QuilvexReport>\n"
                          "          </Subreport>\n"
                          "        </Section>\n"
                          "      </QuilvexReport>")
        .arg(deepDatabase);
}

// Test Connection and the run's logon walk the same tables: the report's own, then each
// subreport's, subreports within subreports too.
TEST_F(LogonTest, TestConnectionAddsEachConnectionTheStoreLacksOnce)
{
    const QString path =
        reportWith(QStringLiteral("Nested.rpt"),
                   {{kSubreportDatabase,
                     QStringLiteral("<Property name=\"Database\">./sales.db</Property>\n        </Table>")},
                    {kSubreportEnd, nestedSubreportEnd(QStringLiteral("deep.db"))}});
    RunContext run;
    Report& report = run.openReport(path);
    QStringList visited;
    // The callback is told whether the table sits in a subreport at any depth. ForEachTable
    // returns true when every call returns true.
    EXPECT_TRUE(Connect9::ForEachTable(report, [&visited](DatabaseTable& table, bool inSubreport) {
        visited << table.name() + (inSubreport ? QStringLiteral(" (sub)") : QString());
        return true;
    }));
    EXPECT_EQ(visited, (QStringList{"Orders", "Customers", "CustomerList (sub)", "Deepest (sub)"}));
    visited.clear();
    // Returning false at CustomerList ends the walk before Deepest, and ForEachTable returns
    // false.
    EXPECT_FALSE(Connect9::ForEachTable(report, [&visited](DatabaseTable& table, bool) {
        visited << table.name();
        return table.name() != u"CustomerList";
    }));
    EXPECT_EQ(visited, (QStringList{"Orders", "Customers", "CustomerList"}));

    clsConnect& store = qxShared::Connect();
    // The three missing connections are added in walk order, but only in memory: Connect.XML stays
    // absent. A second call finds all three and returns None.
    EXPECT_EQ(Connect9::AddMissingConnections(report, store), Connect9::NewConnections::Added);
    ASSERT_EQ(store.Count(), 3);
    const char* expected[][2] = {{"sales.db", ""}, {"./sales.db", ""}, {"deep.db", "deep"}};
    for (int16_t row = 0; row < 3; ++row) {
        store.Locate(row);
        EXPECT_EQ(store.DLL(), "odbc");
        EXPECT_EQ(store.Server(), "files");
        EXPECT_EQ(store.Database(), QLatin1String(expected[row][0]));
        EXPECT_EQ(store.User(), QLatin1String(expected[row][1]));
        EXPECT_EQ(store.Password(), "");
    }
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Connect.XML")))) << "not saved";
    EXPECT_EQ(Connect9::AddMissingConnections(report, store), Connect9::NewConnections::None);
    EXPECT_EQ(store.Count(), 3);

    // Room for one row but not for the two missing: the store is left as it was.
    store.Delete(2);
    store.Delete(1);
    // Each filler is named after the count just after AddNew, so the last one is "other" followed
    // by kMaxRows - 1. That leaves one free row for two missing connections.
    while (store.Count() < clsConnect::kMaxRows - 1) {
        store.AddNew();
        store.setDatabase(QStringLiteral("other%1.db").arg(store.Count()));
    }
    // StoreFull adds neither row, so the count and the last filler are unchanged.
    EXPECT_EQ(Connect9::AddMissingConnections(report, store), Connect9::NewConnections::StoreFull);
    EXPECT_EQ(store.Count(), clsConnect::kMaxRows - 1);
    store.Locate(int16_t(store.Count() - 1));
    EXPECT_EQ(store.Database(), QStringLiteral("other%1.db").arg(clsConnect::kMaxRows - 1));
}

// A table deep in the subreports that cannot connect stops the logon and is shown once.
TEST_F(LogonTest, AFailedTableInANestedSubreportIsShownOnce)
{
    // Only the deepest table's database is missing, so the main report and the first subreport log
    // on before the failure.
    const QString path = reportWith(QStringLiteral("DeepFails.rpt"),
                                    {{kSubreportEnd, nestedSubreportEnd(QStringLiteral("gone.db"))}});
    RunContext run;
    EXPECT_EQ(Connect9::LogonReport(run.openReport(path), QString::fromLatin1(kReportId)),
              "Cannot connect to Deepest");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, "DB Connection");
    EXPECT_EQ(m_messages.shown[0].text, "Cannot connect to Deepest");
    EXPECT_EQ(Connect9::LogonError, "Cannot connect to Deepest");
}

TEST_F(LogonTest, TableMapsRewriteLocationsAndNamesBeforeTheLookup)
{
    // Orders now lives at "DEV_Orders", and the first table's database is "dev.db". Only the map
    // rows below can make this report readable again.
    const QString path = reportWith(
        QStringLiteral("Dev.rpt"),
        {{QStringLiteral("location=\"Orders\""), QStringLiteral("location=\"DEV_Orders\"")},
         {QStringLiteral(
              "<Property name=\"Database\">sales.db</Property>\n  </Table>\n  <Table name=\"Customers\""),
          QStringLiteral(
              "<Property name=\"Database\">dev.db</Property>\n  </Table>\n  <Table name=\"Customers\"")}});
    clsMap& map = qxShared::Map();
    auto addRow = [&](const char* id, const char* from, const char* to) {
        map.AddNew();
        map.setReportID(QString::fromUtf8(id));
        map.setOriginalTable(QString::fromUtf8(from));
        map.setNewTable(QString::fromUtf8(to));
    };
    addRow("8", "DEV_", "WRONG_"); // another job's row
    addRow("7", "DEV_", "TMP_");   // this job's row ...
    addRow("", "TMP_", "");        // ... chained with a row for every job
    addRow("", "dev.db", "sales.db");

    RunContext run;
    Report& report = run.openReport(path);
    // The location is traced as "DEV_Orders", then "TMP_Orders" via the job-7 row, then "Orders"
    // via the all-jobs row. The job-8 row is skipped, and "dev.db" maps to "sales.db". Reading
    // records then returns the usual three rows.
    EXPECT_EQ(Connect9::LogonReport(report, QString::fromLatin1(kReportId)), "");
    EXPECT_EQ(report.databaseTable(1).location(), "Orders");
    EXPECT_EQ(report.databaseTable(1).connectionPropertyValue(QStringLiteral("Database")), "sales.db");
    basQuilvex7::ApplyReportParameters(report, QString());
    report.readRecords();
    EXPECT_EQ(report.data().rows.size(), 3);
}

TEST(TableMapRulesTest, RowsApplyInOrderByReportId)
{
    using TableMaps::Row;
    struct Case
    {
        const char* name;
        const char* reportId;
        QList<Row> rows;
        const char* location;
        const char* server;
        const char* database;
        const char* expectLocation;
        const char* expectServer;
        const char* expectDatabase;
    };
    // Each row replaces only the first occurrence in each of location, server and database:
    // "DEV.dbo.Orders_DEV" becomes "PROD.dbo.Orders_DEV". Rows run in order, so later rows see
    // earlier results. Report ids and names are compared with case, and an empty old name prefixes
    // the new one.
    const QList<Case> cases = {
        {"first occurrence in each text",
         "7",
         {{"7", "DEV", "PROD"}},
         "DEV.dbo.Orders_DEV",
         "DEVSRV",
         "Sales",
         "PROD.dbo.Orders_DEV",
         "PRODSRV",
         "Sales"},
        {"chained rows", "7", {{"7", "A", "B"}, {"", "B", "C"}}, "xA", "", "", "xC", "", ""},
        {"empty report id applies to all",
         "7",
         {{"", "dev", "prod"}},
         "dev.t",
         "dev",
         "dev",
         "prod.t",
         "prod",
         "prod"},
        {"report id case counts",
         "J7",
         {{"j7", "dev", "prod"}},
         "dev.t",
         "dev",
         "dev",
         "dev.t",
         "dev",
         "dev"},
        {"other report", "7", {{"8", "dev", "prod"}}, "dev.t", "", "", "dev.t", "", ""},
        {"name case counts", "7", {{"7", "DEV", "PROD"}}, "dev.t", "", "", "dev.t", "", ""},
        {"empty old name prefixes", "7", {{"7", "", "new_"}}, "t", "s", "d", "new_t", "new_s", "new_d"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString location = QString::fromUtf8(c.location);
        QString server = QString::fromUtf8(c.server);
        QString database = QString::fromUtf8(c.database);
        TableMaps::apply(c.rows, QString::fromUtf8(c.reportId), location, server, database);
        EXPECT_EQ(location, QString::fromUtf8(c.expectLocation));
        EXPECT_EQ(server, QString::fromUtf8(c.expectServer));
        EXPECT_EQ(database, QString::fromUtf8(c.expectDatabase));
    }
}

TEST_F(LogonTest, ImportGivesOneRowPerTable)
{
    // An empty path or a missing file gives no rows. A file that is not a report makes
    // reportTables throw.
    EXPECT_TRUE(TableMaps::reportTables(QStringLiteral("9"), QString()).isEmpty());
    EXPECT_TRUE(
        TableMaps::reportTables(QStringLiteral("9"), pathOf(QStringLiteral("Missing.rpt"))).isEmpty());
    // Each table yields a row mapping its name onto itself for the given report id.
    const QList<TableMaps::Row> rows = TableMaps::reportTables(QStringLiteral("9"), reportPath());
    const char* expected[] = {"Orders", "Customers"};
    ASSERT_EQ(rows.size(), 2);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(rows[i].reportId, "9");
        EXPECT_EQ(rows[i].originalTable, QString::fromUtf8(expected[i]));
        EXPECT_EQ(rows[i].newTable, QString::fromUtf8(expected[i]));
    }
    writeText(QStringLiteral("Broken.rpt"), "no report");
    EXPECT_ANY_THROW(TableMaps::reportTables(QStringLiteral("9"), pathOf(QStringLiteral("Broken.rpt"))));
}

TEST(ConnectValueTest, KeysFoundInAnyCase)
{
    struct Case
    {
        const char* connection;
        const char* key;
        const char* expected;
    };
    // The key is found in any case. The first match counts even inside a longer key, so "Data
    // Server=" wins over the later "Server=".
    const Case cases[] = {
        {"Provider=SQLOLEDB;Server=abc;Database=Sales", "Server=", "abc"},
        {"Provider=SQLOLEDB;Database=Sales;SERVER=abc", "Server=", "abc"},
        {"Provider=SQLOLEDB;Server=abc;Database=Sales", "Database=", "Sales"},
        {"Provider=SQLOLEDB", "Server=", ""},
        {"Data Server=xyz;Server=abc", "Server=", "xyz"}, // inside a longer key too
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.connection);
        QString connection = QString::fromUtf8(c.connection);
        QString key = QString::fromUtf8(c.key);
        EXPECT_EQ(Connect9::GetConnectValue(connection, key), QString::fromUtf8(c.expected));
    }
}

TEST_F(LogonTest, ListingMasksEveryPassword)
{
    // Orders gets a connection string with two passwords, the second braced and holding ';'. Its
    // empty User ID becomes a "db_Pwd" property, and a Password property is added after opening.
    const QString path = reportWith(
        QStringLiteral("List.rpt"),
        {{QStringLiteral("<Property name=\"Connection String\">Driver=SQLite3;</Property>\n    <Property "
                         "name=\"Server\">files</Property>\n    <Property "
                         "name=\"Database\">sales.db</Property>\n    <Property name=\"User ID\"></Property>"),
          QStringLiteral(
              "<Property name=\"Connection String\">Driver=SQLite3;PWD=s1;password={s;2}</Property>\n    "
              "<Property name=\"db_Pwd\">s3</Property>")}});
    RunContext run;
    Report& report = run.openReport(path);
    report.databaseTable(1).addConnectionProperty(QStringLiteral("Password"), QStringLiteral("s4"));
    const QString listing = Connect9::ListConnectionProperties(report);
    for (const char* secret : {"s1", "s;2", "s3", "s4"})
        EXPECT_FALSE(listing.contains(QString::fromUtf8(secret))) << secret;
    // Password values inside the connection string become "********", braced value included.
    // Password-like properties are listed as "Value is write only". Lines end in CRLF.
    const QString expectedStart =
        QStringLiteral("List of DB tables and connection properties\r\n"
                       "\r\nNew Database Table=Orders"
                       "\r\nNew Property Name=Connection String\r\nLocal Name=Connection "
                       "String\r\nDescription=Connection String"
                       "\r\nValue=Driver=SQLite3;PWD=********;password=********\r\nChildren=0\r\n"
                       "\r\nNew Property Name=db_Pwd\r\nLocal Name=db_Pwd\r\nDescription=db_Pwd\r\nValue is "
                       "write only\r\nChildren=0\r\n"
                       "\r\nNew Property Name=Password\r\nLocal "
                       "Name=Password\r\nDescription=Password\r\nValue is write only\r\nChildren=0\r\n"
                       "\r\nNew Database Table=Customers");
    EXPECT_TRUE(listing.startsWith(expectedStart)) << listing.toStdString();
}

TEST_F(LogonTest, TableRuleOfAMultiRunLine)
{
    struct Case
    {
        const char* rule;
        const char* location;
        const char* expected;
    };
    // A rule "old=new" replaces the first match in any case: "ORD" hits the "Ord" of "Orders",
    // giving "xers". An empty rule or one without '=' leaves the location unchanged, and an empty
    // old text prefixes.
    const Case cases[] = {
        {"dev=PROD", "Dev.dbo.Orders", "PROD.dbo.Orders"},
        {"ORD=x", "Dev.dbo.Orders_ord", "Dev.dbo.xers_ord"},
        {"", "Dev.dbo.Orders", "Dev.dbo.Orders"},
        {"no rule", "Dev.dbo.Orders", "Dev.dbo.Orders"},
        {"=pre_", "Orders", "pre_Orders"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rule);
        RunContext run;
        Report& report = run.openReport(reportPath());
        report.databaseTable(1).setLocation(QString::fromUtf8(c.location));
        basQuilvex7::ApplyTableMap(report, QString::fromUtf8(c.rule));
        EXPECT_EQ(report.databaseTable(1).location(), QString::fromUtf8(c.expected));
    }
}

// A report on the PostgreSQL test server: the password comes from Connect.XML, where it is
// stored scrambled; a connection the store does not know is added with an empty password.
TEST_F(LogonTest, PostgresLogonWithTheStoredPassword)
{
    const PostgresTestServer pg;
    // The test runs only when the server is configured in the environment.
    if (pg.host.isEmpty())
        GTEST_SKIP() << "QX_PG_HOST is not set";
    const auto& [host, port, user, password, database, driver] = pg;
    {
        QString error;
        ASSERT_TRUE(
            pg.run({QStringLiteral("DROP TABLE IF EXISTS drivers_orders"),
                    QStringLiteral("CREATE TABLE drivers_orders (id integer, region text, amount numeric)"),
                    QStringLiteral("INSERT INTO drivers_orders VALUES (1, 'North', 10), (2, 'South', 20)")},
                   &error))
            << error.toStdString();
    }
    // Writes a report with two main tables, First and Second, and a subreport table Inner, all on
    // drivers_orders and all with reportUser as user.
    auto writeReport = [&](const QString& name, const QString& reportUser) {
        const auto table = [&](const char* tableName) {
            return pg.reportTable(QString::fromLatin1(tableName), QStringLiteral("drivers_orders"),
                                  reportUser);
        };
        const QString text =
            QStringLiteral("<?xml version=\"1.0\"?>\n<QuilvexReport version=\"2\">\n"
                           "  <Title>PG</Title>\n") +
            table("First") + table("Second") +
            QStringLiteral("  <Query from=\"First\">\n"
                           "    <Field name=\"Region\" source=\"First.region\"/>\n"
                           "    <Sort field=\"First.id\"/>\n"
                           "  </Query>\n"
                           "  <Section name=\"Details\">\n"
                           "    <Subreport name=\"Detail\">\n"
                           "      <QuilvexReport version=\"2\">\n") +
            table("Inner") +
            QStringLiteral("        <Query from=\"Inner\"><Field name=\"Id\" source=\"Inner.id\"/></Query>\n"
                           "      </QuilvexReport>\n"
                           "    </Subreport>\n"
                           "  </Section>\n</QuilvexReport>\n");
        writeText(name, text.toUtf8());
        return pathOf(name);
    };

    clsConnect& store = qxShared::Connect();
    addStored(QStringLiteral("pgodbc"), host, database, user, password);
    // Saving must not write the plain password, and loading it back must restore one row. The
    // logon below therefore depends on the scrambled copy.
    store.Save();
    EXPECT_FALSE(readFile(QStringLiteral("Connect.XML")).contains(password.toUtf8()));
    store.Load(pathOf(QStringLiteral("Connect.XML")));
    ASSERT_EQ(store.Count(), 1);

    {
        RunContext run;
        Report& report = run.openReport(writeReport(QStringLiteral("Pg.rpt"), user));
        EXPECT_EQ(Connect9::LogonReport(report, QString::fromLatin1(kReportId)), "");
        // Both tables and the subreport's table received the stored password.
        Report* inner = report.section(1).reportObject(1).openSubreport();
        for (DatabaseTable* table :
             {&report.databaseTable(1), &report.databaseTable(2), &inner->databaseTable(1)})
            EXPECT_EQ(table->connectionPropertyValue(QStringLiteral("Password")), password)
                << table->name().toStdString();
        report.readRecords();
        ASSERT_EQ(report.data().rows.size(), 2);
        // Rows follow First.id, so row 1 is id 2, "South".
        EXPECT_EQ(report.data().rows[1].value(0).toString(), "South");
    }
    EXPECT_EQ(OdbcPool::openCount(), 0);

    // An unknown user: added to the store with an empty password, and the logon fails.
    store.setUserOption(QStringLiteral("Yes"));
    RunContext run;
    EXPECT_EQ(Connect9::LogonReport(
                  run.openReport(writeReport(QStringLiteral("Pg2.rpt"), QStringLiteral("nobody"))),
                  QString::fromLatin1(kReportId)),
              "Cannot connect to First");
    ASSERT_EQ(store.Count(), 2);
    store.Locate(1);
    EXPECT_EQ(store.User(), "nobody");
    EXPECT_EQ(store.Password(), "");
    const QByteArray saved = readFile(QStringLiteral("Connect.XML"));
    EXPECT_TRUE(saved.contains("<ConnectUser>nobody</ConnectUser>")) << saved.constData();
}

} // namespace
