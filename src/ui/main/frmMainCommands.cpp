// The main window's menu commands: what each does to the schedule, the scheduler's state and the
// files, and which window it opens for which job.
#include "ui/main/frmMain.h"

#include "engine/Connect9.h"
#include "engine/JobDispatch.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/SettingKeys.h"
#include "engine/MainWindowLink.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/clsConnect.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "mail/MailGate.h"
#include "ui/CommonDialog.h"
#include "ui/WindowSupport.h"
#include "ui/ConnectionAccess.h"
#include "store/ConnectionRecords.h"
#include "ui/editors/frmConnect.h"
#include "ui/editors/frmAlert10.h"
#include "ui/editors/frmCrystal.h"
#include "ui/editors/frmList.h"
#include "ui/editors/frmMulti.h"
#include "ui/editors/frmPack.h"
#include "engine/ScheduleEdits.h"
#include "engine/SupportFiles.h"
#include "engine/SupportMail.h"
#include "engine/SupportRedaction.h"
#include "ui/main/frmAbout.h"
#include "ui/main/frmAdv.h"
#include "ui/main/frmBackup.h"
#include "ui/main/frmBusinessCal.h"
#include "ui/main/frmFind.h"
#include "ui/main/frmFormat.h"
#include "ui/main/frmLog.h"
#include "ui/main/frmLogSetting.h"
#include "ui/main/frmSetTimer.h"
#include "ui/main/frmSettings.h"
#include "ui/main/frmTableMap.h"
#include "ui/main/frmDates.h"
#include "ui/main/frmDomain.h"
#include "ui/main/frmPList.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSchedule.h"
#include "ui/main/frmSendMail.h"
#include "ui/main/frmTextView.h"

#include <QPointer>
#include <QAction>
#include <QApplication>
#include <QFile>
#include <QFileInfo>
#include <QKeyEvent>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTimer>

#include <cerrno>
#include <cstring>
#include <memory>
#include <sys/stat.h>

namespace {

// The text that means an option is on: EncodeOption and every File Type setting are compared with
// it exactly, so any other text, including "yes" in lower case, counts as off.
const QString kYes = QStringLiteral("Yes");
const QString kLineBreak = QStringLiteral("\r\n");
const QString kSystem = QLatin1String(SettingKeys::kSystem);
const QString kFileType = QStringLiteral("File Type");
// Filter text in description|pattern pairs; it ends with a separator so further pairs can be
// appended to it, as the Insert command does.
const QString kReportFilter = QStringLiteral("Crystal Report (*.rpt)|*.rpt|");
// Shown by Run Now, Test Connection and Send Connection when they find a run active.
const QString kWaitForReport = QStringLiteral("Please wait until report finished processing");
// Named in the success message of both support mails.
const QString kMaker = QStringLiteral("Dornwick Technologies");

// A run counts as active when either the window support layer or basQuilvex7 reports one, so
// commands that change the schedule must ask both.
bool runActive()
{
    return WindowSupport::jobRunInProgress() || basQuilvex7::JobRunActive();
}

// The default answer is No: only an explicit Yes returns true, so a question answered by default
// or dismissed counts as a refusal.
bool askYesNo(const QString& title, const QString& text)
{
    return Messages::show(title, text, MessageService::NoIcon, MessageService::YesNo,
                          MessageService::AnswerNo) == MessageService::AnswerYes;
}

// Shown wherever adding to the schedule fails for lack of room, after an up-front room check or
// after an add that returned empty.
void tellFull(const QString& title)
{
    Messages::show(title, QLatin1String(ScheduleEdits::kFullText));
}

// An existing path whose state the system cannot tell (a folder without access, an I/O error):
// the reason; empty when the file exists or plainly does not.
QString uncheckablePathReason(const QString& path)
{
    struct stat info;
    // Success means the file exists; ENOENT or ENOTDIR mean it plainly does not (ENOTDIR when a
    // part of the path is a file). Any other errno, such as a denied search permission, is turned
    // into text. The comparisons do not change errno, so strerror still reads stat's error.
    if (::stat(QFile::encodeName(path).constData(), &info) == 0 || errno == ENOENT || errno == ENOTDIR)
        return QString();
    return QString::fromLocal8Bit(std::strerror(errno));
}

} // namespace

