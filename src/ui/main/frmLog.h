#pragma once

#include "ui/WindowBase.h"

#include <array>
#include <cstdint>
#include <functional>

class FrozenColumnTable;
class clsLog;
class LogListModel;
class QAction;

// "View Log": the run log in a grid, filtered by report or by start date, with its export to
// QuilvexLog.csv, Clear, Refresh, Save and the log settings. One instance, opened by showWindow().
class frmLog : public QxMainWindow
{
    Q_OBJECT

public:
    static constexpr int kColumns = 5;
    static inline const QString kSection = QStringLiteral("LogForm");

    explicit frmLog(QWidget* parent = nullptr);
    ~frmLog() override;

    // Shows the one viewer, creating and filling it when it is not open; an open viewer only
    // comes to the front, its list as it was.
    static frmLog& showWindow();
    // Reads the run-log file afresh into the shared store. A file that cannot be read, or that
    // reads only in part, is said in a message (naming the copy kept of it) and never taken for
    // an empty log; no failure of the reader leaves the caller. True when it read whole.
    static bool reloadLogFile();
    // The job Filter > Current Report lists: the main window's selected one, read when the filter
    // is applied. Unset (no main window): none, so the entries without a report id are listed.
    static void setSelectedJob(std::function<QString()> selectedJob);

    // Makes the number the current filter (stored as "LogForm" "Filter"), checks its menu item
    // and refills the grid.
    void ViewLog(int16_t filter);

    void mnuFileClear_Click();
    void mnuFileExport_Click();
    void mnuFileSettings_Click();
    void mnuSave_Click();
    void mnuRefresh_Click();
    void sortByStart(bool ascending);

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    void Form_Load();
    clsLog& readLog(); // the run log with its records read
    void storeWindowState();
    void storePlaceAndState();

    LogListModel* m_rows;
    FrozenColumnTable* m_fgView;
    std::array<QAction*, 6> m_mnuFilter{};
    int16_t m_filter = 0;
    int m_sortOrder = 0;    // 0 log order, 1 ascending start, 2 descending start
    bool m_damaged = false; // the last read of the file was not whole, and the user was told
};
