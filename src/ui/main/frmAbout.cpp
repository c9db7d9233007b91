/*
 * Builds the About dialog in code. It holds labels for the product name, the build version, a
 * description and a notice with the current year, an icon from the style, and OK and System Info
 * buttons. showAbout goes through SingleWindow<frmAbout>. System Info reads a command line from
 * the settings and starts it as a detached program, and falls back to a message when it cannot.
 */
#include "ui/main/frmAbout.h"

#include "core/Clock.h"
#include "platform/MessageService.h"
#include "store/DTReg.h"
#include "ui/WindowSupport.h"

#include <QApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QProcess>
#include <QPushButton>
#include <QStyle>

#ifndef QX_VERSION_MAJOR
// A build that passes no version defines shows "Version 0.0.0".
#define QX_VERSION_MAJOR 0
#endif
#ifndef QX_VERSION_MINOR
#define QX_VERSION_MINOR 0
#endif
#ifndef QX_VERSION_PATCH
#define QX_VERSION_PATCH 0
#endif

namespace {
constexpr int kIconSize = 32;
}

frmAbout& frmAbout::showAbout()
{
    return SingleWindow<frmAbout>::show();
}

QString frmAbout::versionText()
{
    return QStringLiteral("Version %1.%2.%3")
        .arg(QX_VERSION_MAJOR)
        .arg(QX_VERSION_MINOR)
        .arg(QX_VERSION_PATCH);
}

frmAbout::frmAbout(QWidget* parent)
    : QxDialog(parent), m_picIcon(new QLabel(this)),
      m_lblTitle(new QLabel(QStringLiteral("Application Title"), this)),
      m_lblVersion(new QLabel(QStringLiteral("Version"), this)),
      m_lblDescription(new QLabel(QStringLiteral("QuilvexMANAGER - File viewer and scheduler"), this)),
      m_lblDisclaimer(new QLabel(this)), m_cmdOK(new QPushButton(QStringLiteral("OK"), this)),
      m_cmdSysInfo(new QPushButton(QStringLiteral("&System Info..."), this))
{
    // The object names repeat the member names, so the widgets can be found by name, e.g. through
    // findChild.
    setObjectName(QStringLiteral("frmAbout"));
    m_picIcon->setObjectName(QStringLiteral("picIcon"));
    m_lblTitle->setObjectName(QStringLiteral("lblTitle"));
    m_lblVersion->setObjectName(QStringLiteral("lblVersion"));
    m_lblDescription->setObjectName(QStringLiteral("lblDescription"));
    m_lblDisclaimer->setObjectName(QStringLiteral("lblDisclaimer"));
    m_cmdOK->setObjectName(QStringLiteral("cmdOK"));
    m_cmdSysInfo->setObjectName(QStringLiteral("cmdSysInfo"));
    auto* line = new QFrame(this);
    line->setObjectName(QStringLiteral("Line1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);

    // The placeholder texts given to the title and version labels in the initialiser list are
    // replaced here.
    const QString title = QLatin1String(kProductName);
    setWindowTitle(QStringLiteral("About ") + title);
    m_lblTitle->setText(title);
    QFont big = m_lblTitle->font();
    // The title font is 1.5 times the label's point size and bold, e.g. 9 pt becomes 13.5 pt.
    big.setPointSizeF(big.pointSizeF() * 1.5);
    big.setBold(true);
    m_lblTitle->setFont(big);
    m_lblVersion->setText(versionText());
    // The year comes from qxNow, the program's clock, at the time the dialog is built.
    m_lblDisclaimer->setText(QStringLiteral("Copyright (c) %1 Dornwick Technologies. All rights reserved.")
                                 .arg(qxNow().toQDateTime().date().year()));
    m_lblDisclaimer->setWordWrap(true);
    m_picIcon->setPixmap(style()->standardIcon(QStyle::SP_ComputerIcon).pixmap(kIconSize, kIconSize));

    auto* layout = new QGridLayout(this);
    // The icon spans the three text rows in column 0. The separator and the bottom row span both
    // columns.
    layout->addWidget(m_picIcon, 0, 0, 3, 1, Qt::AlignTop);
    layout->addWidget(m_lblTitle, 0, 1);
    layout->addWidget(m_lblVersion, 1, 1);
    layout->addWidget(m_lblDescription, 2, 1);
    layout->addWidget(line, 3, 0, 1, 2);
    auto* buttons = new QVBoxLayout;
    buttons->addWidget(m_cmdOK);
    buttons->addWidget(m_cmdSysInfo);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(m_lblDisclaimer, 1);
    bottom->addLayout(buttons);
    layout->addLayout(bottom, 4, 0, 1, 2);

    // Enter presses OK, which only closes the dialog.
    m_cmdOK->setDefault(true);
    setTabOrder(m_cmdOK, m_cmdSysInfo);
    connect(m_cmdOK, &QPushButton::clicked, this, &QDialog::close);
    connect(m_cmdSysInfo, &QPushButton::clicked, this, &frmAbout::StartSysInfo);
}

void frmAbout::StartSysInfo()
{
    const QString command =
        DTReg::GetAppSetting(QLatin1String(kSettingsSection), QLatin1String(kSysInfoKey), QString());
    // splitCommand honours quotes, so a program path with spaces can be quoted in the setting. An
    // empty setting yields no words.
    QStringList words = QProcess::splitCommand(command);
    if (!words.isEmpty()) {
        const QString program = words.takeFirst();
        // Run directly, never through a shell: the setting names a program and its arguments.
        if (QProcess::startDetached(program, words))
            return;
    }
    // Reached for an empty setting, or when the program could not be started.
    Messages::show(QStringLiteral("About ") + QLatin1String(kProductName),
                   QStringLiteral("System Information Is Unavailable At This Time"));
}
