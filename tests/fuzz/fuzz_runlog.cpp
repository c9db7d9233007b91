// The run log QuilvexLog.XML.
#include "FuzzSupport.h"

#include "core/QxError.h"
#include "store/clsLog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("QuilvexLog.XML"));
    // One store for the whole run: making its ten thousand rows for every input would be most
    // of the work.
    static clsLog log;
    log.Clear();
    try {
        log.Load(path);
    } catch (const QxError&) {
    }
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        (void)log.LogDate();
        (void)log.FinishDateTxt();
        (void)log.PagesText(); // what the log viewer and its export show
    }
    return 0;
}
