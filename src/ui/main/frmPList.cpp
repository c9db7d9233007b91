/*
 * Modeless editor for the parameter values one schedule job hands its reports. openJob loads a
 * job: the report's parameter fields, or those of every member report for a collection, go into
 * m_table and one grid row each, then the job's stored values and the multi-run key are laid over
 * them. Picking a row shows the value in the editors that fit its type; the user's edits set
 * m_edited, and buildParameterValue writes the editors back into the row and marks it changed
 * before the row, the list entry or the window is left. saveValues writes only the changed rows to
 * the schedule, all or none. m_showing is raised whenever the window fills editors itself, so
 * those fills mark nothing edited.
 */
#include "ui/main/frmPList.h"

#include "engine/MultiRunFile.h"
#include "engine/ParameterValueText.h"
#include "engine/ReportParameters.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "platform/report/ParameterField.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"
#include "store/CommonFile.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/DialogParts.h"
#include "ui/WindowSupport.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QTableWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <memory>

using namespace DialogParts;

namespace {

const QString kTitle = QStringLiteral("Parameters");
const QString kFrameCaption = QStringLiteral("Parameter Values");
// Shown in the frame until a report's parameters are loaded.
const QString kNothingLoaded = QStringLiteral("Cannot process paramater");
const QString kControlled = QStringLiteral("Controlled by Multi-Run");
// The job file text that marks a collection, compared exactly.
const QString kCollectionFile = QStringLiteral("COLLECTION");
// What the editors show when the job holds no value of its own for the parameter, or an empty
// date: what a run gives the report then.
const QString kReportDefault =
    QStringLiteral("The report's default: a run uses it until a value is saved here");
const QString kNoValue = QStringLiteral("No value: none is saved here and the report has no default");
const QString kRunDay = QStringLiteral("Empty: a run uses the day it runs");
// Background of the parameter row being edited; rows left get kLeftCell.
const QColor kCurrentCell{0, 255, 255};
const QColor kLeftCell{255, 255, 255};
// The hour and minute lists run from 0 to these, so an entry's index equals its number.
constexpr int kLastHour = 23;
constexpr int kLastMinute = 59;

// A flat tool button carrying the tooltip.
QToolButton* toolButton(QWidget* parent, const char* name, const QString& tip)
{
    auto* b = named(new QToolButton(parent), name);
    b->setAutoRaise(true);
    b->setToolTip(tip);
    return b;
}

// From "0" to last inclusive: numbersUpTo(23) gives 24 entries, entry n reading n.
QStringList numbersUpTo(int last)
{
    QStringList numbers;
    for (int n = 0; n <= last; ++n)
        numbers << QString::number(n);
    return numbers;
}

} // namespace

