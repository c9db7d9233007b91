#pragma once

#include "store/SettingKeys.h"
#include "ui/WindowBase.h"

class QLabel;
class QPushButton;

// "About QuilvexMANAGER": title, version of this build and the maker's notice. The System Info
// button starts the command of the setting System/SystemInfo (a program and its arguments, run
// without a shell); with none set it says the information is unavailable.
class frmAbout : public QxDialog
{
    Q_OBJECT

public:
    static constexpr auto kProductName = "QuilvexMANAGER";
    static constexpr auto kSettingsSection = SettingKeys::kSystem;
    static constexpr auto kSysInfoKey = SettingKeys::kSystemInfo;

    static frmAbout& showAbout();

    explicit frmAbout(QWidget* parent = nullptr);

    // The version text: "Version " and major.minor.revision of the build.
    static QString versionText();

    void StartSysInfo();

private:
    QLabel* m_picIcon;
    QLabel* m_lblTitle;
    QLabel* m_lblVersion;
    QLabel* m_lblDescription;
    QLabel* m_lblDisclaimer;
    QPushButton* m_cmdOK;
    QPushButton* m_cmdSysInfo;
};
