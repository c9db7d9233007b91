#pragma once

#include "store/DynDates.h"
#include "ui/WindowBase.h"

#include <QDate>
#include <QList>
#include <QString>

class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;

// "Dynamic Dates": the program-wide settings the date keywords depend on (today adjustment,
// week start, month length, financial year start, end of the first period), with the date each
// keyword gives today. Opening and choosing only preview: the dialog shows a stored value it
// cannot show (a week start of 0, a year start never set) as its usual entry, but the schedule
// keeps it. Apply copies the settings the user changed into the schedule and refreshes the
// preview; Save copies them and writes the schedule file; both leave the dialog open.
class frmDates : public QxDialog
{
    Q_OBJECT

public:
    // One preview row: its label and the expression whose date it shows ("" for the year-start
    // row, whose picker shows the setting itself).
    struct PreviewRow
    {
        QString caption;
        QString expression;
    };
    static const QList<PreviewRow>& previewRows();
    static constexpr int kPeriodOneRow = 8;
    static constexpr int kYearStartRow = 7;

    explicit frmDates(QWidget* parent = nullptr);
    ~frmDates() override;

    // Shows the dialog (one instance).
    static frmDates& openDialog();

    // Copies the values the user changed into the schedule's settings; false (nothing copied)
    // when a list holds a typed text that is none of its entries.
    bool SaveVals();

    void cmdAccept_Click();
    void cmdSave_Click();
    void cmbMonthLen_Click();

private:
    void LoadVals();
    void ShowPeriodEnd();
    void ShowDates();
    int entryIndex(const QComboBox* list) const;
    int16_t adjustment() const;
    QxDate previewBase() const;
    void previewFromControls();
    void rememberShown();

    // What the controls showed after the last load or copy: a control still showing it was not
    // changed, and its setting is not written.
    struct Shown
    {
        QString adjustment;
        int week = 0;
        int length = 0;
        QDate yearStart;
        QDate period1;
    };
    Shown m_shown;
    // The settings the preview works from: the schedule's, with the dialog's values.
    DynDates::Calendar m_preview;

    QLabel* m_lToday;
    QLineEdit* m_txtDate;
    QComboBox* m_cmbThisWeek;
    QComboBox* m_cmbMonthLen;
    QDateEdit* m_dtpYear;
    QDateEdit* m_dtpPeriod1;
    QList<QLabel*> m_lDate; // value labels by preview row; nullptr for the year-start row
    QPushButton* m_cmdAccept;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
};
