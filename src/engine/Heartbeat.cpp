/*
 * Carries out one timer tick as a fixed series of steps, each run through guarded so that a
 * failure becomes a run-log record under kFailureReportId and the next step still runs. The lock
 * and folder checks store their findings in m_lockState and m_folderProblem, and later in the same
 * tick those gate the inbox and job steps. A file-wide counter raised by RunGuard marks job runs,
 * which keeps a tick nested in a run from starting another. Backups are written as prefix plus
 * date names and purged by the date parsed back out of each name.
 */
#include "engine/Heartbeat.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/ClockBack.h"
#include "engine/Inbox.h"
#include "engine/JobDispatch.h"
#include "engine/RunLogRecords.h"
#include "mail/MailGate.h"
#include "platform/InstanceLock.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"
#include "store/clsSchedule.h"
#include "store/CommonFile.h"
#include "engine/MainWindowLink.h"
#include "store/SharedStores.h"

#include <QDir>
#include <QFile>

#include <exception>

#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr auto kBackupPrefix = "Quilvex";
// Eight date digits plus ".xml", so a valid backup name is 7 + 12 = 19 characters.
constexpr int kBackupNameExtra = 12; // "yyyyMMdd.xml"
// Counts the RunGuard objects currently alive; nested guards add up.
int g_runsInProgress = 0;

void dispatchJob(const QString& reportId)
{
    basQuilvex7::RunScheduleItem(reportId);
}

// Must be called inside a catch handler: it rethrows the exception being handled, and with none
// active the bare throw calls std::terminate.
QString failureText(const char* stepName)
{
    try {
        throw;
    } catch (const QxError& e) {
        return QStringLiteral("ERROR: %1: %2 (%3)")
            .arg(QLatin1String(stepName), e.description())
            .arg(e.number());
    } catch (const std::exception& e) {
        return QStringLiteral("ERROR: %1: %2").arg(QLatin1String(stepName), QString::fromLocal8Bit(e.what()));
    } catch (...) {
        return QStringLiteral("ERROR: %1 failed").arg(QLatin1String(stepName));
    }
}

// An empty text is rejected, so a name whose date part is missing cannot parse as digits; only
// ASCII 0 to 9 pass.
bool isDigits(const QString& text)
{
    if (text.isEmpty())
        return false;
    for (QChar c : text)
        if (c < u'0' || c > u'9')
            return false;
    return true;
}

} // namespace

Heartbeat::RunGuard::RunGuard()
{
    ++g_runsInProgress;
}

Heartbeat::RunGuard::~RunGuard()
{
    --g_runsInProgress;
}

bool Heartbeat::runInProgress()
{
    // A run started elsewhere (Run Now) counts as well.
    return g_runsInProgress > 0 || basQuilvex7::JobRunActive();
}

Heartbeat::Heartbeat(MainWindowLink& window)
    : m_window(window), m_runJob(dispatchJob), m_inboxStep([this] { m_inbox.ProcessInboxFolders(); })
{
}

// The log write is itself guarded, so a failing run log cannot carry an exception out of the tick.
void Heartbeat::guarded(const char* stepName, const Step& step)
{
    try {
        step();
    } catch (...) {
        const QString text = failureText(stepName);
        try {
            basQuilvex7::WriteLogEntry(QLatin1String(kFailureReportId), qxNow(), qxNow(), QString(), text, 0);
        } catch (...) {
            // The run log itself failed; the next tick tries again.
        }
    }
}

// Order matters: the clock and lock run first so that later steps see this tick's state, and the
// inbox and job gates read m_lockState and m_folderProblem as set earlier in this same tick.
void Heartbeat::Timer_Timer()
{
    guarded("clock", [this] { clockStep(); });
    guarded("instance lock", [this] { lockStep(); });
    guarded("program folder and run log", [this] { m_folderProblem = basQuilvex7::NothingRunsReason(); });
    guarded("live status page", [this] { UpdateWebStatus(); });
    guarded("caption", [this] { m_window.DisplayCaption(); });
    // Inbox files wait while a job or a message is under way: a merge would move the current row
    // under the running job, and a mail job would need the one connection that is in use.
    if (!runInProgress() && !MailGate::busy() && holdsFolder() && ownsFolder())
        guarded("inbox folders", m_inboxStep);
    guarded("backup", [this] { backupStep(); });
    bool goOn = true;
    // goOn is captured by reference and starts true, so if the timed start step throws, the tick
    // carries on to the stop step.
    guarded("timed start", [&] { goOn = timedStartStep(); });
    if (!goOn)
        return;
    guarded("timed stop", [&] { goOn = timedStopStep(); });
    if (!goOn || !holdsFolder() || !ownsFolder())
        return;
    guarded("job run", [this] { jobStep(); });
}

// With a problem "X" the caption note becomes the clock note, then " (no job runs and no inbox
// file is taken: X)".
QString Heartbeat::captionNote() const
{
    if (m_folderProblem.isEmpty())
        return m_clockNote;
    return m_clockNote + QLatin1String(kFolderNotOwnNote) + m_folderProblem + u')';
}

