/*
 * Gives each app test a program folder with its work folders and a shared schedule that is emptied
 * and stopped, with no timed start or stop. The log is cleared and the headless window is
 * registered. TearDown unregisters the window before the base TearDown runs.
 */
#include "AppTestSupport.h"

#include "ScheduledJobs.h"
#include "engine/MainWindowLink.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

#include <QDir>

void AppFolderTest::SetUp()
{
    ProgramFolderTest::SetUp();
    for (const char* name : {"Backup", "Web", "Remote", "Mail", "Output", "SMTP"})
        QDir(folder()).mkdir(QLatin1String(name));
    clsSchedule& schedule = qxShared::Schedule();
    emptySchedule(schedule);
    schedule.setBRunning(false);
    schedule.setStartTime(QString());
    schedule.setStopTime(QString());
    // A backup date far ahead keeps ticks from backing up unless a test sets an earlier one.
    schedule.setBackupDate(QxDate::fromParts(2099, 1, 1));
    schedule.setBackupFrequency(QStringLiteral("Daily"));
    schedule.setCurrentlyProcessing(QString());
    schedule.setCurrentlyProcessingName(QString());
    schedule.setXmlDir(folder());
    qxShared::Log().Clear();
    qxShared::setMainWindow(&m_window);
}

void AppFolderTest::TearDown()
{
    qxShared::setMainWindow(nullptr);
    ProgramFolderTest::TearDown();
}

QString AppFolderTest::addJob(const QString& name, const QString& nextRun, const QString& file)
{
    clsSchedule& schedule = qxShared::Schedule();
    // AddNew makes the new record current, so the setters below fill it.
    schedule.AddNew();
    schedule.setName(name);
    schedule.setFile(file);
    schedule.setSchedule(QStringLiteral("Y"));
    schedule.setFrequency(QStringLiteral("Day(s)"));
    schedule.setFreqTimes(QStringLiteral("1"));
    schedule.setNextRun(nextRun);
    return schedule.ReportID();
}

QString AppFolderTest::nextRunOf(const QString& reportId)
{
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Find(reportId);
    // A job no longer in the store yields a text no date could be, so a comparison with it fails
    // plainly.
    return schedule.Found() ? schedule.NextRun() : QStringLiteral("<missing>");
}
