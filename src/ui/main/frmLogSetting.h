#pragma once

#include "ui/WindowBase.h"
#include "ui/DialogParts.h"

class QComboBox;
class QDateEdit;
class QLineEdit;
class QPushButton;

// "Log File Settings": the run log's retention days, next check date, check interval and the
// period of the log status page. Save stores them, saves and reloads the log, and stays open.
class frmLogSetting : public QxDialog
{
    Q_OBJECT

public:
    static constexpr int64_t kLongestRetention = 2147483647;

    explicit frmLogSetting(QWidget* parent = nullptr);
    ~frmLogSetting() override;

    // Shows the one dialog; an open one comes to the front without reading the settings again.
    static frmLogSetting& showWindow();

    void cmdSave_Click();

    // The web-log entries and the values stored for them.
    static QStringList webLogEntries(); // "Today", "This week", "Last 7 days"
    static QStringList webLogValues();  // "Today", "This Week", "Last 7 Days"

private:
    void Form_Load();
    void FillLists();

    QLineEdit* m_txtRetain;
    QDateEdit* m_dtDelete;
    QComboBox* m_cmbReview;
    QComboBox* m_cmbWebLog;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    DialogParts::ShownValues m_shown;
};