// Hands the editor windows callbacks through their class-level setters, so they can open one
// another without knowing each other. Each lambda only forwards to a static opener, except
// frmLog's, which reads this window.
void frmMain::linkWindows()
{
    frmSchedule::Links links;
    links.openParameters = [](const QString& reportId) { frmPList::openJob(reportId); };
    links.openMultiRun = [](const QString& reportId) { frmMulti::openJob(reportId); };
    links.openCalendarList = [](const QString& calendarFile) {
        // A modifiable copy is handed on, so the caller's name is untouched whatever openListFile
        // does with its argument.
        QString name = calendarFile;
        frmList::openListFile(name, QStringLiteral("DateTime"));
    };
    links.openTableMap = [](const QString& reportId, const QString& reportFile) {
        frmTableMap::showWindow(reportId, reportFile);
    };
    frmSchedule::setLinks(std::move(links));
    frmBusinessCal::setHolidayEditor(&frmBusinessCal::openInListEditor);
    frmPack::setJobEditorOpener([](const QString& reportId) { frmSchedule::open(reportId); });
    frmLog::setSelectedJob(
        [window = QPointer<frmMain>(this)] { return window ? window->currentRowId() : QString(); });
    frmConnect::setAboutOpener([] { frmAbout::showAbout(); });
}

// Grid row 0 is the header, so the search starts at 1, and 0 doubles as "not found". Example: ids
// A, B, C in rows 1 to 3 and reportId B gives 2; an id removed meanwhile gives 0.
int32_t frmMain::gridRowOf(const QString& reportId) const
{
    for (int32_t row = 1; row < gridRows(); ++row)
        if (gridText(row, 0) == reportId)
            return row;
    return 0;
}

// Returns true when the caller must stop, after the user has been told why; false lets the command
// go on.
bool frmMain::refuseWhileRunning(const QString& title)
{
    if (!runActive())
        return false;
    WindowSupport::tellRunInProgress(title);
    return true;
}

// Remembers through bResumeOnActivate that the schedule was running, then stops it and refreshes
// the caption. The flag is only ever set here, never cleared.
void frmMain::pauseSchedule()
{
    clsSchedule& schedule = qxShared::Schedule();
    if (schedule.bRunning())
        bResumeOnActivate = true;
    schedule.setBRunning(false);
    DisplayCaption();
}

// Stops the schedule without setting the resume flag or refreshing the caption; callers that need
// the caption call DisplayCaption themselves.
void frmMain::stopSchedule()
{
    qxShared::Schedule().setBRunning(false);
}

// Grid rows count the header, widget rows do not, so grid row n is widget row n - 1. Example: four
// grid rows (header plus three jobs) give last = 3, and widget item 2 is scrolled to. toTop puts
// it at the top of the view; otherwise it is only made visible.
void frmMain::showLastRow(bool toTop)
{
    const int32_t last = gridRows() - 1;
    if (last < 1)
        return;
    setGridRow(last);
    if (QTableWidgetItem* item = m_fgView->item(last - 1, 0))
        m_fgView->scrollToItem(item,
                               toTop ? QAbstractItemView::PositionAtTop : QAbstractItemView::EnsureVisible);
}

bool frmMain::eventFilter(QObject* watched, QEvent* event)
{
    // Delete in the grid runs the delete command and is consumed, so the table widget never sees
    // the key; every other event goes on to the base class.
    if (watched == m_fgView && event->type() == QEvent::KeyPress &&
        static_cast<QKeyEvent*>(event)->key() == Qt::Key_Delete) {
        mnuDeleteReport_Click();
        return true;
    }
    return QxMainWindow::eventFilter(watched, event);
}

// ---- File ---------------------------------------------------------------------------------------

void frmMain::mnuSaveSchedule_Click()
{
    WindowSupport::saveSchedule(this);
}

void frmMain::mnuAutoRun_Click()
{
    clsSchedule& schedule = qxShared::Schedule();
    // The menu check is set from the flag after the toggle, so the two cannot drift apart.
    schedule.setBAutoRun(!schedule.bAutoRun());
    m_mnuAutoRun->setChecked(schedule.bAutoRun());
    // Saved at once, so the choice survives Exit (which saves no schedule).
    WindowSupport::saveSchedule(this);
}

void frmMain::mnuEncryptDB_Click()
{
    clsConnect& connect = qxShared::Connect();
    // True when the option is not currently "Yes", that is when this click turns encoding on.
    const bool encode = connect.EncodeOption() != kYes;
    // Turning it off writes every login password in the clear: only for who may edit them.
    if (!encode && !AccessPasswordGate()) {
        // The click has already flipped the check mark; since the option stays on, the mark is put
        // back on.
        m_mnuEncryptDB->setChecked(true);
        return;
    }
    m_mnuEncryptDB->setChecked(encode);
    connect.setEncodeOption(encode ? kYes : QStringLiteral("No"));
    // The connection store is written at once through the window support layer's save wrapper.
    WindowSupport::save(this, [&connect] { connect.Save(); });
}

