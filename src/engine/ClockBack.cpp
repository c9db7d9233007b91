#include "engine/ClockBack.h"

#include "core/DateText.h"
#include "engine/Heartbeat.h"
#include "engine/RunLogRecords.h"
#include "engine/ScheduleCaption.h"
#include "store/CommonFile.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

#include <QStringList>

namespace ClockBack {

std::optional<QxDate> aheadAtStart(const QxDate& now)
{
    // The run log's last record is the last thing the program did: once a jump is noticed its
    // record is dated now, so the same jump is not noticed again at the next start. The jobs'
    // last runs stand in for a run log without records.
    const clsLog& log = qxShared::Log();
    const std::optional<QxDate> latest =
        log.HasRecords() ? log.LastRecordStart() : qxShared::Schedule().LatestLastRun();
    if (!latest || !(now < latest->addMinutes(-kClockBackMinutes)))
        return std::nullopt;
    return latest;
}

QString wentBack(const QxDate& from, const QxDate& now)
{
    clsSchedule& schedule = qxShared::Schedule();
    clsLog& log = qxShared::Log();
    const QStringList moved = schedule.BringBackNextRuns(now);
    const QString backup = schedule.BringBackBackup(now);
    const QxDate logKept = log.dtDeleteLog();
    const std::optional<QxDate> logBack = log.DeleteDateBroughtBack(now);
    QString text = QStringLiteral("The clock went back from %1 to %2")
                       .arg(DateText::formatDateTime(from), DateText::formatDateTime(now));
    if (!moved.isEmpty())
        text += QStringLiteral("; next runs brought back: ") + moved.join(QStringLiteral("; "));
    if (!backup.isEmpty())
        text += QStringLiteral("; next backup brought back: ") + backup;
    if (logBack)
        text += QStringLiteral("; next run-log clean-up brought back: %1 -> %2")
                    .arg(CommonFile::FormatDateText(logKept), CommonFile::FormatDateText(*logBack));
    const QString label = QLatin1String(Heartbeat::kFailureReportId);
    basQuilvex7::WriteLogEntry(label, now, now, QString(), text, 0);
    // The record is written first: writing it reads the run log again when its store changed.
    if (logBack) {
        log.setDtDeleteLog(*logBack);
        basQuilvex7::SaveOrRecord(label, [&log] { log.Save(); });
        log.Release(); // the save read the records; nothing needs them now
    }
    if (!moved.isEmpty() || !backup.isEmpty())
        basQuilvex7::SaveSchedule(label);
    return ScheduleCaption::clockWentBackNote(from, now);
}

} // namespace ClockBack
