#pragma once

#include <QHash>
#include <QPointer>
#include <QString>
#include "ui/WindowBase.h"
#include "ui/DialogParts.h"

#include <functional>

class QAction;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QMenu;
class QMenuBar;
class QPlainTextEdit;
class QPushButton;
class QRadioButton;
class QTabWidget;
class QTableWidget;
class QWindow;
class ScheduleJob;
class clsSchedule;
namespace JobFieldMap {
struct Fields;
}

// The job editor: one job of the schedule with its file, first run and repeat, run state,
// destination with its fields, export format, no-records rule and notices. Modeless, one
// instance. It keeps the report id of its job and finds the job by it before every read and
// write, so ticks and runs that move the schedule's current job never make it edit another.
class frmSchedule : public QxWidget
{
    Q_OBJECT

public:
    static constexpr auto kSettingsSection = "frmSchedule";
    static constexpr int kOutputTabs = 8;
    enum Tab { TabEmail, TabMessage, TabDisk, TabPrinter, TabMultirun, TabOptions, TabNotify, TabEachRun };

    // The windows the editor opens that live elsewhere. A command whose opener is not set stays
    // disabled.
    struct Links
    {
        std::function<void(const QString& reportId)> openMultiRun;   // the multi-run editor on the job
        std::function<void(const QString& reportId)> openParameters; // the parameter editor's tables
        std::function<void(const QString& reportId, const QString& reportFile)> openTableMap;
        std::function<void(const QString& calendarFile)> openCalendarList; // list editor, date-times
    };
    static void setLinks(Links links);

    // Opens the editor on the job with this report id (shown, raised and loaded). When it is open
    // on another job it first asks whether to save that one's changes into that job; open on the
    // same job it keeps what the user typed, as Form_Activate does.
    static frmSchedule& open(const QString& reportId);
    static frmSchedule* current();

    explicit frmSchedule(QWidget* parent = nullptr);
    ~frmSchedule() override;

    // The window became active again from another window of the program: when its job was
    // changed meanwhile it is reloaded, unless the user typed into the window; then the user
    // is asked whether to load it.
    void Form_Activate();

    // Commands, as the buttons and menus run them.
    void cmdSave_Click();
    void cmdApply_Click();
    void cmdNow_Click();
    // The menu's Run shares its letter with the Report menu: it asks first, as the main window's
    // Run Report Now does, so Alt+R meant for the menu never runs a job.
    void mnuRunNow_Click();
    void navigate(int step); // first (-2), prior (-1), next (+1), last (+2)

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // The openers every editor shares, and the schedule it edits.
    static Links& links();
    static clsSchedule& schedule();

    void buildWindow();
    void buildMenus(QMenuBar* bar);
    QWidget* buildTopArea();
    QWidget* buildOutputTabs();
    void connectControls();
    void updateLinkedCommands();

    void FillLists();
    void ResetEditor();
    void SetTimeLists(int hour, int minute);
    bool SaveSchedule();
    void SetDestination(const QString& code);
    void HideOutputTabs();
    void ShowOutputOptions();
    void ShowCollections();
    QString FirstRunText() const;
    void BrowseOutputFile();
    void browseAttachment(QPlainTextEdit* box);
    void selectCalendarFile();
    void editCalendar();
    void openHelp();
    void runStateChanged();
    void formatChanged();
    void refreshPreview();
    void whenChanged();
    void handOver();
    void focusWindowChanged(QWindow* window);
    bool ownJobExists() const;
    // The stored fields of the editor's job (empty when it is gone), and the same without the
    // fields a run changes.
    QStringList storedFields() const;
    static QStringList withoutRunState(QStringList fields);
    // Notes what the window shows and what the store holds, as loaded or saved.
    void takeShownState();
    // Loads the stored job into every control the user did not change since the last load or
    // save; the controls the user changed keep what they show.
    void showStoredUnderEdits();
    // Writes into the editor's job only the fields the window changed since it loaded or saved
    // the job: a field changed meanwhile elsewhere keeps that change unless it was changed here.
    void saveChangedFields(const JobFieldMap::Fields& fields);

    // The editor's job by its report id; ownJobExists() says whether it is still there.
    ScheduleJob ownJob() const;
    // Loads the job with this report id into the window and makes it the editor's job.
    void showJob(const QString& reportId);

