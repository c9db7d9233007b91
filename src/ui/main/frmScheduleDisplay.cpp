// What the job editor shows for its destination, format and run state, and the first-run preview.
#include "ui/main/frmSchedule.h"

#include "store/ScheduleJob.h"
#include "store/clsSchedule.h"
#include "store/FirstRunPreview.h"
#include "engine/OutputFileRules.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGroupBox>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QRadioButton>
#include <QTabWidget>
#include <QTableWidget>

#include <algorithm>

namespace {

// Start widths of the Collection, Name and Next Run columns, in that order, each passed through
// pixels(); ShowCollections later widens any column whose content needs more, so these are
// minimums.
constexpr int kCollectionColumnTwips[] = {800, 3000, 1600};

} // namespace

// ---- Destination tabs and options ---------------------------------------------------------------

void frmSchedule::HideOutputTabs()
{
    // A hidden tab is disabled too: the tab bar's arrow keys and Ctrl+Tab skip it, and nothing on
    // its page takes the focus or a key.
    for (int tab : {TabEmail, TabMessage, TabDisk, TabPrinter, TabMultirun, TabEachRun}) {
        m_tbOutput->setTabVisible(tab, false);
        m_tbOutput->setTabEnabled(tab, false);
    }
    m_frEmail->hide();
    m_frHTML->hide();
}

// Shows the output pages for one destination code and brings the first to the front; the list, the
// Output menu and the loader all call it.
void frmSchedule::SetDestination(const QString& code)
{
    // Only the first character counts, so the list text "Disk File" gives "D", and an empty code
    // falls back to D; a code other than E, D, P or M leaves every listed tab hidden.
    m_sDest = code.isEmpty() ? QStringLiteral("D") : code.left(1);
    HideOutputTabs();
    // The control file box is reset from the stored job on each call, so text typed there is lost
    // when the destination changes; without a stored job it is emptied.
    m_txtMRFile->setText(ownJobExists() ? ownJob().Prompt() : QString());
    const auto show = [this](std::initializer_list<int> tabs, int front) {
        for (int tab : tabs) {
            m_tbOutput->setTabEnabled(tab, true);
            m_tbOutput->setTabVisible(tab, true);
        }
        m_tbOutput->setCurrentIndex(front);
    };
    if (m_sDest == u"E") {
        show({TabEmail, TabMessage}, TabEmail);
        m_frEmail->show();
        m_frHTML->show();
    } else if (m_sDest == u"D") {
        show({TabDisk}, TabDisk);
    } else if (m_sDest == u"P") {
        show({TabPrinter}, TabPrinter);
    } else if (m_sDest == u"M") {
        show({TabMultirun, TabEachRun}, TabMultirun);
        m_frEmail->show();
        m_frHTML->show();
        if (m_txtMRFile->text().isEmpty())
            m_txtMRFile->setText(OutputFileRules::defaultMultiRunFile(m_txtReportFile->text()));
    }
}

void frmSchedule::ShowOutputOptions()
{
    const QString dest = m_cmbDest->currentText();
    if (dest == u"Printer")
        return;
    if (dest == u"Email")
        m_chkDateStamp->show();
    if (dest == u"MultiRun") {
        m_frHTML->show();
        m_frEmail->show();
        m_chkDateStamp->show();
        return;
    }
    // True when the format text is part of "DHTML Document", so "HTML" matches; an empty format
    // text matches as well.
    if (QStringLiteral("DHTML Document").contains(m_cmbFormat->currentText()))
        m_frHTML->show();
    // With the body option chosen the stamp is hidden and unticked, so it saves as off; for Email
    // this undoes the show above.
    if (m_optBody->isChecked()) {
        m_chkDateStamp->hide();
        m_chkDateStamp->setChecked(false);
    }
}

