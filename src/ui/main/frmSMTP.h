#pragma once

#include "ui/WindowBase.h"
#include "ui/DialogParts.h"

class QCheckBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// "SMTP Server Settings": the program-wide mail settings of the schedule file, with a test
// message sent from the values on screen. Modeless; closes itself after Save and Exit.
class frmSMTP : public QxDialog
{
    Q_OBJECT

public:
    static constexpr int kLowestPort = 1;
    static constexpr int kHighestPort = 65535;

    explicit frmSMTP(QWidget* parent = nullptr);
    ~frmSMTP() override;

    void cmdSave_Click();
    void cmdTest_Click();
    void chkSecure_Click();

private:
    void Form_Load();
    // The checks of Save and Test; false after telling the user and focusing the box to fix.
    // Save (onlyChanged) checks every box once a server is named, else only the boxes changed.
    bool checkBoxes(bool testAddressNeeded, bool onlyChanged);
    bool requireText(QLineEdit* box, const QString& message);
    void sendTest();

    QLineEdit* m_txtServer;
    QLineEdit* m_txtFrom;
    QLineEdit* m_txtTestTo;
    QLineEdit* m_txtMessage;
    QLineEdit* m_txtDelay;
    QLineEdit* m_txtPort;
    QCheckBox* m_chkSecure;
    QGroupBox* m_frSecure;
    QLineEdit* m_txtUser;
    QLineEdit* m_txtPassword;
    QPushButton* m_cmdTest;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    QLabel* m_lSpoolcount;
    DialogParts::ShownValues m_shown;
};
