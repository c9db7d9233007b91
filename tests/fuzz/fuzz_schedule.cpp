// The schedule file Quilvex.XML as start-up loads it.
#include "FuzzSupport.h"

#include "core/QxError.h"
#include "store/clsSchedule.h"

#include <memory>

namespace {
constexpr int kInputsPerStore = 64;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Quilvex.XML"));
    // A store is large to make: one serves many inputs (Clear keeps the parameters, so it is
    // made again before they fill the table).
    static std::unique_ptr<clsSchedule> store;
    static int uses = 0;
    if (!store || ++uses % kInputsPerStore == 0)
        store = std::make_unique<clsSchedule>();
    clsSchedule& schedule = *store;
    schedule.Clear();
    try {
        schedule.Load(path);
    } catch (const QxError&) {
        // A full table or an unreadable file is reported to the caller: not a fault.
    }
    return 0;
}
