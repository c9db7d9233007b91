#include "engine/JobDispatch.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/MultiRun.h"
#include "engine/ReportJob.h"
#include "engine/RunContext.h"
#include "engine/RunLogRecords.h"
#include "engine/RunningJob.h"
#include "engine/SMTPMail.h"
#include "platform/DataFile.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/clsSchedule.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"

#include <QProcess>

#include <exception>

namespace {
const QString kCollectionFile = QStringLiteral("COLLECTION");
const QString kGlobalValue = QStringLiteral("QuilvexGLOBAL");
const QString kSuccessGlobal = QStringLiteral("Successful QuilvexGLOBAL ");
const QString kSuccessProgram = QStringLiteral("Successful Execute of Application ");

bool g_runActive = false;

clsSchedule& schedule()
{
    return qxShared::Schedule();
}

void clearMark()
{
    schedule().setCurrentlyProcessing(QString());
    schedule().setCurrentlyProcessingName(QString());
}

// A schedule file that cannot be written is recorded under the running job.
void saveSchedule()
{
    basQuilvex7::SaveSchedule(RunningJob::current().ReportID());
}

// Starts a program with no arguments and no shell; false when it did not start.
bool startProgram(const QString& program, const QStringList& arguments = {})
{
    return QProcess::startDetached(ProgramFolder::locate(program), arguments);
}

QString failureText(const std::exception& error)
{
    if (const auto* qx = dynamic_cast<const QxError*>(&error))
        return qx->description();
    return QString::fromLocal8Bit(error.what());
}

void runGlobalJob(const QString& file, const QxDate& start)
{
    if (basQuilvex7::RunGlobalProcess(file))
        basQuilvex7::RecordJobResult(start, kSuccessGlobal, 0);
    else
        basQuilvex7::RecordJobResult(start, QStringLiteral("ERROR: QuilvexGLOBAL not started for ") + file,
                                     0);
}

bool runProgramJob(const QString& file, const QxDate& start)
{
    // A program is started only when no other user can have put it there or changed it.
    if (const QString refused = DataFile::problem(ProgramFolder::locate(file)); !refused.isEmpty()) {
        basQuilvex7::RecordJobResult(
            start, QStringLiteral("ERROR: Cannot start application ") + file + QStringLiteral(": ") + refused,
            0);
        return false;
    }
    if (startProgram(file)) {
        basQuilvex7::RecordJobResult(start, kSuccessProgram, 0);
        return true;
    }
    basQuilvex7::RecordJobResult(start, QStringLiteral("ERROR: Cannot start application ") + file, 0);
    return false;
}

void dispatch()
{
    ScheduleJob job = RunningJob::current();
    const QString file = job.File();
    if (file == kCollectionFile) {
        basQuilvex7::RunCollection();
        return;
    }
    // The job's file is read or run only as a data file is: the program's own.
    bool missing = false;
    if (const QString refused = DataFile::problem(ProgramFolder::locate(file), &missing);
        !refused.isEmpty()) {
        const QString text =
            missing ? QStringLiteral("Cannot find file ") + file
                    : QStringLiteral("ERROR: Cannot run ") + file + QStringLiteral(": ") + refused;
        basQuilvex7::RecordJobResult(qxNow(), text, 0);
        if (!job.ErrorTo().isEmpty())
            SMTPMail::MailErrorNotice(job.ErrorTo(), text, job.ReportID(), job.Name());
        return;
    }
    if (job.Dest() == u"M") {
        basQuilvex7::ProcessMultiRun(job.Prompt());
        return;
    }
    const QxDate start = qxNow();
    const QString extension = CommonFile::GetFileExtension(file).toLower();
    if (extension == u"rpt") {
        basQuilvex7::RunReportJob();
        clearMark();
        saveSchedule();
    } else if (extension == u"xml") {
        runGlobalJob(file, start);
    } else if (runProgramJob(file, start) && job.exists()) {
        job.setLastRun(CommonFile::FormatDateTimeText(qxNow()));
    }
}
} // namespace

bool basQuilvex7::JobRunActive()
{
    return g_runActive;
}

void basQuilvex7::RunScheduleItem(const QString& reportId)
{
    if (g_runActive)
        return;
    // Run Now too: nothing runs from a program folder that is not the program's own, nor without
    // a run log to take its records.
    if (const QString open = NothingRunsReason(); !open.isEmpty()) {
        Messages::show(QStringLiteral("Run Now"), QLatin1String(kFolderNotOwnRunText) + open,
                       MessageService::Critical, MessageService::Ok);
        return;
    }
    clsSchedule& store = schedule();
    const ScheduleJob job(store, reportId);
    if (!job.exists())
        return;
    const RunningJob running(reportId);
    // The run and its in-progress mark end on the way out, however the run ends: a failure
    // that passes the handler below must not leave the job marked and every later run refused.
    struct RunMark
    {
        RunMark(clsSchedule& store, const QString& reportId, const QString& name)
        {
            g_runActive = true;
            store.setCurrentlyProcessing(reportId);
            store.setCurrentlyProcessingName(name);
        }
        ~RunMark()
        {
            clearMark();
            g_runActive = false;
        }
        RunMark(const RunMark&) = delete;
        RunMark& operator=(const RunMark&) = delete;
    } const mark(store, reportId, job.Name());
    const QxDate start = qxNow();
    try {
        store.SaveWeb(false);
        dispatch();
    } catch (const std::exception& error) {
        try {
            if (!store.CurrentlyProcessing().isEmpty())
                RecordJobResult(start, QStringLiteral("ERROR: ") + failureText(error), 0);
            else
                RecordForJob(start, QStringLiteral("ERROR: ") + failureText(error));
        } catch (const std::exception&) {
            // The run log itself failed; nothing more can be recorded.
        }
    }
}

