/*
 * Finds a domain's preferred mail exchanger with a small DNS client of its own. MXQuery takes the
 * name server and local domain from the caller's Resolver or from resolv.conf, which GetDNSInfo
 * parses once. It builds a query with BuildQuery and sends it over UDP in exchange, which keeps
 * only a reply that ReplyMatches accepts, and it hands a reply with answers to ParseMXAnswers.
 * ReadDomainName reads every name and follows compression pointers. A reply with no answers is
 * asked again one label shorter, but only while the base domain still appears after the start of
 * the name.
 */
#include "mail/modMXQuery.h"

#include "core/QxError.h"
#include "platform/HostLookup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {
// The fixed DNS header holds the id, the flags and four 16-bit counts, and the question starts
// right after it.
constexpr int kHeaderSize = 12;
constexpr quint16 kTypeMX = 15;
constexpr quint16 kClassIN = 1;
constexpr int kMinDomainLength = 5;
constexpr int kMaxLabelLength = 63;
constexpr int kMaxNameLength = 255;
// Caps the pointers followed within one name, on top of the rule that each pointer must go
// backwards.
constexpr int kMaxPointerJumps = 64;
constexpr unsigned char kPointerBits = 0xC0;
const char kResolvConf[] = "/etc/resolv.conf";

QxError mxError(const char* description)
{
    return QxError(modMXQuery::kErrorNumber, QString::fromLatin1(description));
}

// Gives the big-endian 16-bit value at pos; the caller checks that pos + 1 lies inside data.
int read16(const QByteArray& data, int pos)
{
    return (static_cast<unsigned char>(data.at(pos)) << 8) | static_cast<unsigned char>(data.at(pos + 1));
}

void append16(QByteArray& data, quint16 value)
{
    data.append(char(value >> 8)).append(char(value & 0xFF));
}

// Moves past a name without reading it; false when it runs past the reply.
bool skipName(const QByteArray& reply, int* pos)
{
    QString ignored;
    return modMXQuery::ReadDomainName(reply, pos, &ignored);
}

// One query and the reply that matches it.
QByteArray exchange(const QByteArray& query, const QString& address, quint16 port, int timeoutMs)
{
    // Returns empty without sending when the address is not dotted IPv4 or no socket can be had. A
    // failed send, or a wait that ends with no matching reply, throws instead, so a reply that was
    // waited for is never returned empty.
    sockaddr_in server{};
    server.sin_family = AF_INET;
    server.sin_port = htons(port);
    if (inet_pton(AF_INET, address.toLatin1().constData(), &server.sin_addr) != 1)
        return {};
    int fd = socket(AF_INET, SOCK_DGRAM, 0);
    if (fd < 0)
        return {};
    ssize_t sent = sendto(fd, query.constData(), size_t(query.size()), 0,
                          reinterpret_cast<sockaddr*>(&server), sizeof server);
    if (sent <= 0) {
        ::close(fd);
        throw mxError("Problem sending MX query");
    }
    QElapsedTimer timer;
    timer.start();
    QByteArray reply;
    while (true) {
        // The time left is taken anew each turn, so datagrams that are dropped do not stretch the
        // wait past timeoutMs in all.
        int left = timeoutMs - int(timer.elapsed());
        pollfd p{fd, POLLIN, 0};
        if (left <= 0 || poll(&p, 1, left) <= 0)
            break;
        char buffer[modMXQuery::kMaxReplyBytes];
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t n = recvfrom(fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n <= 0)
            continue;
        // Only the server asked may answer, and only this question.
        if (from.sin_addr.s_addr != server.sin_addr.s_addr || from.sin_port != server.sin_port)
            continue;
        QByteArray candidate(buffer, int(n));
        if (modMXQuery::ReplyMatches(candidate, query)) {
            reply = candidate;
            break;
        }
    }
    ::close(fd);
    if (reply.isEmpty())
        throw mxError("Problem receiving MX query");
    return reply;
}
} // namespace

