/*
 * Runs multi-run, mailed and printed report jobs end to end against SMTP and CUPS test servers
 * named by environment variables, and checks how multi-run lines and secret values are shown in
 * records. The MultiRunTest fixture fills a program folder with the sample reports and data,
 * points the shared schedule at the test mail server and installs a StatusSpy as the run status.
 * Each test adds a job to the shared schedule, runs it with basQuilvex7::RunScheduleItem, then
 * reads the records back from the log file through texts() and checks output files and spooled
 * mails. TearDown puts back the shared state SetUp changed. The MultiRunRecords test calls the
 * description functions directly and needs no server.
 */
#include "engine/JobDispatch.h"
#include "engine/MultiRun.h"
#include "engine/Printing.h"
#include "engine/ReportJob.h"
#include "engine/RunStatus.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "store/DTReg.h"
#include "store/clsConnect.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

#include "ScheduledJobs.h"
#include "ServerSpools.h"
#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

#include <ostream>

namespace {

// Captures what a run reports instead of showing it: each Message is appended in order, only the
// last caption is kept, and closed turns true once closeStatus is called; tests read these after
// the run.
class StatusSpy : public RunStatus
{
public:
    void Message(const QString& text) override { messages.append(text); }
    void LoadCaption(const QString& text) override { caption = text; }
    void closeStatus() override { closed = true; }
    QStringList messages;
    QString caption;
    bool closed = false;
};

class MultiRunTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Any one of the three variables left empty skips the test, since the runs below mail and
        // print for real.
        if (testEnv("QX_SMTP_HOST").isEmpty() || testEnv("QX_TEST_PRINTER").isEmpty() ||
            testEnv("CUPS_SERVER").isEmpty())
            GTEST_SKIP() << "needs the SMTP and CUPS test servers";
        Printers::refresh();
        copySample(QStringLiteral("Reports"));
        copySample(QStringLiteral("Data"));
        // Folders the runs write into; the tests later look in Out for disk lines, in SMTP for a
        // mailed job's file and in Multirun for per-line work folders such as MR-00002.
        for (const char* name : {"Output", "SMTP", "Multirun", "Web", "Out"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        clsSchedule& s = qxShared::Schedule();
        // The schedule is shared by all tests, so it is emptied and given this server's mail
        // settings; a QX_SMTP_PORT that is not a number gives port 0 through toInt.
        emptySchedule(s);
        s.setSSMTPServer(testEnv("QX_SMTP_HOST"));
        s.setSMTPPort(testEnv("QX_SMTP_PORT").toInt());
        s.setSSMTPFrom(QStringLiteral("scheduler@qxmail.test"));
        s.setSSMTPMessage(QString());
        s.setSMTPDelay(0);
        s.setSMTPAuthentication(QStringLiteral("No"));
        JobSteps::resetHooks();
        // The run's status messages now land in m_status; TearDown installs nullptr so no later
        // run reaches this fixture's member.
        RunStatus::install(&m_status);
        m_configHome.set(folder() + QStringLiteral("/config")); // the print time limit
        // The timing is saved before settleMs is shortened so TearDown can put back the whole
        // struct.
        m_timing = Printing::timing();
        Printing::timing().settleMs = 100;
        qxShared::Connect().Clear();
        qxShared::Connect().setConnectFile(pathOf(QStringLiteral("Connect.XML")));
        // A random 12-character token (the first 12 of the UUID's 32 hex digits) goes into
        // subjects and messages so waitForSpooledMails counts only this test's mails on the shared
        // server.
        m_token = QUuid::createUuid().toString(QUuid::Id128).left(12).toUtf8();
    }

    // A multi-run job over the sample's regions report, made current; returns its id.
    QString addRegionsMultiRun(const QString& definitionPath)
    {
        clsSchedule& s = qxShared::Schedule();
        // AddNew makes the new job current, which is why the currentJob(s) setters after it act on
        // this job; "M" is the destination the tests use for a multi-run, whose Prompt holds the
        // definition file path.
        s.AddNew();
        s.setName(QStringLiteral("Regions"));
        s.setFile(pathOf(QStringLiteral("Reports/OrdersByRegion.rpt")));
        currentJob(s).setDest(QStringLiteral("M"));
        currentJob(s).setPrompt(definitionPath);
        return s.ReportID();
    }

    void TearDown() override
    {
        RunStatus::install(nullptr);
        Printing::timing() = m_timing;
        m_configHome.restore();
        qxShared::Connect().Clear();
        qxShared::Schedule().setSSMTPServer(QString());
        qxShared::Schedule().setSSMTPFrom(QString());
        ProgramFolderTest::TearDown();
    }

    // Reloads the log from QuilvexLog.XML on each call, after Clear, so it returns what the run
    // wrote to disk and nothing left from an earlier load; when ids is given it receives each
    // record's report id in the same order.
    QStringList texts(QStringList* ids = nullptr) const
    {
        clsLog& log = qxShared::Log();
        log.Clear();
        log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        QStringList result;
        for (int16_t i = 0; i < log.Count(); ++i) {
            log.Locate(i);
            result.append(log.LogText());
            if (ids)
                ids->append(log.ReportID());
        }
        return result;
    }

    StatusSpy m_status;
    QByteArray m_token;
    Printing::Timing m_timing;
    ConfigHome m_configHome;
};

// A definition file with disk, e-mail, printer and malformed lines, a "*ALL*" HTML line and a
// disk line without a file name.
TEST_F(MultiRunTest, RunsEveryLineAndSummarises)
{
    QByteArray definition;
    {
        QFile file(testDataPath(QStringLiteral("engine_jobs/mixed-mr.txt")));
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        definition = file.readAll();
    }
    const QString to = QStringLiteral("sales@qxmail.test");
    // The test data file holds placeholders, replaced here with this test's output folder,
    // recipient, token and printer before it is written where the job reads it.
    definition.replace("%OUT%", pathOf(QStringLiteral("Out")).toUtf8());
    definition.replace("%TO%", to.toUtf8());
    definition.replace("%TOKEN%", m_token);
    definition.replace("%PRINTER%", testEnv("QX_TEST_PRINTER").toUtf8());
    writeText(QStringLiteral("Reports/OrdersByRegion-mr.txt"), definition);

    const QString id = addRegionsMultiRun(pathOf(QStringLiteral("Reports/OrdersByRegion-mr.txt")));
    clsSchedule& s = qxShared::Schedule();
    currentJob(s).setErrorTo(QStringLiteral("admin@qxmail.test"));
    currentJob(s).setErrorMsg(QStringLiteral("Summary ") + QString::fromUtf8(m_token));
    // The last run checked below is expected one day before the next run set here.
    s.setNextRun(QStringLiteral("15-Dec-2026 09:00"));
    // The "*ALL*" line leaves the dates without values; its empty report is still written.
    s.setNoRecords(QStringLiteral("Send Empty Report"));

    basQuilvex7::RunScheduleItem(id);

    const QString out = pathOf(QStringLiteral("Out"));
    QStringList ids;
    const QStringList log = texts(&ids);
    // Five reports and three errors: the North, South, East, "*ALL*" and no-file-name lines run;
    // the lone "//" line, the "We,st" line and the line without a file name fail, so unreadable
    // lines count as errors but not as reports.
    const QStringList expected = {
        QStringLiteral("Regions: Successful multirun output to ") + out +
            QStringLiteral("/North.pdf for {?Region} = North"),
        QStringLiteral("Regions: Successful multirun email to ") + to +
            QStringLiteral(" for {?Region} = South"),
        QStringLiteral("Regions: Cannot Process MultiRun Line=//"),
        QStringLiteral("Regions: Successful multirun print on ") + testEnv("QX_TEST_PRINTER") +
            QStringLiteral(" for {?Region} = East"),
        QStringLiteral(
            "Regions: Cannot Process MultiRun Line=\"{?Region}\",\"We,st\",\"D\",\"CSV File\",\"") +
            out + QStringLiteral("/West.csv\",\"\""),
        QStringLiteral("Regions: Successful multirun output to ") + out +
            QStringLiteral("/All.htm for {?Region}=West"),
        QStringLiteral("ERROR: (Regions) No file name specified on {?Region} = North"),
        QStringLiteral("Regions: MultiRun Completed (5 reports and  3 errors)"),
    };
    EXPECT_EQ(log, expected);
    // Every record, the summary too, carries the job's report id.
    ASSERT_EQ(ids.size(), expected.size());
    for (const QString& recordId : ids)
        EXPECT_EQ(recordId, id);

    EXPECT_TRUE(QFile(out + QStringLiteral("/North.pdf")).open(QIODevice::ReadOnly));
    EXPECT_GT(QFileInfo(out + QStringLiteral("/All.htm")).size(), 0);
    // The "We,st" line could not be read, so its file is never made.
    EXPECT_FALSE(QFileInfo::exists(out + QStringLiteral("/West.csv")));
    // The mailed line was the second value line: its work folder is MR-00002.
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("Multirun/MR-00002/OrdersByRegion.csv"))));
    // The first line wrote to disk and left no work folder.
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Multirun/MR-00001"))));
    // One mail for the South line, whose subject holds the token, and one summary mail to the
    // ErrorTo address carrying the ErrorMsg text.
    EXPECT_EQ(waitForSpooledMails("South " + m_token, 1).size(), 1);
    EXPECT_EQ(waitForSpooledMails("Summary " + m_token, 1).size(), 1);

    EXPECT_EQ(m_status.caption, QStringLiteral("MultiRun Processing"));
    // A status message is the line's value, CR LF, then its output path.
    EXPECT_EQ(m_status.messages.first(),
              QStringLiteral("MultiRun Value: North\r\n") + out + QStringLiteral("/North.pdf"));
    EXPECT_TRUE(m_status.closed);
    s.Find(id);
    EXPECT_EQ(s.LastRun(), QStringLiteral("14-Dec-2026 09:00"));
    // After the run the job is no longer marked as processing, and the saved schedule file holds
    // its new last run.
    EXPECT_TRUE(s.CurrentlyProcessing().isEmpty());
    EXPECT_TRUE(QString::fromUtf8(readFile(QStringLiteral("Quilvex.XML")))
                    .contains(QStringLiteral("14-Dec-2026 09:00")));
}