bool frmMain::AccessPasswordGate()
{
    return ConnectionAccess::granted(this);
}

void frmMain::mnuConnection_Click()
{
    if (AccessPasswordGate())
        openConnectionEditor();
}

void frmMain::mnuTableMapping_Click()
{
    if (!hasJobRow())
        return;
    SelectCurrentItem();
    const QString id = currentRowId();
    const ScheduleJob job = WindowSupport::job(id);
    if (!job.exists())
        return;
    // The file is read before the schedule is stopped; unlike pauseSchedule, stopping here sets no
    // resume flag.
    const QString file = job.File();
    stopSchedule();
    DisplayCaption();
    openTableMapping(id, file);
}

// ---- Insert -------------------------------------------------------------------------------------

void frmMain::mnuNewReport_Click()
{
    const QString title = QStringLiteral("Insert Item into Schedule");
    if (refuseWhileRunning(title))
        return;
    // Checked before the file dialog opens, so a full schedule fails without the user picking a
    // file first.
    if (!ScheduleEdits::hasRoomFor(1)) {
        tellFull(title);
        return;
    }
    // The dialog starts at the last file picked here, which is saved in the settings under
    // kLoadReport.
    const QString start = DTReg::GetAppSetting(kSystem, QLatin1String(SettingKeys::kLoadReport), QString());
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName = start;
    dialog.Filter = kReportFilter + QStringLiteral("Application|*.exe;*.bat|QuilvexGlobal Process|*.xml");
    // An empty setting starts the dialog in the program folder; otherwise it starts in the folder
    // of the last file.
    dialog.InitDir = start.isEmpty() ? ProgramFolder::path() : CommonFile::GetFolderName(start);
    dialog.DialogTitle = title;
    if (!dialog.ShowOpen(this))
        return;
    const QString picked = dialog.FileName;
    const QString name = ScheduleEdits::jobNameFor(picked);
    // The choice is remembered before the add, so it is kept even when the schedule turns out
    // full.
    WindowSupport::saveSettings(
        [&picked] { DTReg::SaveAppSetting(kSystem, QLatin1String(SettingKeys::kLoadReport), picked); });
    // A report in the program folder is stored by its relative name, as the sample's are.
    if (ScheduleEdits::addJob(name, ProgramFolder::relativeName(picked)).isEmpty()) {
        // addJob returns an empty id when it could not add the job.
        tellFull(title);
        return;
    }
    WindowSupport::saveSchedule(this);
    // The view is refilled from the schedule, then moved to its last row.
    ViewTable();
    showLastRow(false);
}

void frmMain::mnuNewFolder_Click()
{
    const QString title = QStringLiteral("Insert Report Folder into Schedule");
    if (refuseWhileRunning(title))
        return;
    // The folder command keeps its own last choice (kLoadFolder), separate from the single-report
    // command's.
    const QString start = DTReg::GetAppSetting(kSystem, QLatin1String(SettingKeys::kLoadFolder), QString());
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName = start;
    dialog.Filter = kReportFilter;
    dialog.InitDir = CommonFile::GetFolderName(start.isEmpty() ? ProgramFolder::path() : start);
    dialog.DialogTitle = title;
    if (!dialog.ShowOpen(this))
        return;
    const QString picked = dialog.FileName;
    WindowSupport::saveSettings(
        [&picked] { DTReg::SaveAppSetting(kSystem, QLatin1String(SettingKeys::kLoadFolder), picked); });
    // No up-front room check here: addFolder returning false is the only sign of a full schedule.
    if (!ScheduleEdits::addFolder(picked)) {
        tellFull(title);
        return;
    }
    WindowSupport::saveSchedule(this);
    ViewTable();
}

