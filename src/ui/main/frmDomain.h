#pragma once

#include "ui/WindowBase.h"

class GridEditing;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Domain Shortcuts": the ten default mail domains that "@0" to "@9" stand for in recipient
// lists, edited in place in a grid and stored in the schedule file by Save.
class frmDomain : public QxDialog
{
    Q_OBJECT

public:
    static constexpr int kDomainCount = 10;
    static constexpr int kShortcutColumn = 0;
    static constexpr int kDomainColumn = 1;

    explicit frmDomain(QWidget* parent = nullptr);

    void cmdSave_Click();

private:
    void LoadDomains();
    bool SaveDomains(); // false when the schedule file could not be written (the message was shown)

    QTableWidget* m_fgDomain;
    QLineEdit* m_txtEdit;
    GridEditing* m_editing;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
};