void basQuilvex7::RunCollection()
{
    clsSchedule& store = schedule();
    ScheduleJob job = RunningJob::current();
    const QString collectionId = job.ReportID();
    const QString collectionName = job.Name();
    CollectionName = job.CollectionName();
    const QxDate runStart = qxNow();
    int members = 0;

    store.setCurrentlyProcessing(collectionId);
    store.setCurrentlyProcessingName(collectionName + QStringLiteral(" (Start)"));
    RecordJobResult(runStart, QStringLiteral("Start Process report collection"), 0);

    // The member ids are read before any member runs: a window may change the collection rows
    // while a member waits on its mail.
    QStringList memberIds;
    for (int row = 0; row < store.CollectionCount(); ++row) {
        store.CollectionPosition(row);
        if (store.CollectionID() == collectionId)
            memberIds.append(store.CollectionItem());
    }
    for (const QString& memberId : memberIds) {
        ++members;
        store.setCurrentlyProcessing(collectionId);
        store.setCurrentlyProcessingName(collectionName + QStringLiteral(" (") + QString::number(members) +
                                         u')');
        store.SaveWeb(false);

        const ScheduleJob member(store, memberId);
        if (!member.exists()) {
            // Never run whatever job happens to be current in its place.
            WriteLogEntry(collectionId, qxNow(), qxNow(), QString(),
                          store.CurrentlyProcessingName() + QStringLiteral(": Skipped member ") + memberId +
                              QStringLiteral(": no such schedule item"),
                          0);
            continue;
        }
        try {
            const RunningJob running(memberId);
            store.SetCollectionParm(collectionId, memberId);
            const QString file = member.File();
            const QString extension = CommonFile::GetFileExtension(file).toLower();
            if (file == kCollectionFile) {
                RecordJobResult(
                    qxNow(),
                    QStringLiteral("ERROR: a collection cannot run inside a collection: ") + memberId, 0);
            } else if (extension == u"rpt") {
                if (!member.Prompt().isEmpty())
                    ProcessMultiRun(member.Prompt());
                else
                    RunReportJob();
            } else if (extension == u"xml") {
                runGlobalJob(file, qxNow());
            } else {
                runProgramJob(file, qxNow());
            }
        } catch (const std::exception& error) {
            RecordForJob(qxNow(), QStringLiteral("ERROR: ") + failureText(error) +
                                      QStringLiteral(" in member ") + memberId);
        }
        clearMark();
    }

    if (job.exists())
        job.setLastRun(CommonFile::FormatDateTimeText(qxNow()));
    store.setCurrentlyProcessing(collectionId);
    store.setCurrentlyProcessingName(collectionName + QStringLiteral(" (Finished)"));
    RecordJobResult(runStart,
                    QStringLiteral("Successful Run (") + QString::number(members) +
                        QStringLiteral(" schedule items processed in collection)"),
                    0);
    clearMark();
    CollectionName.clear();
    saveSchedule();
}

bool basQuilvex7::RunGlobalProcess(const QString& commandFile)
{
    ScheduleJob job = RunningJob::current();
    const QString program = DTReg::GetSharedAppValue(kGlobalValue);
    if (program.isEmpty()) {
        RecordForJob(
            qxNow(),
            QStringLiteral("Error: Cannot run procedure until QuilvexGLOBAL application setting is entered"));
        return false;
    }
    bool missing = false;
    if (const QString refused = DataFile::problem(ProgramFolder::locate(program), &missing);
        !refused.isEmpty()) {
        RecordForJob(qxNow(), missing
                                  ? QStringLiteral("Error: Cannot find QuilvexGLOBAL application=") + program
                                  : QStringLiteral("Error: Cannot start QuilvexGLOBAL application=") +
                                        program + QStringLiteral(": ") + refused);
        return false;
    }
    // The command file tells the program what to run: it is held to the same rule.
    if (const QString refused = DataFile::problem(ProgramFolder::locate(commandFile)); !refused.isEmpty()) {
        RecordForJob(qxNow(), QStringLiteral("Error: Cannot run QuilvexGLOBAL: ") + refused);
        return false;
    }
    RecordForJob(qxNow(), QStringLiteral("QuilvexGLOBAL: ") + commandFile, 0, job.NextRun());
    // The file goes as one argument, so blanks in either path need no quoting.
    if (!startProgram(program, {ProgramFolder::locate(commandFile)})) {
        RecordForJob(qxNow(), QStringLiteral("Error: Cannot start QuilvexGLOBAL application=") + program);
        return false;
    }
    if (job.exists())
        job.setLastRun(CommonFile::FormatDateTimeText(qxNow()));
    saveSchedule();
    return true;
}
