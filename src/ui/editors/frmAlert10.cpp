/*
 * Builds the alert list window (a label, a combo of triggered alerts, and View and Close buttons)
 * and ties it to one viewer. LoadAlert appends a name to the combo and its condition to
 * m_conditions, so both stay index-aligned. View passes the chosen index to ApplyAlert, which
 * hands that alert's condition and name to the viewer. Closing the window by any route applies -1
 * exactly once, which sends an empty condition and name back to the viewer.
 */
#include "ui/editors/frmAlert10.h"

#include "ui/editors/frmCrystal.h"

#include <QCloseEvent>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QPushButton>

namespace {
constexpr int kClientWidthTwips = 6690;
constexpr int kClientHeightTwips = 1185;
constexpr int kComboWidthTwips = 3735;
} // namespace

frmAlert10::frmAlert10(frmCrystal* viewer, QWidget* parent)
    : QxWidget(parent, QString(), Qt::Window), m_viewer(viewer)
{
    setObjectName(QStringLiteral("frmAlert10"));
    setWindowTitle(QStringLiteral("Alert Triggered"));
    m_label = new QLabel(QStringLiteral("Select Alert"), this);
    m_label->setObjectName(QStringLiteral("lAlert"));
    m_alerts = new QComboBox(this);
    m_alerts->setObjectName(QStringLiteral("cmbAlert"));
    // The combo is at least this wide, converted from twips, and grows further to fit its longest
    // alert name.
    m_alerts->setMinimumWidth(pixels(kComboWidthTwips));
    m_alerts->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    m_view = new QPushButton(QStringLiteral("&View"), this);
    m_view->setObjectName(QStringLiteral("cmdView"));
    m_close = new QPushButton(QStringLiteral("&Close"), this);
    m_close->setObjectName(QStringLiteral("cmdClose"));
    m_label->setBuddy(m_alerts);

    auto* layout = new QGridLayout(this);
    layout->addWidget(m_label, 0, 0, Qt::AlignTop);
    layout->addWidget(m_alerts, 0, 1, Qt::AlignTop);
    layout->addWidget(m_view, 0, 2);
    layout->addWidget(m_close, 1, 2, Qt::AlignTop);
    layout->setColumnStretch(1, 1);
    layout->setRowStretch(1, 1);
    chainTabOrder({m_alerts, m_view, m_close});
    setFirstSize(kClientWidthTwips, kClientHeightTwips);

    // With an empty list currentIndex is -1, which ApplyAlert treats the same as a restore.
    connect(m_view, &QPushButton::clicked, this, [this] { ApplyAlert(m_alerts->currentIndex()); });
    connect(m_close, &QPushButton::clicked, this, &QWidget::close);
}

void frmAlert10::ClearAlerts()
{
    // Both lists are cleared together so that combo indexes keep matching m_conditions.
    m_alerts->clear();
    m_conditions.clear();
}

void frmAlert10::LoadAlert(const QString& name, const QString& condition)
{
    m_alerts->addItem(name);
    // Only the first item added becomes current; later additions leave the selection where it is.
    if (m_alerts->currentIndex() < 0)
        m_alerts->setCurrentIndex(0);
    m_conditions.append(condition);
}

void frmAlert10::ApplyAlert(int index)
{
    QString condition;
    QString name;
    // Any index outside the list, -1 included, leaves both strings empty; that is the restore
    // case.
    if (index >= 0 && index < m_conditions.size()) {
        condition = m_conditions.at(index);
        name = m_alerts->itemText(index);
    }
    // A local guarded copy stays usable for the check below even if this window itself is
    // destroyed while SetAlertSelection serves events.
    QPointer<frmCrystal> viewer = m_viewer;
    if (!viewer)
        return;
    viewer->SetAlertSelection(condition, name);
    // The refresh waits with events served: either window may have closed meanwhile.
    if (viewer && viewer->isVisible()) {
        viewer->raise();
        viewer->activateWindow();
    }
}

void frmAlert10::closeEvent(QCloseEvent* event)
{
    // The report is put back once, whichever way the list closes.
    if (!m_restored) {
        // The flag is set before the call, so a second close that arrives while the restore serves
        // events does not restore again.
        m_restored = true;
        ApplyAlert(-1);
    }
    event->accept();
}
