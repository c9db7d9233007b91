#include "store/RunLogFile.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "store/SharedStores.h"

#include <QDebug>

namespace {
const QString kLogFileName = QStringLiteral("QuilvexLog.XML");
} // namespace

void RunLogFile::Append(const QString& reportId, const QxDate& start, const QxDate& finish, const QString& nextRun,
                        const QString& text, int32_t pages)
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

void RunLogFile::AppendForJobInProgress(const QString& text)
{
    const QString reportId = qxShared::Schedule().CurrentlyProcessing();
    const QxDate start = qxNow();
    Append(reportId, start, qxNow(), QString(), text, 0);
}
