#include "engine/JobDispatch.h"
#include "engine/MultiRun.h"
#include "engine/MultiRunFile.h"
#include "engine/Printing.h"
#include "engine/ReportJob.h"
#include "engine/RunContext.h"
#include "engine/RunStatus.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "platform/report/Report.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"

#include "PostgresTestServer.h"
#include "ScriptedSmtpPeer.h"
#include "TestSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <ostream>

namespace {

struct Record
{
    QString reportId;
    QString text;
    int pages;
};

// A status that remembers what a multi-run showed.
class RecordingStatus : public RunStatus
{
public:
    void Message(const QString& text) override { messages.append(text); }
    void LoadCaption(const QString& caption) override { this->caption = caption; }
    void showStatus() override { ++shown; }
    void closeStatus() override { ++closed; }
    QStringList messages;
    QString caption;
    int shown = 0;
    int closed = 0;
};

class JobsTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_configHome.set(folder() + QStringLiteral("/config"));
        copySample(QStringLiteral("Reports"));
        copySample(QStringLiteral("Data"));
        for (const char* name : {"Output", "SMTP", "Multirun", "Web", "Out"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        clsSchedule& s = qxShared::Schedule();
        s.Clear();
        s.setSSMTPServer(QString());
        s.setSSMTPFrom(QString());
        s.setSMTPDelay(0);
        s.setCurrentlyProcessing(QString());
        s.setCurrentlyProcessingName(QString());
        // Runs log on through the program folder's connection store and table map.
        OdbcPool::closeAll();
        clsConnect& store = qxShared::Connect();
        store.Clear();
        store.setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        store.setEncodeOption(QStringLiteral("Yes"));
        store.setUserOption(QStringLiteral("No"));
        qxShared::Map().Clear();
        m_timing = Printing::timing();
        Printing::timing().settleMs = 100;
        Printers::refresh();
        JobSteps::resetHooks();
        RunStatus::install(&m_status);
    }

    void TearDown() override
    {
        RunStatus::install(nullptr);
        JobSteps::resetHooks();
        Printing::timing() = m_timing;
        qxShared::Connect().Clear();
        qxShared::Map().Clear();
        OdbcPool::closeAll();
        m_configHome.restore();
        ProgramFolderTest::TearDown();
    }

    // Adds a job and returns its report id.
    QString addJob(const QString& name, const QString& file, const QString& dest, const QString& format = {},
                   const QString& location = {})
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        s.setName(name);
        s.setFile(file);
        s.setDest(dest);
        s.setOutputFormat(format);
        s.setLocation(location);
        s.setNextRun(QStringLiteral("15-Dec-2026 09:00"));
        return s.ReportID();
    }

    QString report(const QString& name = QStringLiteral("OrdersByRegion")) const
    {
        return pathOf(QStringLiteral("Reports/") + name + QStringLiteral(".rpt"));
    }

    QList<Record> records() const
    {
        clsLog& log = qxShared::Log();
        log.Clear();
        log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        QList<Record> result;
        for (int16_t i = 0; i < log.Count(); ++i) {
            log.Locate(i);
            result.append({log.ReportID(), log.LogText(), log.Pages()});
        }
        return result;
    }

    QStringList texts() const
    {
        QStringList result;
        for (const Record& r : records())
            result.append(r.text);
        return result;
    }

    QString savedSchedule() const { return QString::fromUtf8(readFile(QStringLiteral("Quilvex.XML"))); }

    void addMapRow(const QString& reportId, const QString& from, const QString& to)
    {
        clsMap& map = qxShared::Map();
        map.AddNew();
        map.setReportID(reportId);
        map.setOriginalTable(from);
        map.setNewTable(to);
    }

    RecordingStatus m_status;
    Printing::Timing m_timing;
    ConfigHome m_configHome;
};

QByteArray head(const QString& path, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.read(bytes) : QByteArray();
}