// The first tick only records its time. m_lastTick is updated before the comparison, so one jump
// back is reported once; a drop of exactly kClockBackMinutes does not count because the test is
// strict.
void Heartbeat::clockStep()
{
    const QxDate now = qxNow();
    const std::optional<QxDate> last = m_lastTick;
    m_lastTick = now;
    if (!last || !(now < last->addMinutes(-ClockBack::kClockBackMinutes)))
        return;
    m_clockNote = ClockBack::wentBack(*last, now);
    // The earliest next run and the status page's next rewrite were set while the clock was ahead.
    m_window.ViewTable();
    m_window.setNextWebUpdate(now);
}

// A relock is recorded every time it happens and is then stored as Held, so holdsFolder is true
// again. The other states are recorded only on a change. With no lock held, m_lockState keeps its
// old value.
void Heartbeat::lockStep()
{
    InstanceLock* lock = InstanceLock::held();
    if (!lock)
        return;
    const InstanceLock::Recheck state = lock->recheck();
    QString text;
    if (state == InstanceLock::Recheck::Relocked)
        text = QLatin1String(kLockRetakenText);
    else if (state == InstanceLock::Recheck::HeldByOther && m_lockState != state)
        text = QLatin1String(kLockHeldByOtherText);
    else if (state == InstanceLock::Recheck::Lost && m_lockState != state)
        text = QLatin1String(kLockLostText);
    // A lasting problem is recorded once, not on every tick.
    m_lockState = state == InstanceLock::Recheck::Relocked ? InstanceLock::Recheck::Held : state;
    if (!text.isEmpty())
        basQuilvex7::WriteLogEntry(QLatin1String(kFailureReportId), qxNow(), qxNow(), QString(), text, 0);
}

// Due once NextWebUpdate is at or before now; the next rewrite is then counted from the time of
// this write.
void Heartbeat::UpdateWebStatus()
{
    if (m_window.NextWebUpdate() > qxNow())
        return;
    qxShared::Schedule().SaveWeb(false);
    m_window.setNextWebUpdate(qxNow().addMinutes(kWebUpdateMinutes));
}

// SetNextBackup runs whether or not the write succeeded, so a failed backup waits for the next
// backup date rather than the next tick.
void Heartbeat::backupStep()
{
    clsSchedule& schedule = qxShared::Schedule();
    if (schedule.BackupDate() > qxNow())
        return;
    const QxDate now = qxNow();
    const QString backupFolder = schedule.xmlDir() + QStringLiteral("/Backup/");
    const QString path = backupFolder + QLatin1String(kBackupPrefix) +
                         now.date().toString(QStringLiteral("yyyyMMdd")) + QStringLiteral(".xml");
    const QString label = QLatin1String(kFailureReportId);
    // Only a backup that was written counts as one, and only then may old ones go.
    const bool written = basQuilvex7::SaveOrRecord(label, [&] { schedule.SaveBackup(path); });
    if (written) {
        schedule.setBackupPrevious(CommonFile::FormatDateTimeText(now));
        schedule.setBackupPreviousFile(path);
    }
    schedule.SetNextBackup();
    schedule.SaveWeb(false);
    basQuilvex7::SaveSchedule(label);
    if (written)
        basQuilvex7::PurgeOldBackups(backupFolder + QLatin1String(kBackupPrefix) + QStringLiteral("*.xml"),
                                     basQuilvex7::BackupPurgeDays());
}

// An empty start time never holds the tick. Before the start time the tick ends here, skipping the
// timed stop and the job run.
bool Heartbeat::timedStartStep()
{
    clsSchedule& schedule = qxShared::Schedule();
    if (schedule.StartTime().isEmpty())
        return true;
    if (qxNow() < schedule.StartTimedt())
        return false;
    schedule.setStartTime(QString());
    schedule.chooseRunning(true);
    basQuilvex7::SaveSchedule(QLatin1String(kFailureReportId));
    m_window.DisplayCaption();
    return true;
}

// Once the stop time is reached, running is switched off and false skips this tick's job step.
bool Heartbeat::timedStopStep()
{
    clsSchedule& schedule = qxShared::Schedule();
    if (schedule.StopTime().isEmpty() || qxNow() < schedule.StopTimedt())
        return true;
    schedule.setStopTime(QString());
    schedule.chooseRunning(false);
    basQuilvex7::SaveSchedule(QLatin1String(kFailureReportId));
    m_window.DisplayCaption();
    return false;
}

// With fewer than two grid rows, no row past row 0 exists, and gridRowOf never looks at row 0.
void Heartbeat::jobStep()
{
    if (!qxShared::Schedule().bRunning() || m_window.NextEvent() > qxNow() || m_window.gridRows() < 2)
        return;
    // A tick inside a run, or inside a message being sent, starts nothing.
    if (runInProgress() || MailGate::busy())
        return;
    m_window.setCaption(QLatin1String(kProcessingCaption));
    // The run may move the grid's cursor, so the user's row and column are put back afterwards.
    const int32_t keptRow = m_window.gridRow();
    const int32_t keptCol = m_window.gridCol();
    const QString reportId = basQuilvex7::GetNextDueReport();
    if (!reportId.isEmpty())
        runDueJob(reportId);
    m_window.setGridCol(keptCol);
    m_window.setGridRow(keptRow);
    m_window.DisplayCaption();
}

