/*
 * Shared helpers for the windows: look up a job by report id, refresh its row in the main grid,
 * and check whether a run is in progress. The save helpers turn a thrown QxError into one "Not
 * Saved" message and a false result. save() does that work; saveSchedule and saveSmtpLog hand it a
 * store's save call, and saveSettings hands it a lambda that rethrows the caught error.
 * saveSettings and saveLayout keep static memory of the failures they have already shown.
 */
#include "ui/WindowSupport.h"

#include "core/QxError.h"
#include "mail/MailGate.h"
#include "platform/MessageService.h"
#include "store/DTReg.h"
#include "engine/MainWindowLink.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/clsSchedule.h"

#include <QAbstractSpinBox>
#include <QLineEdit>
#include <QSet>

#include <limits>

ScheduleJob WindowSupport::job(const QString& reportId)
{
    return ScheduleJob(qxShared::Schedule(), reportId);
}

void WindowSupport::showSavedJob(const QString& reportId)
{
    MainWindowLink& window = qxShared::mainWindow();
    // The search starts at row 1, so row 0 is never matched. Only the first matching row is
    // refreshed, and when no row matches the grid stays as it is.
    for (int32_t row = 1; row < window.gridRows(); ++row) {
        if (window.gridText(row, 0) == reportId) {
            window.RefreshRow(static_cast<int16_t>(row));
            return;
        }
    }
}

bool WindowSupport::jobRunInProgress()
{
    // A run counts as in progress when the schedule names a job it is processing or when the mail
    // gate is busy.
    return !qxShared::Schedule().CurrentlyProcessing().isEmpty() || MailGate::busy();
}

void WindowSupport::tellRunInProgress(const QString& title)
{
    Messages::inform(title, QStringLiteral("A job is running. Please try again when it has finished."));
}

namespace {

// The message body is the error's description, a blank line, then the consequence, or the
// held-in-memory text when the consequence is empty.
void tellNotSaved(const QxError& error, const QString& consequence)
{
    // The message box has no owner of its own: it is application-modal.
    const QString afterwards =
        consequence.isEmpty() ? QStringLiteral("The change is held in memory only: it is written by the next "
                                               "save that succeeds, and lost if the program ends first.")
                              : consequence;
    Messages::show(QLatin1String(WindowSupport::kNotSavedTitle),
                   error.description() + QStringLiteral("\r\n\r\n") + afterwards, MessageService::Critical,
                   MessageService::Ok);
}

} // namespace

bool WindowSupport::save(QWidget* window, const std::function<void()>& saveStore, const QString& consequence)
{
    Q_UNUSED(window);
    try {
        saveStore();
        return true;
    } catch (const QxError& error) {
        tellNotSaved(error, consequence);
        return false;
    }
}

bool WindowSupport::saveSchedule(QWidget* window)
{
    return save(window, [] { qxShared::SaveSchedule(); });
}

bool WindowSupport::saveSettings(const std::function<void()>& write)
{
    // The last failure shown: the same one is not shown again until a write succeeds.
    static QString shownFailure;
    try {
        write();
        shownFailure.clear();
        return true;
    } catch (const QxError& error) {
        // A description equal to the last one shown returns false with no message. For example, a
        // settings file that stays unwritable fails on every resize, but only the first failure is
        // shown.
        if (error.description() == shownFailure)
            return false;
        shownFailure = error.description();
        // The caught error is rethrown inside save(), so the message comes from the same path as
        // any other save, with the settings consequence.
        return save(
            nullptr, [&error] { throw error; },
            QStringLiteral(
                "The setting is used until the program ends, and is not kept for the next start."));
    }
}

bool WindowSupport::saveSmtpLog()
{
    return save(
        nullptr, [] { qxShared::SaveSmtpLog(); }, QStringLiteral("The mail itself is not affected."));
}

bool WindowSupport::saveLayout(QWidget* window, const QString& file, const std::function<void()>& saveStore,
                               const QString& consequence)
{
    // The layout files whose failure the user was told of and that no save has written since.
    Q_UNUSED(window);
    static QSet<QString> told;
    try {
        saveStore();
        // A success forgets the file, so its next failure is shown again.
        told.remove(file);
        return true;
    } catch (const QxError& error) {
        if (told.contains(file)) {
            qWarning("%s", qPrintable(error.description()));
        } else {
            told.insert(file);
            tellNotSaved(error, consequence);
        }
        return false;
    }
}

void WindowSupport::allowLongValues(QWidget& window)
{
    // A line edit whose parent is a spin box or date edit is skipped; every other one gets the
    // largest int as its limit.
    for (QLineEdit* box : window.findChildren<QLineEdit*>()) {
        // A date or number box keeps its own limits.
        if (!qobject_cast<QAbstractSpinBox*>(box->parent()))
            box->setMaxLength(std::numeric_limits<int>::max());
    }
}
