// A run held in a wait that pumps events while a window works on another job: the run's outputs,
// records, LastRun and next runs stay with the running job, and the window's save goes to its own.
#include "Controls.h"
#include "ScriptedSmtpPeer.h"
#include "../ui_commands/CommandsFixture.h"

#include "engine/JobDispatch.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "platform/report/OdbcPool.h"
#include "store/ScheduleJob.h"
#include "store/clsLog.h"
#include "ui/editors/frmMulti.h"
#include "ui/editors/frmPack.h"
#include "ui/main/frmPList.h"
#include "ui/main/frmTableMap.h"
#include "UserInput.h"

#include <QFileInfo>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <functional>
#include <tuple>

namespace {

// The two next runs differ, so a record or field carrying the other job's date can be told apart
// from the running job's.
const QString kRunNextRun = QStringLiteral("15-Dec-2026 09:00");
const QString kOtherNextRun = QStringLiteral("16-Dec-2026 10:00");
const QString kRecipient = QStringLiteral("boss@example.com");

// How the running job waits: each kind reaches a mail the peer holds before greeting.
enum class RunKind { MailedReport, MultiRunMailLine, PrintWithNotice, Collection };

// One kind of running job: its gtest name, how it reaches the mail, and the success text that its
// log must hold exactly once.
struct RunCase
{
    const char* name;
    RunKind kind;
    const char* success; // the text of the run's success record
};

// "Successful print on " is a prefix, because QStringList::filter matches substrings and the
// printer's name follows it.
const RunCase kRuns[] = {
    {"ReportByMail", RunKind::MailedReport, "Successful email to boss@example.com"},
    {"MultiRunLineByMail", RunKind::MultiRunMailLine, "Successful multirun email to boss@example.com"},
    {"PrintWithNotice", RunKind::PrintWithNotice, "Successful print on "},
    {"Collection", RunKind::Collection, "Successful Run (1 schedule items processed in collection)"},
};

// gtest calls PrintTo to show a RunCase parameter, so failure output shows the case name instead
// of the struct's raw bytes.
void PrintTo(const RunCase& run, std::ostream* os)
{
    *os << run.name;
}

class RunAndWindowTest;

// What a window does on the other job while the run waits, and what it leaves in its job.
struct WindowCase
{
    const char* name;
    std::function<void(RunAndWindowTest&)> act;
    std::function<void(RunAndWindowTest&)> check;
};

// Each test gets a (run kind, window index) pair; the index selects an entry of kWindows.
class RunAndWindowTest : public CommandsTest, public ::testing::WithParamInterface<std::tuple<RunCase, int>>
{
public:
    using CommandsTest::choose;
    using CommandsTest::shown;
    using CommandsTest::storeIds;
    using ProgramFolderTest::readFile;