// A value of a parameter whose name names a secret reaches no record, nor the log file, nor its
// page: neither from a line that runs, nor a "*ALL*" line, nor lines the run cannot take.
TEST_F(MultiRunTest, NoSecretValueReachesTheRunLog)
{
    const QString out = pathOf(QStringLiteral("Out"));
    // Five lines that each hold a secret: a parameter the report lacks, a "*ALL*" line with a
    // secret pair, a comma inside quotes, a line with only two fields, and an unquoted line with
    // an extra comma, which shows a plain value stays visible.
    writeText(QStringLiteral("Reports/OrdersByRegion-mr.txt"),
              ("\"{?DbPassword}\",\"TOPSECRET77\",\"D\",\"CSV File\",\"" + out +
               "/a.csv\",\"\"\r\n"
               "\"*ALL*\",\"{?Region}West{?ApiKey}TOPSECRET77\",\"D\",\"CSV File\",\"" +
               out +
               "/b.csv\",\"\"\r\n"
               "\"{?DbPassword}\",\"TOP,SECRET77\",\"D\",\"CSV File\",\"" +
               out +
               "/c.csv\",\"\"\r\n"
               "{?SimPin},TOPSECRET77\r\n"
               "{?Region},We,st\r\n")
                  .toUtf8());
    const QString id = addRegionsMultiRun(pathOf(QStringLiteral("Reports/OrdersByRegion-mr.txt")));
    qxShared::Schedule().setNoRecords(QStringLiteral("Send Empty Report"));
    // "Today" makes the run write the web log pages that are searched for the secret below.
    qxShared::Log().setWebLogSetting(QStringLiteral("Today"));

    basQuilvex7::RunScheduleItem(id);

    const QString log = texts().join(u'\n');
    // "SECRET" is matched rather than the whole value so that the split "TOP,SECRET77" is caught
    // as well.
    EXPECT_FALSE(log.contains(QStringLiteral("SECRET"))) << log.toStdString();
    // The report has no such field: the line fails, and its record names it masked.
    EXPECT_TRUE(log.contains(QStringLiteral(" on {?DbPassword} = ********"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral(" for {?Region}=West{?ApiKey}=********"))) << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot Process MultiRun Line=\"{?DbPassword}\",********")))
        << log.toStdString();
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot Process MultiRun Line={?SimPin},********")));
    EXPECT_TRUE(log.contains(QStringLiteral("Cannot Process MultiRun Line={?Region},We,st")));
    for (const char* file : {"QuilvexLog.XML", "Web/logstat.htm", "Web/livestat.htm"}) {
        SCOPED_TRACE(file);
        EXPECT_TRUE(QFile::exists(pathOf(QLatin1String(file))));
        EXPECT_FALSE(readFile(QLatin1String(file)).contains("SECRET"));
    }
}

