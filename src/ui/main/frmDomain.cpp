/*
 * Edits the schedule's ten domain shortcuts in a two-column grid. Column 0 shows the fixed "@n"
 * shortcut text; column 1 holds each domain and is edited through GridEditing, using m_txtEdit as
 * its editor. Save commits any edit still open, copies every row into the schedule and writes the
 * schedule file. The dialog closes only when that write succeeds.
 */
#include "ui/main/frmDomain.h"

#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/DialogParts.h"
#include "ui/GridEditing.h"
#include "ui/WindowSupport.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

frmDomain::frmDomain(QWidget* parent)
    : QxDialog(parent), m_fgDomain(new QTableWidget(this)), m_txtEdit(new QLineEdit(this)),
      m_cmdSave(DialogParts::button(this, QStringLiteral("cmdSave"), QStringLiteral("&Save"))),
      m_cmdExit(DialogParts::button(this, QStringLiteral("cmdExit"), QStringLiteral("E&xit")))
{
    setObjectName(QStringLiteral("frmDomain"));
    setWindowTitle(QStringLiteral("Domain Shortcuts"));
    // Deleted on close, so each opening builds a fresh dialog loaded from the schedule.
    setAttribute(Qt::WA_DeleteOnClose);
    m_fgDomain->setObjectName(QStringLiteral("fgDomain"));
    m_txtEdit->setObjectName(QStringLiteral("txtEdit"));
    m_fgDomain->verticalHeader()->hide();
    m_fgDomain->setSelectionMode(QAbstractItemView::SingleSelection);

    auto* buttons = buttonRow({m_cmdSave, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(m_fgDomain);
    layout->addLayout(buttons);

    GridEditing::Options options;
    options.paintCells = false;
    options.gridKeys = true;
    // Editing starts at the domain column, which keeps the shortcut column out of editing.
    options.firstEditableColumn = kDomainColumn;
    m_editing = new GridEditing(m_fgDomain, m_txtEdit, options, this);

    connect(m_cmdSave, &QPushButton::clicked, this, &frmDomain::cmdSave_Click);
    closeOn(m_cmdExit);
    LoadDomains();
}

void frmDomain::LoadDomains()
{
    m_fgDomain->setColumnCount(2);
    m_fgDomain->setHorizontalHeaderLabels({QStringLiteral("Shortcut"), QStringLiteral("Domain")});
    m_fgDomain->setRowCount(kDomainCount);
    // The domain column takes the rest of the grid's width.
    m_fgDomain->horizontalHeader()->setStretchLastSection(true);
    const clsSchedule& schedule = qxShared::Schedule();
    for (int n = 0; n < kDomainCount; ++n) {
        auto* shortcut = new QTableWidgetItem(u'@' + QString::number(n));
        // Enabled only, so the shortcut cell can be neither selected nor edited.
        shortcut->setFlags(Qt::ItemIsEnabled);
        m_fgDomain->setItem(n, kShortcutColumn, shortcut);
        m_fgDomain->setItem(n, kDomainColumn, new QTableWidgetItem(schedule.Domain(n)));
    }
    m_fgDomain->setCurrentCell(0, kDomainColumn);
}

bool frmDomain::SaveDomains()
{
    // Pushes text still in the editor into the grid. Without it, the last typed domain would be
    // lost.
    m_editing->commit();
    clsSchedule& schedule = qxShared::Schedule();
    for (int n = 0; n < kDomainCount; ++n)
        schedule.SaveDomain(n, GridEditing::cellText(m_fgDomain, n, kDomainColumn));
    return WindowSupport::saveSchedule(this);
}

void frmDomain::cmdSave_Click()
{
    // When the write fails, the dialog stays open with the user's edits.
    if (!SaveDomains())
        return;
    close();
}
