/*
 * Dialog for an optional scheduler start time and an optional stop time, each edited as a check
 * box, a day, and hour and minute combos. Form_Load fills both rows from the shared schedule and
 * then has m_shown record what is shown, so cmdSave_Click can tell which rows the user touched.
 * Saving rewrites only changed rows: an unchecked row becomes empty text and a checked row becomes
 * timeText. It then saves the schedule file and, when anything changed, the status page. showTimes
 * hides the day and time boxes of an unchecked row.
 */
#include "ui/main/frmSetTimer.h"

#include "core/Clock.h"
#include "store/CommonFile.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/WindowSupport.h"
#include "ui/DialogParts.h"
#include "ui/main/MomentBoxes.h"
#include "store/SettingValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogParts;

namespace {

const QString kTitle = QStringLiteral("Set Schedule Timer");

QCheckBox* checkBox(QWidget* parent, const char* name, const QString& caption)
{
    auto* box = new QCheckBox(caption, parent);
    box->setObjectName(QString::fromLatin1(name));
    return box;
}

} // namespace

frmSetTimer::frmSetTimer(QWidget* parent)
    : QxDialog(parent), m_start{checkBox(this, "chkSetStart", QStringLiteral("Set Start Time")),
                                datePicker(this, "dtStart", DateBox::scheduleDates()),
                                editableCombo(this, "cmbStartHr"), editableCombo(this, "cmbStartMin")},
      m_stop{checkBox(this, "chkSetStop", QStringLiteral("Set Stop Time")),
             datePicker(this, "dtStop", DateBox::scheduleDates()), editableCombo(this, "cmbStopHr"),
             editableCombo(this, "cmbStopMin")},
      m_cmdSave(button(this, "cmdSave", QStringLiteral("&Save"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmSetTimer"));
    setWindowTitle(kTitle);

    auto* times = new QGridLayout;
    int row = 0;
    // Row 0 is the start time and row 1 is the stop time; showTimes and cmdSave_Click walk the
    // rows in the same order.
    for (const TimeControls* c : {&m_start, &m_stop}) {
        times->addWidget(c->set, row, 0);
        times->addWidget(c->day, row, 1);
        times->addWidget(c->hour, row, 2);
        times->addWidget(c->minute, row, 3);
        ++row;
    }
    times->setColumnStretch(1, 1);
    auto* buttons = buttonRow({m_cmdSave, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(times);
    layout->addLayout(buttons);
    chainTabOrder({m_start.set, m_start.day, m_start.hour, m_start.minute, m_stop.set, m_stop.day,
                   m_stop.hour, m_stop.minute, m_cmdSave, m_cmdExit});

    connect(m_start.set, &QCheckBox::clicked, this, &frmSetTimer::chkSetStart_Click);
    connect(m_stop.set, &QCheckBox::clicked, this, &frmSetTimer::chkSetStop_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmSetTimer::cmdSave_Click);
    closeOn(m_cmdExit);
    Form_Load();
}

frmSetTimer::~frmSetTimer() = default;

frmSetTimer& frmSetTimer::showWindow()
{
    return SingleWindow<frmSetTimer>::show();
}

QString frmSetTimer::timeText(const QxDate& when)
{
    // The date part comes from FormatDateText. arg adds no padding to the integers, so hour 9 and
    // minute 5 give " 9:5:00".
    return CommonFile::FormatDateText(when) + QStringLiteral(" %1:%2:00").arg(when.hour()).arg(when.minute());
}

void frmSetTimer::Form_Load()
{
    const clsSchedule& schedule = qxShared::Schedule();
    load(m_start, schedule.StartTime(), schedule.StartTimedt());
    load(m_stop, schedule.StopTime(), schedule.StopTimedt());
    // setChecked does not emit clicked, so the visibility handlers have not run yet and must be
    // called here.
    showTimes();
    // The snapshot is taken after loading, so filling the boxes in code never counts as a user
    // change.
    m_shown.take({m_start.set, m_start.day, m_start.hour, m_start.minute, m_stop.set, m_stop.day, m_stop.hour,
                  m_stop.minute});
}

bool frmSetTimer::changed(const TimeControls& c) const
{
    return m_shown.changed(c.set) || m_shown.changed(c.day) || m_shown.changed(c.hour) ||
           m_shown.changed(c.minute);
}

void frmSetTimer::load(const TimeControls& c, const QString& stored, const QxDate& when)
{
    // Empty stored text means no time is set. The boxes then show the current moment, so ticking
    // the box starts from now, and when is ignored.
    const bool set = !stored.isEmpty();
    const QxDate shown = set ? when : qxNow();
    c.set->setChecked(set);
    c.day->setDate(shown.date());
    // The hour and minute are selected by their numbers without leading zeros, matching timeText;
    // for example, minute 5 is looked up as "5".
    fillAndSelect(c.hour, SettingValues::hourEntries(), QString::number(shown.hour()), 0);
    fillAndSelect(c.minute, SettingValues::minuteEntries(), QString::number(shown.minute()), 0);
}

void frmSetTimer::showTimes()
{
    for (const TimeControls* c : {&m_start, &m_stop}) {
        const bool set = c->set->checkState() == Qt::Checked;
        c->day->setVisible(set);
        c->hour->setVisible(set);
        c->minute->setVisible(set);
    }
}

void frmSetTimer::chkSetStart_Click()
{
    showTimes();
}

void frmSetTimer::chkSetStop_Click()
{
    showTimes();
}

void frmSetTimer::cmdSave_Click()
{
    // Only a time the user changed is read and stored: a stored time the boxes cannot show (a
    // text that is no date) stays as the tick reads it. The status page, which names the times,
    // is rewritten only when one of them changed.
    clsSchedule& schedule = qxShared::Schedule();
    // Both texts start as the stored strings, so a row the user did not change is written back
    // exactly as it was.
    QString texts[2] = {schedule.StartTime(), schedule.StopTime()};
    bool anyChanged = false;
    int i = 0;
    for (const TimeControls* c : {&m_start, &m_stop}) {
        if (changed(*c)) {
            anyChanged = true;
            // A changed row with its box cleared is stored as empty text, which load reads as no
            // time.
            texts[i].clear();
            if (c->set->checkState() == Qt::Checked) {
                QxDate when;
                // When the boxes do not form a valid moment, the save stops before anything is set
                // on the schedule, and the dialog stays open.
                if (!MomentBoxes::readMoment(c->day->date(), c->hour, c->minute, kTitle, &when))
                    return;
                texts[i] = timeText(when);
            }
        }
        ++i;
    }
    schedule.setStartTime(texts[0]);
    schedule.setStopTime(texts[1]);
    // SaveWeb runs whenever a time changed, even if saving the file failed. A failed file save
    // then leaves the dialog open.
    const bool saved = WindowSupport::saveSchedule(this);
    if (anyChanged)
        schedule.SaveWeb(false);
    if (!saved)
        return;
    close();
}
