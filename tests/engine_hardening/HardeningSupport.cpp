/*
 * Gives each hardening test a clean fixture. SetUp points the settings home at a temporary folder,
 * empties and stops the shared schedule, clears the shared log and installs a headless main
 * window. TearDown undoes these steps in reverse order before handing back to the base fixture.
 * The helpers read back the run log, build schedule XML and list backups.
 */
#include "HardeningSupport.h"

#include "ScheduledJobs.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

#include <QDir>
#include <QFile>

void HardeningTest::SetUp()
{
    ProgramFolderTest::SetUp();
    m_configHome.set(m_config.path());
    clsSchedule& schedule = qxShared::Schedule();
    emptySchedule(schedule);
    schedule.setBRunning(false);
    schedule.setCurrentlyProcessing(QString());
    schedule.setCurrentlyProcessingName(QString());
    schedule.setXmlDir(folder());
    qxShared::Log().Clear();
    // No retention run in the middle of a test; the status pages have their folder.
    qxShared::Log().setDtDeleteLog(QxDate::fromParts(2099, 1, 1));
    QDir(folder()).mkdir(QStringLiteral("Web"));
    qxShared::setMainWindow(&m_window);
}

void HardeningTest::TearDown()
{
    qxShared::setMainWindow(nullptr);
    m_configHome.restore();
    ProgramFolderTest::TearDown();
}

QStringList HardeningTest::runLogTexts() const
{
    clsLog log;
    log.Load(pathOf(QStringLiteral("QuilvexLog.XML")));
    QStringList texts;
    // Locate makes record i the current one, and LogText reads that current record, so the two
    // calls must stay paired in this order.
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        texts << log.LogText();
    }
    return texts;
}

QByteArray HardeningTest::scheduleText(const QList<QStringList>& jobs, const QByteArray& extra)
{
    QByteArray text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Schedule>\r\n<Report_Schedule>\r\n";
    for (const QStringList& job : jobs) {
        // QStringList::value gives an empty string past the end, so a job with fewer than three
        // fields writes empty elements rather than failing.
        text += "<Report>\r\n<ReportID>" + job.value(0).toUtf8() + "</ReportID>\r\n<ReportName>" +
                job.value(1).toUtf8() + "</ReportName>\r\n<ReportFile>" + job.value(2).toUtf8() +
                "</ReportFile>\r\n</Report>\r\n";
    }
    // The extra bytes go after Report_Schedule and inside Schedule, so callers can append other
    // sections such as parameters or a port.
    text += "</Report_Schedule>\r\n" + extra + "</Schedule>\r\n";
    return text;
}

void HardeningTest::lockAway(const QString& name)
{
    // An empty permission set clears every mode bit on the file.
    QFile::setPermissions(pathOf(name), QFileDevice::Permissions());
}

QStringList HardeningTest::backupFiles() const
{
    return QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files, QDir::Name);
}
