#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// The mail client's own DNS client: one MX query over UDP to one server, answered by the
// exchanger with the lowest preference. Failures that the caller must hear of are thrown as
// QxError number 20000; everything else gives an empty result.
namespace modMXQuery {

constexpr int kErrorNumber = 20000;
constexpr quint16 kDnsPort = 53;
constexpr int kReplyTimeoutMs = 3000;
constexpr int kMaxReplyBytes = 2048;

struct DnsInfo
{
    QStringList servers; // IPv4 name servers, in the order found
    QString localDomain;
    QString baseDomain; // the last two labels of the local domain
};

// The settings of /etc/resolv.conf (nameserver, domain, search); learned once per process.
DnsInfo parseResolvConf(const QByteArray& text);
const DnsInfo& GetDNSInfo();
QString baseDomainOf(const QString& domain);

// Where a query goes; empty fields are taken from GetDNSInfo().
struct Resolver
{
    QString server;
    quint16 port = kDnsPort;
    QString localDomain;
    int timeoutMs = kReplyTimeoutMs;
};

// The preferred mail exchanger of a domain (empty: the local domain). A query for a name inside
// the local domain that finds no answer is asked again one label shorter, down to the base domain.
QString MXQuery(const QString& domain, const Resolver& resolver = Resolver());

// The pieces, for tests: query bytes, reply checks and the answer walk.
QByteArray EncodeDomainLabels(const QString& domain); // empty when a label cannot be encoded
QByteArray BuildQuery(const QString& domain, quint16 id);
// Whether a reply answers the query (same id, a response, the same question).
bool ReplyMatches(const QByteArray& reply, const QByteArray& query);
// Reads a name at *pos, following pointers to earlier bytes only; false on a malformed name.
bool ReadDomainName(const QByteArray& reply, int* pos, QString* name);
// The best exchanger of a reply; empty when there is none or the reply is malformed.
QString ParseMXAnswers(const QByteArray& reply);

QString ResolveAddress(const QString& server);
QString GetHostNameByAddress(const QString& dottedAddress);

} // namespace modMXQuery
