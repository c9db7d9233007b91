/*
 * Dialog for report output settings kept in DTReg app settings: the viewer window state, the zoom,
 * screen or printer output, and which printer. It also has a print date that is not stored and
 * resets to today. Form_Load reads each setting, with its default, into the controls and then has
 * m_shown record them. cmdSave_Click checks the zoom only when it was edited, and writes only the
 * settings whose controls changed, inside WindowSupport::save; the dialog closes only when that
 * save succeeds. FillPrinters runs at load and again each time Printer is chosen.
 */
#include "ui/main/frmSettings.h"

#include "core/Clock.h"
#include "platform/MessageService.h"
#include "platform/Printers.h"
#include "store/DTReg.h"
#include "store/SettingKeys.h"
#include "core/NumberText.h"
#include "ui/WindowSupport.h"
#include "ui/editors/ViewerGeometry.h"

#include <QComboBox>
#include <QDateEdit>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace DialogParts;

namespace {

const QString kSystem = QLatin1String(SettingKeys::kSystem);
const QString kViewer = QLatin1String(SettingKeys::kViewer);
// "Screen" and "Printer" are the two stored output values, and "Screen" is also the default when
// nothing is stored.
const QString kScreen = QStringLiteral("Screen");
const QString kPrinterOutput = QStringLiteral("Printer");

QRadioButton* option(QWidget* parent, const char* name, const QString& caption)
{
    auto* o = new QRadioButton(caption, parent);
    o->setObjectName(QString::fromLatin1(name));
    return o;
}

} // namespace

frmSettings::frmSettings(QWidget* parent) : QxDialog(parent)
{
    setObjectName(QStringLiteral("frmSettings"));
    setWindowTitle(QStringLiteral("Output Settings"));

    auto* display = new QGroupBox(QStringLiteral("Display Size"), this);
    display->setObjectName(QStringLiteral("Frame1"));
    m_Option1 = option(display, "Option1", QStringLiteral("Normal"));
    m_Option2 = option(display, "Option2", QStringLiteral("&Full Screen"));
    m_txtZoom = lineEdit(display, "txtZoom");
    auto* displayLayout = new QGridLayout(display);
    displayLayout->addWidget(m_Option1, 0, 0, 1, 2);
    displayLayout->addWidget(m_Option2, 1, 0, 1, 2);
    displayLayout->addWidget(label(display, "Label1", QStringLiteral("Zoom")), 2, 0);
    displayLayout->addWidget(m_txtZoom, 2, 1);

    auto* output = new QGroupBox(QStringLiteral("Output to"), this);
    output->setObjectName(QStringLiteral("Frame2"));
    m_Option3 = option(output, "Option3", QStringLiteral("Preview Screen"));
    m_Option4 = option(output, "Option4", kPrinterOutput);
    m_cbxPrinter = new QComboBox(output);
    m_cbxPrinter->setObjectName(QStringLiteral("cbxPrinter"));
    auto* outputLayout = new QVBoxLayout(output);
    outputLayout->addWidget(m_Option3);
    outputLayout->addWidget(m_Option4);
    outputLayout->addWidget(m_cbxPrinter);

    m_DTPicker1 = datePicker(this, "DTPicker1", DateBox::scheduleDates());
    m_cmdSave = button(this, "cmdSave", QStringLiteral("&Save"));
    m_cmdExit = button(this, "cmdExit", QStringLiteral("E&xit"));

    auto* groups = new QHBoxLayout;
    groups->addWidget(display);
    groups->addWidget(output);
    auto* date = new QHBoxLayout;
    date->addWidget(label(this, "Label2", QStringLiteral("Print Date")));
    date->addWidget(m_DTPicker1);
    date->addStretch();
    auto* buttons = buttonRow({m_cmdSave, m_cmdExit});
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(groups);
    layout->addLayout(date);
    layout->addLayout(buttons);
    chainTabOrder({m_Option1, m_Option2, m_txtZoom, m_Option3, m_Option4, m_cbxPrinter, m_DTPicker1,
                   m_cmdSave, m_cmdExit});

    connect(m_Option3, &QRadioButton::clicked, this, &frmSettings::Option3_Click);
    connect(m_Option4, &QRadioButton::clicked, this, &frmSettings::Option4_Click);
    connect(m_cmdSave, &QPushButton::clicked, this, &frmSettings::cmdSave_Click);
    closeOn(m_cmdExit);
    Form_Load();
}

frmSettings::~frmSettings() = default;

frmSettings& frmSettings::showWindow()
{
    return SingleWindow<frmSettings>::show();
}

