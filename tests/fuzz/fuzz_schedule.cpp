// The schedule file Quilvex.XML as start-up loads it.
#include "FuzzSupport.h"

#include "store/QxError.h"
#include "store/clsSchedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Quilvex.XML"));
    clsSchedule schedule;
    try {
        schedule.Load(path);
    } catch (const QxError&) {
        // A full table or an unreadable file is reported to the caller: not a fault.
    }
    return 0;
}