// Each of the fifteen formats exported to disk by a scheduled report job: one success record,
// a file that starts the way its readers expect, LastRun set and the schedule saved.
TEST_F(JobsTest, ExportsEveryFormatToDisk)
{
    struct Case
    {
        const char* format;
        const char* file;
        QByteArray magic;
    };
    const Case cases[] = {
        {"Crystal Report", "a.rpt", "<?xml"},
        {"Excel Worksheet", "a.xls", QByteArray::fromHex("d0cf11e0")},
        {"Excel Data", "b.xls", QByteArray::fromHex("d0cf11e0")},
        {"Acrobat File", "a.pdf", "%PDF"},
        {"Rich Text", "a.rtf", "{\\rtf"},
        {"HTML Document", "a.html", "<"},
        {"DHTML Document", "b.html", "<"},
        {"XML Document", "a.xml", "<?xml"},
        {"CSV File", "a.csv", ""},
        {"MS Word doc", "a.doc", "{\\rtf"},
        {"Text File", "a.txt", ""},
        {"Paginated Text", "b.txt", ""},
        {"Record Format", "a.rec", ""},
        {"Tab Separated Text", "a.ttx", ""},
        {"Tab Separated Values", "a.tsv", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.format);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QStringLiteral("Out/") + QLatin1String(c.file));
        const QString id =
            addJob(QStringLiteral("Orders"), report(), QStringLiteral("D"), QLatin1String(c.format), out);
        basQuilvex7::RunScheduleItem(id);

        const QList<Record> log = records();
        ASSERT_EQ(log.size(), 1);
        EXPECT_EQ(log[0].reportId, id);
        EXPECT_EQ(log[0].text, QStringLiteral("Orders: Successful output to ") + out);
        EXPECT_GT(log[0].pages, 0);
        EXPECT_GT(QFileInfo(out).size(), 0)
            << qPrintable(QDir(pathOf(QStringLiteral("Out"))).entryList().join(u' '));
        EXPECT_TRUE(head(out, 8).startsWith(c.magic)) << head(out, 8).toHex().constData();
        qxShared::Schedule().Find(id);
        EXPECT_EQ(qxShared::Schedule().LastRun(), QStringLiteral("14-Dec-2026 09:00"));
        EXPECT_TRUE(qxShared::Schedule().CurrentlyProcessing().isEmpty());
        EXPECT_FALSE(basQuilvex7::JobRunActive());
        EXPECT_TRUE(savedSchedule().contains(QStringLiteral(">14-Dec-2026 09:00<")))
            << qPrintable(savedSchedule());
    }
}

TEST_F(JobsTest, FailuresBecomeRecordsAndLeaveTheJobUnrun)
{
    struct Case
    {
        const char* name;
        QString file;
        QString format;
        QString location;
        QString expected;
        bool lastRun;
    };
    const QString unreadable = pathOf(QStringLiteral("Reports/Broken.rpt"));
    writeText(QStringLiteral("Reports/Broken.rpt"), "not a report");
    const Case cases[] = {
        {"missing file",
         pathOf(QStringLiteral("Reports/Gone.rpt")),
         {},
         {},
         QStringLiteral("Job: Cannot find file ") + pathOf(QStringLiteral("Reports/Gone.rpt")),
         false},
        {"report that does not open",
         unreadable,
         {},
         pathOf(QStringLiteral("Out/x.rpt")),
         QStringLiteral("Job: ERROR: "),
         false},
        {"export into a missing drive", report(), QStringLiteral("CSV File"),
         QStringLiteral("/proc/none/x.csv"), QStringLiteral("Job: ERROR: ("), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString id = addJob(QStringLiteral("Job"), c.file, QStringLiteral("D"), c.format, c.location);
        basQuilvex7::RunScheduleItem(id);
        const QList<Record> log = records();
        ASSERT_GE(log.size(), 1);
        EXPECT_TRUE(log[0].text.startsWith(c.expected)) << qPrintable(log[0].text);
        EXPECT_EQ(log[0].reportId, id);
        qxShared::Schedule().Find(id);
        EXPECT_EQ(qxShared::Schedule().LastRun().isEmpty(), !c.lastRun);
        EXPECT_FALSE(basQuilvex7::JobRunActive());
    }
}

// A disk job in a text format writes its file while the rows come in: with no rows it writes
// nothing, makes no folder and leaves an earlier file, unless its rule sends the empty report.
TEST_F(JobsTest, ADiskJobWithoutRowsWritesOnlyWhatItsRuleSends)
{
    QByteArray none = readFile(QStringLiteral("Reports/OrdersByRegion.rpt"));
    none.replace("</Title>", "</Title>\n  <SelectionFormula>{Orders.Amount} &lt; 0</SelectionFormula>");
    writeText(QStringLiteral("Reports/None.rpt"), none);
    struct Case
    {
        const char* rule;
        const char* location;
        QString expected;
        QByteArray written; // the file afterwards; empty: none
    };
    writeText(QStringLiteral("Out/earlier.csv"), "earlier run\r\n");
    const Case cases[] = {
        {"No report is sent",
         "Out/New/none.csv",
         QStringLiteral("No Data in Report.  No ouput generated and processed"),
         {}},
        {"No report is sent", "Out/earlier.csv",
         QStringLiteral("No Data in Report.  No ouput generated and processed"), "earlier run\r\n"},
        {"Send Empty Report", "Out/New/empty.csv",
         QStringLiteral("Successful output to ") + pathOf("Out/New/empty.csv"),
         "'Order'|'Date'|'Customer'|'Region'|'Amount'\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.location);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QLatin1String(c.location));
        const QString id = addJob(QStringLiteral("None"), pathOf(QStringLiteral("Reports/None.rpt")),
                                  QStringLiteral("D"), QStringLiteral("CSV File"), out);
        qxShared::Schedule().setNoRecords(QLatin1String(c.rule));
        basQuilvex7::RunScheduleItem(id);
        const QStringList log = texts();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].endsWith(c.expected)) << qPrintable(log[0]);
        EXPECT_EQ(QFileInfo::exists(out), !c.written.isEmpty());
        if (!c.written.isEmpty()) {
            EXPECT_EQ(readFile(QLatin1String(c.location)), c.written);
        }
        EXPECT_EQ(QFileInfo::exists(pathOf(QStringLiteral("Out/New"))),
                  QByteArray(c.rule) == "Send Empty Report");
    }
}

