#pragma once

#include "ui/WindowBase.h"

#include <QString>

#include <array>
#include <functional>

class QAction;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTreeWidget;
class QTreeWidgetItem;

// "Database Connection Information": the stored database logons, grouped by driver in a tree,
// one record at a time in six fields, saved whole to the connection file (readable by its owner
// only) whenever a record or an option is saved. Works on the shared connection store.
class frmConnect : public QxMainWindow
{
    Q_OBJECT

public:
    enum Field { kDriver = 0, kServer, kDatabase, kUser, kPassword, kConfirm, kFieldCount };

    explicit frmConnect(QWidget* parent = nullptr);

    // Every way of showing the editor: the access password first (ConnectionAccess); an editor
    // already open is only brought to the front. nullptr when access was refused.
    // accessGranted: the calling command passed the access password itself a moment ago.
    static frmConnect* open(QWidget* parent = nullptr, bool accessGranted = false);
    // The about box of the Help menu; the main window installs it.
    static void setAboutOpener(std::function<void()> opener);

    // The commands.
    void cmdSave_Click();
    void cmdCancel_Click();
    void cmdFirst_Click();
    void cmdPrevious_Click();
    void cmdNext_Click();
    void cmdLast_Click();
    void mnuOpen_Click();
    void mnuSave_Click();
    void mnuSaveAs_Click();
    void mnuInsertNewEntry_Click();
    void mnuDeleteEntry_Click();
    void mnuCaseSensitive_Click();
    void mnuRetainUser_Click();
    void mnuHelpFile_Click();
    void mnuKnowledgebase_Click();
    void AddEntriesFromReport(const QString& reportFile);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void buildMenus();
    QString FitText(const QString& text, const QWidget* box, int width) const;
    void showConnectFile();
    void FillTree();
    void ShowRecord(int record);
    bool SaveRecord();
    bool ConfirmSaveChanges();
    void showDatabase();
    void onFieldChanged(int index);
    void onTreeClicked(QTreeWidgetItem* item);
    void selectRecordNode(int record);
    void setRecordCommandsEnabled(bool enabled);
    void useConnectFile(const QString& path);

    static inline std::function<void()> s_openAbout;

    int m_current = 0;
    bool m_changed = false;
    bool m_filling = false;
    QString m_database; // the database field's full value
    QLineEdit* m_txtConfigurationFile;
    QTreeWidget* m_tvRecords;
    QGroupBox* m_fraConnectionInfo;
    QLabel* m_lblNoRecordsWarning;
    std::array<QLineEdit*, kFieldCount> m_txtField{};
    QPushButton* m_cmdSave;
    QPushButton* m_cmdCancel;
    QPushButton* m_cmdFirst;
    QPushButton* m_cmdPrevious;
    QPushButton* m_cmdNext;
    QPushButton* m_cmdLast;
    QLabel* m_lblRecordPosition;
    QAction* m_mnuSave = nullptr;
    QAction* m_mnuSaveAs = nullptr;
    QAction* m_mnuDeleteEntry = nullptr;
    QAction* m_mnuCaseSensitive = nullptr;
    QAction* m_mnuRetainUser = nullptr;
};
