#include "store/DTReg.h"

#include "ScheduledJobs.h"
#include "JobsFixture.h"
#include "PostgresTestServer.h"

namespace {

// Waits for a file a started program writes.
QByteArray waitForFile(const QString& path)
{
    waitUntil([&path] { return QFileInfo::exists(path); }, 5000);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// A run that is still busy (here: inside its logon) keeps every other job from starting, even
// after its first outcome record has ended the in-progress mark.
TEST_F(JobsTest, NoSecondJobStartsWhileARunIsInProgress)
{
    const QString other = addJob(QStringLiteral("Other"), report(), QStringLiteral("D"),
                                 QStringLiteral("CSV File"), pathOf(QStringLiteral("Out/other.csv")));
    const QString first = addJob(QStringLiteral("First"), report(), QStringLiteral("D"),
                                 QStringLiteral("CSV File"), pathOf(QStringLiteral("Out/first.csv")));
    bool activeInside = false;
    JobSteps::hooks().logon = [&](Report&, const QString&) {
        activeInside = basQuilvex7::JobRunActive();
        basQuilvex7::RunScheduleItem(other);
        return QStringLiteral("ERROR: logon refused");
    };
    basQuilvex7::RunScheduleItem(first);
    EXPECT_TRUE(activeInside);
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Out/other.csv"))));
    const QList<Record> log = records();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].reportId, first);
    EXPECT_EQ(log[0].text, QStringLiteral("First: ERROR: logon refused"));
    EXPECT_EQ(log[1].reportId, first);
    EXPECT_EQ(log[1].text,
              QStringLiteral("First: Successful output to ") + pathOf(QStringLiteral("Out/first.csv")));
    EXPECT_EQ(qxShared::Schedule().ReportID(), first);
}

// A printer that is not there is a failure, recorded once by the print step: no success
// record and no second record of the run's own.
TEST_F(JobsTest, MissingPrinterIsRecordedAsAnError)
{
    const QString id = addJob(QStringLiteral("Printed"), report(), QStringLiteral("P"));
    currentJob(qxShared::Schedule()).setPrinter(QStringLiteral("NoSuchQueue"));
    currentJob(qxShared::Schedule()).setErrorMsg(QStringLiteral("Print failed"));
    basQuilvex7::RunScheduleItem(id);
    const QList<Record> log = records();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].reportId, id);
    // Without the CUPS test server no printer is installed at all.
    EXPECT_EQ(log[0].text, testEnv("QX_TEST_PRINTER").isEmpty()
                               ? QStringLiteral("Printed: ERROR: Could not print to NoSuchQueue")
                               : QStringLiteral("Printed: ERROR: Could not find printer=NoSuchQueue"));
    qxShared::Schedule().Find(id);
    EXPECT_EQ(qxShared::Schedule().LastRun(), QStringLiteral("14-Dec-2026 09:00"));
}

