// A DNS reply to an MX query.
#include "FuzzSupport.h"

#include "mail/modMXQuery.h"
#include "core/QxError.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray reply = Fuzz::bytes(data, size);
    // Static, so the query is built once for the whole run; the reply is checked against it each
    // time.
    static const QByteArray query = modMXQuery::BuildQuery(QStringLiteral("example.com"), 0x1234);
    try {
        (void)modMXQuery::ReplyMatches(reply, query);
        (void)modMXQuery::ParseMXAnswers(reply);
        // The first 12 bytes are the DNS header, so offset 12 is where a question name would
        // start.
        int pos = 12;
        QString name;
        (void)modMXQuery::ReadDomainName(reply, &pos, &name);
    } catch (const QxError&) {
    }
    return 0;
}
