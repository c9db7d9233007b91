// What a mail server sends, split into pieces as the socket may deliver it.
#include "FuzzSupport.h"

#include "mail/SmtpReplyReader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    // The first byte chooses the piece size and the kind of server.
    const qsizetype piece = 1 + data[0] % 64;
    const bool pop3 = data[0] & 0x80;
    const QByteArray input = Fuzz::bytes(data + 1, size - 1);
    SmtpReplyReader reader;
    QStringList reply;
    for (qsizetype at = 0; at < input.size(); at += piece) {
        reader.append(input.mid(at, piece));
        while (reader.takeReply(&reply, pop3)) {
        }
    }
    return 0;
}