// The run logs on through the connection store: the sample database's connection, unknown so
// far, is stored with an empty password; everything logged on is logged off when the run ends,
// whichever way it ends.
TEST_F(JobsTest, ARunLogsOnThroughTheStoreAndLogsOffWhateverHappens)
{
    struct Case
    {
        const char* name;
        QString format;
        QString location;
        QString expected;
    };
    const QString out = pathOf(QStringLiteral("Out/logon.csv"));
    const Case cases[] = {
        {"success", QStringLiteral("CSV File"), out, QStringLiteral("Logon: Successful output to ") + out},
        {"export failure", QStringLiteral("CSV File"), QStringLiteral("/proc/none/x.csv"),
         QStringLiteral("Logon: ERROR: (")},
        {"read failure", QStringLiteral("CSV File"), out, QStringLiteral("Logon: ERROR: (")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString id =
            addJob(QStringLiteral("Logon"), report(), QStringLiteral("D"), c.format, c.location);
        if (QLatin1String(c.name) == QLatin1String("read failure"))
            addMapRow(id, QStringLiteral("Orders"), QStringLiteral("Missing"));
        basQuilvex7::RunScheduleItem(id);
        const QStringList log = texts();
        ASSERT_FALSE(log.isEmpty());
        EXPECT_TRUE(log[0].startsWith(c.expected)) << qPrintable(log.join(u'|'));
        EXPECT_EQ(OdbcPool::openCount(), 0);
    }
    clsConnect& store = qxShared::Connect();
    ASSERT_EQ(store.Count(), 1);
    store.Locate(0);
    EXPECT_EQ(store.Database(), QStringLiteral("../Data/sample.db"));
    EXPECT_EQ(store.Password(), QString());
    EXPECT_TRUE(readFile(QStringLiteral("Connect.XML")).contains("<ConnectDB>../Data/sample.db</ConnectDB>"));
}

// The table map rows of the job's report id, and those for every report, apply in map order,
// each on the result of the rows before it; rows of other reports do not.
TEST_F(JobsTest, TableMapsOfTheReportIdApplyInOrder)
{
    struct Case
    {
        const char* name;
        QList<QStringList> rows; // report id ("ID" for the job's own), old, new
        bool succeeds;
    };
    const Case cases[] = {
        {"own row", {{"ID", "Orders", "Missing"}}, false},
        {"rows chained", {{"ID", "Orders", "Missing"}, {"", "Missing", "Orders"}}, true},
        {"row of every report", {{"", "Orders", "Missing"}}, false},
        {"row of another report", {{"9999", "Orders", "Missing"}}, true},
        {"letter case counts", {{"ID", "orders", "Missing"}}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QStringLiteral("Out/map.csv"));
        QFile::remove(out);
        const QString id =
            addJob(QStringLiteral("Map"), report(), QStringLiteral("D"), QStringLiteral("CSV File"), out);
        qxShared::Map().Clear();
        for (const QStringList& row : c.rows)
            addMapRow(row[0] == u"ID" ? id : row[0], row[1], row[2]);
        basQuilvex7::RunScheduleItem(id);
        const QStringList log = texts();
        ASSERT_EQ(log.size(), 1);
        if (c.succeeds)
            EXPECT_EQ(log[0], QStringLiteral("Map: Successful output to ") + out);
        else
            EXPECT_TRUE(log[0].startsWith(QStringLiteral("Map: ERROR: ("))) << qPrintable(log[0]);
        EXPECT_EQ(QFileInfo::exists(out), c.succeeds);
    }
}

// A report on the PostgreSQL test server runs with the password stored (scrambled) in
// Connect.XML; a user the store does not know is added with an empty password and the logon
// failure is recorded once, before the run goes on.
TEST_F(JobsTest, PostgresReportRunsWithTheStoredPassword)
{
    const PostgresTestServer pg;
    if (pg.host.isEmpty())
        GTEST_SKIP() << "QX_PG_HOST is not set";
    const auto& [host, port, user, password, database, driver] = pg;
    {
        QString error;
        ASSERT_TRUE(pg.run({QStringLiteral("DROP TABLE IF EXISTS jobs_orders"),
                            QStringLiteral("CREATE TABLE jobs_orders (id integer, region text)"),
                            QStringLiteral("INSERT INTO jobs_orders VALUES (1, 'North'), (2, 'South')")},
                           &error))
            << error.toStdString();
    }
    auto writeReport = [&](const QString& name, const QString& reportUser) {
        const QString text =
            QStringLiteral("<?xml version=\"1.0\"?>\n<QuilvexReport version=\"2\">\n  <Title>PG</Title>\n") +
            pg.reportTable(QStringLiteral("Orders"), QStringLiteral("jobs_orders"), reportUser) +
            QStringLiteral("  <Query from=\"Orders\">\n"
                           "    <Field name=\"Region\" source=\"Orders.region\"/>\n"
                           "    <Sort field=\"Orders.id\"/>\n"
                           "  </Query>\n</QuilvexReport>\n");
        writeText(QStringLiteral("Reports/") + name, text.toUtf8());
        return pathOf(QStringLiteral("Reports/") + name);
    };
    clsConnect& store = qxShared::Connect();
    store.AddNew();
    store.setDLL(QStringLiteral("pgodbc"));
    store.setServer(host);
    store.setDatabase(database);
    store.setUser(user);
    store.setPassword(password);
    store.Save();
    ASSERT_FALSE(readFile(QStringLiteral("Connect.XML")).contains(password.toUtf8()));
    store.Clear();
    store.Load(pathOf(QStringLiteral("Connect.XML")));
    ASSERT_EQ(store.Count(), 1);

    const QString out = pathOf(QStringLiteral("Out/pg.csv"));
    const QString id = addJob(QStringLiteral("Pg"), writeReport(QStringLiteral("Pg.rpt"), user),
                              QStringLiteral("D"), QStringLiteral("CSV File"), out);
    basQuilvex7::RunScheduleItem(id);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Pg: Successful output to ") + out});
    EXPECT_TRUE(readFile(QStringLiteral("Out/pg.csv")).contains("South"));
    EXPECT_EQ(OdbcPool::openCount(), 0);

    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    store.setUserOption(QStringLiteral("Yes"));
    const QString unknown =
        addJob(QStringLiteral("Nobody"), writeReport(QStringLiteral("Pg2.rpt"), "nobody"),
               QStringLiteral("D"), QStringLiteral("CSV File"), pathOf(QStringLiteral("Out/pg2.csv")));
    basQuilvex7::RunScheduleItem(unknown);
    const QList<Record> log = records();
    ASSERT_GE(log.size(), 2);
    EXPECT_EQ(log[0].reportId, unknown);
    EXPECT_EQ(log[0].text, QStringLiteral("Nobody: Cannot connect to Orders"));
    EXPECT_EQ(log[1].reportId, unknown);
    EXPECT_TRUE(log[1].text.startsWith(QStringLiteral("Nobody: ERROR: ("))) << qPrintable(log[1].text);
    EXPECT_EQ(OdbcPool::openCount(), 0);
    store.Clear();
    store.Load(pathOf(QStringLiteral("Connect.XML")));
    ASSERT_EQ(store.Count(), 2);
    store.Locate(1);
    EXPECT_EQ(store.User(), QStringLiteral("nobody"));
    EXPECT_EQ(store.Password(), QString());
}

TEST_F(JobsTest, RunsTheMembersOfACollectionInOrder)
{
    clsSchedule& s = qxShared::Schedule();
    const QString a = addJob(QStringLiteral("A"), report(), QStringLiteral("D"), QStringLiteral("CSV File"),
                             pathOf(QStringLiteral("Out/a.csv")));
    const QString b =
        addJob(QStringLiteral("B"), report(QStringLiteral("OrdersByStatus")), QStringLiteral("D"),
               QStringLiteral("Text File"), pathOf(QStringLiteral("Out/b.txt")));
    const QString c =
        addJob(QStringLiteral("C"), report(QStringLiteral("CustomerOrders")), QStringLiteral("D"),
               QStringLiteral("Acrobat File"), pathOf(QStringLiteral("Out/c.pdf")));
    const QString other = addJob(QStringLiteral("Other"), report(), QStringLiteral("D"),
                                 QStringLiteral("CSV File"), pathOf(QStringLiteral("Out/other.csv")));
    const QString coll = addJob(QStringLiteral("Set"), QStringLiteral("COLLECTION"), QString());
    const QStringList rows[] = {{coll, a}, {other, a}, {coll, b}, {coll, QStringLiteral("9999")}, {coll, c}};
    for (const QStringList& row : rows) {
        s.NewCollectionItem();
        s.setCollectionID(row[0]);
        s.setCollectionItem(row[1]);
    }

    basQuilvex7::RunScheduleItem(coll);

    const QList<Record> log = records();
    ASSERT_EQ(log.size(), 6);
    EXPECT_EQ(log[0].reportId, coll);
    EXPECT_EQ(log[0].text, QStringLiteral("Set (Start): Start Process report collection"));
    EXPECT_EQ(log[1].reportId, coll);
    EXPECT_EQ(log[1].text,
              QStringLiteral("Set (1): Successful output to ") + pathOf(QStringLiteral("Out/a.csv")));
    EXPECT_EQ(log[2].text,
              QStringLiteral("Set (2): Successful output to ") + pathOf(QStringLiteral("Out/b.txt")));
    EXPECT_EQ(log[3].text, QStringLiteral("Set (3): Skipped member 9999: no such schedule item"));
    EXPECT_EQ(log[4].text,
              QStringLiteral("Set (4): Successful output to ") + pathOf(QStringLiteral("Out/c.pdf")));
    EXPECT_EQ(log[5].text,
              QStringLiteral("Set (Finished): Successful Run (4 schedule items processed in collection)"));
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Out/other.csv"))));
    s.Find(coll);
    EXPECT_EQ(s.LastRun(), QStringLiteral("14-Dec-2026 09:00"));
    EXPECT_TRUE(s.CurrentlyProcessing().isEmpty());
    EXPECT_EQ(s.ReportID(), coll);
}

TEST_F(JobsTest, StartsProgramsAndHandsCommandFilesToTheSibling)
{
    QDir(folder()).mkpath(QStringLiteral("Tools"));
    copyData(QStringLiteral("engine_jobs/program_job.sh"), QStringLiteral("Tools/program job.sh"));
    copyData(QStringLiteral("engine_jobs/fake_global.sh"), QStringLiteral("Tools/fake global.sh"));
    const QString program = pathOf(QStringLiteral("Tools/program job.sh"));
    const QString sibling = pathOf(QStringLiteral("Tools/fake global.sh"));
    QFile::setPermissions(program, QFile::permissions(program) | QFile::ExeOwner);
    QFile::setPermissions(sibling, QFile::permissions(sibling) | QFile::ExeOwner);
    writeText(QStringLiteral("Jobs/Update Ledger.XML"), "<QuilvexGLOBAL/>");
    const QString command = pathOf(QStringLiteral("Jobs/Update Ledger.XML"));

    const QString prog = addJob(QStringLiteral("Prog"), program, QStringLiteral("D"));
    basQuilvex7::RunScheduleItem(prog);
    EXPECT_EQ(waitForFile(pathOf(QStringLiteral("Tools/program-ran.txt"))), QByteArray("ran\n"));
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Prog: Successful Execute of Application ")});

    // No sibling configured: the command file is not run and the run is no success.
    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    const QString cmd = addJob(QStringLiteral("Cmd"), command, QStringLiteral("D"));
    basQuilvex7::RunScheduleItem(cmd);
    EXPECT_EQ(texts(),
              (QStringList{
                  QStringLiteral(
                      "Cmd: Error: Cannot run procedure until QuilvexGLOBAL application setting is entered"),
                  QStringLiteral("Cmd: ERROR: QuilvexGLOBAL not started for ") + command}));

    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    DTReg::SaveSharedAppValue(QStringLiteral("QuilvexGLOBAL"), sibling);
    basQuilvex7::RunScheduleItem(cmd);
    EXPECT_EQ(waitForFile(pathOf(QStringLiteral("Tools/global-args.txt"))), command.toUtf8() + '\n');
    const QList<Record> log = records();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].reportId, cmd);
    EXPECT_EQ(log[0].text, QStringLiteral("Cmd: QuilvexGLOBAL: ") + command);
    EXPECT_EQ(log[1].text, QStringLiteral("Cmd: Successful QuilvexGLOBAL "));
    qxShared::Schedule().Find(cmd);
    EXPECT_EQ(qxShared::Schedule().LastRun(), QStringLiteral("14-Dec-2026 09:00"));
}

