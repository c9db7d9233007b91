#pragma once

#include "engine/TableMaps.h"
#include "ui/WindowBase.h"

class GridEditing;
class QLineEdit;
class QTableWidget;

// "Table Mapping": every row of the program's table map in one grid edited in place, with the
// tables of the job's report added on request; the map changes only when the grid is saved.
class frmTableMap : public QxMainWindow
{
    Q_OBJECT

public:
    static constexpr int kColumns = 3;

    explicit frmTableMap(QWidget* parent = nullptr);
    ~frmTableMap() override;

    // Shows the one window (filled from the map when it is created) and hands it the job it
    // was opened for; an open window keeps its grid and only takes the new job.
    static frmTableMap& showWindow(const QString& reportId, const QString& reportFile);

    QString sRptID;   // the job whose report Examine Report reads
    QString sRptFile; // that job's report file, used when the job is no longer in the schedule

    void mnuSave_Click();
    void mnuInsertMap_Click();
    void mnuDelMap_Click();
    void mnuExamine_Click();

private:
    void buildMenus();
    void FillGrid();
    void appendRow(const QString& reportId, const QString& original, const QString& replacement);

    QTableWidget* m_fgTables;
    QLineEdit* m_txtEdit;
    GridEditing* m_editing;
    QList<TableMaps::Row> m_loadedRows; // the shared map as the grid was filled from it
};
