#pragma once

#include "ui/WindowBase.h"

class QCheckBox;
class QComboBox;
class QLineEdit;
class QPushButton;

// "Find and Replace": replaces the first occurrence of a text in one field of every job,
// after counting the jobs it would change and asking.
class frmFind : public QxDialog
{
    Q_OBJECT

public:
    explicit frmFind(QWidget* parent = nullptr);
    ~frmFind() override;

    static frmFind& showWindow();

    // The field number of a choice ("Destination", "EMail Address", "Printer", "File/Folder",
    // letter case included); -1 for any other text.
    static int fieldOf(const QString& choice);
    static QStringList choices();

    void cmdReplace_Click();

private:
    QLineEdit* m_txtFind;
    QLineEdit* m_txtReplace;
    QComboBox* m_cmbOptions;
    QCheckBox* m_chkCase;
    QPushButton* m_cmdReplace;
    QPushButton* m_cmdExit;
};
