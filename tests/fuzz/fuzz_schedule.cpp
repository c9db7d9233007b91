// The schedule file Quilvex.XML as start-up loads it.
#include "FuzzSupport.h"

#include "core/QxError.h"
#include "store/XMLCode.h"
#include "store/clsSchedule.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Quilvex.XML"));
    // Each input leaves nothing behind (a fresh store, the note of a partly read file taken as
    // start-up takes it), so what it allocates it frees, and the fuzzer's leak check has no
    // growth to look into.
    clsSchedule schedule;
    try {
        schedule.Load(path);
    } catch (const QxError&) {
        // A full table or an unreadable file is reported to the caller: not a fault.
    }
    XMLCode::takeKeptFiles();
    return 0;
}
