#pragma once

#include "engine/MultiRunRules.h"
#include "store/clsViewer.h"

#include "ui/WindowBase.h"
#include <QList>
#include <QString>

#include <array>

class GridEditing;
class QAction;
class QComboBox;
class QLabel;
class QLineEdit;
class QMenuBar;
class QPushButton;
class QTableWidget;

// "Multi-Run": the multi-run definition file of one job, one grid row per line. The window keeps
// the report id of its job: Save checks the rows, rewrites the file and stores its path in that
// job only. Rows change only in the grid until Save; the window's place and column widths are
// kept in "MultiForm.XML".
class frmMulti : public QxDialog
{
    Q_OBJECT

public:
    explicit frmMulti(QWidget* parent = nullptr);
    ~frmMulti() override;

    // Shows the window for the job with that report id. A window already open comes to the
    // front with its rows and its own job.
    static frmMulti& openJob(const QString& reportId);

    // Loads the job with that report id.
    void LoadForm(const QString& reportId);
    // Rebuilds the parameter list from the report and the rows from the definition file.
    void LoadMultiRun();

    QStringList parameterItems() const;
    // Columns 0 to 4 of every row under the heading.
    QList<MultiRunRules::GridRow> rows() const;

    void mnuSave_Click();
    void mnuSaveAs_Click();
    void cmdBrowse_Click();
    void mnuNewValue_Click();
    void mnuNewComment_Click();
    void mnuCopyValue_Click();
    void mnuDelValue_Click();
    void SortRows(int column);
    void mnuTableMap_Click();
    void mnuHelp_Click();
    void cmbParameter_Click();
    void cmbFormat_Click();
    void fgMulti_Click(int row, int column);

protected:
    void closeEvent(QCloseEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Esc closes an open picker or sub-grid first; only with none open does it close the window.
    void reject() override;

private:
    void buildMenus();
    void placeFromLayout();
    void SaveLayout();
    void setHeadings();
    void setColumnWidths();
    // At the first start, widens the columns to their headings and values.
    void fitColumns();
    // A comment row's text spans the cells before its subject; a value row spans nothing.
    void spanComment(int row);
    void setRows(const QList<MultiRunRules::GridRow>& rows);
    void appendRow(const MultiRunRules::GridRow& row);
    void setParameterItems(const QStringList& items, int selected);
    void closeEditors();
    void showPicker(int column, const QStringList& items, int selected);
    void pickerChosen(int index);
    void pickerTyped(const QString& text);
    void openAllList(int row);
    void allValueTyped(const QString& text);
    void destinationBrowse(int row);
    bool saveRows();
    // What Save would write: the parameter and every row.
    QStringList editedState() const;
    bool writeDefinition(const QString& path, const QString& parameter,
                         const QList<MultiRunRules::GridRow>& grid);
    QString cell(int row, int column) const;
    void setCell(int row, int column, const QString& text);
    // The width a box needs to show each of its entries whole beside its arrow, as the style
    // draws it.
    static int widthForEntries(const QComboBox* box);

    QMenuBar* m_menuBar;
    std::array<QLabel*, 7> m_lRun;
    QPushButton* m_cmdBrowse;
    QComboBox* m_cmbParameter;
    QComboBox* m_cmbOutput;
    QComboBox* m_cmbFormat;
    QPushButton* m_cmdNewValue;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;
    QTableWidget* m_fgMulti;
    QTableWidget* m_fgList;
    QComboBox* m_cmbMulti;
    QLineEdit* m_txtEdit;
    QLineEdit* m_txtMEdit;
    QAction* m_mnuTableMap = nullptr;
    GridEditing* m_edit;
    GridEditing* m_listEdit;

    QString m_reportId;
    QString m_sControlFile;
    QString m_unreadFile; // a definition file that exists but was not read: never overwritten
    // The definition file as read, so a save without an edit leaves its bytes alone.
    QString m_loadedFile;
    QString m_loadedParameter;
    QList<MultiRunRules::GridRow> m_loadedRows;
    QStringList m_fileParameters; // the different parameters its value lines set
    int m_iPickCol = 0;
    int m_pickRow = -1;
    int m_iAllRow = -1;
    clsViewer m_oLayout;
    bool m_layoutStored = false; // "MultiForm.XML" was there when the window loaded
    QStringList m_savedState;    // editedState() as loaded or last saved
};
