// The job editor in four files: this one opens it and runs its commands; frmScheduleLayout.cpp
// builds its controls, frmScheduleFields.cpp loads a job into them and saves them into it, and
// frmScheduleDisplay.cpp shows what the destination, format and run state call for.
#include "ui/main/frmSchedule.h"

#include "engine/Heartbeat.h"
#include "engine/JobDispatch.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/Shell.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/SettingKeys.h"
#include "store/ScheduleJob.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/WindowSupport.h"
#include "engine/OutputFileRules.h"

#include <QAbstractSpinBox>
#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>
#include <QWindow>

namespace {

const QString kHelpPage = QStringLiteral("Help/schedule.htm");
const QString kDateTimeListKind = QStringLiteral("DateTime");
constexpr int kWindowWidthTwips = 9600;
constexpr int kWindowHeightTwips = 9000;

} // namespace

frmSchedule::Links& frmSchedule::links()
{
    static Links value;
    return value;
}

clsSchedule& frmSchedule::schedule()
{
    return qxShared::Schedule();
}

void frmSchedule::setLinks(Links value)
{
    links() = std::move(value);
    if (frmSchedule* w = current())
        w->updateLinkedCommands();
}

frmSchedule* frmSchedule::current()
{
    return SingleWindow<frmSchedule>::current();
}

frmSchedule& frmSchedule::open(const QString& reportId)
{
    const QPointer<frmSchedule> shown = current() && current()->isVisible() ? current() : nullptr;
    if (shown && shown->m_reportId != reportId)
        shown->handOver(); // the question pumps events: the window may close meanwhile
    frmSchedule& w = SingleWindow<frmSchedule>::show();
    if (!ScheduleJob(schedule(), reportId).exists())
        return w;
    // Opened again on the job it shows with something typed: the typing stays unless the job
    // changed underneath, as when the window becomes active again. Nothing typed: it reloads.
    if (&w == shown.data() && w.m_reportId == reportId && w.m_shownAll.anyChanged())
        w.Form_Activate();
    else
        w.showJob(reportId);
    return w;
}

frmSchedule::frmSchedule(QWidget* parent) : QxWidget(parent, QLatin1String(kSettingsSection), Qt::Window)
{
    setObjectName(QStringLiteral("frmSchedule"));
    buildWindow();
    connectControls();
    updateLinkedCommands();
    setFirstSize(kWindowWidthTwips, kWindowHeightTwips);
    restorePlace();
    // Load: the collections grid hidden, the lists filled, the current job shown.
    m_fgCollection->hide();
    FillLists();
    WindowSupport::allowLongValues(*this);
    connect(qGuiApp, &QGuiApplication::focusWindowChanged, this, &frmSchedule::focusWindowChanged);
}

frmSchedule::~frmSchedule() = default;

// ---- Files --------------------------------------------------------------------------------------

void frmSchedule::BrowseOutputFile()
{
    const QString filter = OutputFileRules::browseFilterFor(m_cmbFormat->currentText());
    if (filter.isEmpty())
        return;
    QString folder = DTReg::GetAppSetting(QLatin1String(SettingKeys::kSystem),
                                          QLatin1String(SettingKeys::kLoadOutput), QString());
    if (folder.isEmpty())
        folder = ProgramFolder::path();
    const QString output = m_txtOutput->text();
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName.clear();
    dialog.Filter = filter;
    dialog.FilterIndex = 1;
    dialog.DialogTitle.clear();
    dialog.InitDir = ProgramFolder::locate(output.isEmpty() ? folder : CommonFile::GetFolderName(output));
    // The output file is made by the run: a name that does not exist yet is what the user wants.
    // A file under the program folder is stored by its name there, so the folder can move.
    if (dialog.ShowSave(this))
        m_txtOutput->setText(ProgramFolder::relativeName(dialog.FileName));
}

void frmSchedule::browseAttachment(QPlainTextEdit* box)
{
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName.clear();
    dialog.Filter = QLatin1String(OutputFileRules::kAttachFilter);
    dialog.FilterIndex = 1;
    dialog.DialogTitle.clear();
    if (dialog.ShowOpen(this))
        box->setPlainText(OutputFileRules::appendAttachment(box->toPlainText(), dialog.FileName));
}