    void SetUp() override
    {
        CommandsTest::SetUp();
        // Fixes the clock, so LastRun is expected to read 14-Dec-2026 09:00 after the run.
        setNow(2026, 12, 14, 9, 0);
        for (const char* sub : {"Reports", "Data"})
            copySample(QLatin1String(sub));
        for (const char* name : {"Output", "SMTP", "Multirun", "Out"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        clsSchedule& s = qxShared::Schedule();
        // Mail goes to the scripted peer on the loopback address with no delay or authentication,
        // so the run connects and then waits for a greeting that only the test sends.
        s.setSSMTPServer(QStringLiteral("127.0.0.1"));
        s.setSMTPPort(m_peer.port());
        s.setSSMTPFrom(QStringLiteral("scheduler@example.com"));
        s.setSMTPDelay(0);
        s.setSMTPAuthentication(QStringLiteral("No"));
        // Pooled ODBC connections are closed on both sides of a test, so no test reuses a
        // connection opened by another.
        OdbcPool::closeAll();
        Printers::refresh();
    }
    void TearDown() override
    {
        CommandsTest::TearDown();
        OdbcPool::closeAll();
        clsSchedule& s = qxShared::Schedule();
        s.setSSMTPServer(QString());
        s.setSSMTPFrom(QString());
    }

    // Every job is a weekly scheduled CSV export to Out/<name>.csv, with the given destination
    // code and next run; ScheduleJob edits the row whose id AddNew just created.
    QString addJob(const QString& name, const QString& file, const QString& dest, const QString& nextRun)
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        ScheduleJob job(s, s.ReportID());
        job.setName(name);
        job.setFile(file);
        job.setDest(dest);
        job.setOutputFormat(QStringLiteral("CSV File"));
        job.setLocation(pathOf(QStringLiteral("Out/") + name + QStringLiteral(".csv")));
        job.setSchedule(QStringLiteral("Y"));
        job.setFrequency(QStringLiteral("W"));
        job.setFreqTimes(QStringLiteral("1"));
        job.setNextRun(nextRun);
        return job.ReportID();
    }

    // NewCollectionItem starts a new link row, and the two setters fill it with the collection and
    // its member.
    void addMember(const QString& collectionId, const QString& memberId)
    {
        clsSchedule& s = qxShared::Schedule();
        s.NewCollectionItem();
        s.setCollectionID(collectionId);
        s.setCollectionItem(memberId);
    }

    // The running job of the kind; for a collection, its member runs the mail.
    QString addRunningJob(RunKind kind)
    {
        const QString report = QStringLiteral("Reports/OrdersByRegion.rpt");
        switch (kind) {
        case RunKind::MailedReport: {
            const QString id = addJob(QStringLiteral("Mailed"), report, QStringLiteral("E"), kRunNextRun);
            job(id).setEmail(kRecipient);
            return id;
        }
        case RunKind::MultiRunMailLine: {
            // One multirun line, which names the recipient and the region value, so the run mails
            // a CSV for North to kRecipient; the job's prompt points at this file.
            writeText(QStringLiteral("Reports/mailed-mr.txt"),
                      "\"{?Region}\",\"North\",\"E\",\"CSV File\",\"boss@example.com\",\"North\"\r\n");
            const QString id = addJob(QStringLiteral("Lines"), report, QStringLiteral("M"), kRunNextRun);
            job(id).setPrompt(QStringLiteral("Reports/mailed-mr.txt"));
            return id;
        }
        case RunKind::PrintWithNotice: {
            const QString id = addJob(QStringLiteral("Printed"), report, QStringLiteral("P"), kRunNextRun);
            // The printer name comes from the environment; the test skips this kind when it is
            // unset.
            job(id).setPrinter(testEnv("QX_TEST_PRINTER"));
            job(id).setNotifyTo(kRecipient);
            return id;
        }
        case RunKind::Collection: {
            const QString id = addJob(QStringLiteral("Month end"), QStringLiteral("COLLECTION"),
                                      QStringLiteral("D"), kRunNextRun);
            // The collection itself writes to disk ("D"); its member job carries the mail, so the
            // wait happens inside the member's run.
            m_member = addJob(QStringLiteral("Member"), report, QStringLiteral("E"), kRunNextRun);
            job(m_member).setEmail(kRecipient);
            addMember(id, m_member);
            return id;
        }
        }
        // None of the listed kinds reaches this; an empty id is returned.
        return {};
    }

    static ScheduleJob job(const QString& id) { return ScheduleJob(qxShared::Schedule(), id); }
    // The job's last run as stored; empty when no job has the id.
    static QString lastRun(const QString& id)
    {
        const clsSchedule& s = qxShared::Schedule();
        // Scans the stored rows by index and compares the id column of each.
        for (int row = 0; row < s.Count(); ++row) {
            if (s.rowField(row, clsSchedule::kReportID) == id)
                return s.rowField(row, clsSchedule::kLastRun);
        }
        return QString();
    }

    // Runs the job; while it waits for the server's greeting the window works on its job, then
    // every connection is greeted.
    void runHeldWhile(const QString& id, const std::function<void()>& windowWork)
    {
        // acted makes the window work run once, at the first connection; greeted counts
        // connections already answered, so each connection gets exactly one greeting.
        bool acted = false;
        int greeted = 0;
        QTimer poll;
        poll.setInterval(5);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            // The timer only fires while the run's wait pumps events, so a connection with no
            // greeting yet means the run is blocked on the server.
            if (m_peer.connections <= greeted)
                return;
            if (!acted) {
                acted = true;
                windowWork();
                // A click in the grid moves the schedule's current job as well.
                qxShared::Schedule().Find(m_other);
            }
            greeted = m_peer.connections;
            m_peer.write("220 scripted ESMTP\r\n");
        });
        poll.start();
        // Blocks until the run ends; every poll tick above happens inside this call.
        basQuilvex7::RunScheduleItem(id);
        poll.stop();
        // False here means the run never opened a connection, so the window never acted during a
        // wait.
        EXPECT_TRUE(acted) << "the run never waited on its mail";
    }

