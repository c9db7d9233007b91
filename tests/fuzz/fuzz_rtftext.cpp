// A rich-text file for the text viewer: read, written back and read again.
#include "FuzzSupport.h"

#include "store/RtfText.h"

#include <QTextDocument>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    QTextDocument document;
    const RtfText::Source source = RtfText::read(Fuzz::bytes(data, size), document);
    QTextDocument again;
    RtfText::read(RtfText::write(document, source), again);
    return 0;
}