// A job whose output is its own report file refreshes that file only from a report-file export.
TEST_F(JobsTest, RefreshesItsOwnReportFileOnlyFromAReportFileExport)
{
    const QString own = pathOf(QStringLiteral("Reports/Own.rpt"));
    QFile::copy(report(), own);
    const QByteArray before = readFile(QStringLiteral("Reports/Own.rpt"));

    QString id = addJob(QStringLiteral("Own"), own, QStringLiteral("D"), QStringLiteral("Acrobat File"), own);
    basQuilvex7::RunScheduleItem(id);
    EXPECT_EQ(readFile(QStringLiteral("Reports/Own.rpt")), before);
    QStringList log = texts();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0], QStringLiteral("Own: Successful output to ") +
                          ProgramFolder::file(QStringLiteral("Output/Temp.ctl")));
    EXPECT_TRUE(log[1].startsWith(QStringLiteral("ERROR: "))) << qPrintable(log[1]);

    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    qxShared::Schedule().Find(id);
    qxShared::Schedule().setOutputFormat(QStringLiteral("Crystal Report"));
    basQuilvex7::RunScheduleItem(id);
    EXPECT_EQ(texts().size(), 1);
    EXPECT_NE(readFile(QStringLiteral("Reports/Own.rpt")), before);
    EXPECT_EQ(readFile(QStringLiteral("Reports/Own.rpt")), readFile(QStringLiteral("Output/Temp.ctl")));
}

// Without a mail server the mailed job fails: an error, never "Successful email to".
TEST_F(JobsTest, MailJobWithoutServerIsAFailure)
{
    const QString id =
        addJob(QStringLiteral("Mailed"), report(), QStringLiteral("E"), QStringLiteral("CSV File"));
    qxShared::Schedule().setEmail(QStringLiteral("boss@example.com"));
    basQuilvex7::RunScheduleItem(id);
    const QList<Record> log = records();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].reportId, id);
    EXPECT_EQ(log[0].text, QStringLiteral("ERROR: No mail server or sender specified"));
    EXPECT_EQ(log[1].text, QStringLiteral("Mailed: ERROR: No mail server or sender specified"));
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("SMTP/OrdersByRegion.csv"))));
}

// With no financial year stored (as in the sample), a run works the year keywords out from
// 1 January, as the Dynamic Dates dialog shows them: each pair selects what its dates typed
// out select (the sample's orders are all of 2026; the clock is in December 2026).
TEST_F(JobsTest, FinancialYearKeywordsWithNothingStoredSelectWhatTheirDatesSelect)
{
    clsSchedule& s = qxShared::Schedule();
    s.setYearStart(QxDate());
    s.setPeriod1(QxDate());
    s.setMonthLen(0);
    s.setWeekStart(0);
    struct Case
    {
        const char* name;
        QString from;
        QString to;
        QString typedFrom;
        QString typedTo;
        bool rows; // whether the dates select any order
    };
    const Case cases[] = {
        {"this year", "Year.Start.TY", "Year.End.TY", "Date(2026,01,01)", "Date(2026,12,31)", true},
        {"first period", "year.start.ty", "Period1.End.TY", "Date(2026,01,01)", "Date(2026,01,31)", true},
        {"last year", "Year.Start.LY", "Year.End.LY", "Date(2025,01,01)", "Date(2025,12,31)", false},
    };
    int n = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray outputs[2];
        for (int typed = 0; typed < 2; ++typed) {
            const QString out = pathOf(QStringLiteral("Out/year%1.csv").arg(n++));
            const QString id = addJob(QStringLiteral("Year"), report(), QStringLiteral("D"),
                                      QStringLiteral("CSV File"), out);
            s.setNoRecords(QStringLiteral("Send Empty Report"));
            s.ParmUpdate(id, QStringLiteral("FromDate"), QStringLiteral("10"), typed ? c.typedFrom : c.from,
                         QString());
            s.ParmUpdate(id, QStringLiteral("ToDate"), QStringLiteral("10"), typed ? c.typedTo : c.to,
                         QString());
            s.ParmUpdate(id, QStringLiteral("Region"), QStringLiteral("12"),
                         QStringLiteral("North|South|East|West"), QString());
            basQuilvex7::RunScheduleItem(id);
            s.ParmRemove(id); // the parameter rows outlive the test's jobs
            EXPECT_EQ(texts().last(), QStringLiteral("Year: Successful output to ") + out);
            outputs[typed] = readFile(QStringLiteral("Out/year%1.csv").arg(n - 1));
        }
        EXPECT_EQ(outputs[0], outputs[1]);
        EXPECT_EQ(outputs[0].count('\n') > 1, c.rows) << outputs[0].constData();
    }
    EXPECT_EQ(s.YearStart(), QxDate()) << "the run stores no year start";
}

