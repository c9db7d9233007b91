#pragma once

#include "core/QxDate.h"
#include "engine/Inbox.h"
#include "platform/InstanceLock.h"

#include <QString>

#include <functional>
#include <optional>

class MainWindowLink;

// The scheduler's heartbeat: what the main window's 6-second timer does on every tick. In order:
// the single-instance lock (the locked folder must still be the program folder; while it is not,
// no inbox file is taken and no job runs), the live-status page
// (at most every 10 minutes), the caption, the Remote and Mail inboxes, the scheduled backup with
// its purge, the timed start, the timed stop and, while the schedule is active and a job is due,
// one job run, synchronously, inside the tick.
//
// One run at a time: the run-in-progress guard is held for the whole job run, its mails and
// notices included. A tick that arrives inside a run (mail waits pump events) does the status
// page, caption, backup and timed start and stop, but starts no job and takes no inbox file.
// Nothing escapes a tick: a step that fails is written to the run log and the next step runs.
class Heartbeat
{
public:
    static constexpr int kTimerIntervalMs = 6000;
    static constexpr int kWebUpdateMinutes = 10;
    static constexpr auto kProcessingCaption = "QuilvexMANAGER - File and Report Manager (processing)";
    static constexpr auto kFailureReportId = "SCHEDULER";
    static constexpr auto kLockRetakenText =
        "The program folder was moved or replaced while the program ran; the folder now in its place "
        "is locked.";
    static constexpr auto kLockHeldByOtherText =
        "ERROR: The program folder was replaced while the program ran and another program holds the "
        "new one: no job runs until this program holds the folder again.";
    static constexpr auto kLockLostText =
        "ERROR: The program folder was moved away while the program ran and the one in its place "
        "cannot be locked: no job runs until this program holds the folder again.";

    // While the program folder is not the program's own, or the run log cannot take records
    // (basQuilvex7::NothingRunsReason), no job runs and no inbox file is taken; the caption says
    // why and how to mend it. Nothing can be recorded in the run log then.
    static constexpr auto kFolderNotOwnNote = " (no job runs and no inbox file is taken: ";

    using RunJob = std::function<void(const QString& reportId)>;
    using Step = std::function<void()>;

    // Works on the given window (the real one, or a headless one in tests). The job runner is the
    // job dispatch and the inbox step the two passes of the heartbeat's own inbox unless replaced.
    explicit Heartbeat(MainWindowLink& window);

    // Test hooks: a test replaces the job runner and the inbox step with its own.
    void setRunJob(RunJob runJob) { m_runJob = std::move(runJob); }
    void setInboxStep(Step inboxStep) { m_inboxStep = std::move(inboxStep); }

    // One tick.
    void Timer_Timer();
    // Rewrites the live-status page when NextWebUpdate has come, then moves it 10 minutes on.
    void UpdateWebStatus();

    // The note start-up found, before the first tick; empty until start-up or a tick finds the
    // clock gone back, then the note every caption ends with for the rest of the session, the
    // latest jump shown.
    void setClockNote(const QString& note) { m_clockNote = note; }
    // What the caption ends with: the clock note, then, while the program folder is not the
    // program's own or the run log cannot take records, that nothing runs, why, and the mend.
    QString captionNote() const;

    // True while a job run started by any caller is in progress.
    static bool runInProgress();

    // Marks a job run in progress for its lifetime; Run Now and the heartbeat hold one.
    class RunGuard
    {
    public:
        RunGuard();
        ~RunGuard();
        RunGuard(const RunGuard&) = delete;
        RunGuard& operator=(const RunGuard&) = delete;
    };

private:
    void clockStep();
    // Re-checks the single-instance lock; what happened to it becomes a run-log record.
    void lockStep();
    // False while another program may hold the program folder.
    bool holdsFolder() const { return m_lockState == InstanceLock::Recheck::Held; }
    // False while the program folder or the run log, as the last tick found them, is not the
    // program's own.
    bool ownsFolder() const { return m_folderProblem.isEmpty(); }
    void backupStep();
    bool timedStartStep(); // false: the tick ends here
    bool timedStopStep();  // false: the tick ends here
    void jobStep();
    void runDueJob(const QString& reportId);
    int32_t gridRowOf(const QString& reportId) const;
    // Runs one step; a failure becomes a run-log record and the tick goes on.
    void guarded(const char* stepName, const Step& step);

    MainWindowLink& m_window;
    std::optional<QxDate> m_lastTick; // when the last tick started
    QString m_clockNote;
    QString m_folderProblem; // why nothing runs (the program folder or run log), as the tick found
    RunJob m_runJob;
    Inbox m_inbox; // the Remote and Mail folders, made when the heartbeat is
    Step m_inboxStep;
    InstanceLock::Recheck m_lockState = InstanceLock::Recheck::Held;
};

namespace basQuilvex7 {

inline constexpr int kBackupPurgeDays = 30;
inline constexpr int kBackupPurgeBatch = 91;

// The report id of the job to run now (empty when none or while a run is in progress). Advances
// that job's next run and saves the schedule file before the job runs.
QString GetNextDueReport();
// Deletes backup files matching the pattern ("<folder>/Quilvex*.xml") older than the days given;
// one purge looks at no more than 91 names.
void PurgeOldBackups(const QString& pattern, int days = kBackupPurgeDays);
// The age in days at which backups are purged: the schedule's BackupPurge when it is 1 or more,
// else 30.
int BackupPurgeDays();
// The date in a backup name "QuilvexyyyyMMdd.xml" of this year or last; today otherwise.
QxDate BackupFileDate(const QString& fileName);

} // namespace basQuilvex7
