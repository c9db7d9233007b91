/*
 * Edits the business calendar held by the shared schedule: business week and month, the hour and
 * minute the business day starts and ends, the business-hour interval and the holiday list file.
 * LoadCalendar fills the boxes and records the text each one shows and the holiday file shown.
 * cmdSave_Click compares against those records, checks only what changed, writes it back and
 * saves. The holiday file is picked with the shared open dialog or edited through a static
 * callback set by setHolidayEditor.
 */
#include "ui/main/frmBusinessCal.h"

#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "core/NumberText.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/WindowSupport.h"
#include "ui/DialogParts.h"
#include "store/SettingValues.h"
#include "store/ListFile.h"
#include "ui/editors/frmList.h"

#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPointer>
#include <QPushButton>
#include <QToolButton>
#include <QVBoxLayout>

using namespace DialogParts;

namespace {

const QString kTitle = QStringLiteral("Business Calendar");

// Captions by label index. The grid does not follow this order, e.g. entry 7, Business Month, goes
// on the second row.
const char* const kLabelCaptions[frmBusinessCal::kLabels] = {
    "Business Week", "Business Day Starts",     "Business Day Ends", "Business Hour Schedule",
    "mins",          "Holidays (exclude list)", "Holiday.lst",       "Business Month",
};

} // namespace

