/*
 * Edits the backup settings of the shared schedule. Form_Load fills the frequency, the next backup
 * moment and the purge days, shows the previous backup's date and file in two labels, and records
 * the shown values in m_shown. cmdSave_Click checks and writes back only the fields the user
 * changed, then saves the schedule file and closes. A failed check or a failed save leaves the
 * dialog open.
 */
#include "ui/main/frmBackup.h"

#include "core/NumberText.h"
#include "platform/MessageService.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/WindowSupport.h"
#include "ui/DialogParts.h"
#include "ui/main/MomentBoxes.h"
#include "store/SettingValues.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogParts;

namespace {

const QString kTitle = QStringLiteral("Backup Settings");
// Captions by label index. Entries kPreviousDateLabel and kPreviousFileLabel are overwritten at
// load with the previous backup's date and file, which is why three of them read "Previous
// Backup".
const char* const kCaptions[frmBackup::kLabels] = {
    "Backup Frequency",
    "Next Backup Date",
    "Previous Backup",
    "Previous Backup",
    "to file",
    "Previous Backup",
    "remove entries after (days)",
};

} // namespace

frmBackup::frmBackup(QWidget* parent)
    : QxDialog(parent), m_cmbFreq(editableCombo(this, "cmbFreq")),
      m_dtNext(datePicker(this, "dtNext", DateBox::scheduleDates())),
      m_cmbNextHr(editableCombo(this, "cmbNextHr")), m_cmbNextMin(editableCombo(this, "cmbNextMin")),
      m_txtPurgeDays(lineEdit(this, "txtPurgeDays")),
      m_cmdSave(button(this, "cmdSave", QStringLiteral("&Save"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmBackup"));
    setWindowTitle(kTitle);
    // Every label gets the same object name, and the index property tells them apart.
    for (int i = 0; i < kLabels; ++i) {
        m_lBackup[i] = label(this, "lBackup", QString::fromLatin1(kCaptions[i]));
        m_lBackup[i]->setProperty("index", i);
    }

    auto* fields = new QGridLayout;
    // Grid rows in order: frequency, next date with hour and minute, previous date, previous file,
    // purge days. Wide values span columns 1 to 3.
    fields->addWidget(m_lBackup[0], 0, 0);
    fields->addWidget(m_cmbFreq, 0, 1, 1, 3);
    fields->addWidget(m_lBackup[1], 1, 0);
    fields->addWidget(m_dtNext, 1, 1);
    fields->addWidget(m_cmbNextHr, 1, 2);
    fields->addWidget(m_cmbNextMin, 1, 3);
    fields->addWidget(m_lBackup[2], 2, 0);
    fields->addWidget(m_lBackup[3], 2, 1, 1, 3);
    fields->addWidget(m_lBackup[4], 3, 0);
    fields->addWidget(m_lBackup[5], 3, 1, 1, 3);
    fields->addWidget(m_lBackup[6], 4, 0);
    fields->addWidget(m_txtPurgeDays, 4, 1);
    auto* buttons = buttonRow({m_cmdSave, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    chainTabOrder({m_cmbFreq, m_dtNext, m_cmbNextHr, m_cmbNextMin, m_txtPurgeDays, m_cmdSave, m_cmdExit});

    connect(m_cmdSave, &QPushButton::clicked, this, &frmBackup::cmdSave_Click);
    closeOn(m_cmdExit);
    // Loaded in the constructor, so each new dialog shows the schedule as it is when opened.
    Form_Load();
}

frmBackup::~frmBackup() = default;

frmBackup& frmBackup::showWindow()
{
    return SingleWindow<frmBackup>::show();
}

void frmBackup::Form_Load()
{
    const clsSchedule& schedule = qxShared::Schedule();
    fillAndSelect(m_cmbFreq,
                  {QStringLiteral("Never"), QStringLiteral("Daily"), QStringLiteral("Weekly"),
                   QStringLiteral("Monthly")},
                  schedule.BackupFrequency(), -1);
    const QxDate next = schedule.BackupDate();
    m_dtNext->setDate(next.date());
    fillAndSelect(m_cmbNextHr, SettingValues::hourEntries(), QString::number(next.hour()), 0);
    fillAndSelect(m_cmbNextMin, SettingValues::minuteEntries(), QString::number(next.minute()), 0);
    m_lBackup[kPreviousDateLabel]->setText(schedule.BackupPrevious());
    m_lBackup[kPreviousFileLabel]->setText(schedule.BackupPreviousFile());
    m_txtPurgeDays->setText(QString::number(schedule.BackupPurge()));
    // Taken after every box is filled, so the filling itself is not seen as a user change.
    m_shown.take({m_cmbFreq, m_dtNext, m_cmbNextHr, m_cmbNextMin, m_txtPurgeDays});
}

void frmBackup::cmdSave_Click()
{
    // Only what the user changed is checked and stored: a stored frequency the list does not
    // offer, a next backup the date picker cannot show or a purge count out of the box's range
    // stays as the timer uses it.
    const bool momentChanged =
        m_shown.changed(m_dtNext) || m_shown.changed(m_cmbNextHr) || m_shown.changed(m_cmbNextMin);
    // next is read only when one of the three moment boxes changed. Otherwise it is never filled
    // and never stored.
    QxDate next;
    if (momentChanged && !MomentBoxes::readMoment(m_dtNext->date(), m_cmbNextHr, m_cmbNextMin, kTitle, &next))
        return;
    std::optional<int64_t> purge;
    if (m_shown.changed(m_txtPurgeDays)) {
        // kLongestPurge is the largest int16_t, so the cast when storing cannot overflow.
        purge = NumberText::wholeNumberIn(m_txtPurgeDays->text(), 0, kLongestPurge);
        if (!purge) {
            Messages::show(kTitle,
                           QStringLiteral("Remove entries after (days) must be a whole number from 0 to %1")
                               .arg(kLongestPurge),
                           MessageService::Warning);
            m_txtPurgeDays->setFocus();
            return;
        }
    }
    clsSchedule& schedule = qxShared::Schedule();
    // Nothing is written until every changed field has passed its check, so a rejected entry
    // leaves the schedule untouched.
    if (m_shown.changed(m_cmbFreq))
        schedule.setBackupFrequency(m_cmbFreq->currentText());
    if (momentChanged)
        schedule.setBackupDate(next);
    if (purge)
        schedule.setBackupPurge(int16_t(*purge));
    // A failed save keeps the dialog open, with the changes already in the schedule in memory.
    if (!WindowSupport::saveSchedule(this))
        return;
    close();
}
