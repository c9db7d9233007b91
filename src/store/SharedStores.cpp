#include "store/SharedStores.h"

#include "store/clsSchedule.h"

clsSchedule& qxShared::Schedule()
{
    static clsSchedule schedule;
    return schedule;
}
