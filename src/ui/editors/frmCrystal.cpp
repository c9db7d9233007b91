#include "ui/editors/frmCrystal.h"

#include "engine/Connect9.h"
#include "platform/MessageService.h"
#include "platform/report/PrintingStatus.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/SettingKeys.h"
#include "ui/editors/ReportView.h"
#include "ui/editors/frmAlert10.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <QVBoxLayout>

namespace {

const QString kDesignCaption = QStringLiteral("Crystal Report");
const QString kViewerSection = QLatin1String(SettingKeys::kViewer);
constexpr int kDefaultWaitSeconds = 300;
constexpr int kMaxWaitSeconds = 24 * 60 * 60; // a day; more would overflow in milliseconds

bool isFinished(int progress)
{
    return progress == PrintingStatus::Completed || progress == PrintingStatus::Failed ||
           progress == PrintingStatus::Cancelled;
}

} // namespace

QPointer<frmCrystal> frmCrystal::open(const QString& reportFile)
{
    QPointer<frmCrystal> viewer = new frmCrystal();
    viewer->show();
    viewer->LoadTCReport(reportFile);
    if (viewer)
        viewer->ViewReport();
    return viewer;
}

frmCrystal::frmCrystal(QWidget* parent) : QxWidget(parent, QString(), Qt::Window)
{
    setObjectName(QStringLiteral("frmCrystal"));
    setWindowTitle(kDesignCaption);
    m_view = new ReportView(this);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_view);

    // The remembered place and state; maximised unless the user left it otherwise.
    m_alertCaption.clear();
    m_geometry.load();
    if (m_geometry.state() == ViewerGeometry::Maximised) {
        setWindowState(Qt::WindowMaximized);
    } else {
        // A stored place that does not fit the screens is not taken.
        if (WindowPlace::fits(m_geometry.pixels()))
            setGeometry(m_geometry.pixels());
        else
            setFirstSize(ViewerGeometry::kFirstWidthTwips, ViewerGeometry::kFirstHeightTwips);
        if (m_geometry.state() == ViewerGeometry::Minimised)
            setWindowState(Qt::WindowMinimized);
    }
    ViewerError.clear();
    // The place and size the window took are stored when it goes (or the program ends), in one
    // write of the settings file: opening and viewing wait for no disk.
    connect(qApp, &QCoreApplication::aboutToQuit, this, [this] { m_geometry.save(); });
}

frmCrystal::~frmCrystal()
{
    m_view->setReportSource(nullptr);
    m_geometry.save();
}

void frmCrystal::LoadTCReport(const QString& reportFile)
{
    m_application = std::make_unique<ReportApplication>();
    m_reportFile = reportFile;
    try {
        m_report = m_application->openChosenReport(reportFile);
    } catch (const QxError& error) {
        Messages::show(QStringLiteral("Report Viewer"), QStringLiteral("Error: ") + error.description());
        ViewerError = error.description();
        return;
    }
    m_baseFormula = m_report->recordSelectionFormula();
    setWindowTitle(ReportCaption());

    // This viewer's own logon list: a run in progress keeps its logons.
    m_logons.clear();
    const QString logonError = Connect9::LogonReport(*m_report, QString(), m_logons);
    if (!logonError.isEmpty()) {
        Messages::show(QStringLiteral("DB Connection"), logonError, MessageService::Warning);
        ViewerError = logonError;
        return;
    }
    m_view->setReportSource(m_report.get());
}

QString frmCrystal::ReportCaption() const
{
    if (!m_report)
        return windowTitle();
    const QString title = m_report->title();
    return title.isEmpty() ? CommonFile::GetFileName(m_reportFile) : title;
}

void frmCrystal::ViewReport()
{
    if (!ViewerError.isEmpty() || !m_report)
        return;
    QPointer<frmCrystal> self(this);
    m_view->viewReport();
    if (!WaitForFinish() || !self)
        return;
    if (m_report->alertCount() > 0)
        ShowTriggeredAlerts();
}

