// A Remote command fragment merged into a schedule that holds jobs and parameters.
#include "FuzzSupport.h"

#include "core/QxError.h"
#include "store/clsSchedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Remote/cmd.xml"));
    clsSchedule schedule;
    for (int i = 0; i < 3; ++i) {
        schedule.AddNew();
        schedule.setName(QStringLiteral("Job %1").arg(i));
        schedule.ParmUpdate(schedule.ReportID(), QStringLiteral("Region"), QStringLiteral("String"),
                            QStringLiteral("North"), QString());
    }
    try {
        schedule.MergeRemote(path);
    } catch (const QxError&) {
    }
    return 0;
}