namespace modMXQuery {

namespace {
// A name holds at most 127 labels (255 bytes, each label at least one byte and a dot).
constexpr qsizetype kMaxWalkSteps = 127;
} // namespace

// Keeps the last two labels, so "a.b.example.com" gives "example.com"; a single label or an empty
// string comes back as given.
QString baseDomainOf(const QString& domain)
{
    QStringList labels = domain.split(u'.', Qt::SkipEmptyParts);
    if (labels.size() >= 2)
        return labels.at(labels.size() - 2) + u'.' + labels.last();
    return domain;
}

DnsInfo parseResolvConf(const QByteArray& text)
{
    DnsInfo info;
    for (const QByteArray& rawLine : text.split('\n')) {
        QByteArray line = rawLine.trimmed();
        if (line.isEmpty() || line.startsWith('#') || line.startsWith(';'))
            continue;
        // After simplified() the line is not empty, so words holds at least one entry. Only the
        // first word after the keyword is used, so a search list gives its first domain.
        QList<QByteArray> words = line.simplified().split(' ');
        const QByteArray& keyword = words.first();
        if (keyword == "nameserver" && words.size() > 1) {
            QString server = QString::fromLatin1(words.at(1));
            // Only IPv4 servers are kept, since exchange speaks IPv4 only.
            if (HostLookup::isDottedAddress(server))
                info.servers << server;
        } else if ((keyword == "domain" || keyword == "search") && words.size() > 1) {
            // The two exclude each other; the last one written wins.
            info.localDomain = QString::fromLatin1(words.at(1)).trimmed();
        }
    }
    // A fully qualified "example.com." becomes "example.com" before its base domain is taken.
    if (info.localDomain.endsWith(u'.'))
        info.localDomain.chop(1);
    info.baseDomain = baseDomainOf(info.localDomain);
    return info;
}

const DnsInfo& GetDNSInfo()
{
    // Read once, on the first call, under the language's rule for local statics. A file that
    // cannot be opened leaves every field empty for the rest of the process.
    static const DnsInfo info = [] {
        QFile file(QString::fromLatin1(kResolvConf));
        return file.open(QIODevice::ReadOnly) ? parseResolvConf(file.readAll()) : DnsInfo();
    }();
    return info;
}

// Each label becomes a length byte followed by its bytes, and a zero byte ends the name:
// "mx.example.org" gives 02 mx 07 example 03 org 00, which is 16 bytes. Empty labels from doubled
// or trailing dots are dropped, so an empty domain gives only the zero byte of the root name.
QByteArray EncodeDomainLabels(const QString& domain)
{
    QByteArray out;
    for (const QString& label : domain.split(u'.', Qt::SkipEmptyParts)) {
        QByteArray bytes = label.toLatin1();
        if (bytes.size() > kMaxLabelLength)
            return {};
        out.append(char(bytes.size())).append(bytes);
    }
    out.append('\0');
    // The 255-byte limit counts the closing zero byte too.
    if (out.size() > kMaxNameLength)
        return {};
    return out;
}

// The header is the 16-bit id, flags 0x0100, one question, and zero answer, authority and
// additional records; the name, type MX and class IN follow. For "mx.example.org" the query is 12
// + 16 + 4 = 32 bytes. The result is empty when the name cannot be encoded.
QByteArray BuildQuery(const QString& domain, quint16 id)
{
    QByteArray name = EncodeDomainLabels(domain);
    if (name.isEmpty())
        return {};
    QByteArray query;
    append16(query, id);
    query.append(char(0x01)).append(char(0x00)); // recursion desired, standard query
    append16(query, 1);                          // one question
    append16(query, 0);
    append16(query, 0);
    append16(query, 0);
    query.append(name);
    append16(query, kTypeMX);
    append16(query, kClassIN);
    return query;
}

bool ReplyMatches(const QByteArray& reply, const QByteArray& query)
{
    if (reply.size() < query.size() || query.size() < kHeaderSize)
        return false;
    // Byte 2 holds the response bit, bytes 0-1 the id and bytes 4-5 the question count.
    bool isResponse = (static_cast<unsigned char>(reply.at(2)) & 0x80) != 0;
    if (!isResponse || reply.left(2) != query.left(2) || read16(reply, 4) != 1)
        return false;
    // Servers may echo the name in another case.
    QByteArray asked = query.mid(kHeaderSize).toLower();
    // Lowering the whole question is sound: the length bytes (at most 63) and the type and class
    // bytes all lie below 'A', so only letters change.
    return reply.mid(kHeaderSize, asked.size()).toLower() == asked;
}

// Walks the labels from *pos. end is fixed at the first pointer or, when there is none, just after
// the zero byte, so *pos lands after the name as it sits in the message and not where a pointer
// led. For example, a name at offset 40 made of C0 0C jumps to offset 12, reads the labels there
// and leaves *pos at 42. *pos and *name change only on success.
bool ReadDomainName(const QByteArray& reply, int* pos, QString* name)
{
    QStringList labels;
    int at = *pos;
    int end = -1; // the position after the name in the message
    int jumps = 0;
    int length = 0;
    while (true) {
        if (at < 0 || at >= reply.size())
            return false;
        auto len = static_cast<unsigned char>(reply.at(at));
        if (len == 0) {
            if (end < 0)
                end = at + 1;
            break;
        }
        // When the top two bits are set, the two bytes hold a 14-bit offset to an earlier name.
        if ((len & kPointerBits) == kPointerBits) {
            if (at + 1 >= reply.size())
                return false;
            int target = read16(reply, at) & 0x3FFF;
            // Only backwards, and not for ever: a loop cannot form.
            if (target >= at || ++jumps > kMaxPointerJumps)
                return false;
            if (end < 0)
                end = at + 2;
            at = target;
            continue;
        }
        // Top bits of 01 or 10 are not accepted as a label length, and a label that runs past the
        // reply ends the read.
        if ((len & kPointerBits) != 0 || at + 1 + len > reply.size())
            return false;
        // Each label counts its length byte as well, which keeps the whole name within 255 bytes.
        length += len + 1;
        if (length > kMaxNameLength)
            return false;
        labels << QString::fromLatin1(reply.constData() + at + 1, len);
        at += 1 + len;
    }
    *pos = end;
    *name = labels.join(u'.');
    return true;
}

// Skips the question and then takes the answers in order. Each answer has an owner name, then 10
// bytes of type, class, time to live and data length, then the preference and the exchanger's
// name. The lowest preference wins and ties keep the first: preferences 20 for b and 10 for a give
// a.
QString ParseMXAnswers(const QByteArray& reply)
{
    if (reply.size() < kHeaderSize)
        return {};
    int answers = read16(reply, 6);
    int pos = kHeaderSize;
    if (!skipName(reply, &pos) || pos + 4 > reply.size())
        return {};
    pos += 4; // question type and class
    QString best;
    int bestPreference = 0;
    for (int i = 0; i < answers; ++i) {
        // A reply cut short anywhere gives empty, even when a good answer was already seen.
        if (!skipName(reply, &pos) || pos + 10 > reply.size())
            return {};
        int type = read16(reply, pos);
        // Reading stops at the first record that is not MX and keeps whatever was found before it.
        if (type != kTypeMX)
            break;
        pos += 10; // type, class, time to live, data length
        if (pos + 2 > reply.size())
            return {};
        int preference = read16(reply, pos);
        pos += 2;
        QString exchanger;
        if (!ReadDomainName(reply, &pos, &exchanger))
            return {};
        exchanger = exchanger.trimmed();
        // An empty exchanger name is passed over.
        if (!exchanger.isEmpty() && (best.isEmpty() || preference < bestPreference)) {
            best = exchanger;
            bestPreference = preference;
        }
    }
    return best;
}

QString ResolveAddress(const QString& server)
{
    return HostLookup::ipAddress(server);
}

QString GetHostNameByAddress(const QString& dottedAddress)
{
    return HostLookup::hostNameByAddress(dottedAddress);
}

// Throws when no name server is known or the domain to query is shorter than five characters, and
// throws from exchange when no matching reply comes. A server that does not resolve gives empty.
QString MXQuery(const QString& domain, const Resolver& resolver)
{
    const DnsInfo& info = GetDNSInfo();
    QString server = resolver.server.trimmed();
    if (server.isEmpty() && !info.servers.isEmpty())
        server = info.servers.first();
    if (server.isEmpty())
        throw mxError("No DNS entries found, MX Query cannot contine.");

    QString localDomain = resolver.localDomain.trimmed();
    if (localDomain.isEmpty())
        localDomain = info.localDomain;
    // The reverse lookup runs only when the caller and the configuration both leave the local
    // domain unknown and no domain was asked for; a server named ns1.corp.example gives
    // corp.example.
    if (localDomain.isEmpty() && domain.trimmed().isEmpty()) {
        // Without a configured domain, the name server's own name tells where we are.
        QString serverName = GetHostNameByAddress(server);
        qsizetype dot = serverName.indexOf(u'.');
        if (dot >= 0)
            localDomain = serverName.mid(dot + 1);
    }
    // An empty local domain gives an empty base domain, which ends the walk at the first reply
    // without answers.
    QString baseDomain = baseDomainOf(localDomain);

    QString queryDomain = domain.trimmed();
    if (queryDomain.isEmpty())
        queryDomain = localDomain;
    if (queryDomain.size() < kMinDomainLength)
        throw mxError("No Valid Domain Specified");

    // The server may be given by name. It is turned into an IPv4 address once, before the walk
    // begins.
    QString address = ResolveAddress(server);
    if (address.isEmpty())
        return {};
    // The walk up takes one label off per reply without answers: it ends once the domain has
    // no further label to give up, however short the base domain is.
    for (qsizetype step = 0; step <= kMaxWalkSteps; ++step) {
        // Each query gets a fresh random id, so a late reply to an earlier step fails
        // ReplyMatches.
        QByteArray query = BuildQuery(queryDomain, quint16(QRandomGenerator::global()->generate() & 0xFFFF));
        if (query.isEmpty())
            return {};
        QByteArray reply = exchange(query, address, resolver.port, resolver.timeoutMs);
        if (reply.isEmpty())
            return {};
        // The answer count sits at offset 6. Any answers end the walk, whether or not an exchanger
        // is found in them.
        if (read16(reply, 6) > 0)
            return ParseMXAnswers(reply);
        // The walk goes on only while the base domain appears after the start of the name. With
        // base example.com, x.sales.example.com is asked again as sales.example.com and then as
        // example.com, where at is 0 and the walk stops with an empty result.
        qsizetype at = baseDomain.isEmpty() ? -1 : queryDomain.indexOf(baseDomain, 0, Qt::CaseInsensitive);
        const qsizetype dot = queryDomain.indexOf(u'.');
        if (at <= 0 || dot < 0 || dot + 1 >= queryDomain.size())
            return {};
        queryDomain = queryDomain.mid(dot + 1);
    }
    return {};
}

} // namespace modMXQuery