// How a line's value and a line the run cannot take show in the records: a value is masked only
// when its parameter's name names a secret (SecretNames).
TEST(MultiRunRecords, SecretValuesShowMasked)
{
    // A single parameter shows as "name = value" with spaces, a "*ALL*" value as name=value pairs
    // without spaces; a secret name is masked even for an empty value ({?Kennwort}) or one holding
    // a brace ({?Token}a{b), a trailing secret with no value stays empty ({?Pin}), and names such
    // as {?Author} or {?KeyAccount} are not masked.
    const struct
    {
        const char* parameter;
        const char* value;
        const char* shown;
    } descriptions[] = {
        {"{?Region}", "North", "{?Region} = North"},
        {"{?DbPassword}", "x", "{?DbPassword} = ********"},
        {"{?Kennwort}", "", "{?Kennwort} = ********"},
        {"*ALL*", "{?Region}North{?Year}2024", "{?Region}=North{?Year}=2024"},
        {"*ALL*", "{?Token}a{b{?Region}North", "{?Token}=********{?Region}=North"},
        {"*ALL*", "{?Region}North{?Pin}", "{?Region}=North{?Pin}="},
        {"{?Author}", "Smith", "{?Author} = Smith"},
        {"{?KeyAccount}", "ACME", "{?KeyAccount} = ACME"},
        {"{?Api_Key}", "x", "{?Api_Key} = ********"},
        {"{?Wachtwoord}", "x", "{?Wachtwoord} = ********"},
    };
    for (const auto& d : descriptions)
        EXPECT_EQ(MultiRun::lineDescription(QString::fromUtf8(d.parameter), QString::fromUtf8(d.value)),
                  QString::fromUtf8(d.shown));
    // Whole lines are masked from the first secret on: after a secret parameter every later field
    // becomes ********, a secret inside a "*ALL*" value masks its value and the fields after it,
    // and text naming a password masks every field, while "Keyboards" as a value stays shown.
    const struct
    {
        const char* line;
        const char* shown;
    } lines[] = {
        {"//", "//"},
        {"{?Region},We,st,D,CSV File,x,y", "{?Region},We,st,D,CSV File,x,y"},
        {"{?Pwd},a,b,D,CSV File,x,y", "{?Pwd},********"},
        {"\"{?OTP}\",\"1234\"", "\"{?OTP}\",********"},
        {"*ALL*,{?Region}West{?Secret}a,b", "*ALL*,{?Region}West{?Secret}********,********"},
        {"my password is x,y", "********,********"},
        {"{?Region},Keyboards,D,CSV File,x,y", "{?Region},Keyboards,D,CSV File,x,y"},
        {"{?Author},Smith", "{?Author},Smith"},
    };
    for (const auto& l : lines)
        EXPECT_EQ(MultiRun::recordedLine(QString::fromUtf8(l.line)), QString::fromUtf8(l.shown));
}

