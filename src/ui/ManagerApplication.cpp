/*
 * Wraps every event delivery in a try block, so an exception out of a handler goes into the run
 * log and a critical box rather than leaving the event loop.
 */
#include "ui/ManagerApplication.h"

#include "core/QxError.h"
#include "engine/RunLogRecords.h"
#include "platform/MessageService.h"

#include <exception>

namespace {
const QString kTitle = QStringLiteral("QuilvexMANAGER");
}

ManagerApplication::ManagerApplication(int& argc, char** argv) : QApplication(argc, argv) {}

bool ManagerApplication::notify(QObject* receiver, QEvent* event)
{
    // A failed delivery returns false, as for an event that nobody handled.
    try {
        return QApplication::notify(receiver, event);
    } catch (const QxError& error) {
        reportFailure(error.description());
    } catch (const std::exception& error) {
        reportFailure(QString::fromUtf8(error.what()));
    } catch (...) {
        reportFailure(QStringLiteral("unknown error"));
    }
    return false;
}

void ManagerApplication::reportFailure(const QString& reason)
{
    const QString text = QStringLiteral("ERROR: The command failed and was not completed: ") + reason;
    // The record may fail too (a run log that cannot be written): the box still says why.
    try {
        basQXMgr::LogCurrentItem(text);
    } catch (...) {
    }
    // A failing box is swallowed too, so reportFailure never throws out of notify.
    try {
        Messages::show(kTitle, text, MessageService::Critical);
    } catch (...) {
    }
}