void frmSettings::FillPrinters()
{
    const QList<PrinterInfo> printers = Printers::installed();
    // With no printer installed, the list is left as it is: empty at load, or the earlier entries
    // after a later call.
    if (printers.isEmpty())
        return;
    m_cbxPrinter->clear();
    for (const PrinterInfo& p : printers)
        m_cbxPrinter->addItem(p.deviceName);
    const QString stored = DTReg::GetAppSetting(kSystem, QLatin1String(SettingKeys::kPrinter), QString());
    // The match is exact and case-sensitive: a stored "Office" against an installed "office" is
    // not found and is added as an extra entry.
    int index = m_cbxPrinter->findText(stored, Qt::MatchExactly | Qt::MatchCaseSensitive);
    // A stored printer that is not installed is shown and kept unless the user picks another.
    if (index < 0 && !stored.isEmpty()) {
        m_cbxPrinter->addItem(stored);
        index = m_cbxPrinter->count() - 1;
    }
    // When nothing is stored, the first installed printer is selected.
    m_cbxPrinter->setCurrentIndex(index >= 0 ? index : 0);
}

void frmSettings::Form_Load()
{
    FillPrinters();
    // The state the report viewer opens in: with nothing stored, full screen.
    ViewerGeometry viewer;
    viewer.load();
    (viewer.state() == ViewerGeometry::Normal ? m_Option1 : m_Option2)->setChecked(true);
    // Output counts as screen only when the stored text is exactly "Screen"; any other value
    // selects Printer and shows the printer list.
    const bool screen =
        DTReg::GetAppSetting(kSystem, QLatin1String(SettingKeys::kReportOutput), kScreen) == kScreen;
    (screen ? m_Option3 : m_Option4)->setChecked(true);
    m_cbxPrinter->setVisible(!screen);
    m_txtZoom->setText(
        DTReg::GetAppSetting(kSystem, QLatin1String(SettingKeys::kReportZoom), QStringLiteral("100")));
    m_DTPicker1->setDate(qxToday().date());
    // Option2 and Option4 are left out because they share a group box with Option1 and Option3 and
    // are exclusive with them. Flipping either pair changes the watched button, so that button
    // alone shows the change. The print date is not tracked because it is never stored.
    m_shown.take({m_Option1, m_txtZoom, m_Option3, m_cbxPrinter});
}

void frmSettings::changeEvent(QEvent* event)
{
    // The print date starts at today whenever the dialog becomes the active window.
    if (event->type() == QEvent::ActivationChange && isActiveWindow())
        m_DTPicker1->setDate(qxToday().date());
    QDialog::changeEvent(event);
}

void frmSettings::Option3_Click()
{
    m_cbxPrinter->hide();
}

void frmSettings::Option4_Click()
{
    // The list is refilled on each choice of Printer, so newly installed printers appear. When any
    // printer is installed, the selection goes back to the stored printer.
    FillPrinters();
    m_cbxPrinter->show();
}

void frmSettings::cmdSave_Click()
{
    // Only what the user changed is checked and stored: a stored zoom or output the dialog
    // cannot show stays as it is, and nothing is written when nothing changed.
    int zoom = 0;
    if (m_shown.changed(m_txtZoom)) {
        // An empty box stands for the default zoom, as 0 does.
        const QString zoomText =
            m_txtZoom->text().trimmed().isEmpty() ? QStringLiteral("0") : m_txtZoom->text();
        // The accepted range is -32768 to 32767. For example, "150" is stored as 150, "0" or a
        // blank box as kDefaultZoom (100), and "40000" shows the message and keeps focus in the
        // box.
        const std::optional<int64_t> number = NumberText::wholeNumberIn(
            zoomText, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max());
        if (!number) {
            Messages::show(QStringLiteral("Output Settings"),
                           QStringLiteral("Zoom must be a whole number from %1 to %2")
                               .arg(std::numeric_limits<int16_t>::min())
                               .arg(std::numeric_limits<int16_t>::max()),
                           MessageService::Warning);
            m_txtZoom->setFocus();
            return;
        }
        zoom = *number == 0 ? kDefaultZoom : int(*number);
    }
    // A settings file that cannot be written keeps the dialog open with the user's choices.
    const bool saved = WindowSupport::save(
        this,
        [&] {
            if (m_shown.changed(m_Option1))
                DTReg::SaveAppSetting(kViewer, QLatin1String(SettingKeys::kViewerWindowState),
                                      m_Option1->isChecked() ? QStringLiteral("0") : QStringLiteral("2"));
            if (m_shown.changed(m_txtZoom))
                DTReg::SaveAppSetting(kSystem, QLatin1String(SettingKeys::kReportZoom),
                                      QString::number(zoom));
            if (m_shown.changed(m_Option3))
                DTReg::SaveAppSetting(kSystem, QLatin1String(SettingKeys::kReportOutput),
                                      m_Option3->isChecked() ? kScreen : kPrinterOutput);
            // An empty list has index -1, so an empty printer name is never stored.
            if (m_shown.changed(m_cbxPrinter) && m_cbxPrinter->currentIndex() >= 0)
                DTReg::SaveAppSetting(kSystem, QLatin1String(SettingKeys::kPrinter),
                                      m_cbxPrinter->currentText());
        },
        QStringLiteral("The settings are not stored; the dialog stays open."));
    if (saved)
        close();
}
