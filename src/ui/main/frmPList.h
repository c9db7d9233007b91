#pragma once

#include "engine/ParameterTable.h"
#include "engine/ParameterValueList.h"

#include "ui/WindowBase.h"

#include <array>

class QComboBox;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QRadioButton;
class QTableWidget;
class QToolButton;
class Report;

// "Parameters": the stored parameter values of one report job, or of a report collection (the
// union of its members' parameters). The grid lists the report's parameters; the frame shows
// the value editor of the selected one, with what a run gives the report: the job's own value,
// or the report's default, marked so, when the job holds none. A value is rewritten only when
// its editor was changed, so opening and saving never changes what a run uses. Save writes every
// changed row into the schedule under the report id the window was loaded with.
class frmPList : public QxDialog
{
    Q_OBJECT

public:
    static constexpr int kNameColumnTwips = 2100;

    explicit frmPList(QWidget* parent = nullptr);
    ~frmPList() override;

    // Shows the window (one instance) and loads the job with that report id into it. When the
    // window holds values the user changed, it first asks whether to save them into its job; a
    // save that fails keeps the window on its job with the values.
    static frmPList& openJob(const QString& reportId);

    // Loads the job with that report id, replacing everything the window held.
    void LoadTables(const QString& reportId);

    void cmdSave_Click();
    void cmbDynDate_Click();
    void udMulti_DownClick();
    void udMulti_UpClick();
    void lPlus_Click();
    void lDel_Click();

protected:
    // Exit, Esc and the close box ask about values the user changed, as opening another job does.
    void closeEvent(QCloseEvent* event) override;
    void reject() override;

private:
    // Writes the changed values into the window's job and saves the schedule file; false when
    // nothing could be saved (the values stay).
    bool saveValues();
    // Whether the window holds a value the user changed and has not saved.
    bool holdsChanges();
    // Asks whether to save the changed values before they are left; false when a wanted save
    // failed, so the values must stay.
    bool leaveChanges();
    void loadReport(const QString& file);
    void loadCollection();
    void readFields(Report& report);
    void loadSavedValues();
    void loadMultiRunParameter();
    void selectParameterRow(int row);
    void hideValueEditors();
    // Shows the value text in the editor of the current row's type; with noValue, an editor that
    // always holds a value (a date, an option pair) shows none.
    void showValueEditor(const QString& value, bool noValue = false);
    void showValueListPosition();
    void buildParameterValue();
    bool rowIsControlled(int row) const;
    void onCurrentCellChanged(int row, int column, int previousRow, int previousColumn);
    void markEdited();
    void paintRow(int row, const QColor& colour);

    QTableWidget* m_fgPList;
    QGroupBox* m_frPlist;
    QLineEdit* m_txtPList;
    QDateEdit* m_dtpPlist;
    QComboBox* m_cmbDynDate;
    QLineEdit* m_txtAdjDate;
    QComboBox* m_cmbHour;
    QComboBox* m_cmbMin;
    std::array<QRadioButton*, 2> m_OptPList;
    QLabel* m_txtFrame;
    QLabel* m_lStatus;
    std::array<QLabel*, 3> m_lRun;
    QLabel* m_lPos;
    QWidget* m_udMulti;
    QToolButton* m_udMultiDown;
    QToolButton* m_udMultiUp;
    QToolButton* m_lPlus;
    QToolButton* m_lDel;
    QPushButton* m_cmdSave;
    QPushButton* m_cmdExit;

    QString m_reportId;
    ParameterTable m_table;
    QString m_key;
    int m_row = -1;              // the row whose value the editors show
    ParameterValueList m_values; // that row's values, when it takes several
    bool m_edited = false;       // the user changed the value shown
    bool m_showing = false;      // the window itself is filling the editors
};
