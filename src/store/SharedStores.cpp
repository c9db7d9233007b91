/*
 * Holds the one process-wide schedule as a function-local static and saves it to its fixed file in
 * the program folder.
 */
#include "store/SharedStores.h"

#include "platform/ProgramFolder.h"
#include "store/clsSchedule.h"

clsSchedule& qxShared::Schedule()
{
    static clsSchedule schedule;
    return schedule;
}

QString qxShared::scheduleFile()
{
    return ProgramFolder::file(QLatin1String(kScheduleFileName));
}

void qxShared::SaveSchedule()
{
    Schedule().Save(scheduleFile());
}
