/*
 * Starts the built program as a separate process on a folder copied from sampleFolder(), with an
 * offscreen display and its own config home, and watches the files it writes. The fixture writes a
 * schedule holding one overdue job that exports a CSV file. The test waits until the run log
 * records that job and the schedule file no longer holds the old due time. It then checks the
 * moved next run, the status page, the caption printed on standard error and the exported file.
 * Last, it checks that a second start on the same folder exits with code 1 and changes no file.
 */
#include "TestSupport.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>

// The real program, started as a user would start it, on a prepared program folder.
namespace {

// Milliseconds the first instance gets to log the due job and save its moved next run.
constexpr int kWaitForRunMs = 30000;
// Milliseconds the second instance gets to give up and exit.
constexpr int kWaitForRefusalMs = 20000;

QString programPath()
{
    // QX_BINARY_DIR is a compile-time string, and the program is expected at src/quilvexmanager
    // beneath it, so the program must be built before this test runs.
    return QStringLiteral(QX_BINARY_DIR) + QStringLiteral("/src/quilvexmanager");
}

QByteArray readAll(const QString& path)
{
    QFile file(path);
    // A missing or unreadable file reads as an empty array, so a polling caller simply sees no
    // match yet.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// Names and modification times of every file under a folder.
QStringList snapshot(const QString& folder)
{
    QStringList list;
    // Hidden files and every subfolder are included, so any file a refused second start wrote or
    // touched would show up in the list.
    QDirIterator it(folder, QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // Each entry pairs a path with its modification time in milliseconds, so a file rewritten
        // with the same content still changes the list.
        list.append(path + u' ' + QString::number(QFileInfo(path).lastModified().toMSecsSinceEpoch()));
    }
    // Directory iteration order is not fixed, so the list is sorted to let two snapshots of an
    // unchanged folder compare equal.
    list.sort();
    return list;
}

class ProgramRunTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Fails at once, showing the expected path, when the program has not been built.
        ASSERT_TRUE(QFileInfo::exists(programPath())) << programPath().toStdString();
        m_home = m_dir.path() + QStringLiteral("/home");
        copyTree(sampleFolder(), m_home);
        // Both copied files are removed, so Form.XML is absent and the only schedule is the one
        // writeSchedule writes next.
        QFile::remove(m_home + QStringLiteral("/Quilvex.XML"));
        QFile::remove(m_home + QStringLiteral("/Form.XML"));
        writeSchedule();
        m_env = QProcessEnvironment::systemEnvironment();
        // QUILVEX_HOME points the program at the prepared folder, the offscreen platform lets Qt
        // run without a display, and a private XDG_CONFIG_HOME keeps the program away from the
        // user's real configuration.
        m_env.insert(QStringLiteral("QUILVEX_HOME"), m_home);
        m_env.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_env.insert(QStringLiteral("XDG_CONFIG_HOME"), m_dir.path() + QStringLiteral("/config"));
    }

