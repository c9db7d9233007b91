#include "engine/RunLogRecords.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/JobDispatch.h"
#include "engine/RunningJob.h"
#include "platform/DataFile.h"
#include "platform/ProgramFolder.h"
#include "store/clsSchedule.h"
#include "store/RunLogFile.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"

QString basQuilvex7::NothingRunsReason()
{
    const QString folder = DataFile::folderProblem();
    if (!folder.isEmpty())
        return folder;
    QString refused;
    bool missing = false;
    // A run log that is not there is begun by the first record.
    if (DataFile::open(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)), &refused, &missing)
            .valid() ||
        missing)
        return QString();
    return QLatin1String(kRunLogRefusedText) + refused;
}

void basQuilvex7::WriteLogEntry(const QString& reportId, const QxDate& start, const QxDate& finish,
                                const QString& nextRun, const QString& text, int32_t pages)
{
    RunLogFile::Append(reportId, start, finish, nextRun, text, pages);
}

namespace {

struct RunIdentity
{
    QString reportId;
    QString name;
};

// The report id and name the run's first outcome record had, when it ended the mark.
RunIdentity& endedMark()
{
    static RunIdentity identity;
    return identity;
}

// Whom the run's records name: the in-progress mark, or, once a record of this run has ended
// it, what the mark was.
RunIdentity recordIdentity()
{
    const clsSchedule& schedule = qxShared::Schedule();
    RunIdentity identity{schedule.CurrentlyProcessing(), schedule.CurrentlyProcessingName()};
    if (identity.reportId.isEmpty() && identity.name.isEmpty() && basQuilvex7::JobRunActive())
        return endedMark();
    return identity;
}

} // namespace

void basQuilvex7::RecordJobResult(const QxDate& start, const QString& text, int32_t pages)
{
    clsSchedule& schedule = qxShared::Schedule();
    const RunIdentity identity = recordIdentity();
    const QString& reportId = identity.reportId;
    const QString& name = identity.name;
    // Without its job (removed while it ran) there is no next run to record; the outcome is
    // still written.
    const ScheduleJob job = RunningJob::current();
    const QString nextRun = job.exists() ? job.NextRun() : QString();
    if (JobRunActive())
        endedMark() = identity;

    WriteLogEntry(reportId, start, qxNow(), nextRun, name + QStringLiteral(": ") + text, pages);

    schedule.setLastReportID(reportId);
    schedule.setLastReport(name);
    schedule.setLastReportMsg(text);
    schedule.setLastReportTime(qxNow());
    schedule.setCurrentlyProcessing(QString());
    schedule.setCurrentlyProcessingName(QString());
    schedule.SaveWeb(false);
}

void basQuilvex7::RecordForJob(const QxDate& start, const QString& text, int32_t pages,
                               const QString& nextRun)
{
    RunIdentity identity = recordIdentity();
    if (identity.reportId.isEmpty() && identity.name.isEmpty()) {
        // A step run by itself, outside a run: its job.
        const ScheduleJob job = RunningJob::current();
        if (job.exists())
            identity = {job.ReportID(), job.Name()};
    }
    WriteLogEntry(identity.reportId, start, qxNow(), nextRun, identity.name + QStringLiteral(": ") + text,
                  pages);
}

bool basQuilvex7::SaveOrRecord(const QString& reportId, const std::function<void()>& save)
{
    try {
        save();
        return true;
    } catch (const QxError& error) {
        const QxDate now = qxNow();
        WriteLogEntry(reportId, now, now, QString(), QStringLiteral("ERROR: ") + error.description(), 0);
        return false;
    }
}

bool basQuilvex7::SaveSchedule(const QString& reportId)
{
    return SaveOrRecord(reportId, [] { qxShared::SaveSchedule(); });
}

bool basQuilvex7::SaveSmtpLog()
{
    return SaveOrRecord(qxShared::Schedule().CurrentlyProcessing(), [] { qxShared::SaveSmtpLog(); });
}

void basQXMgr::LogCurrentItem(const QString& text)
{
    RunLogFile::AppendForJobInProgress(text);
}
