// A report file.
#include "FuzzSupport.h"

#include "platform/report/ReportError.h"
#include "platform/report/ReportFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    try {
        const auto definition = ReportFile::parse(Fuzz::bytes(data, size));
        if (definition)
            (void)ReportFile::serialize(*definition);
    } catch (const QxError&) {
        // ReportError: a file the engine refuses, with its reason.
    }
    return 0;
}