frmPList::frmPList(QWidget* parent)
    : QxDialog(parent), m_fgPList(named(new QTableWidget(this), "fgPList")),
      m_frPlist(named(new QGroupBox(kFrameCaption, this), "frPlist")),
      m_txtPList(lineEdit(m_frPlist, "txtPList")),
      m_dtpPlist(datePicker(m_frPlist, "dtpPlist", DateBox::parameterDates())),
      m_cmbDynDate(named(new QComboBox(m_frPlist), "cmbDynDate")),
      m_txtAdjDate(lineEdit(m_frPlist, "txtAdjDate")), m_cmbHour(named(new QComboBox(m_frPlist), "cmbHour")),
      m_cmbMin(named(new QComboBox(m_frPlist), "cmbMin")),
      m_OptPList{named(new QRadioButton(QStringLiteral("True"), m_frPlist), "OptPList_0"),
                 named(new QRadioButton(QStringLiteral("False"), m_frPlist), "OptPList_1")},
      m_txtFrame(label(m_frPlist, QStringLiteral("txtFrame"), kNothingLoaded)),
      m_lStatus(label(this, QStringLiteral("lStatus"))), m_lRun{label(this, QStringLiteral("lRun_0"),
                                                                      QStringLiteral("Report")),
                                                                label(this, QStringLiteral("lRun_1")),
                                                                label(this, QStringLiteral("lRun_2"))},
      m_lPos(label(m_frPlist, QStringLiteral("lPos"))), m_udMulti(named(new QWidget(m_frPlist), "udMulti")),
      m_udMultiDown(toolButton(m_udMulti, "udMultiDown", QStringLiteral("Click to edit another value"))),
      m_udMultiUp(toolButton(m_udMulti, "udMultiUp", QStringLiteral("Click to edit another value"))),
      m_lPlus(toolButton(m_frPlist, "lPlus", QStringLiteral("Click to create another value"))),
      m_lDel(toolButton(m_frPlist, "lDel", QStringLiteral("Click to Delete a value"))),
      m_cmdSave(button(this, "cmdSave", QStringLiteral("&Save"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmPList"));
    setWindowTitle(kTitle);
    setModal(false);

    m_fgPList->setColumnCount(1);
    m_fgPList->horizontalHeader()->hide();
    m_fgPList->verticalHeader()->hide();
    m_fgPList->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_fgPList->setSelectionMode(QAbstractItemView::NoSelection);
    m_fgPList->setColumnWidth(0, pixels(kNameColumnTwips));
    // The column plus the frame on both sides plus a scroll bar's width, so the name column keeps
    // its width when a scroll bar appears.
    m_fgPList->setFixedWidth(pixels(kNameColumnTwips) + 2 * m_fgPList->frameWidth() +
                             m_fgPList->style()->pixelMetric(QStyle::PM_ScrollBarExtent));

    m_udMulti->setToolTip(QStringLiteral("Click to edit another value"));
    m_udMultiDown->setArrowType(Qt::DownArrow);
    m_udMultiUp->setArrowType(Qt::UpArrow);
    m_lPlus->setText(QStringLiteral("+"));
    m_lDel->setText(QStringLiteral("X"));

    auto* arrows = new QHBoxLayout(m_udMulti);
    arrows->setContentsMargins(0, 0, 0, 0);
    arrows->setSpacing(0);
    arrows->addWidget(m_udMultiDown);
    arrows->addWidget(m_udMultiUp);

    auto* frame = new QGridLayout(m_frPlist);
    // A long text (an unsupported type) wraps inside the frame rather than widening the window.
    m_txtFrame->setWordWrap(true);
    m_txtFrame->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    frame->addWidget(m_txtFrame, 0, 0, 1, 4);
    frame->addWidget(m_cmbDynDate, 1, 0, 1, 2);
    frame->addWidget(m_txtAdjDate, 1, 2, 1, 2);
    frame->addWidget(m_dtpPlist, 2, 0, 1, 2);
    frame->addWidget(m_cmbHour, 2, 2);
    frame->addWidget(m_cmbMin, 2, 3);
    frame->addWidget(m_txtPList, 3, 0, 1, 4);
    frame->addWidget(m_OptPList[0], 4, 0, 1, 2);
    frame->addWidget(m_OptPList[1], 4, 2, 1, 2);
    auto* list = new QHBoxLayout;
    list->addWidget(m_lPos);
    list->addWidget(m_udMulti);
    list->addWidget(m_lPlus);
    list->addWidget(m_lDel);
    list->addStretch();
    frame->addLayout(list, 5, 0, 1, 4);
    // An empty stretching row under the editors keeps them at the top of the frame.
    frame->setRowStretch(6, 1);

    auto* heading = new QHBoxLayout;
    heading->addWidget(m_lRun[0]);
    heading->addWidget(m_lRun[1], 1);
    heading->addWidget(m_lRun[2]);

    auto* middle = new QHBoxLayout;
    middle->addWidget(m_fgPList);
    middle->addWidget(m_frPlist, 1);

    auto* buttons = buttonRow(m_lStatus, {m_cmdSave, m_cmdExit});

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(heading);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    // The arrows move through the names; Tab leaves the grid for the value editors, row by row.
    m_fgPList->setTabKeyNavigation(false);
    chainTabOrder({m_fgPList, m_cmbDynDate, m_txtAdjDate, m_dtpPlist, m_cmbHour, m_cmbMin, m_txtPList,
                   m_OptPList[0], m_OptPList[1], m_udMultiDown, m_udMultiUp, m_lPlus, m_lDel, m_cmdSave,
                   m_cmdExit});

    connect(m_fgPList, &QTableWidget::currentCellChanged, this, &frmPList::onCurrentCellChanged);
    connect(m_cmbDynDate, &QComboBox::activated, this, &frmPList::cmbDynDate_Click);
    connect(m_udMultiDown, &QToolButton::clicked, this, &frmPList::udMulti_DownClick);
    connect(m_udMultiUp, &QToolButton::clicked, this, &frmPList::udMulti_UpClick);
    connect(m_lPlus, &QToolButton::clicked, this, &frmPList::lPlus_Click);
    connect(m_lDel, &QToolButton::clicked, this, &frmPList::lDel_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmPList::cmdSave_Click);
    // Exit closes the window, which goes through closeEvent and its question about unsaved
    // changes.
    closeOn(m_cmdExit);
    // Every change the user makes marks the value shown as edited; the window's own filling
    // of the editors does not.
    connect(m_txtPList, &QLineEdit::textChanged, this, &frmPList::markEdited);
    connect(m_txtAdjDate, &QLineEdit::textChanged, this, &frmPList::markEdited);
    connect(m_dtpPlist, &QDateEdit::dateChanged, this, &frmPList::markEdited);
    connect(m_cmbHour, &QComboBox::currentIndexChanged, this, &frmPList::markEdited);
    connect(m_cmbMin, &QComboBox::currentIndexChanged, this, &frmPList::markEdited);
    connect(m_OptPList[0], &QRadioButton::toggled, this, &frmPList::markEdited);
    connect(m_OptPList[1], &QRadioButton::toggled, this, &frmPList::markEdited);

    hideValueEditors();
    m_txtFrame->setText(kNothingLoaded);
}

frmPList::~frmPList() = default;

// A window already shown first asks about its unsaved changes. When it must stay (a failed save)
// and still exists, it is returned unchanged with its own job; otherwise the one window is shown
// and loads reportId.
frmPList& frmPList::openJob(const QString& reportId)
{
    if (frmPList* shown = SingleWindow<frmPList>::current(); shown && shown->isVisible()) {
        const QPointer<frmPList> self(shown); // the question pumps events
        if (!shown->leaveChanges() && self)
            return *shown;
    }
    frmPList& window = SingleWindow<frmPList>::show();
    window.LoadTables(reportId);
    return window;
}

bool frmPList::holdsChanges()
{
    // The editors are written into their row first, which marks that row changed if an edit was
    // pending.
    buildParameterValue(); // the value shown counts once it was changed
    for (const ParameterTable::Row& row : m_table.rows()) {
        if (row.changed)
            return true;
    }
    return false;
}

// True means the window may drop its values: nothing changed, the user answered No, the window was
// destroyed during the question, or the save worked. Yes is the default answer.
bool frmPList::leaveChanges()
{
    if (!holdsChanges())
        return true;
    const QPointer<frmPList> self(this);
    const QString text = QStringLiteral("You are currently editing the parameters of schedule item ") +
                         m_reportId + u'\n' + QStringLiteral("Report Title=") + m_lRun[1]->text() + u'\n' +
                         QStringLiteral("Do you wish to save changes?");
    const auto answer = Messages::show(kTitle, text, MessageService::Question, MessageService::YesNo,
                                       MessageService::AnswerYes);
    if (!self)
        return true;
    return answer != MessageService::AnswerYes || saveValues();
}

void frmPList::closeEvent(QCloseEvent* event)
{
    const QPointer<frmPList> self(this);
    // A failed save keeps the window open; a window destroyed during the question is not touched
    // again.
    if (!leaveChanges() && self) {
        event->ignore();
        return;
    }
    // Not the dialog's own close handling: that rejects, and rejecting comes back here.
    if (self)
        setResult(QDialog::Rejected);
    event->accept();
}

void frmPList::reject()
{
    // A dialog's own reject hides it without a close event, and without the question.
    close();
}

void frmPList::markEdited()
{
    // Fills the window makes itself, under m_showing, are not edits.
    if (m_showing)
        return;
    m_edited = true;
    m_txtFrame->clear(); // the value shown is the one saved now, whatever it stood for before
}

void frmPList::LoadTables(const QString& reportId)
{
    // Everything is reset under m_showing, so refilling the lists and clearing the grid neither
    // marks an edit nor runs the cell-change handler.
    m_showing = true;
    m_lStatus->clear();
    m_cmbDynDate->clear();
    // The blank first entry stands for a fixed date; keyword n sits at index n + 1.
    m_cmbDynDate->addItem(QString());
    m_cmbDynDate->addItems(ParameterValueText::dateKeywords());
    m_cmbHour->clear();
    m_cmbHour->addItems(numbersUpTo(kLastHour));
    m_cmbMin->clear();
    m_cmbMin->addItems(numbersUpTo(kLastMinute));
    m_row = -1;
    m_edited = false;
    m_key.clear();
    m_table.clear();
    m_fgPList->setRowCount(0);
    m_showing = false;
    hideValueEditors();
    m_txtFrame->setText(kNothingLoaded);

    m_reportId = reportId;
    m_lRun[1]->clear();
    m_lRun[2]->setText(reportId);
    const ScheduleJob job = WindowSupport::job(reportId);
    // A job that is gone, or has no file, leaves the window empty with nothing-loaded shown.
    if (!job.exists())
        return;
    const QString file = job.File();
    if (file.isEmpty())
        return;
    if (file == kCollectionFile) {
        // Any answer other than No loads the collection.
        if (Messages::show(QStringLiteral("Collection Parameters"),
                           QStringLiteral("Do you want to edit parameters for this collection?"),
                           MessageService::Question, MessageService::YesNo) != MessageService::AnswerNo)
            loadCollection();
        return;
    }
    if (CommonFile::GetFileExtension(file).toLower() != QLatin1String("rpt")) {
        hideValueEditors();
        m_lStatus->setText(QStringLiteral("Applications do not have parameters"));
        return;
    }
    const QString path = ProgramFolder::locate(file);
    // A report file that cannot be found leaves the editors hidden with no status text.
    if (!QFileInfo(path).isFile())
        return;
    m_lRun[1]->setText(job.Name());
    loadReport(path);
}

void frmPList::loadReport(const QString& path)
{
    // Report objects of the window's own: a run in progress keeps its report.
    try {
        ReportApplication application;
        std::unique_ptr<Report> report = application.openReport(path);
        // The ReportError caught below may come from opening the report or from reading its
        // fields; its description becomes the status.
        if (report->parameterFieldCount() == 0) {
            // The stored values stay: a report swapped for a moment or a wrong file picked must
            // not lose them, and a run passes no value the report does not ask for.
            hideValueEditors();
            m_lStatus->setText(QStringLiteral("No parameters used in report"));
            return;
        }
        readFields(*report);
    } catch (const ReportError& error) {
        m_lStatus->setText(error.description());
        return;
    }
    // The stored values go over the report's fields, the multi-run key is read, then the first row
    // is shown.
    loadSavedValues();
    loadMultiRunParameter();
    selectParameterRow(0);
}

void frmPList::readFields(Report& report)
{
    // The report numbers its fields from 1.
    for (int i = 1; i <= report.parameterFieldCount(); ++i) {
        const ParameterField& field = report.parameterField(i);
        const QList<QVariant> defaults = field.defaultValues();
        // A report default exists only when the field has default values; they are turned into the
        // text the editors read.
        const std::optional<QString> reportDefault =
            defaults.isEmpty() ? std::nullopt
                               : std::optional(ParameterValueText::valueTextOf(defaults, field.valueType()));
        // A field addField refuses gets no grid row, so grid row n always shows table row n.
        if (!m_table.addField(field.name(), field.valueType(), field.enableMultipleValues(), field.prompt(),
                              reportDefault))
            continue;
        const int row = m_fgPList->rowCount();
        m_fgPList->insertRow(row);
        m_fgPList->setItem(row, 0, new QTableWidgetItem(field.name()));
    }
}

void frmPList::loadCollection()
{
    clsSchedule& schedule = qxShared::Schedule();
    // A question was asked before this: the job may have gone meanwhile.
    const ScheduleJob job = WindowSupport::job(m_reportId);
    if (job.exists())
        m_lRun[1]->setText(job.Name());
    m_fgPList->setColumnWidth(0, pixels(kNameColumnTwips));
    QStringList members;
    for (int row = 0; row < schedule.CollectionCount(); ++row) {
        // CollectionPosition moves the schedule's collection cursor; CollectionID and
        // CollectionItem then read the entry under it.
        schedule.CollectionPosition(row);
        if (schedule.CollectionID() == m_reportId)
            members << schedule.CollectionItem();
    }
    // One report application serves every member report.
    ReportApplication application;
    for (const QString& member : members) {
        const ScheduleJob memberJob = WindowSupport::job(member);
        if (!memberJob.exists())
            continue;
        const QString file = memberJob.File();
        const QString path = ProgramFolder::locate(file);
        if (CommonFile::GetFileExtension(file).toLower() != QLatin1String("rpt") || !QFileInfo(path).isFile())
            continue;
        try {
            std::unique_ptr<Report> report = application.openReport(path);
            readFields(*report);
        } catch (const ReportError&) {
            // A member that cannot be opened is passed over like a missing one.
        }
    }
    loadSavedValues();
    if (m_table.count() > 0) {
        selectParameterRow(0);
        return;
    }
    Messages::show(kTitle, QStringLiteral("The reports in this collection do not have parameters"));
    // A collection whose members yield no parameters is reported and the window closes.
    close();
}

void frmPList::loadSavedValues()
{
    clsSchedule& schedule = qxShared::Schedule();
    // Every stored parameter row of the schedule is scanned; rows of other jobs are passed over.
    for (int row = 0; row < schedule.ParmCount(); ++row) {
        schedule.ParmLocate(row);
        if (schedule.ParmReportID() == m_reportId)
            m_table.takeStoredValue(schedule.ParmName(), schedule.ParmValue());
    }
}

void frmPList::loadMultiRunParameter()
{
    m_key.clear();
    const ScheduleJob job = WindowSupport::job(m_reportId);
    // The job's Prompt holds the multi-run definition file; without one no parameter is
    // controlled.
    const QString definition = job.exists() ? job.Prompt() : QString();
    if (definition.isEmpty())
        return;
    m_key = MultiRunFile::controlledParameter(ProgramFolder::locate(definition));
}

bool frmPList::rowIsControlled(int row) const
{
    // The key names a parameter in braces with a question mark: key "{?Region}" controls the row
    // named Region.
    return !m_key.isEmpty() && m_key == QStringLiteral("{?") + m_table.row(row).name + u'}';
}

void frmPList::onCurrentCellChanged(int row, int column, int previousRow, int previousColumn)
{
    if (m_showing)
        return;
    // m_row still names the row being left, so its pending edit is saved into it before the new
    // row is shown.
    buildParameterValue();
    if (previousRow >= 0)
        paintRow(previousRow, kLeftCell);
    if (row >= 0 && row < m_table.count())
        selectParameterRow(row);
}

void frmPList::paintRow(int row, const QColor& colour)
{
    if (QTableWidgetItem* item = m_fgPList->item(row, 0))
        item->setBackground(colour);
}

void frmPList::hideValueEditors()
{
    m_frPlist->setTitle(kFrameCaption);
    m_dtpPlist->hide();
    m_cmbDynDate->hide();
    m_txtAdjDate->hide();
    m_txtPList->hide();
    m_cmbHour->hide();
    m_cmbMin->hide();
    m_OptPList[0]->hide();
    m_OptPList[1]->hide();
    m_txtFrame->clear();
    m_lPos->hide();
    m_udMulti->hide();
    m_lPlus->hide();
    m_lDel->hide();
}

void frmPList::selectParameterRow(int row)
{
    if (row < 0 || row >= m_table.count())
        return;
    m_row = row;
    m_edited = false;
    if (m_fgPList->currentRow() != row) {
        // Raised so moving the grid's current cell does not run onCurrentCellChanged again.
        m_showing = true;
        m_fgPList->setCurrentCell(row, 0);
        m_showing = false;
    }
    paintRow(row, kCurrentCell);
    hideValueEditors();
    const ParameterTable::Row& entry = m_table.row(row);
    if (rowIsControlled(row)) {
        m_txtFrame->setText(kControlled);
        return;
    }
    // The editors show what a run gives the report: the job's value, else the report's default,
    // marked so, for it is saved only once the user changes it.
    const bool fromReport = !entry.stored && !entry.changed;
    // Example: a number parameter with no stored value, no change and no report default shows
    // empty editors with kNoValue.
    const bool noValue = fromReport && !entry.hasDefault;
    const QString shown = fromReport ? entry.reportDefault : entry.value;
    // Multi-value parameters are edited one entry at a time through m_values, with the position
    // and the add and delete buttons shown.
    if (ParameterTable::usesValueList(entry)) {
        m_values = ParameterValueList(shown);
        m_lPos->show();
        m_udMulti->show();
        m_lPlus->show();
        m_lDel->show();
        showValueListPosition();
        showValueEditor(m_values.current());
    } else {
        showValueEditor(shown, noValue);
    }
    // An unsupported type keeps the type message showValueEditor put in the frame.
    if (!ParameterTable::hasEditor(entry.typeCode))
        return; // the type message stays
    const bool date =
        entry.typeCode == ParameterValueText::kDate || entry.typeCode == ParameterValueText::kDateTime;
    if (noValue)
        m_txtFrame->setText(kNoValue);
    else if (fromReport)
        m_txtFrame->setText(kReportDefault);
    else if (date && !entry.changed && entry.value.isEmpty())
        m_txtFrame->setText(kRunDay);
}

void frmPList::showValueListPosition()
{
    m_lPos->setText(m_values.positionText());
}

void frmPList::showValueEditor(const QString& value, bool noValue)
{
    using namespace ParameterValueText;
    // m_edited is cleared as well as m_showing raised, so a fresh value never counts as edited.
    m_showing = true;
    m_edited = false;
    const int type = m_table.row(m_row).typeCode;
    switch (type) {
    case kNumber:
    case kCurrency:
    case kString:
        m_txtPList->setText(value);
        m_txtPList->show();
        break;
    case kDate:
    case kDateTime: {
        const EditorDate shown = editorDate(value, ReportParameters::scheduleDateContext());
        // keywordIndex is -1 for a fixed date, which selects the blank entry at 0.
        m_cmbDynDate->setCurrentIndex(shown.keywordIndex + 1);
        m_cmbDynDate->show();
        if (noValue) {
            // No date to show: the keyword list's blank entry or a keyword gives one.
        } else if (shown.keywordIndex < 0) {
            // A text no date reader can read shows today; it is kept unless the user picks.
            const QxDate date = shown.date.year() > kLastNoDateYear
                                    ? shown.date
                                    : ReportParameters::scheduleDateContext().today;
            m_dtpPlist->setDate(date.date());
            m_dtpPlist->show();
            if (type == kDateTime) {
                // Index equals hour and minute because both lists start at 0.
                m_cmbHour->setCurrentIndex(date.hour());
                m_cmbMin->setCurrentIndex(date.minute());
                m_cmbHour->show();
                m_cmbMin->show();
            }
        } else {
            m_txtAdjDate->setText(shown.adjustment);
            m_txtAdjDate->show();
        }
        break;
    }
    case kBoolean: {
        // The option shows what a run gives the report.
        const RunValues run = runValues(value, kBoolean, ReportParameters::scheduleDateContext());
        const bool isTrue = !run.values.isEmpty() && run.values.first().boolean;
        // No value: neither option is set until the user sets one.
        for (QRadioButton* option : m_OptPList)
            option->setAutoExclusive(false);
        m_OptPList[0]->setChecked(!noValue && isTrue);
        m_OptPList[1]->setChecked(!noValue && !isTrue);
        for (QRadioButton* option : m_OptPList)
            option->setAutoExclusive(true);
        m_OptPList[0]->show();
        m_OptPList[1]->show();
        break;
    }
    default:
        // An unsupported type gets no editor, only its text in the frame.
        m_txtFrame->setText(ParameterTable::unsupportedTypeText(type));
        break;
    }
    m_showing = false;
}

void frmPList::cmbDynDate_Click()
{
    // activated only comes from a user pick; the count check covers an empty list.
    if (m_cmbDynDate->count() == 0)
        return;
    markEdited();
    if (m_cmbDynDate->currentIndex() <= 0) {
        // Coming from a keyword, the picker still holds whatever it showed last (another row's
        // date): it starts from today.
        if (m_dtpPlist->isHidden()) {
            m_showing = true;
            m_dtpPlist->setDate(ReportParameters::scheduleDateContext().today.date());
            m_showing = false;
        }
        m_dtpPlist->show();
        m_txtAdjDate->hide();
        if (m_row >= 0 && m_table.row(m_row).typeCode == ParameterValueText::kDateTime) {
            m_cmbHour->show();
            m_cmbMin->show();
        }
        return;
    }
    m_dtpPlist->hide();
    m_cmbHour->hide();
    m_cmbMin->hide();
    m_txtAdjDate->show();
    m_showing = true;
    // A new keyword starts with adjustment 0; it is set under m_showing, but markEdited above
    // already marked the value edited.
    m_txtAdjDate->setText(QStringLiteral("0"));
    m_showing = false;
}

void frmPList::buildParameterValue()
{
    using namespace ParameterValueText;
    // Only a value the user edited is built; the flag is cleared first, so a second call writes
    // nothing.
    if (m_row < 0 || m_row >= m_table.count() || !m_edited)
        return;
    m_edited = false;
    ParameterTable::Row& row = m_table.row(m_row);
    // Controlled and unsupported rows are never marked changed, so they are never saved.
    if (rowIsControlled(m_row) || !ParameterTable::hasEditor(row.typeCode))
        return;
    // Marked changed even when the text typed matches what was stored.
    row.changed = true;
    const bool keyword = m_cmbDynDate->currentIndex() > 0;
    switch (row.typeCode) {
    case kNumber:
    case kCurrency:
    case kString:
        if (ParameterTable::usesValueList(row)) {
            // Only the entry on show is replaced, then the whole list is turned back into the
            // row's text.
            m_values.replaceCurrent(m_txtPList->text());
            row.value = m_values.text();
        } else {
            row.value = m_txtPList->text();
        }
        break;
    case kDate:
        row.value = keyword ? dynamicDate(m_cmbDynDate->currentText(), m_txtAdjDate->text())
                            : fixedDate(m_dtpPlist->date());
        break;
    case kDateTime:
        row.value =
            keyword ? dynamicDate(m_cmbDynDate->currentText(), m_txtAdjDate->text())
                    : fixedDateTime(m_dtpPlist->date(), m_cmbHour->currentText(), m_cmbMin->currentText());
        break;
    case kBoolean:
        row.value = booleanText(m_OptPList[0]->isChecked());
        break;
    default:
        break;
    }
}

void frmPList::udMulti_DownClick()
{
    // At the first entry Down does nothing; the entry on show is saved before moving.
    if (m_row < 0 || m_values.index() <= 0)
        return;
    buildParameterValue();
    paintRow(m_row, kLeftCell);
    m_values.previous();
    showValueListPosition();
    showValueEditor(m_values.current());
}

void frmPList::udMulti_UpClick()
{
    // At the last entry Up does nothing.
    if (m_row < 0 || m_values.index() >= m_values.count() - 1)
        return;
    buildParameterValue();
    paintRow(m_row, kLeftCell);
    m_values.next();
    showValueListPosition();
    showValueEditor(m_values.current());
}

void frmPList::lPlus_Click()
{
    if (m_row < 0 || !ParameterTable::usesValueList(m_table.row(m_row)) || rowIsControlled(m_row))
        return;
    buildParameterValue();
    paintRow(m_row, kLeftCell);
    // The row counts as changed as soon as an entry is added, even before anything is typed into
    // it.
    m_values.add();
    m_table.row(m_row).value = m_values.text();
    m_table.row(m_row).changed = true;
    m_txtFrame->clear();
    showValueListPosition();
    showValueEditor(m_values.current());
}

void frmPList::lDel_Click()
{
    if (m_row < 0 || !ParameterTable::usesValueList(m_table.row(m_row)) || rowIsControlled(m_row))
        return;
    // When removeCurrent refuses, the list and row stay as they were.
    if (!m_values.removeCurrent())
        return;
    m_table.row(m_row).value = m_values.text();
    m_table.row(m_row).changed = true;
    m_txtFrame->clear();
    showValueListPosition();
    showValueEditor(m_values.current());
}

void frmPList::cmdSave_Click()
{
    // The window closes only after a save that worked; with every changed flag cleared, closing
    // asks nothing.
    if (saveValues())
        close();
}

bool frmPList::saveValues()
{
    // The window's own job, by its id: a tick or a run may have moved the current job, or
    // another window removed it.
    if (!WindowSupport::job(m_reportId).exists()) {
        Messages::show(kTitle, QStringLiteral("The job with report id %1 is no longer in the schedule: "
                                              "the parameter values were not saved.")
                                   .arg(m_reportId));
        return false;
    }
    buildParameterValue();
    clsSchedule& schedule = qxShared::Schedule();
    // Only values the user changed are written: a parameter without a stored row keeps the
    // report's own default, and a stored row keeps its text. All of them or none: a full
    // parameter table leaves the job's stored values as they were.
    QStringList names;
    for (const ParameterTable::Row& row : m_table.rows()) {
        if (row.changed)
            names << row.name;
    }
    // The room for all changed rows is checked before any is written, so a full table writes none
    // of them.
    if (!schedule.ParmUpdateFits(m_reportId, names)) {
        Messages::show(kTitle,
                       QStringLiteral("The schedule holds the most parameter values it can (%1): the "
                                      "parameter values were not saved.")
                           .arg(clsSchedule::kMaxParameters),
                       MessageService::Warning);
        return false;
    }
    for (const ParameterTable::Row& row : m_table.rows()) {
        if (row.changed)
            schedule.ParmUpdate(m_reportId, row.name, QString::number(row.typeCode), row.value, row.prompt);
    }
    // A failed schedule save returns with the changed flags still set, so closing asks again.
    if (!WindowSupport::saveSchedule(this))
        return false;
    for (int row = 0; row < m_table.count(); ++row)
        m_table.row(row).changed = false;
    return true;
}