void frmSchedule::selectCalendarFile()
{
    CommonDialog& dialog = CommonDialog::shared();
    dialog.FileName.clear();
    dialog.Filter = QLatin1String(OutputFileRules::kCalendarFilter);
    dialog.FilterIndex = 1;
    dialog.DialogTitle.clear();
    dialog.InitDir = ProgramFolder::path();
    if (!dialog.ShowOpen(this))
        return;
    if (!ownJobExists()) {
        Messages::show(QStringLiteral("Select File"),
                       QStringLiteral("Schedule item %1 no longer exists").arg(m_reportId),
                       MessageService::Warning);
        return;
    }
    ownJob().setCustomCalendarFile(dialog.FileName);
    refreshPreview();
}

void frmSchedule::editCalendar()
{
    const QString file = ownJobExists() ? ownJob().CustomCalendarFile() : QString();
    if (file.isEmpty()) {
        Messages::show(QStringLiteral("Edit Calendar"),
                       QStringLiteral("Please select a calendar file for this report"),
                       MessageService::Warning);
        return;
    }
    if (links().openCalendarList)
        links().openCalendarList(file);
}

void frmSchedule::openHelp()
{
    const QString page = ProgramFolder::file(kHelpPage);
    if (QFileInfo(page).isFile())
        qxShared::ShellOpenDocument(page);
}

// ---- Commands -----------------------------------------------------------------------------------

void frmSchedule::cmdSave_Click()
{
    if (SaveSchedule())
        close();
}

void frmSchedule::cmdApply_Click()
{
    SaveSchedule();
}

void frmSchedule::navigate(int step)
{
    // A refused save keeps the editor on its job with the edits.
    if (!SaveSchedule())
        return;
    // The moves start from the editor's own job; a move that finds nothing stays on it.
    clsSchedule& store = schedule();
    store.Find(m_reportId);
    if (step == -2)
        store.MoveFirst();
    else if (step == 2)
        store.MoveLast();
    else if (step == 1)
        store.MoveNext(m_reportId);
    else
        store.MovePrior(m_reportId);
    const QString shown = store.Position() >= 0 ? store.ReportID() : m_reportId;
    if (ScheduleJob(store, shown).exists())
        showJob(shown);
}

void frmSchedule::cmdNow_Click()
{
    if (!SaveSchedule())
        return;
    if (WindowSupport::jobRunInProgress() || Heartbeat::runInProgress()) {
        Messages::show(QStringLiteral("Run Now"),
                       QStringLiteral("Please wait until report has finished processing"));
        return;
    }
    const QString id = m_reportId;
    WindowGuard guard(this); // a run's mail waits let the window close
    basQuilvex7::RunScheduleItem(id);
    if (schedule().Confirm(id))
        WindowSupport::saveSchedule(guard.alive() ? this : nullptr);
}

void frmSchedule::mnuRunNow_Click()
{
    const QPointer<frmSchedule> self(this); // the question pumps events
    if (Messages::show(QStringLiteral("Run Now"),
                       QStringLiteral("Confirm you want to run Schedule Item ") + m_reportId,
                       MessageService::NoIcon, MessageService::YesNo,
                       MessageService::AnswerNo) != MessageService::AnswerYes ||
        !self)
        return;
    cmdNow_Click();
}

// ---- Activation ---------------------------------------------------------------------------------

void frmSchedule::handOver()
{
    if (!ownJobExists())
        return; // nothing to save into
    const QString text = QStringLiteral("You are currently editing schedule item ") + m_reportId + u'\n' +
                         QStringLiteral("Report Title=") + m_txtReportName->text() + u'\n' +
                         QStringLiteral("Do you wish to save changes?");
    if (Messages::show(QStringLiteral("Edit Schedule"), text, MessageService::Question, MessageService::YesNo,
                       MessageService::AnswerYes) == MessageService::AnswerYes)
        SaveSchedule();
}

QStringList frmSchedule::storedFields() const
{
    QStringList fields;
    const clsSchedule& store = schedule();
    for (int row = 0; row < store.Count() && !m_reportId.isEmpty(); ++row) {
        if (store.rowField(row, clsSchedule::kReportID) != m_reportId)
            continue;
        for (int field = 0; field < clsSchedule::kJobFieldCount; ++field)
            fields << store.rowField(row, field);
        break;
    }
    return fields;
}

QStringList frmSchedule::withoutRunState(QStringList fields)
{
    // A run moves these; the editor writes the next run only when the user changed it.
    for (const int field : {clsSchedule::kPageCount, clsSchedule::kLastRun, clsSchedule::kNextRun}) {
        if (field < fields.size())
            fields.removeAt(field);
    }
    return fields;
}

