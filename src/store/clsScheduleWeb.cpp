/*
 * Builds the live status page as HTML lines from the schedule's running state, timers, last and
 * current report, next run and backup settings, and hands them to CommonFile::WriteStatusPage. A
 * failed write is not raised. logPageFailure turns it into a run-log record through the shared
 * log, and falls back to a warning on standard error when that record cannot be written either.
 */
#include "store/clsSchedule.h"

#include "store/SharedStores.h"
#include "core/Clock.h"
#include "platform/ProgramFolder.h"
#include "store/clsLog.h"
#include "store/CommonFile.h"
#include "store/RunLogFile.h"
#include "store/StatusPages.h"
#include "store/XMLCode.h"
#include "core/QxError.h"

#include <QDebug>

// The live status page, Web/livestat.htm.

namespace {

// The page file name is the one CommonFile exposes.
const QString kLivePageName = QLatin1String(CommonFile::kLivePage);
const QString kPageFailureLabel = QStringLiteral("WEB");

QString footer()
{
    // The notice text is HTML-escaped. The current year is zero-padded to four digits.
    return QStringLiteral("<hr><font size=\"1\" face=\"Arial\">QuilvexMANAGER ") +
           CommonFile::HtmlEscape(QString::fromLatin1(XMLCode::kNoticeText)) + u' ' +
           QStringLiteral("%1").arg(qxNow().year(), 4, 10, QLatin1Char('0')) + QStringLiteral("</font></p>");
}

// A page that cannot be written must not stop the scheduler: it costs one run-log record.
void logPageFailure(const QString& error)
{
    // The record's start and end times are both this moment, under the "WEB" label.
    const QxDate now = qxNow();
    try {
        qxShared::Log().AppendRecord(
            ProgramFolder::file(QLatin1String(qxShared::kLogFileName)),
            {kPageFailureLabel, now, now, QString(),
             QStringLiteral("ERROR: The live status page could not be written: ") + error, 0});
    } catch (const QxError& failure) {
        // The run log cannot be read (it is kept as it is) or written: standard error is left.
        qWarning().noquote() << failure.description() << error;
    }
}

} // namespace

void clsSchedule::SaveWeb(bool shuttingDown)
{
    using CommonFile::FormatDateTimeText;
    using CommonFile::HtmlEscape;
    // One timestamp serves both the "as at" line and the shutdown line, so the two match on a
    // closing page.
    const QString now = FormatDateTimeText(qxNow());
    QStringList lines;
    lines << QStringLiteral("<html>")
          << CommonFile::HtmlPageBanner(CommonFile::GetComputerNameText() +
                                        QStringLiteral(": Current QuilvexMANAGER Status"))
          << QStringLiteral("<p><font face=\"Arial\" size=\"2\">")
          << QStringLiteral("<b>Server Status</b></br>")
          << QStringLiteral("Live Status as at ") + now + QStringLiteral("</br>")
          << QStringLiteral("QuilvexMANAGER started at ") + FormatDateTimeText(m_SystemStart) +
                 QStringLiteral("</br>");
    if (shuttingDown)
        lines << QStringLiteral("QuilvexMANAGER shutdown at ") + now + QStringLiteral("</br>");
    lines << (m_bRunning ? QStringLiteral("The schedule is currently active</br>")
                         : QStringLiteral("The schedule is currently stopped</br>"));
    // Timer lines appear only when a time is set; the stored text is escaped before it goes into
    // the HTML.
    if (!m_StartTime.isEmpty())
        lines << QStringLiteral("The Schedule has a timer set to start processing schedule items at ") +
                     HtmlEscape(m_StartTime) + QStringLiteral("</br>");
    if (!m_StopTime.isEmpty())
        lines << QStringLiteral("The Schedule has a timer set to stop processing schedule items at ") +
                     HtmlEscape(m_StopTime) + QStringLiteral("</br>");
    lines << QStringLiteral("</br>QuilvexMANAGER has %1 reports in the schedule</p>").arg(m_count);
    // The last-report block is left out until a report has run.
    if (!m_LastReport.isEmpty()) {
        lines << QStringLiteral("Most recent report was ") + HtmlEscape(m_LastReport) +
                     QStringLiteral("(Report ID=") + HtmlEscape(m_LastReportID) + QStringLiteral(")</br>")
              << QStringLiteral("processed at ") + FormatDateTimeText(m_LastReportTime) +
                     QStringLiteral("</br>")
              << QStringLiteral("<i>") + HtmlEscape(m_LastReportMsg) + QStringLiteral("</i></p>");
    }
    if (!m_CurrentlyProcessing.isEmpty())
        lines << QStringLiteral("Currently Processing (") + HtmlEscape(m_CurrentlyProcessing) +
                     QStringLiteral("): ") + HtmlEscape(m_CurrentlyProcessingName) + QStringLiteral("</p>");
    // NextReportRun also records which row holds the earliest next run. With no job holding a next
    // run it returns tomorrow, so the page always shows a time.
    lines << QStringLiteral("The next report will run at ") + FormatDateTimeText(NextReportRun()) +
                 QStringLiteral("</p>")
          << QStringLiteral("Schedule Backup set to ") + HtmlEscape(m_BackupFrequency) +
                 QStringLiteral("</br>");
    // Backup details are shown only when backups are not set to "Never".
    if (m_BackupFrequency != QStringLiteral("Never")) {
        if (!m_BackupPrevious.isEmpty())
            lines << QStringLiteral("Previous Backup performed on ") + HtmlEscape(m_BackupPrevious) +
                         QStringLiteral("</br>");
        if (!m_BackupPreviousFile.isEmpty())
            lines << QStringLiteral("Schedule saved to file ") + HtmlEscape(m_BackupPreviousFile) +
                         QStringLiteral("</br>");
        lines << QStringLiteral("Next Backup planned for ") + FormatDateTimeText(m_BackupDate) +
                     QStringLiteral("</p>");
    }
    // The run log's last failure is shown in bold so a write problem stays visible on the page.
    if (!RunLogFile::lastFailure().isEmpty())
        lines << QStringLiteral("<p><b>") + HtmlEscape(RunLogFile::lastFailure()) +
                     QStringLiteral("</b></p>");
    lines << QStringLiteral("</font></p>") << footer() << QStringLiteral("</html>");

    QString error;
    // A failed write is logged, not thrown, so the caller goes on.
    if (!CommonFile::WriteStatusPage(kLivePageName, lines, &error))
        logPageFailure(error);
}
