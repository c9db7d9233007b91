#pragma once

#include "ui/WindowBase.h"
#include "ui/DialogParts.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;
class QRadioButton;

// "Output Settings": how reports are viewed (window state, zoom, screen or printer, which
// printer), kept in the per-user settings.
class frmSettings : public QxDialog
{
    Q_OBJECT

public:
    static constexpr int kDefaultZoom = 100;

    explicit frmSettings(QWidget* parent = nullptr);
    ~frmSettings() override;

    static frmSettings& showWindow();

    void FillPrinters();
    void Option3_Click();
    void Option4_Click();
    void cmdSave_Click();

protected:
    void changeEvent(QEvent* event) override;

private:
    void Form_Load();

    QRadioButton* m_Option1;
    QRadioButton* m_Option2;
    QLineEdit* m_txtZoom;
    QRadioButton* m_Option3;
    QRadioButton* m_Option4;
    QComboBox* m_cbxPrinter;
    QDateEdit* m_DTPicker1;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    DialogParts::ShownValues m_shown;
};
