#pragma once

#include <QByteArray>
#include <QString>

// Name lookups and the ICMP echo of the mail client, on the system resolver and sockets.
namespace HostLookup {

// First IPv4 address of a name (or the dotted address itself); empty when there is none.
QString ipAddress(const QString& hostName);
// This computer's host name; empty on failure.
QString localHostName();
// The name registered for a dotted IPv4 address; empty when the text is none or nothing is found.
QString hostNameByAddress(const QString& dottedAddress);
// Whether the text is a dotted IPv4 address the system reads as one.
bool isDottedAddress(const QString& text);

struct EchoResult
{
    bool answered = false; // an echo reply came from the target
    QString source = QStringLiteral("0.0.0.0");
    int roundTripMs = 0;
    int dataSize = 0;
    bool dataMatched = false;
};
// One ICMP echo with the given data, waiting at most timeoutMs. Uses an unprivileged ICMP
// socket where the system allows one, else a raw socket; without either nothing is sent.
EchoResult echo(const QString& dottedAddress, const QByteArray& data, int timeoutMs);

} // namespace HostLookup
