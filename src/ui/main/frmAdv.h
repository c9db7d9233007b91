#pragma once

#include "core/QxDate.h"

#include "ui/WindowBase.h"

#include <array>

class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;

// "Advance Schedule": moves every job whose next run lies before a chosen moment on from that
// moment, as if it had just run then, without running it.
class frmAdv : public QxDialog
{
    Q_OBJECT

public:
    explicit frmAdv(QWidget* parent = nullptr);
    ~frmAdv() override;

    static frmAdv& showWindow();

    void cmdAnalyse_Click();
    void cmdProcess_Click();

private:
    // The chosen moment; false after telling the user when the hour or minute is not one.
    bool advancePoint(QxDate* point);
    // Sets the status line; a text that wraps makes the window tall enough to show it whole.
    void showStatus(const QString& text);

    std::array<QLabel*, 2> m_lAdv{};
    QDateEdit* m_dtAdv;
    QComboBox* m_cmbHour;
    QComboBox* m_cmbMin;
    QPushButton* m_cmdAnalyse;
    QPushButton* m_cmdProcess;
    QPushButton* m_cmdExit;
};