// A mail that cannot go out: the outcome record names the job once and says what failed and
// why (here a list file that is not there, so no one to send to).
TEST_F(JobsTest, AMailJobsFailureRecordSaysWhatFailedAndWhy)
{
    clsSchedule& s = qxShared::Schedule();
    s.setSSMTPServer(QStringLiteral("127.0.0.1"));
    s.setSSMTPFrom(QStringLiteral("reports@example.com"));
    const QString id = addJob(QStringLiteral("Region daily PDF"), report(), QStringLiteral("E"),
                              QStringLiteral("Acrobat File"));
    s.setEmail(QStringLiteral("<missing.lst>"));
    basQuilvex7::RunScheduleItem(id);
    const QList<Record> log = records();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().reportId, id);
    EXPECT_EQ(log.last().text,
              QStringLiteral("Region daily PDF: ERROR: Mail could not be sent to <missing.lst> - "
                             "Cannot find list file: ") +
                  pathOf(QStringLiteral("missing.lst")) +
                  QStringLiteral("; No Recipient E-mail Address Specified"));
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

// Waits for a file a started program writes.
QByteArray waitForFile(const QString& path)
{
    waitUntil([&path] { return QFileInfo::exists(path); }, 5000);
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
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
    EXPECT_EQ(
        texts(),
        (QStringList{
            QStringLiteral("Error: Cannot run procedure until QuilvexGLOBAL application setting is entered"),
            QStringLiteral("Cmd: ERROR: QuilvexGLOBAL not started for ") + command}));

    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    DTReg::SaveSharedAppValue(QStringLiteral("QuilvexGLOBAL"), sibling);
    basQuilvex7::RunScheduleItem(cmd);
    EXPECT_EQ(waitForFile(pathOf(QStringLiteral("Tools/global-args.txt"))), command.toUtf8() + '\n');
    const QList<Record> log = records();
    ASSERT_EQ(log.size(), 2);
    EXPECT_EQ(log[0].reportId, cmd);
    EXPECT_EQ(log[0].text, QStringLiteral("QuilvexGLOBAL: ") + command);
    EXPECT_EQ(log[1].text, QStringLiteral("Cmd: Successful QuilvexGLOBAL "));
    qxShared::Schedule().Find(cmd);
    EXPECT_EQ(qxShared::Schedule().LastRun(), QStringLiteral("14-Dec-2026 09:00"));
}

// Reads the definition file lines as the run and the editor do.
TEST(MultiRunFileTest, ReadersAgreeAndDifferAsDocumented)
{
    using MultiRunFile::LineKind;
    struct Case
    {
        const char* name;
        QString line;
        LineKind engine;
        LineKind editor;
    };
    const Case cases[] = {
        {"quoted value line", QStringLiteral("\"{?A}\",\"1\",\"D\",\"CSV File\",\"x.csv\",\"\""),
         LineKind::Value, LineKind::Value},
        {"unquoted value line", QStringLiteral("{?A},1,P,,Printer1,2"), LineKind::Value, LineKind::Value},
        {"comment", QStringLiteral("//note"), LineKind::Comment, LineKind::Comment},
        {"lone //", QStringLiteral("//"), LineKind::Malformed, LineKind::Empty},
        {"indented comment", QStringLiteral("  //note"), LineKind::Comment, LineKind::Comment},
        {"indented value line", QStringLiteral("  \"{?A}\",\"1\",\"D\",\"\",\"x\",\"\" "), LineKind::Value,
         LineKind::Value},
        {"blank", QStringLiteral("   "), LineKind::Empty, LineKind::Empty},
        {"comma inside quotes", QStringLiteral("\"{?A}\",\"a,b\",\"D\",\"\",\"x\",\"\""), LineKind::Malformed,
         LineKind::Empty},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(MultiRunFile::parseEngineLine(c.line).kind, c.engine);
        EXPECT_EQ(MultiRunFile::parseEditorLine(c.line).kind, c.editor);
    }
    EXPECT_EQ(MultiRunFile::parseEngineLine(QStringLiteral("{?A},1,P,,Printer1,2")).fields,
              (QStringList{"{?A}", "1", "P", "", "Printer1", "2"}));
    // Blanks before the first quote and after the last do not reach a field, in either reader.
    const QString indented = QStringLiteral("  \"{?A}\",\"1\",\"D\",\"\",\"x\",\"y\" ");
    EXPECT_EQ(MultiRunFile::parseEditorLine(indented).fields, (QStringList{"{?A}", "1", "D", "", "x", "y"}));
    EXPECT_EQ(MultiRunFile::parseEditorLine(indented).fields, MultiRunFile::parseEngineLine(indented).fields);
    EXPECT_EQ(MultiRunFile::defaultPath(QStringLiteral("C:\\Reports\\Sales.rpt")),
              QStringLiteral("C:/Reports/Sales-mr.txt"));
    EXPECT_EQ(MultiRun::lineDescription(QStringLiteral("*ALL*"), QStringLiteral("{?Region}North{?Year}2024")),
              QStringLiteral("{?Region}=North{?Year}=2024"));
    EXPECT_EQ(MultiRun::summaryText(5, 2), QStringLiteral("MultiRun Completed (5 reports and  2 errors)"));
}