frmBusinessCal::frmBusinessCal(QWidget* parent)
    : QxDialog(parent), m_cmbBWeek(editableCombo(this, "cmbBWeek")),
      m_cmbBMonth(editableCombo(this, "cmbBMonth")), m_cmbStartHr(editableCombo(this, "cmbStartHr")),
      m_cmbStartMin(editableCombo(this, "cmbStartMin")), m_cmbEndHr(editableCombo(this, "cmbEndHr")),
      m_cmbEndMin(editableCombo(this, "cmbEndMin")), m_cmbFreq(editableCombo(this, "cmbFreq")),
      m_lBrowse(new QToolButton(this)), m_cmdEdit(button(this, "cmdEdit", QStringLiteral("Edit &Hols"))),
      m_cmdSave(button(this, "cmdSave", QStringLiteral("&Save"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmBusinessCal"));
    setWindowTitle(kTitle);
    for (int i = 0; i < kLabels; ++i) {
        m_lBCal[i] = label(this, "lBCal", QString::fromLatin1(kLabelCaptions[i]));
        m_lBCal[i]->setProperty("index", i);
    }
    // The "..." that chooses the holiday list: flat as the label beside it, reached by Tab and
    // chosen by Space as by the mouse.
    m_lBrowse->setObjectName(QStringLiteral("lBrowse"));
    m_lBrowse->setText(QStringLiteral("..."));
    m_lBrowse->setAutoRaise(true);
    m_lBrowse->setCursor(Qt::PointingHandCursor);
    m_lBrowse->setFocusPolicy(Qt::StrongFocus);
    // Edit Hols stays disabled while no holiday editor is set. setHolidayEditor also updates a
    // dialog that is already open.
    m_cmdEdit->setEnabled(bool(s_holidayEditor));

    auto* fields = new QGridLayout;
    fields->addWidget(m_lBCal[0], 0, 0);
    fields->addWidget(m_cmbBWeek, 0, 1, 1, 2);
    fields->addWidget(m_lBCal[7], 1, 0);
    fields->addWidget(m_cmbBMonth, 1, 1, 1, 2);
    fields->addWidget(m_lBCal[1], 2, 0);
    fields->addWidget(m_cmbStartHr, 2, 1);
    fields->addWidget(m_cmbStartMin, 2, 2);
    fields->addWidget(m_lBCal[2], 3, 0);
    fields->addWidget(m_cmbEndHr, 3, 1);
    fields->addWidget(m_cmbEndMin, 3, 2);
    fields->addWidget(m_lBCal[3], 4, 0);
    fields->addWidget(m_cmbFreq, 4, 1);
    fields->addWidget(m_lBCal[4], 4, 2);
    fields->addWidget(m_lBCal[5], 5, 0);
    auto* file = new QHBoxLayout;
    // The file name label takes the spare width, so the "..." button sits at the right end of the
    // row.
    file->addWidget(m_lBCal[kFileNameLabel], 1);
    file->addWidget(m_lBrowse);
    fields->addLayout(file, 5, 1, 1, 2);
    auto* buttons = buttonRow(m_cmdEdit, {m_cmdSave, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    chainTabOrder({m_cmbBWeek, m_cmbBMonth, m_cmbStartHr, m_cmbStartMin, m_cmbEndHr, m_cmbEndMin, m_cmbFreq,
                   m_lBrowse, m_cmdEdit, m_cmdSave, m_cmdExit});

    connect(m_lBrowse, &QToolButton::clicked, this, &frmBusinessCal::lBrowse_Click);
    connect(m_cmdEdit, &QPushButton::clicked, this, &frmBusinessCal::cmdEdit_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmBusinessCal::cmdSave_Click);
    closeOn(m_cmdExit);
    // Loading here also records the shown values that cmdSave_Click compares against.
    LoadCalendar();
}

frmBusinessCal::~frmBusinessCal() = default;

frmBusinessCal& frmBusinessCal::showWindow()
{
    return SingleWindow<frmBusinessCal>::show();
}

void frmBusinessCal::setHolidayEditor(HolidayEditor editor)
{
    s_holidayEditor = std::move(editor);
    // current gives the open dialog, if there is one, so its button follows the new editor at
    // once. An empty editor disables the button.
    if (frmBusinessCal* open = SingleWindow<frmBusinessCal>::current())
        open->m_cmdEdit->setEnabled(bool(s_holidayEditor));
}

void frmBusinessCal::LoadCalendar()
{
    const clsSchedule& schedule = qxShared::Schedule();
    // A week or minute the lists do not offer is shown as it is and kept unless the user picks
    // another; a month, hour or minute no save would accept shows the usual entry.
    const QString week = schedule.BusinessWeek();
    // An empty stored week shows Monday-Friday. It is stored only if the user then picks a
    // different entry.
    fillAndSelect(m_cmbBWeek, SettingValues::businessWeeks(),
                  week.isEmpty() ? QStringLiteral("Monday-Friday") : week, -1);

    QStringList months = SettingValues::businessMonths();
    const QString month = schedule.BusinessMonth();
    // A stored whole number, e.g. 15, is appended to the offered months so that it can be
    // selected.
    if (NumberText::isWholeNumber(month))
        months << month;
    fillAndSelect(m_cmbBMonth, months, month, 0);

    const QStringList hours = SettingValues::hourEntries();
    // The last argument is the position of "8" or "17" in the hour list, or -1 when the list lacks
    // it.
    fillAndSelect(m_cmbStartHr, hours, QString::number(schedule.BusinessStartHr()),
                  hours.indexOf(QStringLiteral("8")));
    fillAndSelect(m_cmbEndHr, hours, QString::number(schedule.BusinessEndHr()),
                  hours.indexOf(QStringLiteral("17")));
    for (auto [box, minute] : {std::pair{m_cmbStartMin, schedule.BusinessStartMin()},
                               std::pair{m_cmbEndMin, schedule.BusinessEndMin()}}) {
        // An out-of-range minute, e.g. a stored 75, shows 0. A minute from 0 to 59 is passed on as
        // it is.
        const bool valid = minute >= 0 && minute <= 59;
        fillAndSelect(box, SettingValues::quarterEntries(),
                      valid ? QString::number(minute) : QStringLiteral("0"), -1);
    }

    // An interval outside the list's range shows the usual hour; the schedule keeps its value
    // unless the user changes the box.
    int interval = schedule.BusinessSchedule();
    // e.g. a stored interval above kHighestInterval shows kDefaultInterval. Save stores the box
    // only if the user edits it, so the stored value survives.
    if (interval < SettingValues::kLowestInterval || interval > SettingValues::kHighestInterval)
        interval = SettingValues::kDefaultInterval;
    QStringList intervals = SettingValues::intervalEntries();
    // An interval in range that is not among the entries is appended so that it can be selected.
    if (!intervals.contains(QString::number(interval)))
        intervals << QString::number(interval);
    fillAndSelect(m_cmbFreq, intervals, QString::number(interval), 0);

    m_lBCal[kFileNameLabel]->setText(schedule.HolList());

    // Taken after every box is filled, so the filling is not counted as a user change.
    m_shown.clear();
    for (const QComboBox* box :
         {m_cmbBWeek, m_cmbBMonth, m_cmbStartHr, m_cmbStartMin, m_cmbEndHr, m_cmbEndMin, m_cmbFreq})
        m_shown.insert(box, box->currentText());
    m_shownHolidays = holidayFile();
}

bool frmBusinessCal::changed(const QComboBox* box) const
{
    return box->currentText() != m_shown.value(box);
}

QString frmBusinessCal::holidayFile() const
{
    return m_lBCal[kFileNameLabel]->text();
}

void frmBusinessCal::openInListEditor(const QString& fileName, HolidaySaved saved)
{
    QString name = fileName;
    frmList::openListFile(name, QStringLiteral("Date"), std::move(saved));
}

void frmBusinessCal::cmdEdit_Click()
{
    if (!s_holidayEditor)
        return;
    // The editor may call back after this dialog is gone. QPointer turns null when the dialog is
    // deleted, so the callback then does nothing.
    const QPointer<frmBusinessCal> self(this);
    s_holidayEditor(holidayFile(), [self](const QString& path) {
        if (self)
            self->holidayListSaved(path);
    });
}

void frmBusinessCal::holidayListSaved(const QString& path)
{
    const QString shown = holidayFile();
    // If the saved file is the one shown, compared by completeName, the label stays as it is.
    // Otherwise the label takes the name holidayListName gives the saved path.
    if (!shown.isEmpty() && ListFile::completeName(shown) == ListFile::completeName(path))
        return;
    m_lBCal[kFileNameLabel]->setText(SettingValues::holidayListName(path));
}

void frmBusinessCal::lBrowse_Click()
{
    CommonDialog& dialog = CommonDialog::shared();
    // The dialog object is shared, so its fields are set before each use. FileName is cleared so
    // that an earlier pick is not offered.
    dialog.FileName.clear();
    dialog.Filter = QStringLiteral("List File|*.lst");
    dialog.InitDir = ProgramFolder::path();
    dialog.DialogTitle = kTitle;
    if (!dialog.ShowOpen(this))
        return;
    // A cancelled dialog leaves the label unchanged.
    m_lBCal[kFileNameLabel]->setText(SettingValues::holidayListName(dialog.FileName));
}

bool frmBusinessCal::readNumber(QComboBox* box, int lowest, int highest, const QString& what, int* value)
{
    // e.g. "24" in the start hour box fails 0 to 23, and the message reads "The start hour must be
    // a whole number from 0 to 23".
    if (const std::optional<int64_t> number =
            NumberText::wholeNumberIn(box->currentText(), lowest, highest)) {
        *value = int(*number);
        return true;
    }
    Messages::show(
        kTitle, QStringLiteral("%1 must be a whole number from %2 to %3").arg(what).arg(lowest).arg(highest),
        MessageService::Warning);
    box->setFocus();
    return false;
}

void frmBusinessCal::cmdSave_Click()
{
    // Only what the user changed is checked and stored: a stored value the boxes cannot show
    // (an interval or an hour out of their range, an unknown month) stays as the calendar uses it.
    // Any other week text would make every day a business day.
    const QString week = m_cmbBWeek->currentText();
    // The week is compared with the offered weeks exactly and untrimmed, unlike the month below.
    if (changed(m_cmbBWeek) && !SettingValues::businessWeeks().contains(week)) {
        Messages::show(kTitle,
                       QStringLiteral("Business Week must be %1")
                           .arg(SettingValues::businessWeeks().join(QStringLiteral(" or "))),
                       MessageService::Warning);
        m_cmbBWeek->setFocus();
        return;
    }
    // The month is trimmed before it is checked and stored, while changed still compares the
    // untrimmed text.
    const QString month = m_cmbBMonth->currentText().trimmed();
    if (changed(m_cmbBMonth) && !SettingValues::isBusinessMonth(month)) {
        Messages::show(
            kTitle,
            QStringLiteral(
                "Business Month must be First Day, Last Day or a whole number of days from 1 to %1")
                .arg(SettingValues::kHighestBusinessMonth),
            MessageService::Warning);
        m_cmbBMonth->setFocus();
        return;
    }
    struct Number
    {
        QComboBox* box;
        int lowest;
        int highest;
        QString what;
        // Member pointer to the clsSchedule setter that stores this box's value.
        void (clsSchedule::*store)(int16_t);
        int value = 0;
    };
    Number numbers[] = {
        {m_cmbStartHr, 0, 23, QStringLiteral("The start hour"), &clsSchedule::setBusinessStartHr},
        {m_cmbStartMin, 0, 59, QStringLiteral("The start minute"), &clsSchedule::setBusinessStartMin},
        {m_cmbEndHr, 0, 23, QStringLiteral("The end hour"), &clsSchedule::setBusinessEndHr},
        {m_cmbEndMin, 0, 59, QStringLiteral("The end minute"), &clsSchedule::setBusinessEndMin},
        {m_cmbFreq, SettingValues::kLowestInterval, SettingValues::kHighestInterval,
         QStringLiteral("The business hour schedule"), &clsSchedule::setBusinessSchedule},
    };
    // Every changed box is checked before anything is stored. The first failure warns, focuses
    // that box and stops the save with the schedule untouched.
    for (Number& n : numbers) {
        if (changed(n.box) && !readNumber(n.box, n.lowest, n.highest, n.what, &n.value))
            return;
    }

    clsSchedule& schedule = qxShared::Schedule();
    if (changed(m_cmbBWeek))
        schedule.setBusinessWeek(week);
    if (changed(m_cmbBMonth))
        schedule.setBusinessMonth(month);
    for (const Number& n : numbers) {
        if (changed(n.box))
            (schedule.*n.store)(int16_t(n.value));
    }
    // Compared with the file shown at load, so picking the same file again stores nothing.
    if (holidayFile() != m_shownHolidays)
        schedule.setHolList(holidayFile());
    // A failed save keeps the dialog open, with the changes already in the schedule in memory.
    if (!WindowSupport::saveSchedule(this))
        return;
    close();
}
