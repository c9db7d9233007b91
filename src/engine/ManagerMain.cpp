#include "engine/ManagerMain.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "engine/Heartbeat.h"
#include "engine/Inbox.h"
#include "engine/RunLogRecords.h"
#include "engine/ClockBack.h"
#include "platform/DataFile.h"
#include "platform/InstanceLock.h"
#include "platform/MessageService.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "platform/SafeOpen.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"
#include "store/DTReg.h"
#include "engine/MainWindowLink.h"
#include "store/SharedStores.h"
#include "store/XMLCode.h"

#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>

namespace {

constexpr int16_t kSmtpDelaySeconds = 2;
constexpr int32_t kSmtpPort = 25;
constexpr int16_t kBusinessStartHour = 9;
constexpr int16_t kBusinessEndHour = 17;
constexpr auto kHolidayList = "holiday.lst";
constexpr int32_t kLogRetentionDays = 30;
constexpr auto kLogRetentionRule = "W";

constexpr int32_t kLayoutTop = 840;
constexpr int32_t kLayoutLeft = 3210;
constexpr int32_t kLayoutWidth = ManagerMain::kFirstLayoutWidth;
constexpr int32_t kLayoutHeight = ManagerMain::kFirstLayoutHeight;
constexpr int32_t kLayoutDateColumn = 1980;
constexpr int32_t kLayoutTextColumn = 3000;

constexpr int kFirstWebUpdateYear = 2000;
constexpr auto kProgramName = "QuilvexMANAGER";
constexpr auto kStartupLabel = "Start-up";
constexpr auto kUnreadableAdvice =
    "\r\nQuilvexMANAGER has stopped without writing any file. Make the file readable and start again.";
constexpr auto kPartialLoadText = "Not all of a data file could be loaded: ";

// Folders other programs write into are private to the user.
const QStringList kPrivateFolders = {QStringLiteral("Remote"), QStringLiteral("Mail")};

void setScheduleDefaults(clsSchedule& schedule)
{
    schedule.setSystemStart(qxNow());
    schedule.setSMTPDelay(kSmtpDelaySeconds);
    schedule.setSMTPPort(kSmtpPort);
    schedule.setBusinessStartHr(kBusinessStartHour);
    schedule.setBusinessEndHr(kBusinessEndHour);
    schedule.setHolList(QLatin1String(kHolidayList));
}

void setLayoutDefaults(clsViewer& viewer)
{
    viewer.lTop = kLayoutTop;
    viewer.lLeft = kLayoutLeft;
    viewer.lWidth = kLayoutWidth;
    viewer.lHeight = kLayoutHeight;
    viewer.sState = QStringLiteral("Normal");
    viewer.lColDate = kLayoutDateColumn;
    viewer.lColDesc = kLayoutTextColumn;
    viewer.lColFile = kLayoutTextColumn;
    viewer.lColDest = kLayoutTextColumn;
    viewer.lColRun = kLayoutDateColumn;
}

void publishLocations(const QString& folder)
{
    // The sibling programs start this program by this path.
    const QString program = QCoreApplication::instance() ? QCoreApplication::applicationFilePath()
                                                         : folder + u'/' + QLatin1String(kProgramName);
    DTReg::SaveSharedAppValue(QLatin1String(kProgramName), program);
    const QString scheduler = DTReg::GetSharedAppValue(QStringLiteral("Scheduler"));
    if (!scheduler.isEmpty() && scheduler != QLatin1String(kProgramName))
        return;
    DTReg::SaveSharedAppValue(QStringLiteral("Scheduler"), QLatin1String(kProgramName));
    DTReg::SaveSharedAppValue(QStringLiteral("Mailbox"), folder + QStringLiteral("/Mail"));
    DTReg::SaveSharedAppValue(QStringLiteral("RemoteFolder"), folder + QStringLiteral("/Remote"));
    DTReg::SaveSharedAppValue(QStringLiteral("LogFolder"), folder + QStringLiteral("/Remote"));
}

// The loads of start-up. No error of a data file leaves start-up as an exception.
class StartupLoads
{
public:
    void load(const std::function<void()>& step)
    {
        try {
            step();
        } catch (const QxError& error) {
            // A load that stopped part way kept its file (XMLCode::keepPartialFile): the
            // message comes from there.
            if (error.number() == QxError::FileAccess)
                m_unreadable << error.description();
        } catch (const std::exception& error) {
            m_partial << QString::fromLocal8Bit(error.what());
        }
    }
    bool unreadable() const { return !m_unreadable.isEmpty(); }