// Ignored while a job loads, so loading never rewrites the stored location; a user pick ends the
// kept format, so the picked text is saved, and moves the location to that format's extension.
void frmSchedule::formatChanged()
{
    if (m_bLoading)
        return;
    m_keptFormat.keep = false;
    m_txtOutput->setText(
        OutputFileRules::withFormatExtension(m_txtOutput->text(), m_cmbFormat->currentText()));
    // The grey default follows the format, as the run's file will once the job is saved.
    if (ownJobExists())
        m_txtOutput->setPlaceholderText(
            OutputFileRules::defaultOutputFile(ownJob(), m_cmbFormat->currentText()));
}

// Hides the grid first so only the collection option shows it: option 1 shows the When frame,
// option 2 hides it and fills the grid, and On Hold hides both.
void frmSchedule::runStateChanged()
{
    m_fgCollection->hide();
    if (m_optRun[1]->isChecked()) {
        m_frWhen->show();
    } else if (m_optRun[2]->isChecked()) {
        m_frWhen->hide();
        ShowCollections();
    } else {
        m_frWhen->hide();
    }
}

void frmSchedule::ShowCollections()
{
    m_fgCollection->show();
    m_fgCollection->clear();
    m_fgCollection->setColumnCount(3);
    m_fgCollection->setRowCount(0);
    m_fgCollection->setHorizontalHeaderLabels(
        {QStringLiteral("Collection"), QStringLiteral("Name"), QStringLiteral("Next Run")});
    for (int col = 0; col < 3; ++col)
        m_fgCollection->setColumnWidth(col, pixels(kCollectionColumnTwips[col]));
    clsSchedule& store = schedule();
    for (int row = 0; row < store.CollectionCount(); ++row) {
        // The reads below use the position this sets, so it must come first; only entries whose
        // item is this job's id become rows, appended in store order.
        store.CollectionPosition(row);
        if (store.CollectionItem() != m_reportId)
            continue;
        const QString id = store.CollectionID();
        const int at = m_fgCollection->rowCount();
        m_fgCollection->insertRow(at);
        const QString texts[] = {id, store.CollectionDescription(id), store.CollectionNextRun(id)};
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(texts[col]);
            if (col != 1)
                item->setTextAlignment(Qt::AlignHCenter | Qt::AlignTop);
            m_fgCollection->setItem(at, col, item);
        }
    }
    // No heading or date is cut or wrapped: a column is at least as wide as what it shows.
    m_fgCollection->setWordWrap(false);
    // Each width is the largest of the start width, the content hint and the heading hint: a
    // 50-pixel start with dates needing 80 gives 80. The cast reaches the public base declaration,
    // which still dispatches to the table's override.
    for (int col = 0; col < 3; ++col)
        m_fgCollection->setColumnWidth(
            col, std::max({m_fgCollection->columnWidth(col),
                           static_cast<QAbstractItemView*>(m_fgCollection)->sizeHintForColumn(col),
                           m_fgCollection->horizontalHeader()->sectionSizeHint(col)}));
}

// ---- Preview ------------------------------------------------------------------------------------

QString frmSchedule::FirstRunText() const
{
    const QString calendar = ownJobExists() ? ownJob().CustomCalendarFile() : QString();
    // The hour and minute list indexes are the hour and minute, as SetTimeLists sets them; qMax
    // turns -1, no current item, into 0.
    return FirstRunPreview::text(m_cmbWhen->currentText(), QxDate::fromQDate(m_dtDay->date()),
                                 qMax(0, m_cmbHour->currentIndex()), qMax(0, m_cmbMin->currentIndex()),
                                 calendar);
}

void frmSchedule::refreshPreview()
{
    if (m_bLoading)
        return;
    m_lDayMessage->setText(FirstRunText());
}

void frmSchedule::whenChanged()
{
    if (m_bLoading)
        return;
    // Marks the next-run time as changed by the user; SaveSchedule passes this on as whenChanged
    // and clears it after saving, and loading never sets it.
    m_whenTouched = true;
    refreshPreview();
}