// With the report's database moved away, every record of the run names the job, and the read's
// failure names the database that could not be opened and the file the job asked for; a printer
// job asks for no file.
TEST_F(JobsTest, ALogonFailureNamesTheJobInEveryRecordTheDatabaseAndTheFileItAskedFor)
{
    ASSERT_TRUE(
        QFile::rename(pathOf(QStringLiteral("Data/sample.db")), pathOf(QStringLiteral("Data/moved.db"))));
    struct Case
    {
        const char* dest;
        const char* format;
        QString location;
        QString asked; // empty: none
    };
    const Case cases[] = {
        {"D", "CSV File", pathOf(QStringLiteral("Out/sales.csv")), pathOf(QStringLiteral("Out/sales.csv"))},
        {"D", "Acrobat File", pathOf(QStringLiteral("Out/sales.pdf")),
         pathOf(QStringLiteral("Out/sales.pdf"))},
        {"E", "CSV File", QString(), pathOf(QStringLiteral("SMTP/OrdersByRegion.csv"))},
        {"P", "", QString(), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.dest) + " " + c.format);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString id = addJob(QStringLiteral("Sales by region"), report(), QLatin1String(c.dest),
                                  QLatin1String(c.format), c.location);
        currentJob(qxShared::Schedule()).setEmail(QStringLiteral("boss@example.com"));
        basQuilvex7::RunScheduleItem(id);
        const QList<Record> log = records();
        ASSERT_EQ(log.size(), 2);
        for (const Record& record : log) {
            EXPECT_EQ(record.reportId, id);
            EXPECT_TRUE(record.text.startsWith(QStringLiteral("Sales by region: ")))
                << qPrintable(record.text);
        }
        EXPECT_TRUE(log[0].text.startsWith(QStringLiteral("Sales by region: Cannot connect to ")));
        // The text names the database that could not be opened, not only the file asked for.
        EXPECT_TRUE(log[1].text.startsWith(QStringLiteral("Sales by region: ERROR: (20520) Logon failed for "
                                                          "database ") +
                                           pathOf(QStringLiteral("Data/sample.db")) +
                                           QStringLiteral(". Details: ")))
            << qPrintable(log[1].text);
        if (c.asked.isEmpty())
            EXPECT_FALSE(log[1].text.contains(QStringLiteral("for disk file"))) << qPrintable(log[1].text);
        else
            EXPECT_TRUE(log[1].text.endsWith(QStringLiteral(" for disk file ") + c.asked))
                << qPrintable(log[1].text);
    }
}

// A report saved with its rows, run by a job that keeps them, reads no database: with the
// database gone the run succeeds, and its only record is the success.
TEST_F(JobsTest, ARunOverKeptSavedRowsRecordsNoLogonFailure)
{
    const QString saved = pathOf(QStringLiteral("Reports/Saved.rpt"));
    basQuilvex7::RunScheduleItem(addJob(QStringLiteral("Save"), report(), QStringLiteral("D"),
                                        QStringLiteral("Crystal Report"), saved));
    ASSERT_TRUE(QFileInfo::exists(saved)) << qPrintable(texts().join(u'\n'));
    ASSERT_TRUE(
        QFile::rename(pathOf(QStringLiteral("Data/sample.db")), pathOf(QStringLiteral("Data/moved.db"))));

    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    const QString out = pathOf(QStringLiteral("Out/kept.csv"));
    const QString id =
        addJob(QStringLiteral("Kept"), saved, QStringLiteral("D"), QStringLiteral("CSV File"), out);
    currentJob(qxShared::Schedule()).setRetainData(QStringLiteral("Yes"));
    basQuilvex7::RunScheduleItem(id);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Kept: Successful output to ") + out});
    EXPECT_GT(QFileInfo(out).size(), 0);
}
