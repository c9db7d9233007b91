/*
 * Tests of the MX lookup: the query bytes it builds, the walk over the answers of a reply, the
 * check that a reply answers the query, the reading of resolver settings, and whole lookups
 * against DNS peers on the loopback. Replies are built by hand with u16, u32, labels, reply and
 * mx, so each case can set the header counts, the record types and the name pointers byte by byte.
 * ScriptedDnsPeer answers from its own thread, because MXQuery blocks the calling thread while it
 * waits. The last test needs a real server named by environment variables and is skipped without
 * one.
 */
#include "core/QxError.h"
#include "mail/clsSendMail.h"
#include "mail/modMXQuery.h"

#include "MailTestSupport.h"
#include "TestSupport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>

namespace {
// Writes the low 16 bits of v high byte first, as DNS numbers are laid out; for example 4575 gives
// 0x11 then 0xDF.
QByteArray u16(int v)
{
    QByteArray b;
    b.append(char((v >> 8) & 0xFF)).append(char(v & 0xFF));
    return b;
}

// Two u16 halves, high half first, so 300 becomes the bytes 00 00 01 2C.
QByteArray u32(int v)
{
    return u16(v >> 16) + u16(v & 0xFFFF);
}

QByteArray labels(const char* dotted)
{
    return modMXQuery::EncodeDomainLabels(QLatin1String(dotted));
}

// A reply to "example.com" MX with the given answer records (header counts from the list).
QByteArray reply(const QList<QByteArray>& answers, quint16 id = 0x1234)
{
    // A 12-byte header: the id, two flag bytes, one question, one answer count per record passed
    // in, and no other records. The answer count is taken from the list, so a test that wants a
    // wrong count has to patch byte 7 afterwards.
    QByteArray r = u16(id) + QByteArray("\x81\x80", 2) + u16(1) + u16(int(answers.size())) + u16(0) + u16(0);
    // The question starts at offset 12, which is where the C0 0C pointers in mx() and the pos of
    // 12 in the fuzz target point. Type 15 is MX and class 1 is IN.
    r += labels("example.com") + u16(15) + u16(1);
    for (const QByteArray& a : answers)
        r += a;
    return r;
}

// One MX record owned by the question's name (a pointer to offset 12).
QByteArray mx(int preference, const QByteArray& exchanger, int type = 15)
{
    QByteArray data = u16(preference) + exchanger;
    // The record data is the preference plus the exchanger's bytes, and its length field is
    // counted from them, so a malformed exchanger still gets a matching length field. The TTL is
    // 300.
    return QByteArray("\xC0\x0C", 2) + u16(type) + u16(1) + u32(300) + u16(int(data.size())) + data;
}
} // namespace

TEST(MXQueryTest, QueryBytes)
{
    // 4575 is 0x11DF, so the expected bytes open with the id.
    QByteArray query = modMXQuery::BuildQuery(QStringLiteral("example.com"), 4575);
    EXPECT_EQ(query, QByteArray("\x11\xDF\x01\x00\x00\x01\x00\x00\x00\x00\x00\x00"
                                "\x07"
                                "example\x03"
                                "com\x00\x00\x0F\x00\x01",
                                29));
    // Sixty-four characters are one more than a DNS label may hold, so the query comes back empty
    // and is not truncated.
    EXPECT_TRUE(modMXQuery::BuildQuery(QString(64, u'a') + QStringLiteral(".com"), 1).isEmpty());
}

