#pragma once

#include "ui/WindowBase.h"
#include <QString>

#include <functional>

class QAction;
class QLabel;
class QLineEdit;
class QTableWidget;

// "Report Collection": one collection entry of the schedule (its name, its "Field Value" text and
// its ordered members). The window keeps the collection's report id; every command finds the
// collection and its members again by that id.
class frmPack : public QxMainWindow
{
    Q_OBJECT

public:
    enum Column { kStepColumn = 0, kIdColumn, kNameColumn, kFileColumn, kRowColumn, kColumnCount };

    explicit frmPack(QWidget* parent = nullptr);

    // Main window, Edit Collection (and New Collection after it made the entry): shows the
    // collection with that report id.
    static frmPack& openCollection(const QString& reportId);
    // After the picker added members: the editor showing that collection reloads its member list
    // (typed texts stay); otherwise the editor opens on the collection.
    static void showMembers(const QString& collectionId);
    // Set Schedule and Set Destination open the job editor on a job by its report id; the main
    // window installs the opener.
    static void setJobEditorOpener(std::function<void(const QString& reportId)> opener);

    // Shows the job with this report id as the collection (none when empty or gone).
    void loadCollection(const QString& reportId);

    void mnuNewCollection_Click();
    void mnuSaveCollection_Click();
    void mnuScheduleCollection_Click();
    void mnuExit_Click();
    void mnuAddReport_Click();
    void mnuRemove_Click();
    void mnuMoveUp_Click();
    void mnuMoveDown_Click();
    void mnuSetDest_Click();
    void mnuHelp_Click();

private:
    void buildMenus();
    void LoadMembers();
    bool SaveCollection();
    void moveMember(int by);
    int currentStep() const; // the selected member's step, -1 when none
    void onCurrentCellChanged(int row, int column, int previousRow, int previousColumn);

    static inline std::function<void(const QString&)> s_openJobEditor;

    QString m_collectionId;
    QLineEdit* m_txtPack;
    QLineEdit* m_txtField;
    QLabel* m_lPackID;
    QTableWidget* m_fgTable;
};