    // Shown (standard error when nobody can click); nothing is written.
    void reportUnreadable() const
    {
        Messages::show(QLatin1String(kProgramName),
                       m_unreadable.join(QStringLiteral("\r\n")) + QLatin1String(kUnreadableAdvice),
                       MessageService::Critical, MessageService::Ok);
    }

    // Shown and recorded; the file as it was is in the Backup folder already, and the message
    // names the copy.
    void recordPartial() const
    {
        QStringList texts = m_partial;
        for (const XMLCode::KeptFile& kept : XMLCode::takeKeptFiles()) {
            QString text = kept.file + QStringLiteral(" (") + kept.reason + QStringLiteral("). ");
            if (kept.copy.isEmpty())
                text += QStringLiteral("It could not be copied to the Backup folder, so it is not saved over "
                                       "until it loads whole.");
            else
                text += QStringLiteral("The file as it was is kept as ") + kept.copy + u'.';
            texts << text;
        }
        for (const QString& text : texts) {
            const QString message = QLatin1String(kPartialLoadText) + text;
            Messages::show(QLatin1String(kProgramName), message, MessageService::Critical,
                           MessageService::Ok);
            const QxDate now = qxNow();
            basQuilvex7::WriteLogEntry(QLatin1String(kStartupLabel), now, now, QString(), message, 0);
        }
    }

private:
    QStringList m_unreadable;
    QStringList m_partial;
};

// Makes the missing work folders; the inboxes, new or not, become private. The reason when an
// inbox cannot be made private, else empty.
QString makeWorkFolders()
{
    // What the program makes (these folders, and any made again later) is never writable by
    // group or others, whatever mask it was started with.
    ::umask(::umask(0) | S_IWGRP | S_IWOTH);
    for (const QString& name : ManagerMain::workFolders()) {
        const QString path = ProgramFolder::file(name);
        // A folder that cannot be made shows where it is first used (or in makePrivate below).
        if (QString unmade; !QFileInfo(path).isDir())
            SafeOpen::makeFolder(path, &unmade);
        if (kPrivateFolders.contains(name)) {
            const QString reason = Inbox::makePrivate(path);
            if (!reason.isEmpty())
                return reason;
        }
    }
    return QString();
}

} // namespace

QStringList ManagerMain::workFolders()
{
    return {QStringLiteral("Backup"), QStringLiteral("Output"), QStringLiteral("SMTP"),
            QStringLiteral("Web"),    QStringLiteral("Remote"), QStringLiteral("Multirun"),
            QStringLiteral("Spool"),  QStringLiteral("Help"),   QStringLiteral("Mail")};
}