// A definition written again keeps how it was written: its encoding and each kept line's line
// end; a new one is Windows-1252 with CR LF, and only a character Windows-1252 lacks makes it
// UTF-8 with a byte order mark.
TEST(MultiRunFileTest, TheWriterKeepsTheFilesEncodingAndLineEnds)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Caf\u00e9-mr.txt"));
    const auto row = [](const char* value) {
        return MultiRunFile::Row{
            false, {}, {"{?Region}", QString::fromUtf8(value), "D", "CSV File", "a.csv", ""}};
    };
    const auto bytes = [&path] {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    };
    const QByteArray first = "\"{?Region}\",\"caf\xe9\",\"D\",\"CSV File\",\"a.csv\",\"\"";
    const QByteArray second = "\"{?Region}\",\"Nord\",\"D\",\"CSV File\",\"a.csv\",\"\"";
    const QByteArray added = "\"{?Region}\",\"S\xfc\x64\",\"D\",\"CSV File\",\"a.csv\",\"\"";

    bool utf8 = true;
    ASSERT_TRUE(MultiRunFile::write(path, {row("café")}, &utf8));
    EXPECT_FALSE(utf8);
    EXPECT_EQ(bytes(), first + "\r\n");

    {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(first + "\n" + second + "\n");
    }
    ASSERT_TRUE(MultiRunFile::write(path, {row("café"), row("Nord"), row("Süd")}, &utf8));
    EXPECT_FALSE(utf8);
    EXPECT_EQ(bytes(), first + "\n" + second + "\n" + added + "\n");

    ASSERT_TRUE(MultiRunFile::write(path, {row("café"), row("\u20ac\u0141")}, &utf8));
    EXPECT_TRUE(utf8);
    EXPECT_TRUE(bytes().startsWith("\xef\xbb\xbf\"{?Region}\",\"caf\xc3\xa9\""));
}

TEST(MultiRunFileTest, WriterRoundTripsThroughTheReaders)
{
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("Sales-mr.txt"));
    const QList<MultiRunFile::Row> rows = {
        {true, QStringLiteral(" regions"), {}},
        {false, {}, {"{?Region}", "say \"hi\"", "E", "CSV File", "a@example.com", "Subject"}},
        {true, QString(), {}},
    };
    ASSERT_TRUE(MultiRunFile::write(path, rows));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(),
              QByteArray("// regions\r\n\"{?Region}\",\"say \"hi\"\",\"E\",\"CSV File\",\"a@example.com\","
                         "\"Subject\"\r\n//\r\n"));
    const QList<MultiRunFile::Row> back = MultiRunFile::readEditorRows(path);
    ASSERT_EQ(back.size(), 2); // the empty comment is gone after a reload
    EXPECT_EQ(back[1].fields[1], QStringLiteral("say \"hi\""));
    EXPECT_EQ(MultiRunFile::controlledParameter(path), QStringLiteral("// regions"));
    EXPECT_EQ(MultiRunFile::outputKindText(QStringLiteral("B")), QStringLiteral("Both"));
}

} // namespace

namespace {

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
    EXPECT_EQ(log[1].reportId, QString());
    EXPECT_EQ(log[1].text,
              QStringLiteral(": Successful output to ") + pathOf(QStringLiteral("Out/first.csv")));
    EXPECT_EQ(qxShared::Schedule().ReportID(), first);
}

// A printer that is not there is a failure, recorded once by the print step: no success
// record and no second record of the run's own.
TEST_F(JobsTest, MissingPrinterIsRecordedAsAnError)
{
    const QString id = addJob(QStringLiteral("Printed"), report(), QStringLiteral("P"));
    qxShared::Schedule().setPrinter(QStringLiteral("NoSuchQueue"));
    qxShared::Schedule().setErrorMsg(QStringLiteral("Print failed"));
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
    EXPECT_TRUE(log[1].text.startsWith(QStringLiteral(": ERROR: ("))) << qPrintable(log[1].text);
    EXPECT_EQ(OdbcPool::openCount(), 0);
    store.Clear();
    store.Load(pathOf(QStringLiteral("Connect.XML")));
    ASSERT_EQ(store.Count(), 2);
    store.Locate(1);
    EXPECT_EQ(store.User(), QStringLiteral("nobody"));
    EXPECT_EQ(store.Password(), QString());
}

} // namespace

