#include "engine/RunLogRecords.h"

#include "platform/Clock.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/QxError.h"
#include "store/clsSchedule.h"

#include <QDebug>

namespace {
const QString kLogFileName = QStringLiteral("QuilvexLog.XML");
} // namespace

void basQuilvex7::WriteLogEntry(const QString& reportId, const QxDate& start, const QxDate& finish,
                                const QString& nextRun, const QString& text, int32_t pages)
{
    clsLog& log = qxShared::Log();
    log.Clear();
    try {
        log.Load(ProgramFolder::file(kLogFileName));
    } catch (const QxError& error) {
        // A run log that cannot be read is never replaced by this one record: the record goes
        // to standard error instead.
        qWarning().noquote() << QStringLiteral("Run-log record not written (%1): %2 %3")
                                    .arg(error.description(), reportId, text);
        return;
    }
    log.AddNew();
    log.setReportID(reportId);
    log.setLogDate(start);
    log.setFinishDate(finish);
    log.setNextDate(nextRun);
    log.setLogText(text);
    log.setPages(pages);
    log.Save();
}

void basQuilvex7::RecordJobResult(const QxDate& start, const QString& text, int32_t pages)
{
    clsSchedule& schedule = qxShared::Schedule();
    const QString reportId = schedule.CurrentlyProcessing();
    // Without a current job there is no next run to record; the outcome is still written.
    const bool hasCurrent = schedule.Position() >= 0 && schedule.Position() < schedule.Count();
    const QString nextRun = hasCurrent ? schedule.NextRun() : QString();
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

void basQXMgr::LogCurrentItem(const QString& text)
{
    const QString reportId = qxShared::Schedule().CurrentlyProcessing();
    const QxDate start = qxNow();
    basQuilvex7::WriteLogEntry(reportId, start, qxNow(), QString(), text, 0);
}
