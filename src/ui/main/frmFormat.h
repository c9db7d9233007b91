#pragma once

#include "ui/WindowBase.h"
#include "ui/DialogParts.h"

class QComboBox;
class QGroupBox;
class QLineEdit;
class QPushButton;

// "Export Formats": the Excel and report-file versions and the characters per inch and lines
// per page of the text exports, kept in the schedule file.
class frmFormat : public QxDialog
{
    Q_OBJECT

public:
    static constexpr int kLowestCPI = 8;
    static constexpr int kHighestCPI = 16;
    static constexpr int kLowestPage = 0;
    static constexpr int kHighestPage = 200;

    explicit frmFormat(QWidget* parent = nullptr);
    ~frmFormat() override;

    static frmFormat& showWindow();

    void FillFormats();
    void cmdSave_Click();

private:
    // Empty, or a number whose whole value lies in the range; false after telling the user.
    bool checkNumber(QLineEdit* box, int lowest, int highest, const QString& numberText,
                     const QString& numberTitle, const QString& rangeText, const QString& rangeTitle);

    QComboBox* m_cmbExcel;
    QComboBox* m_cmbCrystal;
    QGroupBox* m_frText;
    QLineEdit* m_txtCPI;
    QLineEdit* m_txtPage;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    DialogParts::ShownValues m_shown;
};
