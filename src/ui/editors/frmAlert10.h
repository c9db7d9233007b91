#pragma once

#include <QPointer>
#include <QStringList>
#include "ui/WindowBase.h"

class QComboBox;
class QLabel;
class QPushButton;
class frmCrystal;

// The triggered alerts of one viewed report. View narrows the viewer that made the list to the
// chosen alert's records; Close (or closing the list any other way) puts the report back.
// Each viewer makes its own list and the two know each other directly.
class frmAlert10 : public QxWidget
{
    Q_OBJECT

public:
    explicit frmAlert10(frmCrystal* viewer, QWidget* parent = nullptr);

    QString sReportFile; // the viewer's report file
    QString ParentForm;  // the viewer's caption when it made the list

    void ClearAlerts();
    // Adds an alert at the end of the list; the first one added is selected.
    void LoadAlert(const QString& name, const QString& condition);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    // Applies the alert at that index of the list to the viewer, or restores the viewer's own
    // selection for -1.
    void ApplyAlert(int index);

    QPointer<frmCrystal> m_viewer;
    QStringList m_conditions; // one per listed alert, in list order
    bool m_restored = false;

    QLabel* m_label;
    QComboBox* m_alerts;
    QPushButton* m_view;
    QPushButton* m_close;
};