namespace {

// A line whose records cannot be read costs that line only; a lower-case letter produces
// nothing; a word in place of the letter works like the letter.
TEST_F(JobsTest, MultiRunGoesOnAfterALineThatCannotBeRead)
{
    const QString out = pathOf(QStringLiteral("Out"));
    QByteArray definition =
        "\"{$TableMap}\",\"Orders=NoSuchTable\",\"D\",\"CSV File\",\"OUT/bad.csv\",\"\"\r\n"
        "\"{?Region}\",\"North\",\"d\",\"CSV File\",\"OUT/lower.csv\",\"\"\r\n"
        "  \"{?Region}\",\"North;South\",\"Disk\",\"CSV File\",\"OUT/word.csv\",\"\"  \r\n";
    definition.replace("OUT", out.toUtf8());
    writeText(QStringLiteral("Reports/lines-mr.txt"), definition);
    const QString id = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
    qxShared::Schedule().setPrompt(pathOf(QStringLiteral("Reports/lines-mr.txt")));

    basQuilvex7::RunScheduleItem(id);

    const QStringList log = texts();
    ASSERT_EQ(log.size(), 3);
    EXPECT_TRUE(log[0].startsWith(QStringLiteral("Lines: ERROR: (")));
    EXPECT_TRUE(log[0].endsWith(QStringLiteral(" for disk file ") + out + QStringLiteral("/bad.csv")));
    EXPECT_EQ(log[1], QStringLiteral("Lines: Successful multirun output to ") + out +
                          QStringLiteral("/word.csv for {?Region} = North;South"));
    EXPECT_EQ(log[2], QStringLiteral("Lines: MultiRun Completed (3 reports and  1 errors)"));
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/lower.csv")));
    const QString csv = QString::fromUtf8(readFile(QStringLiteral("Out/word.csv")));
    EXPECT_TRUE(csv.contains(QStringLiteral("North")));
    EXPECT_TRUE(csv.contains(QStringLiteral("South")));
    EXPECT_EQ(m_status.messages.size(), 3);
}

} // namespace

// A report whose selection formula is nested too deep, or names a parameter that has no value,
// is a failed run with the engine's reason; a flat formula of many thousands of terms runs.
TEST_F(JobsTest, ASelectionFormulaThatCannotBeReadFailsTheRunAndALongOneRuns)
{
    const QString term = QStringLiteral("{Orders.Amount} &gt; 0");
    struct Case
    {
        const char* name;
        QString formula; // as written in the report file
        QString expected;
    };
    const Case cases[] = {
        {"nested deep", QString(20000, u'(') + term + QString(20000, u')'),
         QStringLiteral(
             "Job: ERROR: (20533) The formula nests more than 100 parentheses deep at position 101 ")},
        {"unclosed", QString(100000, u'('),
         QStringLiteral(
             "Job: ERROR: (20533) The formula nests more than 100 parentheses deep at position 101 ")},
        {"no value", QStringLiteral("{Orders.Status} = {?Unset}"),
         QStringLiteral("Job: ERROR: (20531) No value given for parameter Unset ")},
        {"flat", QStringList(20000, term).join(QStringLiteral(" and not not ")),
         QStringLiteral("Job: Successful output to ")},
    };
    const QString source = QString::fromUtf8(readFile(QStringLiteral("Reports/OrdersByRegion.rpt")));
    ASSERT_TRUE(source.contains(QStringLiteral("  <Alert ")));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QString text = source;
        text.replace(
            QStringLiteral("  <Alert "),
            QStringLiteral("  <Parameter name=\"Unset\" type=\"12\" multiple=\"No\" prompt=\"none\"/>\n"
                           "  <SelectionFormula>") +
                c.formula + QStringLiteral("</SelectionFormula>\n  <Alert "));
        writeText(QStringLiteral("Reports/Formula.rpt"), text.toUtf8());
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QStringLiteral("Out/f.csv"));
        QFile::remove(out);
        const QString id = addJob(QStringLiteral("Job"), report(QStringLiteral("Formula")),
                                  QStringLiteral("D"), QStringLiteral("CSV File"), out);
        basQuilvex7::RunScheduleItem(id);
        const QList<Record> log = records();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].text.startsWith(c.expected)) << qPrintable(log[0].text);
        EXPECT_EQ(log[0].reportId, id);
        EXPECT_EQ(QFileInfo::exists(out), c.expected.contains(QStringLiteral("Successful")));
        EXPECT_FALSE(basQuilvex7::JobRunActive());
    }
}