    // A list whose stored value selected no item of its own keeps that value until the user
    // picks an item.
    struct KeptValue
    {
        bool keep = false;
        QString value;
    };
    void showChoice(QComboBox* box, const QStringList& items, const QString& stored, int emptyIndex,
                    KeptValue* kept);
    static QString savedChoice(const QComboBox* box, const KeptValue& kept);
    void showText(QPlainTextEdit* box, const QString& stored);
    QString savedText(const QPlainTextEdit* box) const;

    // Top.
    QLineEdit* m_txtReportName;
    QLineEdit* m_txtReportFile;
    QLabel* m_lblView8;
    QComboBox* m_cmbDest;
    QComboBox* m_cmbFormat;
    QPlainTextEdit* m_txtDesc;
    // Navigation.
    QGroupBox* m_frSchedule;
    QPushButton* m_cmdScheduleFirst;
    QPushButton* m_cmdSchedulePrior;
    QPushButton* m_cmdScheduleNext;
    QPushButton* m_cmdScheduleLast;
    // Processing.
    QGroupBox* m_frRun;
    QRadioButton* m_optRun[3];
    QPushButton* m_cmdNow;
    // When.
    QGroupBox* m_frWhen;
    QDateEdit* m_dtDay;
    QComboBox* m_cmbHour;
    QComboBox* m_cmbMin;
    QLineEdit* m_txtEvery;
    QComboBox* m_cmbWhen;
    QLabel* m_lDayMessage;
    QTableWidget* m_fgCollection;
    // Output tabs.
    QTabWidget* m_tbOutput;
    QLineEdit* m_txtMail;
    QLineEdit* m_txtMailCC;
    QLineEdit* m_txtMailBCC;
    QLineEdit* m_txtMailFrom;
    QPlainTextEdit* m_txtAttachFiles;
    QPushButton* m_cmdBrowseAttach;
    QLineEdit* m_txtMailSubject;
    QPlainTextEdit* m_txtMailMessage;
    QLineEdit* m_txtOutput;
    QPushButton* m_cmdBrowse;
    QComboBox* m_cmbPrinter;
    QComboBox* m_cmbOrient;
    QLineEdit* m_txtPRCopies;
    QLineEdit* m_txtMRFile;
    QPushButton* m_cmdEditMulti;
    QPlainTextEdit* m_txtAttachfilesMR;
    QPushButton* m_cmdBrowseAttachMR;
    QComboBox* m_cmbNoRecs;
    QGroupBox* m_frEmail;
    QRadioButton* m_optBody;
    QRadioButton* m_optAttach;
    QGroupBox* m_frHTML;
    QRadioButton* m_optOnePage;
    QRadioButton* m_optSepPage;
    QCheckBox* m_chkDateStamp;
    QCheckBox* m_chkRetain;
    QComboBox* m_cmbNotifyTo;
    QPlainTextEdit* m_txtNotifyMsg;
    QComboBox* m_cmbErrorTo;
    QPlainTextEdit* m_txtErrorMsg;
    QComboBox* m_cmbMultiSuccessTo;
    QPlainTextEdit* m_txtMultiSuccessMsg;
    QComboBox* m_cmbMultiErrorTo;
    QPlainTextEdit* m_txtMultiErrorMsg;
    // Buttons and menus.
    QPushButton* m_cmdSave;
    QPushButton* m_cmdApply;
    QPushButton* m_cmdExit;
    QAction* m_mnuMultiRun = nullptr;
    QAction* m_mnuPList = nullptr;
    QAction* m_mnuTableMapping = nullptr;
    QAction* m_mnuCalEdit = nullptr;

    QString m_reportId; // the job being edited
    QString m_sDest = QStringLiteral("D");
    bool m_bLoading = false;
    bool m_whenTouched = false; // the user changed the run state, date, hour or minute
    KeptValue m_keptFrequency;
    KeptValue m_keptFormat;
    KeptValue m_keptNoRecs;
    KeptValue m_keptOrient;
    KeptValue m_keptPrinter;
    KeptValue m_keptDest;                    // a stored code the list does not name, shown as "Disk File"
    DialogParts::ShownValues m_shownChecked; // what the save's checks read, as last loaded or saved
    DialogParts::ShownValues m_shownOptions; // the option boxes, written only when changed
    DialogParts::ShownValues m_shownAll;     // every control, as last loaded or saved
    QStringList m_shownFields;               // the job's stored fields, as last loaded, saved or asked about
    QStringList m_savedFields;               // the job's stored fields, as last loaded or saved
    bool m_locationStoredEmpty = false;      // the job runs to the default output path
    QPointer<QWindow> m_lastFocus;
    QHash<const QPlainTextEdit*, QString> m_storedTexts;
};