void frmMain::mnuDuplicate_Click()
{
    const QString title = QStringLiteral("Duplicate Schedule Item");
    if (refuseWhileRunning(title))
        return;
    // The two checks give different messages: an empty schedule, and a schedule with no job row
    // current.
    if (!hasJobRow()) {
        Messages::show(title, QStringLiteral("No item in Schedule to Duplicate"));
        return;
    }
    if (!hasCurrentJobRow()) {
        Messages::show(title, QStringLiteral("Please select an item from the list"));
        return;
    }
    SelectCurrentItem();
    const QString id = currentRowId();
    // When Confirm(id) is false the command ends without a message.
    if (!qxShared::Schedule().Confirm(id))
        return;
    // duplicate returns an empty id when there is no room for the copy.
    if (ScheduleEdits::duplicate(id).isEmpty()) {
        tellFull(title);
        return;
    }
    WindowSupport::saveSchedule(this);
    ViewTable();
}

// ---- Edit ---------------------------------------------------------------------------------------

void frmMain::ModifyScheduleItem()
{
    const QString title = QStringLiteral("Modify Schedule Item");
    // Unlike the other commands, this one warns under its own title and text rather than through
    // refuseWhileRunning.
    if (runActive()) {
        Messages::show(QStringLiteral("Modify Schedule"),
                       QStringLiteral("Please wait until the current report processing has completed"),
                       MessageService::Warning);
        return;
    }
    if (!hasJobRow()) {
        Messages::show(title, QStringLiteral("No Report in Schedule to Modify"));
        return;
    }
    if (!hasCurrentJobRow()) {
        Messages::show(title, QStringLiteral("Please select a report from the list"));
        return;
    }
    // The grid row is kept, narrowed to 16 bits, in iRefreshRow before the editor opens.
    iRefreshRow = static_cast<int16_t>(gridRow());
    const QString id = currentRowId();
    if (!WindowSupport::job(id).exists())
        return;
    // m_iRpt below zero after SelectCurrentItem means no job was selected, and the editor does not
    // open.
    SelectCurrentItem(); // the grid's current job, for the commands that follow the grid
    if (m_iRpt < 0)
        return;
    // The schedule is paused, keeping whether it ran, before the editor opens.
    pauseSchedule();
    openJobEditor(id);
}

void frmMain::mnuPList_Click()
{
    // The job is selected before the row check here; the multi-run command checks the rows first.
    SelectCurrentItem();
    if (!hasJobRow() || m_iRpt < 0)
        return;
    pauseSchedule();
    openParameterEditor(currentRowId());
}

void frmMain::mnuMultiRun_Click()
{
    if (!hasJobRow())
        return;
    SelectCurrentItem();
    if (m_iRpt < 0)
        return;
    pauseSchedule();
    openMultiRunEditor(currentRowId());
}

void frmMain::mnuDeleteReport_Click()
{
    const QString title = QStringLiteral("Delete Schedule Item");
    if (refuseWhileRunning(title))
        return;
    if (!hasJobRow()) {
        Messages::show(title, QStringLiteral("No Item in Schedule to Delete"));
        return;
    }
    if (!hasCurrentJobRow()) {
        Messages::show(title, QStringLiteral("Please select an item in the list"));
        return;
    }
    // The selection's rows, whichever end the current row is at.
    int32_t first = gridRow();
    int32_t last = gridRow();
    for (const QTableWidgetSelectionRange& range : m_fgView->selectedRanges()) {
        first = std::min(first, range.topRow() + 1);
        last = std::max(last, range.bottomRow() + 1);
    }
    // The ids are read before asking: a tick may refill the grid while the question is open.
    QStringList ids;
    for (int32_t row = first; row <= last; ++row)
        ids.append(gridText(row, 0));

    // A single item is confirmed by the job's name, which SelectCurrentItem loads first; several
    // are confirmed by their count.
    if (ids.size() == 1) {
        SelectCurrentItem();
        if (m_iRpt < 0)
            return;
        const QString name = qxShared::Schedule().Name();
        if (!askYesNo(QStringLiteral("Remove Item ") + ids.first() + QStringLiteral(" from Schedule"),
                      QStringLiteral("Confirm Delete of ") + name))
            return;
    } else if (!askYesNo(QStringLiteral("Delete Schedule Items"),
                         QStringLiteral("Confirm Delete of %1 items from the schedule").arg(ids.size()))) {
        return;
    }
    // Checked again: the question keeps events running, so a run may have started while it was
    // open.
    if (refuseWhileRunning(title))
        return;
    // The map store is saved only when removeJobs reports true; the schedule is saved in every
    // case.
    if (ScheduleEdits::removeJobs(ids))
        WindowSupport::save(this, [] { qxShared::Map().Save(); });
    WindowSupport::saveSchedule(this);
    ViewTable();
}

