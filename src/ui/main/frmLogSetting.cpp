/*
 * Edits the shared log's retention settings: days to keep, next check date, check interval and the
 * period of the web log page. Form_Load shows the stored values and records them in m_shown.
 * cmdSave_Click validates and writes only the edited fields, saves the log, and reloads it through
 * frmLog::reloadLogFile so memory matches the file. After a successful save the baseline is taken
 * again, so a second Save without edits writes nothing. The dialog stays open in either case.
 */
#include "ui/main/frmLogSetting.h"

#include "store/SharedStores.h"
#include "core/NumberText.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/clsLog.h"
#include "ui/WindowSupport.h"
#include "ui/DialogParts.h"
#include "ui/main/frmLog.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogParts;

frmLogSetting::frmLogSetting(QWidget* parent)
    : QxDialog(parent), m_txtRetain(lineEdit(this, "txtRetain")),
      m_dtDelete(datePicker(this, "dtDelete", DateBox::scheduleDates())),
      m_cmbReview(editableCombo(this, "cmbReview")), m_cmbWebLog(editableCombo(this, "cmbWebLog")),
      m_cmdSave(button(this, "cmdSave", QStringLiteral("&Save"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmLogSetting"));
    setWindowTitle(QStringLiteral("Log File Settings"));

    auto* fields = new QGridLayout;
    fields->addWidget(label(this, "Label1", QStringLiteral("Retain Log File entries (days)")), 0, 0);
    fields->addWidget(m_txtRetain, 0, 1);
    fields->addWidget(label(this, "Label2", QStringLiteral("Next check Log File entries on ")), 1, 0);
    fields->addWidget(m_dtDelete, 1, 1);
    fields->addWidget(label(this, "Label3", QStringLiteral("Review Log Entries")), 2, 0);
    fields->addWidget(m_cmbReview, 2, 1);
    fields->addWidget(label(this, "Label4", QStringLiteral("Display Web Log")), 3, 0);
    fields->addWidget(m_cmbWebLog, 3, 1);
    auto* buttons = buttonRow({m_cmdSave, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    chainTabOrder({m_txtRetain, m_dtDelete, m_cmbReview, m_cmbWebLog, m_cmdSave, m_cmdExit});

    connect(m_cmdSave, &QPushButton::clicked, this, &frmLogSetting::cmdSave_Click);
    closeOn(m_cmdExit);
    Form_Load();
}

frmLogSetting::~frmLogSetting() = default;

frmLogSetting& frmLogSetting::showWindow()
{
    return SingleWindow<frmLogSetting>::show();
}

// The entries match webLogValues index for index and differ only in letter case. Both FillLists
// and cmdSave_Click rely on that pairing.
QStringList frmLogSetting::webLogEntries()
{
    return {QStringLiteral("Today"), QStringLiteral("This week"), QStringLiteral("Last 7 days")};
}

QStringList frmLogSetting::webLogValues()
{
    return {QStringLiteral("Today"), QStringLiteral("This Week"), QStringLiteral("Last 7 Days")};
}

void frmLogSetting::Form_Load()
{
    const clsLog& log = qxShared::Log();
    m_txtRetain->setText(QString::number(log.vDeleteLog()));
    m_dtDelete->setDate(log.dtDeleteLog().date());
    FillLists();
    m_shown.take({m_txtRetain, m_dtDelete, m_cmbReview, m_cmbWebLog});
}

void frmLogSetting::FillLists()
{
    const clsLog& log = qxShared::Log();
    const QStringList reviews = {QStringLiteral("Daily"), QStringLiteral("Weekly"),
                                 QStringLiteral("Monthly")};
    // The stored code is matched exactly. For example, "W" gives index 1 and shows "Weekly", while
    // "w" gives -1 and is shown as it is.
    const int review = QStringList{QStringLiteral("D"), QStringLiteral("W"), QStringLiteral("M")}.indexOf(
        log.sCheckRetain());
    // A code the list does not know is shown as it is and kept unless the user picks another.
    fillAndSelect(m_cmbReview, reviews, review >= 0 ? reviews[review] : log.sCheckRetain(), -1);

    // An empty or unknown web log setting falls back to entry 0, unlike the review list, which
    // shows an unknown code as it is.
    int web = 0;
    const QStringList values = webLogValues();
    for (int i = 0; i < values.size(); ++i) {
        // Compared without regard to case, so a stored "this week" selects "This week".
        if (values[i].compare(log.WebLogSetting(), Qt::CaseInsensitive) == 0) {
            web = i;
            break;
        }
    }
    fillAndSelect(m_cmbWebLog, webLogEntries(), webLogEntries()[web], 0);
}

void frmLogSetting::cmdSave_Click()
{
    // Only what the user changed is checked and stored, and nothing is written when nothing
    // changed: a stored value the boxes cannot show stays as the log uses it, and a save without
    // an edit runs no retention check.
    if (!m_shown.anyChanged())
        return;
    // days stays empty when the retention box was not edited, so setVDeleteLog is skipped.
    std::optional<int64_t> days;
    if (m_shown.changed(m_txtRetain)) {
        // The upper bound equals the int32 maximum, so the int32_t cast below never loses a value.
        // Text such as "-3" fails against the lower bound of 0.
        days = NumberText::wholeNumberIn(m_txtRetain->text(), 0, kLongestRetention);
        if (!days) {
            Messages::show(
                QStringLiteral("Retention value error"),
                QStringLiteral("Retain Log File entries must be a whole number of days from 0 to %1")
                    .arg(kLongestRetention),
                MessageService::Warning);
            m_txtRetain->setFocus();
            return;
        }
    }
    clsLog& log = qxShared::Log();
    if (days)
        log.setVDeleteLog(int32_t(*days));
    if (m_shown.changed(m_dtDelete))
        log.setDtDeleteLog(QxDate::fromQDate(m_dtDelete->date()));
    if (m_shown.changed(m_cmbReview))
        log.setSCheckRetain(m_cmbReview->currentText().left(1));
    if (m_shown.changed(m_cmbWebLog)) {
        QString web = m_cmbWebLog->currentText();
        const QStringList entries = webLogEntries();
        // Typed text that matches an entry in any case is stored as the paired value, so "last 7
        // days" becomes "Last 7 Days". Any other text is stored as typed.
        for (int i = 0; i < entries.size(); ++i) {
            if (entries[i].compare(web, Qt::CaseInsensitive) == 0) {
                web = webLogValues()[i];
                break;
            }
        }
        log.setWebLogSetting(web);
    }
    const bool saved = WindowSupport::save(
        this, [&log] { log.Save(); },
        QStringLiteral("The settings in effect stay those of the file; your "
                       "entries are kept in this window."));
    // The record set then matches the file: entries the check removed are gone, and settings
    // that could not be written are not in effect either.
    frmLog::reloadLogFile();
    if (saved)
        m_shown.take({m_txtRetain, m_dtDelete, m_cmbReview, m_cmbWebLog});
}
