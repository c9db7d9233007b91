// A Remote command fragment merged into a schedule that holds jobs and parameters.
#include "FuzzSupport.h"

#include "core/QxError.h"
#include "store/XMLCode.h"
#include "store/clsSchedule.h"

#include <QByteArray>

namespace {
constexpr int kJobs = 3;
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Remote/cmd.xml"));
    // A fresh store for every input, so what an input allocates goes with it and the fuzzer's
    // leak check has no growth to look into. The fragment is merged as the inbox merges it.
    clsSchedule schedule;
    for (int i = 0; i < kJobs; ++i) {
        schedule.AddNew();
        schedule.setName(QStringLiteral("Job %1").arg(i));
        schedule.ParmUpdate(schedule.ReportID(), QStringLiteral("Region"), QStringLiteral("String"),
                            QStringLiteral("North"), QString());
    }
    try {
        schedule.MergeRemote(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    } catch (const QxError&) {
    }
    XMLCode::takeKeptFiles();
    return 0;
}