void frmSchedule::takeShownState()
{
    m_shownAll.takeAll(*this);
    m_shownFields = storedFields();
    m_savedFields = m_shownFields;
}

void frmSchedule::Form_Activate()
{
    // The job may have been removed meanwhile: the controls stay, and a save is refused.
    if (!ownJobExists())
        return;
    const QStringList stored = storedFields();
    if (stored == m_shownFields)
        return; // nothing changed underneath: what the user typed stays
    if (!m_shownAll.anyChanged()) {
        showJob(m_reportId);
        return;
    }
    const bool onlyRun = withoutRunState(stored) == withoutRunState(m_shownFields);
    m_shownFields = stored; // one question for one change
    if (onlyRun)
        return;
    const QPointer<frmSchedule> self(this); // the question pumps events
    const auto answer = Messages::show(
        QStringLiteral("Edit Schedule"),
        QStringLiteral("Schedule item %1 was changed in another window while you edited it here.\n"
                       "Load the stored item? Your changes in this window are then lost.")
            .arg(m_reportId),
        MessageService::Question, MessageService::YesNo, MessageService::AnswerNo);
    if (!self || !ownJobExists())
        return;
    if (answer == MessageService::AnswerYes)
        showJob(m_reportId);
    else
        showStoredUnderEdits(); // what it shows is what it stores: the other window's change too
}

void frmSchedule::showStoredUnderEdits()
{
    // The user's values, taken back after the load: options and lists first, whose changes
    // show other tabs or give the output file another extension, the texts last.
    QList<QPair<QAbstractButton*, bool>> buttons;
    QList<QPair<QComboBox*, QString>> lists;
    QList<QPair<QDateEdit*, QDate>> dates;
    QList<QPair<QLineEdit*, QString>> lines;
    QList<QPair<QPlainTextEdit*, QString>> texts;
    for (QWidget* control : findChildren<QWidget*>()) {
        if (!m_shownAll.changed(control))
            continue;
        if (auto* button = qobject_cast<QAbstractButton*>(control))
            buttons.append({button, button->isChecked()});
        else if (auto* list = qobject_cast<QComboBox*>(control))
            lists.append({list, list->currentText()});
        else if (auto* date = qobject_cast<QDateEdit*>(control))
            dates.append({date, date->date()});
        else if (auto* line = qobject_cast<QLineEdit*>(control);
                 line && !qobject_cast<QComboBox*>(line->parentWidget()) &&
                 !qobject_cast<QAbstractSpinBox*>(line->parentWidget()))
            lines.append({line, line->text()});
        else if (auto* text = qobject_cast<QPlainTextEdit*>(control))
            texts.append({text, text->toPlainText()});
    }
    const int tab = m_tbOutput->currentIndex();
    showJob(m_reportId);
    for (const auto& [button, checked] : buttons) {
        if (checked || !qobject_cast<QRadioButton*>(button)) // an option is unset by setting another
            button->setChecked(checked);
    }
    const QPair<QComboBox*, KeptValue*> keptLists[] = {
        {m_cmbWhen, &m_keptFrequency}, {m_cmbFormat, &m_keptFormat},   {m_cmbNoRecs, &m_keptNoRecs},
        {m_cmbOrient, &m_keptOrient},  {m_cmbPrinter, &m_keptPrinter}, {m_cmbDest, &m_keptDest}};
    for (const auto& [list, text] : lists) {
        const int index = list->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive);
        if (index >= 0 || !list->isEditable())
            list->setCurrentIndex(index);
        else
            list->setEditText(text);
        // A list the user changed holds the user's choice, never a kept stored value.
        for (const auto& [box, kept] : keptLists) {
            if (box == list)
                kept->keep = false;
        }
    }
    for (const auto& [date, day] : dates)
        date->setDate(day);
    for (const auto& [line, text] : lines)
        line->setText(text);
    for (const auto& [box, text] : texts)
        box->setPlainText(text);
    if (m_tbOutput->isTabVisible(tab))
        m_tbOutput->setCurrentIndex(tab);
}

void frmSchedule::focusWindowChanged(QWindow* window)
{
    if (!window)
        return; // another program has the focus; coming back from it reloads nothing
    QWindow* mine = windowHandle();
    if (window == mine && m_lastFocus && m_lastFocus != mine && m_lastFocus->modality() == Qt::NonModal &&
        m_lastFocus->transientParent() != mine)
        Form_Activate();
    m_lastFocus = window;
}

void frmSchedule::closeEvent(QCloseEvent* event)
{
    storePlace();
    event->accept();
}