    frmMain& mainWindowOnOther()
    {
        frmMain& w = window();
        w.show();
        QTableWidget* grid = tableOf(w);
        // Rows from 1 are searched; column 0 holds the job id, and the click lands on column 1 of
        // the matching row. If no row matches, nothing is clicked.
        for (int row = 1; row < grid->rowCount(); ++row) {
            if (grid->item(row, 0) && grid->item(row, 0)->text() == m_other) {
                const QRect cell = grid->visualItemRect(grid->item(row, 1));
                QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cell.center());
            }
        }
        return w;
    }

    static void typeInto(QWidget* field, const QString& text)
    {
        field->setFocus();
        // Ctrl+A selects the field's current text, so the typed text replaces it instead of adding
        // to it.
        QTest::keyClick(field, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(field, text);
    }

    // An empty greeting means the peer says nothing on connect; runHeldWhile writes each 220 line
    // itself.
    ScriptedSmtpPeer m_peer{QByteArray()}; // greets only when the test says so
    // m_other, m_collection and m_member are set by the test body, and m_member only for a
    // collection run. A new fixture per test leaves it empty otherwise.
    QString m_other;                       // the report job the window works on
    QString m_collection;                  // the collection the collection editor works on
    QString m_member;                      // the collection member that runs, for a collection run
};

// act runs inside the run's wait, on the other job or the collection that holds it; check runs
// after the run and its own checks.
const WindowCase kWindows[] = {
    {"JobEditorSave",
     [](RunAndWindowTest& t) {
         frmSchedule& w = frmSchedule::open(t.m_other);
         RunAndWindowTest::typeInto(child<QWidget>(w, "txtDesc"), QStringLiteral("Edited"));
         QTest::mouseClick(child<QPushButton>(w, "cmdSave"), Qt::LeftButton);
     },
     [](RunAndWindowTest& t) {
         EXPECT_EQ(RunAndWindowTest::job(t.m_other).ReportDescription(), QStringLiteral("Edited"));
     }},
    {"Parameters",
     [](RunAndWindowTest& t) {
         frmPList& w = frmPList::openJob(t.m_other);
         auto* grid = child<QTableWidget>(w, "fgPList");
         const QList<QTableWidgetItem*> region = grid->findItems(QStringLiteral("Region"), Qt::MatchExactly);
         ASSERT_EQ(region.size(), 1);
         QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                           grid->visualItemRect(region.first()).center());
         RunAndWindowTest::typeInto(child<QLineEdit>(w, "txtPList"), QStringLiteral("South"));
         QTest::mouseClick(child<QPushButton>(w, "cmdSave"), Qt::LeftButton);
     },
     [](RunAndWindowTest& t) {
         clsSchedule& s = qxShared::Schedule();
         QStringList values;
         for (int16_t row = 0; row < s.ParmCount(); ++row) {
             s.ParmLocate(row);
             if (!s.ParmValue().isEmpty())
                 values << s.ParmReportID() + u'=' + s.ParmName() + u'=' + s.ParmValue();
         }
         // The window showed the report's default North|South; South replaced its first value.
         EXPECT_EQ(values, QStringList{t.m_other + QStringLiteral("=Region=South|South")});
     }},
    {"MultiRunEditorLoadAndSave",
     [](RunAndWindowTest& t) { UserInput::trigger(frmMulti::openJob(t.m_other), "mnuSave"); },
     [](RunAndWindowTest& t) {
         const QString definition = RunAndWindowTest::job(t.m_other).Prompt();
         EXPECT_FALSE(definition.isEmpty());
         // The saved prompt must name a definition file that exists in the program folder.
         EXPECT_TRUE(QFileInfo::exists(ProgramFolder::locate(definition)));
     }},
    {"TableMappingExamineAndSave",
     [](RunAndWindowTest& t) {
         frmTableMap& w = frmTableMap::showWindow(t.m_other, RunAndWindowTest::job(t.m_other).File());
         UserInput::trigger(w, "mnuExamine");
         UserInput::trigger(w, "mnuSave");
     },
     [](RunAndWindowTest& t) { EXPECT_TRUE(t.readFile(QStringLiteral("TableMap.XML")).contains("Orders")); }},
    {"CollectionEditor",
     [](RunAndWindowTest& t) {
         frmPack& w = frmPack::openCollection(t.m_collection);
         RunAndWindowTest::typeInto(child<QLineEdit>(w, "txtPack"), QStringLiteral("Renamed"));
         UserInput::trigger(w, "mnuSaveCollection");
     },
     [](RunAndWindowTest& t) {
         EXPECT_EQ(RunAndWindowTest::job(t.m_collection).Name(), QStringLiteral("Renamed"));
     }},
    // The main window's commands wait for the run to end: they say so and change nothing.
    {"TestConnection",
     [](RunAndWindowTest& t) {
         t.mainWindowOnOther();
         t.choose("mnuTestConnection");
     },
     [](RunAndWindowTest& t) { EXPECT_EQ(t.shown().filter(QStringLiteral("Test Connection|")).size(), 1); }},
    {"Remove",
     [](RunAndWindowTest& t) {
         t.mainWindowOnOther();
         t.choose("mnuDeleteReport");
     },
     [](RunAndWindowTest& t) {
         EXPECT_EQ(t.shown().filter(QStringLiteral("Delete Schedule Item|")).size(), 1);
         EXPECT_TRUE(RunAndWindowTest::job(t.m_other).exists());
     }},
    {"Duplicate",
     [](RunAndWindowTest& t) {
         t.mainWindowOnOther();
         t.choose("mnuDuplicate");
     },
     [](RunAndWindowTest& t) {
         EXPECT_EQ(t.shown().filter(QStringLiteral("Duplicate Schedule Item|")).size(), 1);
         // Jobs without a collection run are the running job, the other job and its collection
         // (3); a collection run adds its member (4). The refused duplicate adds none.
         EXPECT_EQ(t.storeIds().size(), t.m_member.isEmpty() ? 3 : 4);
     }},
};