TEST_F(MultiRunTest, MissingDefinitionFileIsRecordedAndMailed)
{
    // The token is in the missing file's name, so the error mail, which names the path, can be
    // matched by it.
    const QString missing =
        pathOf(QStringLiteral("Reports/") + QString::fromUtf8(m_token) + QStringLiteral("-mr.txt"));
    const QString id = addRegionsMultiRun(missing);
    clsSchedule& s = qxShared::Schedule();
    currentJob(s).setErrorTo(QStringLiteral("admin@qxmail.test"));
    basQuilvex7::RunScheduleItem(id);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Cannot File Multirun File=") + missing});
    EXPECT_EQ(waitForSpooledMails(m_token, 1).size(), 1);
    s.Find(id);
    // A definition file that is not found leaves the last run unset.
    EXPECT_TRUE(s.LastRun().isEmpty());
}

} // namespace

namespace {

// A mailed report job against the test server: delivered is a success, refused is an error.
TEST_F(MultiRunTest, MailedReportJobRecordsWhatTheServerDid)
{
    struct Case
    {
        const char* name;
        QString to;
        QString expected;
        int delivered;
    };
    // QX_SMTP_REJECT names an address the test server refuses; the expected record ends with the
    // server's own reply text, and a delivered count of 0 expects no mail.
    const Case cases[] = {
        {"delivered", QStringLiteral("sales@qxmail.test"),
         QStringLiteral("Mailed: Successful email to sales@qxmail.test"), 1},
        {"refused", testEnv("QX_SMTP_REJECT"),
         QStringLiteral("Mailed: ERROR: Mail could not be sent to %1 - 550 5.1.1 <%1>: Recipient address "
                        "rejected: User unknown")
             .arg(testEnv("QX_SMTP_REJECT")),
         0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts with no log file and its own token, so texts() and the mail count see
        // that case only.
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const QByteArray token = QUuid::createUuid().toString(QUuid::Id128).left(12).toUtf8();
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        const QString id = s.ReportID();
        s.setName(QStringLiteral("Mailed"));
        s.setFile(pathOf(QStringLiteral("Reports/OrdersByRegion.rpt")));
        currentJob(s).setDest(QStringLiteral("E"));
        currentJob(s).setOutputFormat(QStringLiteral("Acrobat File"));
        currentJob(s).setEmail(c.to);
        currentJob(s).setRptSubject(QStringLiteral("Orders ") + QString::fromUtf8(token));
        basQuilvex7::RunScheduleItem(id);
        // A refusal is one record: the run's outcome, saying why.
        EXPECT_EQ(texts(), QStringList{c.expected});
        // The mailed file is written in both cases, before the server accepts or refuses it.
        EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("SMTP/OrdersByRegion.pdf"))));
        EXPECT_EQ(waitForSpooledMails("Orders " + token, c.delivered).size(), c.delivered);
    }
}

} // namespace