// The guard lives in the inner block, so it is released before the grid is updated.
// CurrentlyProcessing is cleared even after a failure; otherwise GetNextDueReport would return
// empty from then on.
void Heartbeat::runDueJob(const QString& reportId)
{
    const int32_t row = gridRowOf(reportId);
    if (row > 0)
        m_window.SetSchedule(MainWindowLink::kProcessingColour, static_cast<int16_t>(row));
    {
        RunGuard running;
        try {
            m_runJob(reportId);
        } catch (...) {
            const QString text = failureText("job run");
            basQuilvex7::WriteLogEntry(reportId, qxNow(), qxNow(), QString(), text, 0);
        }
        // However the run ended, the job is no longer in progress.
        clsSchedule& schedule = qxShared::Schedule();
        schedule.setCurrentlyProcessing(QString());
        schedule.setCurrentlyProcessingName(QString());
    }
    if (row > 0) {
        m_window.SetSchedule(MainWindowLink::kIdleColour, static_cast<int16_t>(row));
        m_window.RefreshRow(static_cast<int16_t>(row));
    } else {
        // The grid did not list the job (changed under the run): list the schedule again so the
        // next due time is right.
        m_window.ViewTable();
    }
}

// Compares column 0 of rows 1 onward with the id; -1 when no row matches.
int32_t Heartbeat::gridRowOf(const QString& reportId) const
{
    const int32_t rows = m_window.gridRows();
    for (int32_t row = 1; row < rows; ++row)
        if (m_window.gridText(row, 0) == reportId)
            return row;
    return -1;
}

// Position is moved to the due job only to save that job's next time and read its id, then
// restored, so the caller's current row is kept.
QString basQuilvex7::GetNextDueReport()
{
    clsSchedule& schedule = qxShared::Schedule();
    if (!schedule.CurrentlyProcessing().isEmpty())
        return QString();
    const int16_t kept = schedule.Position();
    const QxDate due = schedule.NextReportRun();
    if (qxNow() < due)
        return QString();
    schedule.setPosition(schedule.NextReportRunID());
    schedule.SaveNextTime(qxNow());
    const QString reportId = schedule.ReportID();
    // The job runs even when its new next run could not be saved; the record says so.
    basQuilvex7::SaveSchedule(reportId);
    schedule.setPosition(kept);
    return reportId;
}

// A stored value of 0 or below gives kBackupPurgeDays.
int basQuilvex7::BackupPurgeDays()
{
    const int16_t days = qxShared::Schedule().BackupPurge();
    return days >= 1 ? days : kBackupPurgeDays;
}

// At most kBackupPurgeBatch names are taken from an unsorted listing, so a large folder may take
// several purges. An unparseable name dates to today, which never falls before cutOff when days is
// 0 or more, so it is kept. If the folder cannot be opened, nothing is deleted, and a failed
// unlinkat is ignored.
void basQuilvex7::PurgeOldBackups(const QString& pattern, int days)
{
    const QString folder = CommonFile::GetFolderName(pattern);
    const QString namePattern = CommonFile::GetFileName(pattern);
    QDir dir(ProgramFolder::locate(folder));
    const QStringList names = dir.entryList({namePattern}, QDir::Files | QDir::NoDotAndDotDot, QDir::Unsorted)
                                  .mid(0, kBackupPurgeBatch);
    const QxDate cutOff = qxToday().addDays(-days);
    // Deleted in the folder as opened, never through another user's link.
    QString reason;
    const SafeOpen::Descriptor held = SafeOpen::openFolder(dir.path(), &reason);
    if (!held.valid())
        return;
    for (const QString& name : names)
        if (BackupFileDate(name) < cutOff)
            ::unlinkat(held.get(), QFile::encodeName(name).constData(), 0);
}

// A wrong length, non-digit parts, a year other than this or last, or a month or day out of range
// each give today, so that file is never purged.
QxDate basQuilvex7::BackupFileDate(const QString& fileName)
{
    const QxDate today = qxToday();
    const qsizetype prefix = QLatin1String(kBackupPrefix).size();
    if (fileName.size() != prefix + kBackupNameExtra)
        return today;
    const QString yearText = fileName.mid(prefix, 4);
    const QString monthText = fileName.mid(prefix + 4, 2);
    const QString dayText = fileName.mid(prefix + 6, 2);
    if (!isDigits(yearText) || !isDigits(monthText) || !isDigits(dayText))
        return today;
    const int year = yearText.toInt();
    const int month = monthText.toInt();
    const int day = dayText.toInt();
    if ((year != today.year() && year != today.year() - 1) || month < 1 || month > 12 || day < 1 || day > 31)
        return today;
    // A day past the month's end rolls into the next month (31 April is 1 May).
    return QxDate::fromParts(year, month, 1).addDays(day - 1);
}
