/*
 * Runs the Advance Schedule dialog. The user picks a date, hour and minute. Analyse asks the
 * shared schedule how many jobs AdvanceSchedule would move, without changing anything. Process
 * asks for confirmation, refuses while a job run is in progress, then moves the jobs, saves the
 * schedule file and lists the jobs that were switched off. Both buttons read the moment through
 * MomentBoxes and report in the second label through showStatus.
 */
#include "ui/main/frmAdv.h"

#include "core/Clock.h"
#include "platform/MessageService.h"
#include "store/CommonFile.h"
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
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogParts;

namespace {
const QString kTitle = QStringLiteral("Advance Schedule");
constexpr int kNamesListed = 10; // jobs named in the warning; the rest are counted
} // namespace

frmAdv::frmAdv(QWidget* parent)
    : QxDialog(parent), m_dtAdv(datePicker(this, "dtAdv", DateBox::scheduleDates())),
      m_cmbHour(editableCombo(this, "cmbHour")), m_cmbMin(editableCombo(this, "cmbMin")),
      m_cmdAnalyse(button(this, "cmdAnalyse", QStringLiteral("Analyse Schedule"))),
      m_cmdProcess(button(this, "cmdProcess", QStringLiteral("&Process"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmAdv"));
    setWindowTitle(kTitle);
    // Both labels start with the prompt text. The second becomes the status line and is the only
    // one that wraps.
    for (int i = 0; i < 2; ++i) {
        m_lAdv[i] = label(this, "lAdv", QStringLiteral("Select date to advance reports"));
        m_lAdv[i]->setProperty("index", i);
    }
    m_lAdv[1]->setWordWrap(true);

    auto* point = new QHBoxLayout;
    point->addWidget(m_dtAdv);
    point->addWidget(m_cmbHour);
    point->addWidget(m_cmbMin);
    auto* buttons = buttonRow(m_cmdAnalyse, {m_cmdProcess, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_lAdv[0]);
    layout->addLayout(point);
    layout->addWidget(m_lAdv[1]);
    layout->addLayout(buttons);
    chainTabOrder({m_dtAdv, m_cmbHour, m_cmbMin, m_cmdAnalyse, m_cmdProcess, m_cmdExit});

    connect(m_cmdAnalyse, &QPushButton::clicked, this, &frmAdv::cmdAnalyse_Click);
    connect(m_cmdProcess, &QPushButton::clicked, this, &frmAdv::cmdProcess_Click);
    closeOn(m_cmdExit);

    // The moment starts at the date, hour and minute that qxNow gives when the dialog is built.
    const QxDate now = qxNow();
    m_dtAdv->setDate(now.date());
    fillAndSelect(m_cmbHour, SettingValues::hourEntries(), QString::number(now.hour()), 0);
    fillAndSelect(m_cmbMin, SettingValues::minuteEntries(), QString::number(now.minute()), 0);
}

frmAdv::~frmAdv() = default;

void frmAdv::showStatus(const QString& text)
{
    m_lAdv[1]->setText(text);
    // activate applies the new text to the layout before its height is measured. Without it, the
    // size would be that of the previous text.
    layout()->activate();
    // With word wrap the height depends on the width, so it is taken for the current width. The
    // window only grows here and never shrinks.
    const int needed = layout()->hasHeightForWidth() ? layout()->totalHeightForWidth(width())
                                                     : layout()->totalSizeHint().height();
    if (needed > height())
        resize(width(), needed);
}

frmAdv& frmAdv::showWindow()
{
    return SingleWindow<frmAdv>::show();
}

bool frmAdv::advancePoint(QxDate* point)
{
    return MomentBoxes::readMoment(m_dtAdv->date(), m_cmbHour, m_cmbMin, kTitle, point);
}

void frmAdv::cmdAnalyse_Click()
{
    QxDate point;
    if (!advancePoint(&point))
        return;
    showStatus(QStringLiteral("Analysing schedule"));
    // false asks only for the count, and nothing in the schedule moves.
    const int count = qxShared::Schedule().AdvanceSchedule(point, false);
    showStatus(QString::number(count) +
               QStringLiteral(" items in schedule will be advanced when you click the process button"));
}

void frmAdv::cmdProcess_Click()
{
    QxDate point;
    if (!advancePoint(&point))
        return;
    showStatus(QStringLiteral("Processing schedule"));
    // The status reads "Processing schedule" while the question is open.
    if (!Messages::askYesNo(kTitle, QStringLiteral("Confirm you wish to update the schedule times"))) {
        showStatus(QStringLiteral("Cancelled"));
        return;
    }
    // The jobs a run is working on move only once it has ended.
    if (WindowSupport::jobRunInProgress()) {
        WindowSupport::tellRunInProgress(kTitle);
        showStatus(QStringLiteral("Cancelled"));
        return;
    }
    QStringList notMoved;
    // true applies the move, and notMoved receives the names of jobs the warning below reports as
    // having no run after the point.
    const int count = qxShared::Schedule().AdvanceSchedule(point, true, &notMoved);
    // The count is still reported when the save fails, because the schedule in memory has already
    // changed.
    if (!WindowSupport::saveSchedule(this)) {
        showStatus(QString::number(count) +
                   QStringLiteral(" items advanced in memory; the schedule file was not saved"));
        return;
    }
    showStatus(QString::number(count) +
               QStringLiteral(" items in schedule have now been advanced to process after ") +
               CommonFile::FormatDateTimeText(point));
    if (notMoved.isEmpty())
        return;
    // A box as tall as the list would push its OK button off the screen: the first few names,
    // then how many more.
    QStringList names = notMoved.mid(0, kNamesListed);
    // e.g. 14 names: the first 10 are listed, then "and 4 more".
    if (notMoved.size() > kNamesListed)
        names << QStringLiteral("and %1 more").arg(notMoved.size() - kNamesListed);
    Messages::show(kTitle,
                   QStringLiteral("These jobs have no run after %1 and are now off:\n%2")
                       .arg(CommonFile::FormatDateTimeText(point), names.join(u'\n')),
                   MessageService::Warning);
}
