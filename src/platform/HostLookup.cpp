/*
 * Thin IPv4 helpers over the system resolver and ICMP. isDottedAddress, ipAddress and
 * hostNameByAddress wrap inet_pton, getaddrinfo and getnameinfo and give empty text on any
 * failure. echo sends one ICMP echo request that carries data and waits up to timeoutMs for a
 * matching reply. It then reports who answered, how fast, and whether the data came back.
 */
#include "platform/HostLookup.h"

#include <QElapsedTimer>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <netinet/ip.h>
#include <netinet/ip_icmp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace {
constexpr int kHostNameBuffer = 256;
constexpr quint16 kEchoSequence = 1;

// Computes the internet checksum: big-endian 16-bit words are summed, an odd last byte is padded
// with zero, carries are folded back in, and the result is inverted. A sum of 0x1FFFE folds to
// 0xFFFF and gives 0.
quint16 checksum(const unsigned char* data, size_t size)
{
    quint32 sum = 0;
    for (size_t i = 0; i + 1 < size; i += 2)
        sum += quint32(data[i]) << 8 | data[i + 1];
    if (size & 1)
        sum += quint32(data[size - 1]) << 8;
    while (sum >> 16)
        sum = (sum & 0xFFFF) + (sum >> 16);
    return quint16(~sum);
}
} // namespace

namespace HostLookup {

bool isDottedAddress(const QString& text)
{
    in_addr address{};
    return inet_pton(AF_INET, text.trimmed().toLatin1().constData(), &address) == 1;
}

QString ipAddress(const QString& hostName)
{
    QByteArray name = hostName.trimmed().toUtf8();
    if (name.isEmpty())
        return {};
    // Asks for IPv4 only. The stream hint keeps one entry per address, and the first entry is the
    // one returned.
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* found = nullptr;
    if (getaddrinfo(name.constData(), nullptr, &hints, &found) != 0 || !found)
        return {};
    char text[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    inet_ntop(AF_INET, &address->sin_addr, text, sizeof text);
    freeaddrinfo(found);
    return QString::fromLatin1(text);
}

QString localHostName()
{
    char buffer[kHostNameBuffer] = {};
    // The buffer is zeroed and one byte is held back, so the name stays terminated even when it is
    // cut short.
    if (gethostname(buffer, sizeof buffer - 1) != 0)
        return {};
    return QString::fromLocal8Bit(buffer);
}

QString hostNameByAddress(const QString& dottedAddress)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    if (inet_pton(AF_INET, dottedAddress.trimmed().toLatin1().constData(), &address.sin_addr) != 1)
        return {};
    char host[NI_MAXHOST] = {};
    // NI_NAMEREQD makes a missing name a failure, so the result is a host name or empty and never
    // the dotted address itself.
    if (getnameinfo(reinterpret_cast<sockaddr*>(&address), sizeof address, host, sizeof host, nullptr, 0,
                    NI_NAMEREQD) != 0)
        return {};
    return QString::fromLocal8Bit(host);
}

EchoResult echo(const QString& dottedAddress, const QByteArray& data, int timeoutMs)
{
    EchoResult result;
    sockaddr_in target{};
    target.sin_family = AF_INET;
    if (inet_pton(AF_INET, dottedAddress.trimmed().toLatin1().constData(), &target.sin_addr) != 1)
        return result;

    bool raw = false;
    // An unprivileged datagram ICMP socket is tried first and a raw socket second. Only the raw
    // socket receives the IP header in front of the reply.
    int fd = socket(AF_INET, SOCK_DGRAM, IPPROTO_ICMP);
    if (fd < 0) {
        fd = socket(AF_INET, SOCK_RAW, IPPROTO_ICMP);
        raw = true;
    }
    if (fd < 0)
        return result;

    quint16 ident = quint16(getpid() & 0xFFFF);
    QByteArray packet(int(sizeof(icmphdr)), '\0');
    packet.append(data);
    auto* header = reinterpret_cast<icmphdr*>(packet.data());
    header->type = ICMP_ECHO;
    header->un.echo.id = htons(ident);
    header->un.echo.sequence = htons(kEchoSequence);
    // The checksum field is still zero while the sum is taken, and the sum is built in network
    // order, hence htons.
    header->checksum =
        htons(checksum(reinterpret_cast<const unsigned char*>(packet.constData()), packet.size()));

    QElapsedTimer timer;
    timer.start();
    if (sendto(fd, packet.constData(), packet.size(), 0, reinterpret_cast<sockaddr*>(&target),
               sizeof target) < 0) {
        ::close(fd);
        return result;
    }
    unsigned char reply[1500];
    while (true) {
        // The time left is taken anew each turn, so unrelated packets do not lengthen the wait.
        int left = timeoutMs - int(timer.elapsed());
        if (left <= 0)
            break;
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, left) <= 0)
            break;
        sockaddr_in from{};
        socklen_t fromSize = sizeof from;
        ssize_t n = recvfrom(fd, reply, sizeof reply, 0, reinterpret_cast<sockaddr*>(&from), &fromSize);
        if (n <= 0)
            continue;
        size_t offset = 0;
        if (raw) {
            if (size_t(n) < sizeof(iphdr))
                continue;
            // ihl counts 32-bit words, so 5 means a 20-byte header before the ICMP part.
            offset = size_t(reinterpret_cast<const iphdr*>(reply)->ihl) * 4;
        }
        if (size_t(n) < offset + sizeof(icmphdr))
            continue;
        const auto* answer = reinterpret_cast<const icmphdr*>(reply + offset);
        if (answer->type != ICMP_ECHOREPLY || ntohs(answer->un.echo.sequence) != kEchoSequence)
            continue;
        // The id is compared only on the raw socket, which receives every ICMP packet; the
        // sequence is checked on both kinds of socket.
        if (raw && ntohs(answer->un.echo.id) != ident)
            continue;
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, &from.sin_addr, text, sizeof text);
        QByteArray echoed(reinterpret_cast<const char*>(reply + offset + sizeof(icmphdr)),
                          int(size_t(n) - offset - sizeof(icmphdr)));
        result.source = QString::fromLatin1(text);
        // roundTripMs counts from just before the send.
        result.roundTripMs = int(timer.elapsed());
        result.dataSize = int(echoed.size());
        qsizetype nul = echoed.indexOf('\0');
        // The echoed data is compared up to its first zero byte and without regard to case.
        QByteArray echoedText = nul >= 0 ? echoed.left(nul) : echoed;
        result.dataMatched = echoedText.toLower() == data.toLower();
        // A reply from another address still fills in the result but leaves answered false.
        result.answered = from.sin_addr.s_addr == target.sin_addr.s_addr;
        break;
    }
    ::close(fd);
    return result;
}

} // namespace HostLookup
