// A mail job file dropped into the Mail folder.
#include "FuzzSupport.h"

#include "mail/clsSMTP.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QString path = Fuzz::writeInput(data, size, QStringLiteral("Mail/job.xml"));
    clsSMTP reader;
    reader.Read(path, QByteArray(reinterpret_cast<const char*>(data), qsizetype(size)));
    (void)reader.MsgHTML();
    return 0;
}