void frmMain::mnuAdvance_Click()
{
    // Set to -1, not a grid row, before the advanced dialog opens.
    iRefreshRow = -1;
    stopSchedule();
    openAdvanceDialog();
}

// ---- View ---------------------------------------------------------------------------------------

void frmMain::mnuViewSMTP_Click()
{
    // The SMTP log file in the program folder, opened in the text viewer.
    frmTextView::open(ProgramFolder::file(QLatin1String(qxShared::kSmtpLogFileName)));
}

void frmMain::mnuBrowse_Click()
{
    // The last report opened is kept in sFilename and offered again.
    sFilename = DTReg::GetAppSetting(kSystem, QLatin1String(SettingKeys::kLastReport), QString());
    if (!sFilename.isEmpty()) {
        const QString path = ProgramFolder::locate(sFilename);
        const QString reason = uncheckablePathReason(path);
        if (!reason.isEmpty())
            Messages::show(QStringLiteral("Open File"), QStringLiteral("Error: ") + reason + kLineBreak +
                                                            QStringLiteral("with ") + sFilename);
        // A path that cannot be checked is reported and dropped; a plainly missing one is dropped
        // silently, so the dialog then starts in the program folder.
        if (!reason.isEmpty() || !QFileInfo::exists(path))
            sFilename.clear();
    }
    QString filter;
    const struct
    {
        const char* key;
        const char* defaultValue;
        const char* piece;
    } types[] = {
        {"rpt", "Yes", "Crystal Report (*.rpt)|*.rpt|"},
        {"txt", "No", "Text File (*.txt;*.rtf)|*.rtf;*.txt|"},
        {"web", "No", "Web Document (*.htm;*.jpg)|*.htm;*.jpg|"},
        {"xls", "No", "MS Excel (*.xls)|*.xls|"},
        {"dbf", "No", "xBase Table (*.DBF)|*.dbf|"},
        {"db", "No", "Paradox Table (*.DB)|*.db"},
    };
    // Only file types whose File Type setting is "Yes" join the filter. With no settings saved,
    // only "rpt" defaults to Yes, so the filter holds only the report pair.
    for (const auto& type : types)
        if (DTReg::GetAppSetting(kFileType, QLatin1String(type.key), QLatin1String(type.defaultValue)) ==
            kYes)
            filter += QLatin1String(type.piece);
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName = sFilename;
    dialog.Filter = filter;
    dialog.InitDir = sFilename.isEmpty() ? ProgramFolder::path() : CommonFile::GetFolderName(sFilename);
    dialog.DialogTitle = QStringLiteral("View Report Now");
    if (!dialog.ShowOpen(this))
        return;
    // The picked name replaces sFilename before it is opened.
    sFilename = dialog.FileName;
    OpenFileByType(sFilename);
}

void frmMain::OpenFileByType(const QString& file)
{
    // Names shorter than four characters are ignored; "x.db" is exactly four and passes.
    if (file.size() < 4)
        return;
    const QString extension = CommonFile::GetFileExtension(file).toUpper();
    const QString path = ProgramFolder::locate(file);
    // Takes the file name by value: the report branch runs this after the command has returned,
    // when the reference argument may be gone.
    const auto remember = [file] {
        WindowSupport::saveSettings(
            [&file] { DTReg::SaveAppSetting(kSystem, QLatin1String(SettingKeys::kLastReport), file); });
    };
    if (extension == QLatin1String("RPT")) {
        // A report that cannot be found opens no viewer, but its name is still remembered.
        if (QFileInfo::exists(path))
            openReportViewer(path);
        // Remembered once the command is over: the settings file's write waits for the disk, and
        // neither the viewer's first page nor its read (the command waits for it) should.
        QTimer::singleShot(0, this, remember);
    } else if (extension == QLatin1String("RTF") || extension == QLatin1String("TXT")) {
        // Text files are remembered at once and opened maximized unless the kReportScreen setting
        // is "Normal", which is also its default.
        remember();
        const bool normal = DTReg::GetAppSetting(kSystem, QLatin1String(SettingKeys::kReportScreen),
                                                 QStringLiteral("Normal")) == QLatin1String("Normal");
        frmTextView::open(path, normal ? Qt::WindowNoState : Qt::WindowMaximized, true);
    } else if (extension == QLatin1String("HTM") || extension == QLatin1String("JPG") ||
               extension == QLatin1String("XLS")) {
        // Web pages, images and spreadsheets go to the shell and are not remembered.
        qxShared::ShellOpenDocument(path);
    } else if (extension == QLatin1String("DBF") || extension == QLatin1String("DB")) {
        // Table files are only remembered here, with nothing opened; any other extension does
        // nothing.
        remember();
    }
}

