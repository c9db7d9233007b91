#include "ui/WindowSupport.h"

#include "mail/MailGate.h"
#include "platform/MessageService.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"


bool WindowSupport::selectJob(const QString& reportId)
{
    clsSchedule& schedule = qxShared::Schedule();
    if (reportId.isEmpty() || !schedule.Confirm(reportId))
        return false;
    schedule.Find(reportId);
    return true;
}

bool WindowSupport::jobRunInProgress()
{
    return !qxShared::Schedule().CurrentlyProcessing().isEmpty() || MailGate::busy();
}

void WindowSupport::tellRunInProgress(const QString& title)
{
    Messages::inform(title, QStringLiteral("A job is running. Please try again when it has finished."));
}
