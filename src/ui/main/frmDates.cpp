/*
 * Runs the "Dynamic Dates" dialog, which edits the schedule's date settings and previews them. The
 * constructor builds one grid row per entry of previewRows(). LoadVals copies the schedule's
 * settings into m_preview, fills the controls, records what they show with rememberShown and fills
 * the preview labels. SaveVals checks the controls, writes into the schedule only the settings
 * whose control no longer shows its recorded value, then records again. ShowDates evaluates each
 * row's expression against m_preview, taking the base date as today moved by the adjustment box.
 */
#include "ui/main/frmDates.h"

#include "core/Clock.h"
#include "core/NumberText.h"
#include "core/QxDate.h"
#include "platform/MessageService.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/DynDates.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/DialogParts.h"
#include "ui/WindowSupport.h"

#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <limits>

using DialogParts::button;
using DialogParts::datePicker;

namespace {

const QString kTitle = QStringLiteral("Dynamic Dates");
const QString kPeriodOneExpression = QStringLiteral("period1.end.ty");
const QStringList kWeekDays = {QStringLiteral("Sunday"),   QStringLiteral("Monday"),
                               QStringLiteral("Tuesday"),  QStringLiteral("Wednesday"),
                               QStringLiteral("Thursday"), QStringLiteral("Friday"),
                               QStringLiteral("Saturday")};
const QStringList kMonthLengths = {QStringLiteral("Full Month"), QStringLiteral("4 Weeks"),
                                   QStringLiteral("4-4-5 Weeks")};

// The list is editable, but NoInsert stops typed text from becoming an entry, so entryIndex can
// report text that matches no entry.
QComboBox* list(QWidget* parent, const char* name, const QStringList& entries)
{
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    box->addItems(entries);
    return box;
}

} // namespace

// Built once. The row order must agree with kYearStartRow (7) and kPeriodOneRow (8), which index
// both this list and m_lDate.
const QList<frmDates::PreviewRow>& frmDates::previewRows()
{
    static const QList<PreviewRow> rows = {
        {QStringLiteral("TODAY"), QStringLiteral("today")},
        {QStringLiteral("WEEK.START.TY is"), QStringLiteral("week.start.ty")},
        {QStringLiteral("WEEK.END.TY is"), QStringLiteral("week.end.ty")},
        {QStringLiteral("MONTH.START.TY is"), QStringLiteral("month.start.ty")},
        {QStringLiteral("MONTH.END.TY is"), QStringLiteral("month.end.ty")},
        {QStringLiteral("LASTMTH.START.TY is"), QStringLiteral("lastmth.start.ty")},
        {QStringLiteral("LASTMTH.END.TY is"), QStringLiteral("lastmth.end.ty")},
        {QStringLiteral("YEAR.START.TY is"), QString()},
        {QStringLiteral("PERIOD1.END.TY is"), kPeriodOneExpression},
        {QStringLiteral("YEAR.END.TY is"), QStringLiteral("year.end.ty")},
        {QStringLiteral("YEAR.START.LY is"), QStringLiteral("year.start.ly")},
        {QStringLiteral("YEAR.END.LY is"), QStringLiteral("year.end.ly")},
    };
    return rows;
}