// ---- Collection ---------------------------------------------------------------------------------

void frmMain::mnuNewPack_Click()
{
    const QString title = QStringLiteral("New Collection");
    if (refuseWhileRunning(title))
        return;
    // The new collection is an ordinary job whose file is the collection marker; addJob returns an
    // empty id when there is no room.
    const QString id = ScheduleEdits::addJob(QLatin1String(ScheduleEdits::kNewCollectionName),
                                             QLatin1String(ScheduleEdits::kCollectionFile));
    if (id.isEmpty()) {
        tellFull(title);
        return;
    }
    WindowSupport::saveSchedule(this);
    ViewTable();
    // The view is scrolled so the last row stands at the top, then the collection editor opens on
    // the new id.
    showLastRow(true);
    openCollectionEditor(id);
}

void frmMain::mnuEditPack_Click()
{
    SelectCurrentItem();
    if (!hasJobRow() || m_iRpt < 0)
        return;
    iRefreshRow = static_cast<int16_t>(gridRow());
    const QString id = currentRowId();
    // Only jobs whose file is the collection marker open the collection editor; any other job does
    // nothing.
    if (WindowSupport::job(id).File() == QLatin1String(ScheduleEdits::kCollectionFile))
        openCollectionEditor(id);
}

// ---- Tools --------------------------------------------------------------------------------------

void frmMain::mnuRunNow_Click()
{
    const QString title = QStringLiteral("Run Now");
    if (!hasJobRow() || !hasCurrentJobRow())
        return;
    if (runActive()) {
        Messages::show(title, kWaitForReport);
        return;
    }
    const QString id = currentRowId();
    if (!askYesNo(title, QStringLiteral("Confirm you want to run Schedule Item ") + id))
        return;
    // Checked after the question, which keeps events running, since the job may have been removed
    // while it was open.
    if (!WindowSupport::job(id).exists())
        return;
    {
        // The busy pointer goes however the run ends.
        struct BusyPointer
        {
            BusyPointer() { QApplication::setOverrideCursor(Qt::WaitCursor); }
            ~BusyPointer() { QApplication::restoreOverrideCursor(); }
        } busy;
        // The job's row is shown in the processing colour for the length of the run.
        SetSchedule(MainWindowLink::kProcessingColour, static_cast<int16_t>(gridRowOf(id)));
        basQuilvex7::RunScheduleItem(id);
        // Ticks during the run's mail waits may have refilled the grid: the row is found again.
        SetSchedule(MainWindowLink::kIdleColour, static_cast<int16_t>(gridRowOf(id)));
        WindowSupport::saveSchedule(this);
    }
    // Outside the block, so the busy pointer is already gone when the row is refreshed.
    RefreshRow(static_cast<int16_t>(gridRowOf(id)));
}

void frmMain::mnuTestConnection_Click()
{
    const QString title = QStringLiteral("Test Connection");
    if (!hasJobRow() || !hasCurrentJobRow())
        return;
    if (runActive()) {
        Messages::show(title, kWaitForReport);
        return;
    }
    const QString id = currentRowId();
    const ScheduleJob job = WindowSupport::job(id);
    if (!job.exists())
        return;
    // The job's file is resolved against the program folder; a missing file ends the test
    // silently.
    const QString file = ProgramFolder::locate(job.File());
    if (!QFileInfo::exists(file))
        return;
    // The access password is asked for only after the job and its file are found.
    if (!AccessPasswordGate())
        return;
    Connect9::NewConnections found = Connect9::NewConnections::None;
    {
        // Objects of its own, released here: a run's report is never touched.
        ReportApplication application;
        try {
            std::unique_ptr<Report> report = application.openReport(file);
            // The stored connections stay as they were when this fails or the store is full.
            found = Connect9::AddMissingConnections(*report, qxShared::Connect());
        } catch (const std::exception& error) {
            Messages::show(title, QStringLiteral("The report cannot be opened: ") + file + kLineBreak +
                                      QString::fromUtf8(error.what()));
            return;
        }
        if (found == Connect9::NewConnections::StoreFull) {
            Messages::show(title, ConnectionRecords::storeFullMessage(), MessageService::Warning);
            return;
        }
    }
    // Only new connections open the connection editor; the access password was passed above.
    if (found == Connect9::NewConnections::Added) {
        Messages::show(title, QStringLiteral("New connections added to connections form"));
        openConnectionEditor();
    } else {
        Messages::show(title, QStringLiteral("No new connection found"));
    }
}

