#pragma once

#include "engine/Heartbeat.h"
#include "engine/MainWindowLink.h"

#include "ui/WindowBase.h"

#include <array>
#include <memory>

class QAction;
class QMenu;
class QTableWidget;
class QTimer;

// The main window: the schedule grid fgView, the scheduler's 6-second Timer and the menu tree
// with every command on the schedule. Its layout is kept in Form.XML. The core reaches it
// through MainWindowLink.
//
// Commands work on the job of the grid's current row, found by the exact report id in column 0.
// While a job run is in progress, commands that change or delete jobs refuse and say so.
class frmMain : public QxMainWindow, public MainWindowLink
{
    Q_OBJECT

public:
    static constexpr int kGridColumns = 6;
    static constexpr int kIdColumnTwips = 600;
    static constexpr int kSortKeys = 6;
    static constexpr int kWindowEntries = 6;
    static constexpr int kUnlistedDays = 800; // rows without a date sort after this many days
    static constexpr int kRowPadding = 6;     // pixels above and below a row's text
    static constexpr auto kDesignCaption = "QuilvexMANAGER - Zedodav Izedez Azevide";

    explicit frmMain(QWidget* parent = nullptr);
    ~frmMain() override;

    // The load: layout, sort key, the previously-active question, caption and grid. Runs once.
    void Form_Load();
    // Shows the window in the stored state (normal at the stored place, maximised, minimised).
    void showInStoredState();

    // MainWindowLink.
    void ViewTable() override;
    void SetSchedule(int32_t colour, int16_t row) override;
    void RefreshRow(int16_t row) override;
    void DisplayCaption() override;
    QxDate NextEvent() const override { return m_nextEvent; }
    QxDate NextWebUpdate() const override { return m_nextWebUpdate; }
    void setNextWebUpdate(const QxDate& when) override { m_nextWebUpdate = when; }
    void setCaption(const QString& caption) override;
    int32_t gridRows() const override;
    int32_t gridRow() const override;
    void setGridRow(int32_t row) override;
    int32_t gridCol() const override;
    void setGridCol(int32_t col) override;
    QString gridText(int32_t row, int32_t col) const override;
    void setPoSendMail(std::shared_ptr<clsSendMail> client) override { m_poSendMail = std::move(client); }
    void setMailJobReader(std::shared_ptr<clsSMTP> reader) override { m_mailJobReader = std::move(reader); }

    // Menu commands and grid operations.
    void mnuStartSchedule_Click();
    void mnuStopSchedule_Click();
    void mnuExit_Click();
    void mnuSaveSchedule_Click();
    void mnuAutoRun_Click();
    void mnuEncryptDB_Click();
    void mnuConnection_Click();
    void mnuTableMapping_Click();
    void mnuNewReport_Click();
    void mnuNewFolder_Click();
    void mnuDuplicate_Click();
    void ModifyScheduleItem(); // Edit Schedule Item and the grid's double-click
    void mnuPList_Click();
    void mnuMultiRun_Click();
    void mnuDeleteReport_Click();
    void mnuAdvance_Click();
    void mnuViewSMTP_Click();
    void mnuBrowse_Click();
    void OpenFileByType(const QString& file);
    void mnuNewPack_Click();
    void mnuEditPack_Click();
    void mnuRunNow_Click();
    void mnuTestConnection_Click();
    void mnuHelpFile_Click();
    void mnuKnowledge_Click();
    void mnuSendXML_Click();
    void mnuSendConnectDB_Click();
    // The access password of the connection editor; true when none is set or it was entered.
    bool AccessPasswordGate();

    // Openers of the windows the commands show.
    void openJobEditor(const QString& reportId);
    void openParameterEditor(const QString& reportId);
    void openMultiRunEditor(const QString& reportId);
    void openTableMapping(const QString& reportId, const QString& reportFile);
    void openAdvanceDialog();
    void openCollectionEditor(const QString& reportId);
    void openNewList();
    void openEditList();
    void openConnectionEditor();
    void openReportViewer(const QString& reportFile);
    void openBackupSettings();
    void openBusinessCalendar();
    void openDynamicDates();
    void openExportFormat();
    void openLogSettings();
    void openOutputSettings();
    void openFindAndReplace();
    void openLogViewer();
    void openScheduleTimer();
    void openDomainShortcuts();
    void openSmtpSettings();
    void openHelpMessage();
    void openAbout();

    // The program's other open windows, in the order they were opened.
    QList<QWidget*> otherWindows() const;
    void Timer_Timer();
    void SortGrid(int16_t key);
    void StoreSortOrder();
    void SelectCurrentItem();
    void SaveViewerSettings();
    void RefreshWindowMenu();

    Heartbeat& heartbeat() { return m_heartbeat; }
    int16_t iRefreshRow = 0;
    bool bResumeOnActivate = false;
    QString sFilename; // the working file of View Report Now

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildMenus();
    // Enables the Schedule menu's "Start Schedule" and "Stop Schedule" items.
    void setScheduleMenus(bool startEnabled, bool stopEnabled);
    QAction* addCommand(QMenu* menu, const char* objectName, const QString& caption,
                        void (frmMain::*command)() = nullptr);
    // Lets the windows open one another (the job editor its helpers, the editors the job editor).
    void linkWindows();
    bool hasJobRow() const { return gridRows() > 1; }
    bool hasCurrentJobRow() const { return gridRow() >= 1; }
    QString currentRowId() const { return hasCurrentJobRow() ? gridText(gridRow(), 0) : QString(); }
    int32_t gridRowOf(const QString& reportId) const;
    bool refuseWhileRunning(const QString& title);
    void pauseSchedule();
    void keepScheduleChoice();
    void stopSchedule();
    void showLastRow(bool toTop);
    void sendSupportMail(const QString& title, const QString& doneText, const QString& subject,
                         const QString& message, const QStringList& attachments);
    void writeRow(int row);       // table row from the store's current job
    void rewriteRow(int16_t row); // RefreshRow without working out the next event
    void fgView_CurrentCellChanged(int row, int col, int previousRow, int previousCol);
    void paintCell(int row, int col, const QColor& colour);
    QString sortText(int row) const;
    void updateSortChecks();
    void applyLayout();

    QTableWidget* m_fgView;
    QTimer* m_timer;
    QAction* m_mnuStartSchedule;
    QAction* m_mnuStopSchedule;
    QAction* m_mnuExit;
    QAction* m_mnuAutoRun;
    QAction* m_mnuEncryptDB;
    QAction* m_mnuModifyReport;
    std::array<QAction*, kSortKeys> m_mnuSort{};
    std::array<QAction*, kWindowEntries> m_mnuWin{};
    Heartbeat m_heartbeat;
    QxDate m_nextEvent;
    QxDate m_nextWebUpdate;
    std::shared_ptr<clsSendMail> m_poSendMail;
    std::shared_ptr<clsSMTP> m_mailJobReader;
    int16_t m_iRpt = -1;
    int16_t m_iSortKey = 0;
    bool m_bPainting = false;
    bool m_loaded = false;
    int m_tickDepth = 0;
    bool m_echoCaption = false;
};

namespace basQXMgr {
// Loads the main window (once) and shows it, modeless and without an owner.
frmMain& ShowMainForm();
} // namespace basQXMgr