bool frmCrystal::WaitForFinish()
{
    if (isFinished(m_view->progress()))
        return !m_closing;
    if (m_closing)
        return false;
    const int limitSeconds = DTReg::GetAppSettingNumber(kViewerSection, QStringLiteral("WaitSeconds"),
                                                        kDefaultWaitSeconds, 1, kMaxWaitSeconds);
    QEventLoop loop;
    QTimer limit;
    limit.setSingleShot(true);
    connect(&limit, &QTimer::timeout, &loop, &QEventLoop::quit);
    connect(m_view, &ReportView::renderFinished, &loop, &QEventLoop::quit);
    connect(this, &frmCrystal::closing, &loop, &QEventLoop::quit);
    limit.start(limitSeconds * 1000);
    ++m_waits;
    loop.exec();
    --m_waits;
    // A window closed during the wait goes only now, when no wait of its own is left.
    if (m_closing) {
        if (m_waits == 0)
            deleteLater();
        return false;
    }
    return isFinished(m_view->progress());
}

void frmCrystal::ShowTriggeredAlerts()
{
    const QList<ReportAlert> alerts = m_report->alerts();
    bool listed = false;
    for (int i = 1; i <= alerts.size(); ++i) {
        if (m_report->alertRecordCount(i) < 1)
            continue;
        if (!listed) {
            listed = true;
            if (!m_alertList) {
                m_alertList = new frmAlert10(this, nullptr);
                m_alertList->setAttribute(Qt::WA_DeleteOnClose);
                m_alertList->show();
            }
            m_alertList->ParentForm = windowTitle();
            m_alertList->ClearAlerts();
            m_alertList->sReportFile = m_reportFile;
            m_alertList->setWindowTitle(QStringLiteral("Alert Triggered in ") + windowTitle());
            if (m_alertCaption.isEmpty())
                m_alertCaption = m_alertList->windowTitle();
        }
        m_alertList->LoadAlert(alerts.at(i - 1).name, alerts.at(i - 1).condition);
    }
    if (listed && m_alertList) {
        m_alertList->show();
        m_alertList->raise();
    }
}

void frmCrystal::SetAlertSelection(const QString& condition, const QString& alertName)
{
    // A viewer that is closing keeps its report as it is: the list closing with it asks for
    // no more reads.
    if (m_closing || !m_report)
        return;
    if (condition.isEmpty()) {
        try {
            m_report->setRecordSelectionFormula(m_baseFormula);
        } catch (const ReportError&) {
            // A report whose own formula does not read fails every read, so no alert of it was
            // ever listed: there is nothing to put back.
        }
        setWindowTitle(ReportCaption());
    } else {
        const QString formula = m_baseFormula.trimmed().isEmpty()
                                    ? condition
                                    : QStringLiteral("(") + m_baseFormula + QStringLiteral(") and (") +
                                          condition + QStringLiteral(")");
        try {
            m_report->setRecordSelectionFormula(formula);
        } catch (const ReportError&) {
            Messages::show(QStringLiteral("Database Connections"),
                           QStringLiteral("Error displaying alert\r\nInvalid Group Selection Formula"));
            return;
        }
        setWindowTitle(ReportCaption() + QStringLiteral(" (Alert= ") + alertName + QStringLiteral(")"));
    }
    m_view->refreshReport();
    WaitForFinish();
}

void frmCrystal::closeEvent(QCloseEvent* event)
{
    if (m_closing) {
        event->accept();
        return;
    }
    m_closing = true;
    // Its own alert list goes first; the restore it would ask for is skipped while closing.
    if (m_alertList)
        m_alertList->close();
    m_view->cancel();
    event->accept();
    emit closing();
    if (m_waits == 0)
        deleteLater();
}

int frmCrystal::windowStateCode() const
{
    if (isMinimized())
        return ViewerGeometry::Minimised;
    if (isMaximized())
        return ViewerGeometry::Maximised;
    return ViewerGeometry::Normal;
}

void frmCrystal::rememberGeometry()
{
    if (m_closing)
        return;
    m_geometry.resized(windowStateCode(), geometry());
}

void frmCrystal::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    rememberGeometry();
}
