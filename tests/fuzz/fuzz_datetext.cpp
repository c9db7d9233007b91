// Date texts as the data files and the windows hold them.
#include "FuzzSupport.h"

#include "core/DateText.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString text = QString::fromUtf8(Fuzz::bytes(data, size));
    QxDate date;
    if (DateText::parse(text, &date)) {
        (void)DateText::format(date);
        (void)DateText::formatDateTime(date);
    }
    (void)DateText::monthFromAbbreviation(text);
    return 0;
}
