// A Remote command fragment merged into a schedule that holds jobs and parameters.
#include "FuzzSupport.h"

#include "core/QxError.h"
#include "store/XMLCode.h"
#include "store/clsSchedule.h"

namespace {
constexpr int kJobs = 3;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Remote/cmd.xml"));
    // A store is large to make: one serves every input, given the same jobs before each and
    // reset after it, so what an input allocates it frees and the fuzzer's leak check has no
    // growth to look into.
    static clsSchedule schedule;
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
    schedule.Reset();
    XMLCode::takeKeptFiles();
    return 0;
}