ManagerMain::Outcome ManagerMain::Main(const Hooks& hooks, InstanceLock& lock)
{
    // A folder name that cannot be read would be taken for another folder, new and empty.
    const QString unusable = ProgramFolder::unusableName();
    if (!unusable.isEmpty()) {
        Messages::show(QLatin1String(kProgramName), unusable, MessageService::Critical, MessageService::Ok);
        return Outcome::UnusableFolder;
    }
    const QString folder = ProgramFolder::path();
    // A folder others can write lets them put any file in place of the program's: nothing of it
    // is read or run until it is the program's own again.
    if (const QString open = DataFile::folderProblem(); !open.isEmpty() && QFileInfo::exists(folder)) {
        Messages::show(QLatin1String(kProgramName), QLatin1String(kFolderNotOwnText) + open,
                       MessageService::Critical, MessageService::Ok);
        return Outcome::FolderNotOwn;
    }

    // The record sets and their start-up values. The run log's retention values are
    // defaults: what the run log file stores replaces them.
    clsSchedule& schedule = qxShared::Schedule();
    setScheduleDefaults(schedule);
    clsConnect& connect = qxShared::Connect();
    clsLog& log = qxShared::Log();
    log.setVDeleteLog(kLogRetentionDays);
    log.setDtDeleteLog(qxToday().addDays(-1));
    log.setSCheckRetain(QLatin1String(kLogRetentionRule));
    clsMap& map = qxShared::Map();
    clsViewer& viewer = qxShared::Viewer();
    schedule.setBAutoRun(false);

    // The data files. One that exists but cannot be read stops start-up before anything
    // is written; one that could not be taken whole is reported and the rest runs.
    StartupLoads loads;
    XMLCode::takeKeptFiles(); // only what this start-up finds is told
    loads.load([&] { schedule.Load(qxShared::scheduleFile()); });
    loads.load([&] { connect.Load(ProgramFolder::file(QLatin1String(qxShared::kConnectFileName))); });
    loads.load([&] { map.Load(ProgramFolder::file(QLatin1String(qxShared::kTableMapFileName))); });
    // The run log's records are read when a job writes its record or the log window opens.
    loads.load([&] { log.LoadHeader(ProgramFolder::file(QLatin1String(qxShared::kLogFileName))); });
    loads.load([&] { viewer.Load(ProgramFolder::file(QLatin1String(qxShared::kLayoutFileName))); });
    if (loads.unreadable()) {
        loads.reportUnreadable();
        return Outcome::Unreadable;
    }
    schedule.setXmlDir(folder);

    // Where other programs find this one and its inboxes. A settings file that cannot be
    // written does not stop start-up; the run log says so once this instance holds the folder.
    QString unpublished;
    try {
        publishLocations(folder);
    } catch (const QxError& error) {
        unpublished = error.description();
    }

    // One instance per program folder.
    QString unlockable;
    if (!lock.tryLock(folder, &unlockable) && !unlockable.isEmpty()) {
        Messages::show(QLatin1String(kProgramName), QLatin1String(kNoLockText) + unlockable,
                       MessageService::Critical, MessageService::Ok);
        return Outcome::NoLock;
    }
    if (!lock.isLocked()) {
        Messages::show(QLatin1String(kAlreadyRunningTitle), QLatin1String(kAlreadyRunningText),
                       MessageService::Critical, MessageService::Ok);
        return Outcome::AlreadyRunning;
    }
    if (!unpublished.isEmpty()) {
        const QxDate now = qxNow();
        basQuilvex7::WriteLogEntry(QLatin1String(Heartbeat::kFailureReportId), now, now, QString(),
                                   QStringLiteral("ERROR: ") + unpublished, 0);
    }

    // The work folders, private to the user; a warning when no printer is installed.
    const QString notPrivate = makeWorkFolders();
    if (!notPrivate.isEmpty()) {
        Messages::show(QLatin1String(kProgramName), QLatin1String(kNotPrivateText) + notPrivate,
                       MessageService::Critical, MessageService::Ok);
        return Outcome::NotPrivate;
    }
    if (Printers::installed().isEmpty())
        Messages::show(QStringLiteral("Printer Setup"), QStringLiteral("Warning - No printers configured"),
                       MessageService::Warning, MessageService::Ok);

    // The layout: values in Form.XML win over the start-up values.
    viewer.Initialise();
    setLayoutDefaults(viewer);
    loads.load([&] { viewer.Load(ProgramFolder::file(QLatin1String(qxShared::kLayoutFileName))); });

    // The database logons again, from the file Connect.XML names as their own (each run keeps its
    // own logon list, which starts empty); then a data file taken in part goes to the run log.
    if (!connect.ConnectFile().isEmpty())
        loads.load([&] { connect.Load(connect.ConnectFile()); });
    if (loads.unreadable()) {
        loads.reportUnreadable();
        return Outcome::Unreadable;
    }
    loads.recordPartial();

    // The clock set back while the program was not running: what ran ahead of it comes back
    // before the window lists the schedule.
    const QxDate now = qxNow();
    QString clockNote;
    if (const std::optional<QxDate> ahead = ClockBack::aheadAtStart(now))
        clockNote = ClockBack::wentBack(*ahead, now);

    if (hooks.showMainForm)
        hooks.showMainForm(clockNote);
    if (schedule.sSMTPServer().isEmpty()) {
        Messages::show(QStringLiteral("SMTP Server settings"),
                       QStringLiteral("Please enter your mail connection details"));
        if (hooks.showSmtpSettings)
            hooks.showSmtpSettings();
    }
    return Outcome::Started;
}

void ManagerMain::LoadMainWindow(MainWindowLink& window)
{
    // The first tick rewrites the live-status page.
    window.setNextWebUpdate(QxDate::fromParts(kFirstWebUpdateYear, 1, 1));
    clsSchedule& schedule = qxShared::Schedule();
    if (schedule.bRunning() && !schedule.bAutoRun()) {
        const bool activate = Messages::askYesNo(
            QStringLiteral("Previously active"),
            QStringLiteral("Schedule was active prior to shutdown\nDo you wish to activate Schedule?"));
        if (!activate)
            schedule.setBRunning(false);
    }
    window.DisplayCaption();
    window.ViewTable();
}
