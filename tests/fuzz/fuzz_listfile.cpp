// A list file: recipients, printers, holidays and custom calendars.
#include "FuzzSupport.h"

#include "store/ListFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("lists/x.lst"));
    QStringList entries;
    ListFile::readEntries(path, &entries, true);
    ListFile::readEntries(path, &entries, false);
    (void)ListFile::readItems(path);
    return 0;
}