// A link another user planted where a disk job writes is never followed: the job fails with a
// record and the file the link points at stays as it was; the program user's own link is used.
TEST_F(JobsTest, ADiskJobRefusesALinkOfAnotherUserAtItsOutput)
{
    QDir().mkpath(pathOf(QStringLiteral("Out")));
    writeText(QStringLiteral("victim.txt"), "keep me\r\n");
    for (const char* format : {"CSV File", "Acrobat File"}) {
        SCOPED_TRACE(format);
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString out = pathOf(QStringLiteral("Out/planted.out"));
        QFile::remove(out);
        ASSERT_TRUE(QFile::link(pathOf(QStringLiteral("victim.txt")), out));
        ASSERT_EQ(::lchown(QFile::encodeName(out).constData(), 65534, 65534), 0);
        const QString id =
            addJob(QStringLiteral("Orders"), report(), QStringLiteral("D"), QLatin1String(format), out);
        basQuilvex7::RunScheduleItem(id);
        const QStringList log = texts();
        ASSERT_EQ(log.size(), 1);
        EXPECT_TRUE(log[0].contains(QStringLiteral("is a symbolic link of another user")))
            << qPrintable(log[0]);
        EXPECT_EQ(readFile(QStringLiteral("victim.txt")), QByteArray("keep me\r\n"));
    }
}

// Wherever a run writes, a link that another user planted in a folder anyone can write is never
// followed: not a linked sub-folder on the way (nor to make a folder in it), not a later page of a
// separated-page HTML export, not a multi-run line's file. The run fails with a record naming the
// link; the root-only files it points at stay as they were.
TEST_F(JobsTest, NoWriterFollowsALinkOfAnotherUser)
{
    ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
    const QString shared = pathOf(QStringLiteral("shared"));
    const QString vault = pathOf(QStringLiteral("vault"));
    ASSERT_TRUE(QDir().mkpath(shared) && QDir().mkpath(vault));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 0777), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(vault).constData(), 0700), 0);

    struct Case
    {
        const char* name;
        const char* link;   // planted in shared/ by the other user
        const char* target; // in vault/
        const char* dest;
        const char* format;
        const char* output; // in shared/
    };
    const Case cases[] = {
        {"linked sub-folder", "sub", "", "D", "CSV File", "sub/out.csv"},
        {"folder made in a linked sub-folder", "sub", "", "D", "CSV File", "sub/new/out.csv"},
        {"second page", "dh-2.html", "page.html", "D", "DHTML Document", "dh.html"},
        {"multi-run line", "mr.csv", "line.csv", "M", "CSV File", "mr.csv"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString link = shared + u'/' + QLatin1String(c.link);
        const QString target = vault + u'/' + QLatin1String(c.target);
        const QString victim = QFileInfo(target).isDir() ? vault + QStringLiteral("/out.csv") : target;
        writeText(QStringLiteral("vault/") + QFileInfo(victim).fileName(), "keep me\r\n");
        ASSERT_TRUE(runAsOtherUser({QStringLiteral("ln"), QStringLiteral("-sfn"), target, link}));
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QString output = shared + u'/' + QLatin1String(c.output);
        QString id;
        if (QLatin1String(c.dest) == u"M") {
            writeText(QStringLiteral("Reports/shared-mr.txt"), "\"{?Region}\",\"North\",\"D\",\"" +
                                                                   QByteArray(c.format) + "\",\"" +
                                                                   output.toUtf8() + "\",\"\"\r\n");
            id = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
            qxShared::Schedule().setPrompt(pathOf(QStringLiteral("Reports/shared-mr.txt")));
        } else {
            id = addJob(QStringLiteral("Orders"), report(), QLatin1String(c.dest), QLatin1String(c.format),
                        output);
            qxShared::Schedule().setHTMLPages(QStringLiteral("Separate Pages"));
        }
        basQuilvex7::RunScheduleItem(id);
        const QString log = texts().join(u'\n');
        EXPECT_TRUE(log.contains(link + QStringLiteral(" is a symbolic link of another user")))
            << qPrintable(log);
        EXPECT_FALSE(log.contains(QStringLiteral("Successful"))) << qPrintable(log);
        EXPECT_EQ(readFile(QStringLiteral("vault/") + QFileInfo(victim).fileName()),
                  QByteArray("keep me\r\n"));
        EXPECT_EQ(QDir(vault).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).size(), 1);
        QFile::remove(victim);
    }
}