TEST_P(RunAndWindowTest, TheRunAndTheWindowKeepTheirOwnJobs)
{
    const RunCase& run = std::get<0>(GetParam());
    const WindowCase& window = kWindows[std::get<1>(GetParam())];
    // GTEST_SKIP reports the test as skipped instead of failed when no test printer is configured.
    if (run.kind == RunKind::PrintWithNotice && testEnv("QX_TEST_PRINTER").isEmpty())
        GTEST_SKIP() << "needs the CUPS test server (scripts/services.sh)";

    // The running job is added first, then the other job and a collection that holds it, so the
    // collection editor case has its own collection to rename.
    const QString running = addRunningJob(run.kind);
    m_other = addJob(QStringLiteral("Other"), QStringLiteral("Reports/OrdersByRegion.rpt"),
                     QStringLiteral("D"), kOtherNextRun);
    m_collection =
        addJob(QStringLiteral("Other set"), QStringLiteral("COLLECTION"), QStringLiteral("D"), kOtherNextRun);
    addMember(m_collection, m_other);

    // The lambda captures window by reference; it stays valid because it names a static kWindows
    // entry.
    runHeldWhile(running, [&] { window.act(*this); });

    // The run's own: its output went out, every record is in its name with its next run, and
    // LastRun is written into it.
    EXPECT_TRUE(m_peer.commands.contains(QStringLiteral("RCPT TO: <boss@example.com>")))
        << m_peer.commands.join(u'|').toStdString();
    // The log is cleared and reloaded from its file, so the checks read what the run wrote to
    // disk, not the log object's state in memory.
    clsLog& log = qxShared::Log();
    log.Clear();
    log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    QStringList texts;
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        texts << log.LogText();
        EXPECT_EQ(log.ReportID(), running) << log.LogText().toStdString();
        // No record may carry the other job's next run, which would mean the run wrote its records
        // against the window's job.
        EXPECT_NE(log.NextDate(), kOtherNextRun) << log.LogText().toStdString();
    }
    // Exactly one success record, matched as a substring of the log text.
    EXPECT_TRUE(texts.filter(QLatin1String(run.success)).size() == 1) << texts.join(u'\n').toStdString();
    EXPECT_EQ(lastRun(running), QStringLiteral("14-Dec-2026 09:00"));
    if (!m_member.isEmpty()) {
        EXPECT_EQ(lastRun(m_member), QStringLiteral("14-Dec-2026 09:00"));
    }

    // The other job never ran, and the window's save is in it.
    EXPECT_EQ(lastRun(m_other), QString());
    // Both next runs must still be the values addJob gave them.
    EXPECT_EQ(job(m_other).NextRun(), kOtherNextRun);
    EXPECT_EQ(job(running).NextRun(), kRunNextRun);
    window.check(*this);
}

// Combines the 4 run kinds with the 8 window cases into 32 tests, each named <run>_<window>.
INSTANTIATE_TEST_SUITE_P(RunsThatWait, RunAndWindowTest,
                         ::testing::Combine(::testing::ValuesIn(kRuns),
                                            ::testing::Range(0, int(std::size(kWindows)))),
                         [](const ::testing::TestParamInfo<std::tuple<RunCase, int>>& info) {
                             return std::string(std::get<0>(info.param).name) + "_" +
                                    kWindows[std::get<1>(info.param)].name;
                         });

} // namespace
