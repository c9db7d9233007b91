#pragma once

#include "engine/LogonList.h"
#include "ui/WindowBase.h"
#include "ui/editors/ViewerGeometry.h"

#include <QPointer>
#include <QString>
#include <QWidget>

#include <memory>

class Report;
class ReportApplication;
class ReportView;
class frmAlert10;

// The interactive report viewer: one report per window, read live through the stored logons,
// its triggered alerts listed in an alert list of its own. Several may be open at once.
class frmCrystal : public QxWidget
{
    Q_OBJECT

public:
    // Opens a report file in a new viewer: shows it, loads the report and views it. The
    // result is null once the window has closed (it may close while the report is read).
    static QPointer<frmCrystal> open(const QString& reportFile);

    explicit frmCrystal(QWidget* parent = nullptr);
    ~frmCrystal() override;

    QString ViewerError; // what stopped LoadTCReport; empty: the report may be shown

    void LoadTCReport(const QString& reportFile);
    QString ReportCaption() const;
    void ViewReport();
    // Narrows the report to the base selection and the alert's condition, or puts the base
    // selection back for an empty condition; then reads the report again.
    void SetAlertSelection(const QString& condition, const QString& alertName);
    // Waits, serving events, until the view completes, fails or is cancelled, the window
    // closes, or the wait limit ([Viewer] WaitSeconds, default 300) passes. True when the
    // view ended and the window is still open.
    bool WaitForFinish();

signals:
    void closing();

protected:
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void ShowTriggeredAlerts();
    void rememberGeometry();
    int windowStateCode() const;

    std::unique_ptr<ReportApplication> m_application;
    std::unique_ptr<Report> m_report;
    QString m_reportFile;
    QString m_baseFormula;
    QString m_alertCaption;
    QPointer<frmAlert10> m_alertList;
    LogonList m_logons;
    ViewerGeometry m_geometry;
    ReportView* m_view;
    int m_waits = 0; // waits in progress, nested ones included
    bool m_closing = false;
};
