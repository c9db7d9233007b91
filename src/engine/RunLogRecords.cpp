#include "engine/RunLogRecords.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/RunningJob.h"
#include "store/clsSchedule.h"
#include "store/RunLogFile.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"

void basQuilvex7::WriteLogEntry(const QString& reportId, const QxDate& start, const QxDate& finish,
                                const QString& nextRun, const QString& text, int32_t pages)
{
    RunLogFile::Append(reportId, start, finish, nextRun, text, pages);
}

void basQuilvex7::RecordJobResult(const QxDate& start, const QString& text, int32_t pages)
{
    clsSchedule& schedule = qxShared::Schedule();
    const QString reportId = schedule.CurrentlyProcessing();
    // Without its job (removed while it ran) there is no next run to record; the outcome is
    // still written.
    const ScheduleJob job = RunningJob::current();
    const QString nextRun = job.exists() ? job.NextRun() : QString();
    const QString name = schedule.CurrentlyProcessingName();

    WriteLogEntry(reportId, start, qxNow(), nextRun, name + QStringLiteral(": ") + text, pages);

    schedule.setLastReportID(reportId);
    schedule.setLastReport(name);
    schedule.setLastReportMsg(text);
    schedule.setLastReportTime(qxNow());
    schedule.setCurrentlyProcessing(QString());
    schedule.setCurrentlyProcessingName(QString());
    schedule.SaveWeb(false);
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
