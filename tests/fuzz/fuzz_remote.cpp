// A Remote command fragment merged into a schedule that holds jobs and parameters.
#include "FuzzSupport.h"

#include "core/QxError.h"
#include "store/clsSchedule.h"

#include <memory>

namespace {
constexpr int kInputsPerStore = 64;
constexpr int kJobs = 3;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Remote/cmd.xml"));
    // A store is large to make: one serves many inputs, emptied and given the same jobs again
    // before each (Clear keeps the parameters, so it is made anew before fragments fill them).
    static std::unique_ptr<clsSchedule> store;
    static int uses = 0;
    if (!store || ++uses % kInputsPerStore == 0)
        store = std::make_unique<clsSchedule>();
    clsSchedule& schedule = *store;
    schedule.Clear();
    for (int i = 0; i < kJobs; ++i) {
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