namespace {

// A mailed job and each multi-run output write their file while the rows are read: when a mail
// goes out the run's report has counted its rows and holds none of them. A file that cannot be
// written is a failure record, never a success.
TEST_F(JobsTest, MailedAndMultiRunOutputsAreWrittenWhileTheRowsAreRead)
{
    struct Seen
    {
        qsizetype held;
        int counted;
    };
    QList<Seen> seen;
    ScriptedSmtpPeer peer;
    peer.script = [&seen](ScriptedSmtpPeer& self, const QByteArray& line) {
        if (line.startsWith("MAIL FROM")) {
            Report* report = qxShared::CrystalReport();
            seen.append(report ? Seen{report->data().rows.size(), report->printingStatus().recordCount}
                               : Seen{-1, -1});
        }
        return ScriptedSmtpPeer::standardReply(self, line);
    };
    clsSchedule& s = qxShared::Schedule();
    const int32_t port = s.SMTPPort();
    s.setSSMTPServer(QStringLiteral("127.0.0.1"));
    s.setSMTPPort(peer.port());
    s.setSSMTPFrom(QStringLiteral("reports@example.com"));
    s.setSMTPAuthentication(QStringLiteral("No"));

    const QString mailed =
        addJob(QStringLiteral("Mailed"), report(), QStringLiteral("E"), QStringLiteral("CSV File"));
    s.setEmail(QStringLiteral("boss@example.com"));
    basQuilvex7::RunScheduleItem(mailed);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Mailed: Successful email to boss@example.com")});
    EXPECT_GT(readFile(QStringLiteral("SMTP/OrdersByRegion.csv")).count('\n'), 1);

    // A disk line (its success notice goes out while its report is open), a mailed line, and a
    // line to both, whose mail gets a copy of its disk file.
    const QString out = pathOf(QStringLiteral("Out"));
    QByteArray definition = "\"{?Region}\",\"North\",\"D\",\"CSV File\",\"OUT/North.csv\",\"\"\r\n"
                            "\"{?Region}\",\"South\",\"E\",\"Acrobat File\",\"boss@example.com\",\"\"\r\n"
                            "\"{?Region}\",\"East\",\"B\",\"XML Document\",\"OUT/East.xml\","
                            "\"boss@example.com\"\r\n";
    definition.replace("OUT", out.toUtf8());
    writeText(QStringLiteral("Reports/lines-mr.txt"), definition);
    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    const QString lines = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
    s.setPrompt(pathOf(QStringLiteral("Reports/lines-mr.txt")));
    s.setMultiRunLineSuccessTo(QStringLiteral("notify@example.com"));
    basQuilvex7::RunScheduleItem(lines);
    EXPECT_EQ(
        texts(),
        (QStringList{
            QStringLiteral("Lines: Successful multirun output to ") + out +
                QStringLiteral("/North.csv for {?Region} = North"),
            QStringLiteral("Lines: Successful multirun email to boss@example.com for {?Region} = South"),
            QStringLiteral("Lines: Successful multirun output to ") + out +
                QStringLiteral("/East.xml for {?Region} = East"),
            QStringLiteral("Lines: Successful multirun email to boss@example.com for {?Region} = East"),
            QStringLiteral("Lines: MultiRun Completed (3 reports and  0 errors)")}));
    EXPECT_TRUE(readFile(QStringLiteral("Out/North.csv")).contains("North"));
    EXPECT_TRUE(readFile(QStringLiteral("Multirun/MR-00002/OrdersByRegion.pdf")).startsWith("%PDF"));
    EXPECT_EQ(readFile(QStringLiteral("Multirun/MR-00003/OrdersByRegion.xml")),
              readFile(QStringLiteral("Out/East.xml")));

    // The mailed job, then per line its mail and its success notices.
    ASSERT_EQ(seen.size(), 7);
    for (qsizetype i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].held, 0);
        EXPECT_GT(seen[i].counted, 0);
    }

    // Where the file cannot be made, the mail and the line fail with a record and send nothing.
    for (const char* folder : {"SMTP", "Multirun"}) {
        QDir(pathOf(QLatin1String(folder))).removeRecursively();
        writeText(QLatin1String(folder), "a file where the folder goes");
    }
    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    seen.clear();
    basQuilvex7::RunScheduleItem(mailed);
    s.Find(lines);
    s.setMultiRunLineSuccessTo(QString());
    writeText(QStringLiteral("Reports/lines-mr.txt"),
              "\"{?Region}\",\"South\",\"E\",\"CSV File\",\"boss@example.com\",\"\"\r\n");
    basQuilvex7::RunScheduleItem(lines);
    const QStringList failed = texts();
    ASSERT_EQ(failed.size(), 3);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("Mailed: ERROR: Cannot write ") + pathOf("SMTP/")))
        << qPrintable(failed[0]);
    EXPECT_TRUE(failed[1].startsWith(QStringLiteral("Lines: Error - Cannot write ") + pathOf("Multirun/")))
        << qPrintable(failed[1]);
    EXPECT_TRUE(failed[1].endsWith(QStringLiteral(" on {?Region} = South"))) << qPrintable(failed[1]);
    EXPECT_EQ(failed[2], QStringLiteral("Lines: MultiRun Completed (1 reports and  1 errors)"));
    EXPECT_TRUE(seen.isEmpty());
    s.setSMTPPort(port);
}

} // namespace
