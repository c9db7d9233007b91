/*
 * Replaces text in one field across all scheduled jobs. The combo's entries come from kChoices,
 * which maps each shown text to a clsSchedule field. Replace ALL refuses to run while a job run is
 * in progress, and it accepts only a D, E, P or M replacement for the Destination field. It counts
 * the matches with ChangePreview and asks for confirmation. It then checks for a run again,
 * applies ChangeBulk, and saves the schedule and refreshes the main table only if something
 * changed.
 */
#include "ui/main/frmFind.h"

#include "platform/MessageService.h"
#include "engine/MainWindowLink.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/WindowSupport.h"
#include "ui/DialogParts.h"
#include "store/SettingValues.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

using namespace DialogParts;

namespace {

const QString kTitle = QStringLiteral("Find/Replace schedule");
const QStringList kDestinationCodes = {QStringLiteral("D"), QStringLiteral("E"), QStringLiteral("P"),
                                       QStringLiteral("M")};

struct Choice
{
    const char* text;
    int field;
};
// Order here is the combo's order; the first entry, Destination, is selected when the dialog
// opens.
constexpr Choice kChoices[] = {
    {"Destination", clsSchedule::kDest},
    {"EMail Address", clsSchedule::kEmail},
    {"Printer", clsSchedule::kPrinter},
    {"File/Folder", clsSchedule::kFile},
};

} // namespace

frmFind::frmFind(QWidget* parent)
    : QxDialog(parent), m_txtFind(lineEdit(this, "txtFind")), m_txtReplace(lineEdit(this, "txtReplace")),
      m_cmbOptions(editableCombo(this, "cmbOptions")),
      m_chkCase(new QCheckBox(QStringLiteral("Case Sensitive"), this)),
      m_cmdReplace(button(this, "cmdReplace", QStringLiteral("Replace ALL"))),
      m_cmdExit(button(this, "cmdExit", QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmFind"));
    setWindowTitle(QStringLiteral("Find and Replace"));
    m_chkCase->setObjectName(QStringLiteral("chkCase"));

    auto* fields = new QGridLayout;
    fields->addWidget(label(this, "Label1", QStringLiteral("Find")), 0, 0);
    fields->addWidget(m_txtFind, 0, 1);
    fields->addWidget(label(this, "Label2", QStringLiteral("Replace with")), 1, 0);
    fields->addWidget(m_txtReplace, 1, 1);
    fields->addWidget(m_cmbOptions, 2, 1);
    fields->addWidget(m_chkCase, 3, 1);
    auto* buttons = buttonRow({m_cmdReplace, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    chainTabOrder({m_txtFind, m_txtReplace, m_cmbOptions, m_chkCase, m_cmdReplace, m_cmdExit});

    connect(m_cmdReplace, &QPushButton::clicked, this, &frmFind::cmdReplace_Click);
    closeOn(m_cmdExit);
    fillAndSelect(m_cmbOptions, choices(), choices().first(), 0);
}

frmFind::~frmFind() = default;

frmFind& frmFind::showWindow()
{
    return SingleWindow<frmFind>::show();
}

QStringList frmFind::choices()
{
    QStringList texts;
    for (const Choice& c : kChoices)
        texts << QString::fromLatin1(c.text);
    return texts;
}

// Text typed into the combo that matches no choice gives -1. The replace then counts and changes
// nothing.
int frmFind::fieldOf(const QString& choice)
{
    for (const Choice& c : kChoices)
        if (choice == QLatin1String(c.text))
            return c.field;
    return -1;
}

void frmFind::cmdReplace_Click()
{
    // A run in progress reads the jobs it works on; they change only between runs.
    if (WindowSupport::jobRunInProgress()) {
        WindowSupport::tellRunInProgress(kTitle);
        return;
    }
    // Any state other than Unchecked sends "Y".
    const QString caseFlag =
        m_chkCase->checkState() == Qt::Unchecked ? QStringLiteral("N") : QStringLiteral("Y");
    const int field = fieldOf(m_cmbOptions->currentText());
    // A destination is one code letter: anything else would leave jobs the engine cannot send.
    if (field == clsSchedule::kDest && !kDestinationCodes.contains(m_txtReplace->text())) {
        Messages::show(kTitle, QStringLiteral("A Destination can only be replaced with D, E, P or M"),
                       MessageService::Warning);
        m_txtReplace->setFocus();
        return;
    }
    clsSchedule& schedule = qxShared::Schedule();
    const QString find = m_txtFind->text();
    // The number of items that would change, shown in the confirmation question.
    const int count = field < 0 ? 0 : schedule.ChangePreview(field, find, caseFlag);
    if (!Messages::askYesNo(kTitle,
                            QStringLiteral("You have asked to modify %1 schedule items\r\n"
                                           "Please confirm you wish to apply this change to the schedule?")
                                .arg(count)))
        return;
    // The question let ticks in: a run may have started meanwhile.
    if (WindowSupport::jobRunInProgress()) {
        WindowSupport::tellRunInProgress(kTitle);
        return;
    }
    const int changed = field < 0 ? 0 : schedule.ChangeBulk(field, find, m_txtReplace->text(), caseFlag);
    Messages::show(QStringLiteral("Changes made"),
                   QStringLiteral("This changed %1 schedule items").arg(changed));
    // The schedule file is written and the table refreshed only when at least one item changed.
    if (changed > 0) {
        WindowSupport::saveSchedule(this);
        qxShared::mainWindow().ViewTable();
    }
}
