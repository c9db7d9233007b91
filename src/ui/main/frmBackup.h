#pragma once

#include "ui/DialogParts.h"
#include "ui/WindowBase.h"

#include <array>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "Backup Settings": how often the schedule file is backed up, when the next backup is due and
// after how many days old backups are removed; shows the last backup taken.
class frmBackup : public QxDialog
{
    Q_OBJECT

public:
    static constexpr int kLabels = 7;
    static constexpr int kPreviousDateLabel = 3;
    static constexpr int kPreviousFileLabel = 5;
    static constexpr int kLongestPurge = 32767;

    explicit frmBackup(QWidget* parent = nullptr);
    ~frmBackup() override;

    static frmBackup& showWindow();

    void cmdSave_Click();

private:
    void Form_Load();

    std::array<QLabel*, kLabels> m_lBackup{};
    QComboBox* m_cmbFreq;
    QDateEdit* m_dtNext;
    QComboBox* m_cmbNextHr;
    QComboBox* m_cmbNextMin;
    QLineEdit* m_txtPurgeDays;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    DialogParts::ShownValues m_shown;
};