frmDates::frmDates(QWidget* parent)
    : QxDialog(parent), m_lToday(new QLabel(this)), m_txtDate(new QLineEdit(this)),
      m_cmbThisWeek(list(this, "cmbThisWeek", {})), m_cmbMonthLen(list(this, "cmbMonthLen", {})),
      m_dtpYear(datePicker(this, "dtpYear", DateBox::scheduleDates())),
      m_dtpPeriod1(datePicker(this, "dtpPeriod1", DateBox::scheduleDates())),
      m_cmdAccept(button(this, QStringLiteral("cmdAccept"), QStringLiteral("&Apply"))),
      m_cmdSave(button(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"))),
      m_cmdExit(button(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmDates"));
    setWindowTitle(kTitle);
    setModal(false);
    m_lToday->setObjectName(QStringLiteral("lToday"));
    m_txtDate->setObjectName(QStringLiteral("txtDate"));

    // Grid row 0 holds the today label and row 1 the column headings, so preview row i sits on
    // grid row i + 2.
    auto* grid = new QGridLayout;
    grid->addWidget(m_lToday, 0, 0, 1, 3);
    grid->addWidget(new QLabel(QStringLiteral("Adj"), this), 1, 1);
    grid->addWidget(new QLabel(QStringLiteral("Value"), this), 1, 2);
    const QList<PreviewRow>& rows = previewRows();
    for (int i = 0; i < rows.size(); ++i) {
        const int line = i + 2;
        auto* caption = new QLabel(rows[i].caption, this);
        caption->setObjectName(QStringLiteral("lName_%1").arg(i));
        grid->addWidget(caption, line, 0);
        QLabel* value = nullptr;
        // The year-start row gets no value label, but a nullptr is still appended so that m_lDate
        // keeps the same indexes as previewRows().
        if (i != kYearStartRow) {
            // Placeholder text only; ShowDates, called from LoadVals, replaces it before the
            // dialog is seen.
            value = new QLabel(QStringLiteral("TODAY"), this);
            value->setObjectName(QStringLiteral("lDate_%1").arg(i));
            grid->addWidget(value, line, 2);
        }
        m_lDate.append(value);
    }
    grid->addWidget(m_txtDate, 2, 1);
    grid->addWidget(m_cmbThisWeek, 3, 1);
    // Grid row 6 is preview row 4 (MONTH.END.TY).
    grid->addWidget(m_cmbMonthLen, 6, 1);
    grid->addWidget(m_dtpYear, 2 + kYearStartRow, 1);
    grid->addWidget(m_dtpPeriod1, 2 + kPeriodOneRow, 1);
    grid->setColumnStretch(2, 1);

    auto* buttons = buttonRow({m_cmdAccept, m_cmdSave, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(grid);
    layout->addLayout(buttons);

    chainTabOrder({m_txtDate, m_cmbThisWeek, m_cmbMonthLen, m_dtpYear, m_dtpPeriod1, m_cmdAccept, m_cmdSave,
                   m_cmdExit});

    connect(m_cmdAccept, &QPushButton::clicked, this, &frmDates::cmdAccept_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmDates::cmdSave_Click);
    closeOn(m_cmdExit);
    // Choosing a month length only refreshes the period-one row. The other previews wait for
    // Apply.
    connect(m_cmbMonthLen, &QComboBox::activated, this, &frmDates::cmbMonthLen_Click);
    // Runs last, after every control exists, because LoadVals fills them all.
    LoadVals();
}

frmDates::~frmDates() = default;

frmDates& frmDates::openDialog()
{
    return SingleWindow<frmDates>::show();
}

// Returns -1 unless the whole text equals an entry, so a typed "Mon" gives -1 while "Monday" gives
// 1.
int frmDates::entryIndex(const QComboBox* list) const
{
    // The box's text, typed or chosen, must be one of its entries.
    return list->findText(list->currentText(), Qt::MatchExactly);
}

void frmDates::LoadVals()
{
    const clsSchedule& schedule = qxShared::Schedule();
    m_preview = DynDates::Calendar::of(schedule);
    m_lToday->setText(QStringLiteral("Today is ") + CommonFile::FormatDateText(qxToday()));
    m_cmbThisWeek->clear();
    m_cmbThisWeek->addItems(kWeekDays);
    m_cmbMonthLen->clear();
    m_cmbMonthLen->addItems(kMonthLengths);
    m_txtDate->setText(QString::number(schedule.AdjToday()));
    // The settings as runs read them (a week start of 0 is Sunday, a year start never set is
    // 1 January); the schedule keeps what it holds until the user changes a box.
    m_cmbThisWeek->setCurrentIndex(m_preview.weekStart - 1);
    // The index follows kMonthLengths: 0 is Full Month, 1 is 4 Weeks and 2 is 4-4-5 Weeks.
    m_cmbMonthLen->setCurrentIndex(m_preview.monthLen);
    m_dtpYear->setDate(m_preview.yearStart.date());
    // The preview keeps the stored first period: the period box shows no stored date yet.
    ShowPeriodEnd();
    // This must follow every setter, including the period picker's date set by ShowPeriodEnd.
    // Otherwise SaveVals would see untouched controls as changed.
    rememberShown();
    ShowDates();
}

void frmDates::rememberShown()
{
    m_shown.adjustment = m_txtDate->text();
    m_shown.week = entryIndex(m_cmbThisWeek);
    m_shown.length = entryIndex(m_cmbMonthLen);
    m_shown.yearStart = m_dtpYear->date();
    m_shown.period1 = m_dtpPeriod1->date();
}

// Lenient, for the preview only: the leading number is rounded with nearbyint (ties to even by
// default) and clamped to the int16_t range. For example, 40000 becomes 32767. SaveVals applies
// the strict check.
int16_t frmDates::adjustment() const
{
    const double days =
        std::clamp(std::nearbyint(NumberText::leadingNumber(m_txtDate->text())),
                   double(std::numeric_limits<int16_t>::min()), double(std::numeric_limits<int16_t>::max()));
    return static_cast<int16_t>(days);
}

// The base date every preview expression is evaluated from, e.g. an adjustment of -1 previews as
// if today were yesterday.
QxDate frmDates::previewBase() const
{
    return qxToday().addDays(adjustment());
}

// A list whose text matches no entry leaves the earlier preview value in place. The first period
// is read from its picker only while the picker is shown; otherwise the stored value stays.
void frmDates::previewFromControls()
{
    const int week = entryIndex(m_cmbThisWeek);
    if (week >= 0)
        m_preview.weekStart = week + 1;
    const int length = entryIndex(m_cmbMonthLen);
    if (length >= 0)
        m_preview.monthLen = length;
    m_preview.yearStart = QxDate::fromQDate(m_dtpYear->date());
    if (m_dtpPeriod1->isVisibleTo(this))
        m_preview.period1 = QxDate::fromQDate(m_dtpPeriod1->date());
}

// With Full Month (0), the picker hides and the row's label shows the computed date instead. With
// either week-based length, the picker is shown, seeded with period1.end.ty as evaluated from the
// current preview settings.
void frmDates::ShowPeriodEnd()
{
    QLabel* label = m_lDate[kPeriodOneRow];
    const bool periods = m_preview.monthLen != 0;
    m_dtpPeriod1->setVisible(periods);
    label->setVisible(!periods);
    const QxDate periodEnd = DynDates::EvalDateExpression(m_preview, previewBase(), kPeriodOneExpression);
    m_dtpPeriod1->setDate(periodEnd.date());
}

// Checks the week, then the length, then the adjustment. Each failure shows a message, focuses the
// control and returns before the schedule is touched.
bool frmDates::SaveVals()
{
    const int week = entryIndex(m_cmbThisWeek);
    if (week < 0) {
        Messages::show(kTitle, QStringLiteral("Please choose the first day of the week from the list"));
        m_cmbThisWeek->setFocus();
        return false;
    }
    const int length = entryIndex(m_cmbMonthLen);
    if (length < 0) {
        Messages::show(kTitle, QStringLiteral("Please choose a month length from the list"));
        m_cmbMonthLen->setFocus();
        return false;
    }
    constexpr int16_t kFewestDays = std::numeric_limits<int16_t>::min();
    constexpr int16_t kMostDays = std::numeric_limits<int16_t>::max();
    const std::optional<int64_t> adjustment =
        NumberText::wholeNumberIn(m_txtDate->text(), kFewestDays, kMostDays);
    if (!adjustment) {
        Messages::show(kTitle,
                       QStringLiteral("The today adjustment must be a whole number of days from %1 to %2")
                           .arg(kFewestDays)
                           .arg(kMostDays));
        m_txtDate->setFocus();
        return false;
    }
    clsSchedule& schedule = qxShared::Schedule();
    // Brings m_preview up to the controls first, so the period-one expression computed below sees
    // the new length and year start.
    previewFromControls();
    // The test compares text, so retyping 5 as 05 counts as a change and is written.
    if (m_txtDate->text() != m_shown.adjustment)
        schedule.setAdjToday(static_cast<int16_t>(*adjustment));
    if (week != m_shown.week)
        schedule.setWeekStart(static_cast<int16_t>(week + 1));
    const bool lengthChanged = length != m_shown.length;
    if (lengthChanged)
        schedule.setMonthLen(static_cast<int16_t>(length));
    const bool yearChanged = m_dtpYear->date() != m_shown.yearStart;
    // With the picker shown, its date is written when it or the length changed. With Full Month, a
    // change of length or year start writes the computed end of the first month, but only when its
    // year is beyond QxDates::kLastYearWithoutDate.
    if (m_dtpPeriod1->isVisibleTo(this)) {
        if (lengthChanged || m_dtpPeriod1->date() != m_shown.period1)
            schedule.setPeriod1(QxDate::fromQDate(m_dtpPeriod1->date()));
    } else if (lengthChanged || yearChanged) {
        // The end of the first calendar month of the financial year.
        const QxDate periodOne = DynDates::EvalDateExpression(m_preview, previewBase(), kPeriodOneExpression);
        if (periodOne.year() > QxDates::kLastYearWithoutDate)
            schedule.setPeriod1(periodOne);
    }
    if (yearChanged)
        schedule.setYearStart(QxDate::fromQDate(m_dtpYear->date()));
    // Records the new state, so the next Apply writes only later changes.
    rememberShown();
    return true;
}

// Rows with no label (year start) are skipped. The period-one label is still updated while hidden,
// so it is current when Full Month shows it again.
void frmDates::ShowDates()
{
    previewFromControls();
    const QxDate base = previewBase();
    const QList<PreviewRow>& rows = previewRows();
    for (int i = 0; i < rows.size(); ++i) {
        if (m_lDate[i])
            m_lDate[i]->setText(DynDates::DateExpressionText(m_preview, base, rows[i].expression));
    }
}

void frmDates::cmbMonthLen_Click()
{
    // Uses the current index rather than entryIndex. An index of -1 leaves the preview alone.
    const int length = m_cmbMonthLen->currentIndex();
    if (length < 0)
        return;
    m_preview.monthLen = length;
    ShowPeriodEnd();
}

void frmDates::cmdAccept_Click()
{
    // When SaveVals fails, the previews keep showing the earlier settings.
    if (SaveVals())
        ShowDates();
}

void frmDates::cmdSave_Click()
{
    // Nothing is written to the file unless every check passed. The dialog stays open either way.
    if (!SaveVals())
        return;
    WindowSupport::saveSchedule(this);
}