// ---- Help ---------------------------------------------------------------------------------------

void frmMain::mnuHelpFile_Click()
{
    // The help index is looked for under Help in the program folder.
    const QString page = ProgramFolder::file(QStringLiteral("Help/index.htm"));
    if (QFileInfo::exists(page))
        qxShared::ShellOpenDocument(page);
    else
        Messages::show(QStringLiteral("Help Files"), QStringLiteral("Help Files not installed"));
}

void frmMain::mnuKnowledge_Click()
{
    // The address comes from the Knowledgebase setting in the Help section; it is not checked
    // before the shell opens it.
    const QString address = DTReg::GetAppSetting(QLatin1String(SettingKeys::kHelp),
                                                 QLatin1String(SettingKeys::kKnowledgebase), QString());
    if (address.isEmpty()) {
        Messages::show(
            QStringLiteral("Knowledgebase"),
            QStringLiteral("No knowledge-base address is set (setting Knowledgebase in section Help)."));
        return;
    }
    qxShared::ShellOpenDocument(address);
}

void frmMain::sendSupportMail(const QString& title, const QString& doneText, const QString& subject,
                              const QString& message, const QStringList& attachments)
{
    // The SMTP log is started before sending; the callback saves it through the window support
    // layer.
    qxShared::StartSmtpLog(QLatin1String(SupportMail::kSmtpLogStart));
    const SupportMail::Outcome outcome =
        SupportMail::send(subject, message, attachments, [] { WindowSupport::saveSmtpLog(); });
    // A failed send shows the reason from the send's outcome under the caller's title.
    if (outcome.sent)
        Messages::show(title, doneText);
    else
        Messages::show(title, QStringLiteral("Send Failed") + kLineBreak + outcome.reason);
}

void frmMain::mnuSendXML_Click()
{
    const QString title = QStringLiteral("Send XML files");
    // Both support mails need a mailbox; without one, only the explanatory text is shown.
    const QString mailbox = SupportMail::mailbox();
    if (mailbox.isEmpty()) {
        Messages::show(title, SupportMail::noMailboxText());
        return;
    }
    const QString folder = ProgramFolder::path();
    const QStringList names = SupportFiles::xmlFiles(folder);
    // An empty list is not refused: the mail then goes with no attachments.
    const QString list = names.isEmpty() ? QStringLiteral("(no XML files: the mail goes without attachment)")
                                         : names.join(kLineBreak);
    if (!askYesNo(title, QStringLiteral("These files go to ") + mailbox +
                             QStringLiteral(", with their passwords left out:") + kLineBreak + list +
                             kLineBreak + kLineBreak + QStringLiteral("Send them?")))
        return;
    // Copies without passwords, under the same names; they live until the send is done.
    auto copies = std::make_shared<QTemporaryDir>();
    if (!copies->isValid()) {
        Messages::show(title,
                       QStringLiteral("Cannot prepare the files for sending: ") + copies->errorString());
        return;
    }
    const SupportFiles::Copies made = SupportFiles::writeRedactedCopies(folder, names, copies->path());
    // Every failure stops the command with a message and nothing sent; only None goes on.
    switch (made.failure) {
    case SupportFiles::Copies::Failure::None:
        break;
    case SupportFiles::Copies::Failure::Unreadable:
        Messages::show(title, QStringLiteral("Cannot read ") + folder + u'/' + made.name +
                                  QStringLiteral(": ") + made.reason);
        return;
    case SupportFiles::Copies::Failure::Refused:
        // A file whose passwords cannot all be found for certain is not sent at all.
        Messages::show(title,
                       made.name + QStringLiteral(" cannot be sent: its passwords cannot be left out "
                                                  "with certainty. Nothing was sent."),
                       MessageService::Warning);
        return;
    case SupportFiles::Copies::Failure::Unwritable:
        Messages::show(title, QStringLiteral("Cannot prepare ") + made.name +
                                  QStringLiteral(" for sending: ") + made.reason);
        return;
    }
    const QStringList attachments = made.paths;
    // The lambda holds the shared temporary folder, which keeps the copies on disk until the
    // deferred send has run; the folder is removed when the last holder lets go.
    MailGate::runWhenFree([this, title, attachments, copies] {
        sendSupportMail(title, QStringLiteral("XML files sent to ") + kMaker,
                        QLatin1String(SupportMail::kXmlSubject), QLatin1String(SupportMail::kXmlMessage),
                        attachments);
    });
}