    void TearDown() override
    {
        // Kills either instance that is still running, so a failed test leaves no program holding
        // the folder when QTemporaryDir deletes it.
        for (QProcess* p : {&m_first, &m_second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    // One report job, due an hour ago, exported as a CSV file into the Output folder.
    void writeSchedule()
    {
        // An hour before now, so the program finds the job overdue on its first check; the format
        // is the one the test parses again when it computes the next due time.
        const QString due =
            QDateTime::currentDateTime().addSecs(-3600).toString(QStringLiteral("dd-MMM-yyyy HH:mm"));
        QFile file(m_home + QStringLiteral("/Quilvex.XML"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        // ReportFile and ReportLocation are built from m_home, so both the report and the exported
        // CSV stay inside this test's copy.
        file.write(
            ("<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Schedule>\r\n<Current_Version>\r\n"
             "<Schedule_State>Active</Schedule_State>\r\n<SMTP-Server>127.0.0.1</SMTP-Server>\r\n"
             "<BackupDate>01-Jan-2099 00:00</BackupDate>\r\n<BackupFrequency>Daily</BackupFrequency>\r\n"
             "</Current_Version>\r\n<Report_Schedule>\r\n<Report>\r\n<ReportID>1</ReportID>\r\n"
             "<ReportName>Open orders</ReportName>\r\n<ReportFile>" +
             m_home +
             "/Reports/OrdersByStatus.rpt</ReportFile>\r\n<ReportSchedule>Y</ReportSchedule>\r\n"
             "<ReportFrequency>Day(s)</ReportFrequency>\r\n<FreqTimes>1</FreqTimes>\r\n"
             "<ReportDest>D</ReportDest>\r\n<ReportLocation>" +
             m_home +
             "/Output/open-orders.csv</ReportLocation>\r\n<ReportFormat>CSV File</ReportFormat>\r\n"
             "<NextRun>" +
             due +
             "</NextRun>\r\n</Report>\r\n</Report_Schedule>\r\n"
             "<Report_Parameters>\r\n<Parameter>\r\n<ParameterReportID>1</ParameterReportID>\r\n"
             "<ParameterName>Status</ParameterName>\r\n<ParameterValueType>12</ParameterValueType>\r\n"
             "<ParameterValue>Open</ParameterValue>\r\n</Parameter>\r\n</Report_Parameters>\r\n"
             "</Schedule>\r\n")
                .toUtf8());
        // Kept so the test can tell when the program has saved the schedule with a different
        // NextRun.
        m_due = due;
    }

    void startProgram(QProcess& process)
    {
        process.setProcessEnvironment(m_env);
        // Standard error is kept apart, because the test looks there for the printed caption and
        // for the refusal message.
        process.setProcessChannelMode(QProcess::SeparateChannels);
        process.start(programPath(), {});
        ASSERT_TRUE(process.waitForStarted(10000));
    }

    QTemporaryDir m_dir;
    QString m_home;
    QString m_due;
    QProcessEnvironment m_env;
    QProcess m_first;
    QProcess m_second;
};

TEST_F(ProgramRunTest, RunsTheDueJobOnItsFirstTicksAndRefusesASecondInstance)
{
    startProgram(m_first);
    const QString logPath = m_home + QStringLiteral("/QuilvexLog.XML");
    // Both must hold: the log has a record for report 1, and the schedule file no longer holds the
    // old due time, which shows NextRun was saved.
    const bool ran = waitUntil(
        [&] {
            return readAll(logPath).contains("<LogReportID>1</LogReportID>") &&
                   !readAll(m_home + "/Quilvex.XML").contains(m_due.toUtf8());
        },
        kWaitForRunMs);
    // Gives the process up to 100 ms to deliver output before standard error is read for the
    // caption check and the failure messages.
    m_first.waitForReadyRead(100);
    const QByteArray firstErr = m_first.readAllStandardError();
    ASSERT_TRUE(ran) << firstErr.toStdString() << readAll(logPath).toStdString();

    // The job's next run moved a day on and the file says so.
    const QString nextDue = QDateTime::fromString(m_due, QStringLiteral("dd-MMM-yyyy HH:mm"))
                                .addDays(1)
                                .toString(QStringLiteral("dd-MMM-yyyy HH:mm"));
    // With Day(s) and FreqTimes 1, a job due at 13:30 one day must be saved as due at 13:30 on the
    // next day.
    EXPECT_TRUE(readAll(m_home + QStringLiteral("/Quilvex.XML")).contains(nextDue.toUtf8()));
    const QByteArray status = readAll(m_home + QStringLiteral("/Web/livestat.htm"));
    EXPECT_TRUE(status.contains("The schedule is currently active")) << status.toStdString();
    EXPECT_TRUE(status.contains("QuilvexMANAGER has 1 reports in the schedule"));
    // The count in the caption is the number of jobs that have a next run, one here.
    EXPECT_TRUE(firstErr.contains("Caption: QuilvexMANAGER - File and Report Manager (active: 1)"))
        << firstErr.toStdString();
    // Polled on its own, with a five second limit, in case the exported file appears after the log
    // record.
    EXPECT_TRUE(
        waitUntil([&] { return readAll(m_home + "/Output/open-orders.csv").contains("Open"); }, 5000));
    EXPECT_FALSE(readAll(logPath).contains("ERROR")) << readAll(logPath).toStdString();

    // A second start on the same folder is refused and changes no file.
    const QStringList before = snapshot(m_home);
    startProgram(m_second);
    // The second instance must exit on its own within the limit; if it hangs, the test stops here
    // instead of failing the checks below.
    ASSERT_TRUE(m_second.waitForFinished(kWaitForRefusalMs));
    EXPECT_EQ(m_second.exitCode(), 1);
    const QByteArray secondErr = m_second.readAllStandardError();
    EXPECT_TRUE(secondErr.contains("QuilvexMANAGER already running")) << secondErr.toStdString();
    EXPECT_TRUE(secondErr.contains("Resume previous instance or wait 5 minutes and try again"));
    // Equal snapshots mean the refused start added, removed and touched no file.
    EXPECT_EQ(snapshot(m_home), before);
    // The refusal must leave the first instance running and holding the folder.
    EXPECT_EQ(m_first.state(), QProcess::Running);
}

} // namespace