TEST(MXQueryTest, AnswerWalk)
{
    struct Case
    {
        const char* name;
        QByteArray reply;
        const char* best;
    };
    const QByteArray mx1 = labels("mx1.example.com");
    const QByteArray mx2 = labels("mx2.example.com");
    // Offsets in these cases: the header is 12 bytes, "example.com" as labels is 13 and type plus
    // class is 4, so the answers start at 29. The name pointer, type, class, TTL and length take
    // 12 bytes more and the preference 2, so the first exchanger starts at 43. "pointer forward"
    // aims at 127, which lies past the end of the reply. The label length 0x3F asks for 63 bytes
    // where only two follow.
    const Case cases[] = {
        {"lower preference wins", reply({mx(20, mx2), mx(10, mx1)}), "mx1.example.com"},
        {"earlier wins a tie", reply({mx(10, mx2), mx(10, mx1)}), "mx2.example.com"},
        {"first answer not MX", reply({mx(10, mx1, 1), mx(5, mx2)}), ""},
        {"no answer", reply({}), ""},
        {"compressed name", reply({mx(10, QByteArray("\x04mail\xC0\x0C", 7))}), "mail.example.com"},
        // The first exchanger starts at byte 43 (0x2B).
        {"pointer to a pointer",
         reply({mx(10, QByteArray("\x04mail\xC0\x0C", 7)), mx(5, QByteArray("\x02mx\xC0\x2B", 5))}),
         "mx.mail.example.com"},
        {"pointer to itself", reply({mx(10, QByteArray("\xC0\x2B", 2))}), ""},
        {"pointer forward", reply({mx(10, QByteArray("\xC0\x7F", 2))}), ""},
        {"label past the end", reply({mx(10, QByteArray("\x3Fmx", 3))}), ""},
        {"truncated record", reply({mx(10, mx1)}).chopped(5), ""},
        {"more answers counted than sent", reply({mx(10, mx1)}).replace(7, 1, "\x05"), ""},
        {"header only", QByteArray(12, '\0'), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A case that cannot be walked gives an empty name, not an error, and "first answer not
        // MX" gives empty even though the second answer is a valid MX.
        EXPECT_EQ(modMXQuery::ParseMXAnswers(c.reply), QLatin1String(c.best));
    }
}

TEST(MXQueryTest, RepliesMustAnswerTheQuestion)
{
    QByteArray query = modMXQuery::BuildQuery(QStringLiteral("example.com"), 0x1234);
    QByteArray good = reply({mx(10, labels("mx.example.com"))});
    QByteArray otherId = good;
    // Byte 1 is the low byte of the id, so 0x35 makes the id 0x1235.
    otherId[1] = '\x35';
    QByteArray notResponse = good;
    // Clears the response flag in byte 2, so the bytes look like a query and not an answer.
    notResponse[2] = '\x01';
    QByteArray otherName = good;
    // Byte 12 is the length 7 of "example" and byte 13 is its first letter. 'x' names another
    // domain, while 'E' only changes case, and DNS names compare without regard to case.
    otherName[13] = 'x';
    QByteArray upperCase = good;
    upperCase[13] = 'E';
    EXPECT_TRUE(modMXQuery::ReplyMatches(good, query));
    EXPECT_TRUE(modMXQuery::ReplyMatches(upperCase, query));
    EXPECT_FALSE(modMXQuery::ReplyMatches(otherId, query));
    EXPECT_FALSE(modMXQuery::ReplyMatches(notResponse, query));
    EXPECT_FALSE(modMXQuery::ReplyMatches(otherName, query));
    // Twenty bytes end inside the question name, so a truncated reply is refused and not read past
    // its end.
    EXPECT_FALSE(modMXQuery::ReplyMatches(good.left(20), query));
}

TEST(MXQueryTest, ResolverSettings)
{
    // IPv6 server lines are dropped and spaces around addresses are trimmed. The first search
    // domain becomes localDomain and the second becomes baseDomain.
    modMXQuery::DnsInfo info = modMXQuery::parseResolvConf("# comment\n"
                                                           "nameserver 10.0.0.1\n"
                                                           "nameserver fe80::1\n"
                                                           "nameserver  10.0.0.2 \n"
                                                           "search corp.example.com example.com\n"
                                                           "options ndots:2\n");
    EXPECT_EQ(info.servers, QStringList({QStringLiteral("10.0.0.1"), QStringLiteral("10.0.0.2")}));
    EXPECT_EQ(info.localDomain, QStringLiteral("corp.example.com"));
    EXPECT_EQ(info.baseDomain, QStringLiteral("example.com"));
    // A "domain" line also sets localDomain, and its trailing dot is removed.
    EXPECT_EQ(modMXQuery::parseResolvConf("domain sub.example.org.\n").localDomain,
              QStringLiteral("sub.example.org"));
    EXPECT_TRUE(modMXQuery::parseResolvConf("").servers.isEmpty());
}

// A DNS peer on its own thread (the query blocks this one): it sends the given datagrams, each
// from the listening socket or, when marked, from a second socket.
class ScriptedDnsPeer
{
public:
    using Answer = std::function<QList<QPair<bool, QByteArray>>(const QByteArray& query)>;
    // Both sockets bind to the loopback with port 0, so the system picks their ports. Only the
    // first socket's port is read back and given to the resolver. The second socket exists so a
    // reply can come from a source the resolver did not ask.
    explicit ScriptedDnsPeer(Answer answer) : m_answer(std::move(answer))
    {
        m_fd = socket(AF_INET, SOCK_DGRAM, 0);
        m_other = socket(AF_INET, SOCK_DGRAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        bind(m_fd, reinterpret_cast<sockaddr*>(&a), sizeof a);
        bind(m_other, reinterpret_cast<sockaddr*>(&a), sizeof a);
        socklen_t size = sizeof a;
        getsockname(m_fd, reinterpret_cast<sockaddr*>(&a), &size);
        m_port = ntohs(a.sin_port);
        // The thread starts last, once every field it reads is set.
        m_thread = std::thread([this] { run(); });
    }
    ~ScriptedDnsPeer()
    {
        // m_stop is atomic because run() reads it on the peer thread. The sockets are closed only
        // after the join, so run() never polls a closed descriptor.
        m_stop = true;
        m_thread.join();
        ::close(m_fd);
        ::close(m_other);
    }
    quint16 port() const { return m_port; }
    // Atomic because run() increments it on the peer thread while the test reads and resets it on
    // its own thread.
    std::atomic<int> queries{0};

private:
    void run()
    {
        while (!m_stop) {
            pollfd p{m_fd, POLLIN, 0};
            // The 50 ms poll timeout bounds how long the destructor waits for run() to see m_stop.
            if (poll(&p, 1, 50) <= 0)
                continue;
            char buffer[512];
            sockaddr_in from{};
            socklen_t size = sizeof from;
            ssize_t n = recvfrom(m_fd, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&from), &size);
            if (n <= 0)
                continue;
            ++queries;
            // Every datagram goes back to the address the query came from, in list order. The flag
            // picks the sending socket: true sends from m_other.
            for (const auto& [fromOther, bytes] : m_answer(QByteArray(buffer, int(n))))
                sendto(fromOther ? m_other : m_fd, bytes.constData(), size_t(bytes.size()), 0,
                       reinterpret_cast<sockaddr*>(&from), size);
        }
    }
    Answer m_answer;
    int m_fd = -1, m_other = -1;
    quint16 m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

TEST(MXQueryTest, OnlyTheMatchingReplyOfTheServerAskedCounts)
{
    ScriptedDnsPeer peer([](const QByteArray& query) {
        // The id is rebuilt from the query's first two bytes so that the good reply matches
        // whatever id the resolver chose.
        QByteArray good =
            reply({mx(10, labels("mx.example.com"))}, quint16(query.at(0) << 8 | quint8(query.at(1))));
        good.replace(0, 2, query.left(2));
        QByteArray forged = good;
        // The forged copy names "zz.example.com". It is sent from the second socket, so its id and
        // question are right but its source port is not.
        forged.replace(good.indexOf("\x02mx"), 3, "\x02zz");
        QByteArray wrongId = forged;
        // XOR with 0x55 always changes the byte, so wrongId never carries the query's id.
        wrongId[0] = char(wrongId.at(0) ^ 0x55);
        // Order matters: the wrong id and the forged reply arrive first. Getting "mx.example.com"
        // shows that both were skipped and that the lookup kept waiting for the good reply.
        return QList<QPair<bool, QByteArray>>{{false, wrongId}, {true, forged}, {false, good}};
    });
    modMXQuery::Resolver resolver{QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("example.com"),
                                  2000};
    EXPECT_EQ(modMXQuery::MXQuery(QStringLiteral("example.com"), resolver), QStringLiteral("mx.example.com"));
}

// The walk up to the base domain ends however short the base domain is.
TEST(MXQueryTest, TheWalkEndsWithASingleLabelBaseDomain)
{
    ScriptedDnsPeer peer([](const QByteArray& query) {
        QByteArray noAnswers = query; // a response, no answers
        noAnswers[2] = char(noAnswers.at(2) | 0x80);
        return QList<QPair<bool, QByteArray>>{{false, noAnswers}};
    });
    // With base domain "lan", "a.b.lan" has at most a.b.lan, b.lan and lan to ask. The bound of
    // three queries per domain shows that the walk stops at the base domain and does not go on
    // past it.
    for (const char* domain : {"hostlan", "mail.hostlan", "a.b.lan"}) {
        SCOPED_TRACE(domain);
        peer.queries = 0;
        modMXQuery::Resolver resolver{QStringLiteral("127.0.0.1"), peer.port(), QStringLiteral("lan"), 500};
        EXPECT_EQ(modMXQuery::MXQuery(QLatin1String(domain), resolver), QString());
        EXPECT_LE(peer.queries.load(), 3);
    }
}

TEST(MXQueryTest, SilentAndMalformedServers)
{
    ScriptedDnsPeer silent([](const QByteArray&) { return QList<QPair<bool, QByteArray>>{}; });
    modMXQuery::Resolver resolver{QStringLiteral("127.0.0.1"), silent.port(), QStringLiteral("example.com"),
                                  300};
    try {
        modMXQuery::MXQuery(QStringLiteral("example.com"), resolver);
        ADD_FAILURE() << "no error";
    } catch (const QxError& e) {
        // A silent server runs out the 300 ms timeout and throws error 20000; it does not return
        // an empty name.
        EXPECT_EQ(e.number(), 20000);
        EXPECT_EQ(e.description(), QStringLiteral("Problem receiving MX query"));
    }

    ScriptedDnsPeer garbage([](const QByteArray& query) {
        QByteArray r = query;
        r[2] = '\x81';
        r += QByteArray("\xC0\x0C\x00\x0F\x00\x01\x00\x00\x00\x10\x00\x20\x00\x0A\xC0\x1E", 16);
        // Byte 7 is the low byte of the answer count, so the reply claims nine answers while
        // carrying one malformed record.
        r[7] = '\x09'; // nine answers, the first pointing forward
        return QList<QPair<bool, QByteArray>>{{false, r}};
    });
    resolver.port = garbage.port();
    // The malformed answer gives an empty name, not an error.
    EXPECT_EQ(modMXQuery::MXQuery(QStringLiteral("example.com"), resolver), QString());

    try {
        // This lookup is expected to throw even though the same server gave an empty name above.
        modMXQuery::MXQuery(QStringLiteral("a.bc"), resolver);
        ADD_FAILURE() << "no error";
    } catch (const QxError& e) {
        EXPECT_EQ(e.description(), QStringLiteral("No Valid Domain Specified"));
    }
}

TEST(MXQueryTest, RealServerWalksUpToTheBaseDomain)
{
    // Needs an outside DNS server whose records hold what the expectations below name; without
    // QX_DNS_PORT the test is skipped, not failed.
    if (testEnv("QX_DNS_PORT").isEmpty())
        GTEST_SKIP() << "QX_DNS_PORT not set";
    const QString domain = testEnv("QX_DNS_DOMAIN");
    modMXQuery::Resolver resolver{testEnv("QX_DNS_HOST"), quint16(testEnv("QX_DNS_PORT").toInt()), domain,
                                  2000};
    EXPECT_EQ(modMXQuery::MXQuery(domain, resolver), QStringLiteral("localhost"));
    // A name under the base domain with no MX of its own gets the base domain's exchanger,
    // "localhost".
    EXPECT_EQ(modMXQuery::MXQuery(QStringLiteral("x.sub.") + domain, resolver), QStringLiteral("localhost"));
    EXPECT_EQ(modMXQuery::MXQuery(QStringLiteral("other.test"), resolver), QStringLiteral("mx.other.test"));
    EXPECT_EQ(modMXQuery::MXQuery(QStringLiteral("unknown.test"), resolver), QString()); // asked once

    // KeptMailSettings points clsSendMail at the same server, so its lookups go through the mail
    // settings and not through a Resolver built here.
    KeptMailSettings kept{
        {"DnsServer", testEnv("QX_DNS_HOST")}, {"DnsPort", testEnv("QX_DNS_PORT")}, {"DnsDomain", domain}};
    clsSendMail mail;
    SendRecorder recorder(mail);
    EXPECT_EQ(mail.MXQuery(QString()), QStringLiteral("localhost"));
    EXPECT_EQ(mail.MXQuery(QStringLiteral("abc")), QString());
    // The empty-domain call reports its status without a domain. "abc" reports the domain it asked
    // for and then the failure, in that order.
    EXPECT_EQ(recorder.statuses, QStringList({QStringLiteral("Performing MX Query"),
                                              QStringLiteral("Performing MX Query, Domain: abc"),
                                              QStringLiteral("No Valid Domain Specified")}));
}