void frmMain::mnuSendConnectDB_Click()
{
    const QString title = QStringLiteral("Database Connection");
    if (!hasJobRow() || !hasCurrentJobRow())
        return;
    if (runActive()) {
        Messages::show(QStringLiteral("Send Connection"), kWaitForReport);
        return;
    }
    const QString id = currentRowId();
    const ScheduleJob job = WindowSupport::job(id);
    if (!job.exists())
        return;
    const QString jobFile = job.File();
    // Only report files have connection details to send; any other job ends the command silently.
    if (CommonFile::GetFileExtension(jobFile) != QLatin1String("rpt"))
        return;
    if (SupportMail::mailbox().isEmpty()) {
        Messages::show(title, SupportMail::noMailboxText());
        return;
    }
    QString properties;
    {
        ReportApplication application;
        try {
            std::unique_ptr<Report> report = application.openReport(ProgramFolder::locate(jobFile));
            // maskConnectionText returns nothing when it cannot be sure every password was masked,
            // and then nothing is sent.
            const std::optional<QString> redacted =
                SupportRedaction::maskConnectionText(Connect9::ListConnectionProperties(*report));
            if (!redacted) {
                Messages::show(title,
                               QStringLiteral("The connection details cannot be sent: their passwords "
                                              "cannot be left out with certainty."),
                               MessageService::Warning);
                return;
            }
            properties = *redacted;
        } catch (const std::exception& error) {
            Messages::show(title, QStringLiteral("The report cannot be opened: ") + jobFile + kLineBreak +
                                      QString::fromUtf8(error.what()));
            return;
        }
    }
    // The subject names the job's file; the masked details become the mail's body, with no
    // attachments.
    const QString subject = QLatin1String(SupportMail::kConnectionSubject) + jobFile;
    MailGate::runWhenFree([this, title, subject, properties] {
        sendSupportMail(title, QStringLiteral("Database Connection information sent to ") + kMaker, subject,
                        properties, {});
    });
}

// ---- Window openers -----------------------------------------------------------------------------
// Each opener shows its window modeless, without owner, and hands it its job by report id.

void frmMain::openParameterEditor(const QString& reportId)
{
    frmPList::openJob(reportId);
}

void frmMain::openMultiRunEditor(const QString& reportId)
{
    frmMulti::openJob(reportId);
}

void frmMain::openTableMapping(const QString& reportId, const QString& reportFile)
{
    frmTableMap::showWindow(reportId, reportFile);
}

void frmMain::openAdvanceDialog()
{
    frmAdv::showWindow();
}

void frmMain::openCollectionEditor(const QString& reportId)
{
    frmPack::openCollection(reportId);
}

void frmMain::openNewList()
{
    frmList::openNewList();
}

void frmMain::openEditList()
{
    frmList::openPickedList();
}

void frmMain::openConnectionEditor()
{
    // The commands that open it have passed the access password already.
    frmConnect::open(this, true);
}

void frmMain::openReportViewer(const QString& reportFile)
{
    frmCrystal::open(reportFile);
}

void frmMain::openBackupSettings()
{
    frmBackup::showWindow();
}

void frmMain::openBusinessCalendar()
{
    frmBusinessCal::showWindow();
}

void frmMain::openDynamicDates()
{
    frmDates::openDialog();
}

void frmMain::openExportFormat()
{
    frmFormat::showWindow();
}

void frmMain::openLogSettings()
{
    frmLogSetting::showWindow();
}

void frmMain::openOutputSettings()
{
    frmSettings::showWindow();
}

void frmMain::openFindAndReplace()
{
    frmFind::showWindow();
}

void frmMain::openLogViewer()
{
    frmLog::showWindow();
}

void frmMain::openScheduleTimer()
{
    frmSetTimer::showWindow();
}

void frmMain::openJobEditor(const QString& reportId)
{
    frmSchedule::open(reportId);
}

void frmMain::openDomainShortcuts()
{
    // SingleWindow shows the window through the same helper frmPList's openJob uses.
    SingleWindow<frmDomain>::show();
}

void frmMain::openSmtpSettings()
{
    SingleWindow<frmSMTP>::show();
}

void frmMain::openHelpMessage()
{
    SingleWindow<frmSendMail>::show();
}

void frmMain::openAbout()
{
    frmAbout::showAbout();
}
