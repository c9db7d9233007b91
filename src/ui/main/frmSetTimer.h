#pragma once

#include "core/QxDate.h"

#include "ui/WindowBase.h"
#include "ui/DialogParts.h"

class QCheckBox;
class QComboBox;
class QDateEdit;
class QPushButton;

// "Set Schedule Timer": an optional time at which the scheduler starts and one at which it
// stops, kept in the schedule file and acted on by the scheduler's tick.
class frmSetTimer : public QxDialog
{
    Q_OBJECT

public:
    explicit frmSetTimer(QWidget* parent = nullptr);
    ~frmSetTimer() override;

    static frmSetTimer& showWindow();

    // The stored form of a time: "14-Dec-2026 9:5:00" (hour and minute without leading zeros).
    static QString timeText(const QxDate& when);

    void chkSetStart_Click();
    void chkSetStop_Click();
    void cmdSave_Click();

private:
    struct TimeControls
    {
        QCheckBox* set;
        QDateEdit* day;
        QComboBox* hour;
        QComboBox* minute;
    };
    void Form_Load();
    void load(const TimeControls& c, const QString& stored, const QxDate& when);
    void showTimes();
    // Whether the user changed the set box, day, hour or minute of that time.
    bool changed(const TimeControls& c) const;

    TimeControls m_start;
    TimeControls m_stop;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    DialogParts::ShownValues m_shown;
};
