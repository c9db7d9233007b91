/*
 * Edits the export settings kept in the shared schedule: two editable version lists and two number
 * boxes for the text exports. The constructor builds the layout and ends with FillFormats, which
 * shows the stored values and records them in m_shown as the baseline. cmdSave_Click compares each
 * box with that baseline, so only edited fields are checked and written, then saves the schedule
 * file and closes. showWindow goes through SingleWindow, so every caller reaches the same
 * instance.
 */
#include "ui/main/frmFormat.h"

#include "platform/MessageService.h"
#include "core/NumberText.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/WindowSupport.h"
#include "ui/DialogParts.h"
#include "store/SettingValues.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include <limits>

using namespace DialogParts;

namespace {

const QStringList kExcelEntries = {QStringLiteral("Excel"), QStringLiteral("Excel Data")};
const QStringList kCrystalEntries = {QStringLiteral("Crystal Reports")};

// The entry equal to the stored value; a value the list does not know is shown as typed text
// and kept; an empty one shows the first entry.
void showStored(QComboBox* combo, const QStringList& entries, const QString& stored)
{
    // An empty stored value is replaced by entries.first(), so an unset setting shows the first
    // entry instead of a blank box. This only changes what is displayed: the baseline records that
    // entry, so Save writes it only after the user picks another.
    fillAndSelect(combo, entries, stored.isEmpty() ? entries.first() : stored, -1);
}

} // namespace

frmFormat::frmFormat(QWidget* parent)
    : QxDialog(parent), m_cmbExcel(editableCombo(this, "cmbExcel")),
      m_cmbCrystal(editableCombo(this, "cmbCrystal")),
      m_frText(new QGroupBox(QStringLiteral("Text Export"), this)), m_txtCPI(lineEdit(m_frText, "txtCPI")),
      m_txtPage(lineEdit(m_frText, "txtPage")), m_cmdSave(button(this, "cmdSave", QStringLiteral("&Save"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmFormat"));
    // The version lists are never narrower than their longest entry.
    for (QComboBox* box : {m_cmbExcel, m_cmbCrystal})
        box->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    setWindowTitle(QStringLiteral("Export Formats"));
    m_frText->setObjectName(QStringLiteral("frText"));

    auto* fields = new QGridLayout;
    fields->addWidget(label(this, "Label1", QStringLiteral("Excel Export")), 0, 0);
    fields->addWidget(m_cmbExcel, 0, 1);
    fields->addWidget(label(this, "Label2", QStringLiteral("Crystal Reports Export")), 1, 0);
    fields->addWidget(m_cmbCrystal, 1, 1);
    auto* text = new QGridLayout(m_frText);
    text->addWidget(label(m_frText, "Label3", QStringLiteral("Characters per Inch")), 0, 0);
    text->addWidget(m_txtCPI, 0, 1);
    text->addWidget(label(m_frText, "Label4", QStringLiteral("Lines Per Page")), 1, 0);
    text->addWidget(m_txtPage, 1, 1);
    auto* buttons = buttonRow({m_cmdSave, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addWidget(m_frText);
    layout->addLayout(buttons);
    chainTabOrder({m_cmbExcel, m_cmbCrystal, m_txtCPI, m_txtPage, m_cmdSave, m_cmdExit});

    connect(m_cmdSave, &QPushButton::clicked, this, &frmFormat::cmdSave_Click);
    closeOn(m_cmdExit);
    // FillFormats runs last, after every box exists, because it takes the baseline that Save
    // compares against.
    FillFormats();
}

frmFormat::~frmFormat() = default;

frmFormat& frmFormat::showWindow()
{
    return SingleWindow<frmFormat>::show();
}

void frmFormat::FillFormats()
{
    const clsSchedule& schedule = qxShared::Schedule();
    showStored(m_cmbExcel, kExcelEntries, schedule.ExcelFormat());
    showStored(m_cmbCrystal, kCrystalEntries, schedule.CrystalFormat());
    m_txtPage->setText(schedule.TextFormatPage());
    m_txtCPI->setText(schedule.TextFormatCPI());
    // The baseline is taken after all four boxes are filled. Taken earlier, the filled values
    // would count as user edits and Save would write them back.
    m_shown.take({m_cmbExcel, m_cmbCrystal, m_txtCPI, m_txtPage});
}

bool frmFormat::checkNumber(QLineEdit* box, int lowest, int highest, const QString& numberText,
                            const QString& numberTitle, const QString& rangeText, const QString& rangeTitle)
{
    // An untouched box passes even when its stored text is not a number or is out of range. An
    // emptied box also passes, so a setting can be cleared.
    if (!m_shown.changed(box) || box->text().isEmpty())
        return true;
    // The first check uses the whole int64 range to tell "not a whole number" apart from "out of
    // range". Text "abc" fails here and gets the number message. "20" passes here, fails the
    // second check against 8..16, and gets the range message.
    constexpr int64_t kAnyNumber = std::numeric_limits<int64_t>::max();
    if (!NumberText::wholeNumberIn(box->text(), -kAnyNumber, kAnyNumber)) {
        Messages::show(numberTitle, numberText, MessageService::Warning);
    } else if (!NumberText::wholeNumberIn(box->text(), lowest, highest)) {
        Messages::show(rangeTitle, rangeText, MessageService::Warning);
    } else {
        return true;
    }
    // Focus returns to the failing box so the user can correct it. The caller stops before
    // anything is stored.
    box->setFocus();
    return false;
}

void frmFormat::cmdSave_Click()
{
    // Both boxes are checked before anything is stored. Only what the user changed is checked
    // and stored: a stored value the boxes do not offer (an empty version, which the export reads
    // as its usual one, or a number out of range) stays as the export uses it.
    if (!checkNumber(m_txtCPI, kLowestCPI, kHighestCPI, QStringLiteral("Text CPI must be a whole number"),
                     QStringLiteral("CPI value error"), QStringLiteral("Text CPI must be between 8 and 16"),
                     QStringLiteral("CPI range error")) ||
        !checkNumber(m_txtPage, kLowestPage, kHighestPage,
                     QStringLiteral("Text lines per page must be a whole number"),
                     QStringLiteral("Page value error"),
                     QStringLiteral("Text Lines per Page must be between 0 and 200"),
                     QStringLiteral("Page range error")))
        return;
    // Reached only when both checks passed. Each setter runs only for a field whose shown value
    // changed, so an unedited version list keeps its stored value, even an empty one.
    clsSchedule& schedule = qxShared::Schedule();
    if (m_shown.changed(m_txtCPI))
        schedule.setTextFormatCPI(m_txtCPI->text());
    if (m_shown.changed(m_txtPage))
        schedule.setTextFormatPage(m_txtPage->text());
    if (m_shown.changed(m_cmbExcel))
        schedule.setExcelFormat(m_cmbExcel->currentText());
    if (m_shown.changed(m_cmbCrystal))
        schedule.setCrystalFormat(m_cmbCrystal->currentText());
    // When the schedule file cannot be saved, the dialog stays open with the entries. The setters
    // above have already changed the shared schedule in memory.
    if (!WindowSupport::saveSchedule(this))
        return;
    close();
}
