#include "store/RunLogFile.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "store/SharedStores.h"

#include <QDebug>
#include <QRegularExpression>
#include <QStringList>

namespace {

QString& failureNote()
{
    static QString note;
    return note;
}

// A record the run log could not take: standard error, and the live status page.
void reportUnwritten(const QString& reason, const QString& reportId, const QString& text)
{
    const QString note = QStringLiteral("Run-log record not written (%1): %2 %3").arg(reason, reportId, text);
    qWarning().noquote() << note;
    failureNote() = note;
    try {
        qxShared::Schedule().SaveWeb(false);
    } catch (const std::exception&) {
        // The page has its own failure path; nothing more can be told here.
    }
}

} // namespace

QString RunLogFile::lastFailure()
{
    return failureNote();
}

QString RunLogFile::oneLine(const QString& text)
{
    if (!text.contains(u'\r') && !text.contains(u'\n'))
        return text;
    static const QRegularExpression breaks(QStringLiteral("[\r\n]+"));
    QStringList lines;
    for (const QString& line : text.split(breaks)) {
        const QString trimmed = line.trimmed();
        if (!trimmed.isEmpty())
            lines << trimmed;
    }
    return lines.join(QStringLiteral("; "));
}

void RunLogFile::Append(const QString& reportId, const QxDate& start, const QxDate& finish,
                        const QString& nextRun, const QString& record, int32_t pages)
{
    const QString text = oneLine(record);
    // The store holds no records once the record is written: the next one copies the file's.
    try {
        qxShared::Log().AppendRecord(ProgramFolder::file(QLatin1String(qxShared::kLogFileName)),
                                     {reportId, start, finish, nextRun, text, pages});
    } catch (const QxError& error) {
        // A run log that cannot be read is never replaced by this one record: the record goes
        // to standard error instead, as does one the log file could not take.
        reportUnwritten(error.description(), reportId, text);
        return;
    }
    if (!failureNote().isEmpty()) {
        failureNote().clear();
        qxShared::Schedule().SaveWeb(false);
    }
}

void RunLogFile::AppendForJobInProgress(const QString& text)
{
    const QString reportId = qxShared::Schedule().CurrentlyProcessing();
    const QxDate start = qxNow();
    Append(reportId, start, qxNow(), QString(), text, 0);
}