namespace {

// A printer list of a good printer, a missing one and one that never finishes: the print waits
// for the queue, the missing printer is recorded once (by the print step) with an error notice
// and no success, and a print that does not end within the time limit is an error.
TEST_F(MultiRunTest, PrintedReportJobWaitsForEachPrint)
{
    const QString held = testEnv("QX_TEST_HELD_PRINTER");
    if (held.isEmpty())
        GTEST_SKIP() << "QX_TEST_HELD_PRINTER is not set";
    // A one-second limit, stored under the config home SetUp set, makes the held printer's job run
    // past it.
    DTReg::SaveAppSettingNumber(QStringLiteral("Printing"), QStringLiteral("PrintTimeoutSeconds"), 1);
    // One job is sent to three queues at once by joining them with ';'; the success record names
    // the whole list.
    const QString printers = testEnv("QX_TEST_PRINTER") + QStringLiteral(";NoSuchQueue;") + held;
    clsSchedule& s = qxShared::Schedule();
    s.AddNew();
    const QString id = s.ReportID();
    s.setName(QStringLiteral("Printed"));
    s.setFile(pathOf(QStringLiteral("Reports/OrdersByRegion.rpt")));
    currentJob(s).setDest(QStringLiteral("P"));
    currentJob(s).setPrinter(printers);
    currentJob(s).setErrorTo(QStringLiteral("admin@qxmail.test"));
    currentJob(s).setErrorMsg(QStringLiteral("Print ") + QString::fromUtf8(m_token));
    // Only one entry is expected to be added to printedJobs() by this run.
    const int before = int(printedJobs().size());

    basQuilvex7::RunScheduleItem(id);

    QStringList ids;
    const QStringList log = texts(&ids);
    // Every record names the job, once.
    EXPECT_EQ(log, (QStringList{QStringLiteral("Printed: Successful print on ") + printers,
                                QStringLiteral("Printed: ERROR: Could not find printer=NoSuchQueue"),
                                QStringLiteral("Printed: ERROR: printing to  ") + printers +
                                    QStringLiteral(" - Printing timed out after 1 seconds")}));
    EXPECT_EQ(ids, QStringList(3, id));
    EXPECT_EQ(int(printedJobs().size()), before + 1);
    // Two error notices carry the ErrorMsg text, one for the missing printer and one for the
    // timeout, and one of the spooled mails names the missing printer.
    EXPECT_EQ(waitForSpooledMails("Print " + m_token, 2).size(), 2);
    EXPECT_FALSE(waitForSpooledMails("Could not find printer=NoSuchQueue").isEmpty());
    s.Find(id);
    EXPECT_EQ(s.LastRun(), QStringLiteral("14-Dec-2026 09:00"));
}

// A multi-run line on a missing printer: one record by the print step, one error notice, one
// error; the multi-run still owns its later records and its summary.
TEST_F(MultiRunTest, MultiRunLineOnAMissingPrinter)
{
    // East goes to a queue that does not exist, North to the real test printer.
    QByteArray definition = "\"{?Region}\",\"East\",\"P\",\"CSV File\",\"NoSuchQueue\",\"1\"\r\n"
                            "\"{?Region}\",\"North\",\"P\",\"CSV File\",\"PRINTER\",\"1\"\r\n";
    definition.replace("PRINTER", testEnv("QX_TEST_PRINTER").toUtf8());
    writeText(QStringLiteral("Reports/print-mr.txt"), definition);
    const QString id = addRegionsMultiRun(pathOf(QStringLiteral("Reports/print-mr.txt")));
    clsSchedule& s = qxShared::Schedule();
    currentJob(s).setMultiRunLineErrorTo(QStringLiteral("admin@qxmail.test"));
    currentJob(s).setMultiRunLineErrorMsg(QStringLiteral("Line ") + QString::fromUtf8(m_token));
    // Empty reports are sent so a line still prints when its region has no rows.
    s.setNoRecords(QStringLiteral("Send Empty Report"));

    basQuilvex7::RunScheduleItem(id);

    QStringList ids;
    // Two lines ran and one failed: the missing printer's record comes from the print step without
    // the multi-run's "for" part, while the multi-run writes the later success and the summary.
    EXPECT_EQ(texts(&ids),
              (QStringList{QStringLiteral("Regions: ERROR: Could not find printer=NoSuchQueue"),
                           QStringLiteral("Regions: Successful multirun print on ") +
                               testEnv("QX_TEST_PRINTER") + QStringLiteral(" for {?Region} = North"),
                           QStringLiteral("Regions: MultiRun Completed (2 reports and  1 errors)")}));
    for (const QString& recordId : ids)
        EXPECT_EQ(recordId, id);
    EXPECT_EQ(waitForSpooledMails("Line " + m_token, 1).size(), 1);
}

} // namespace
