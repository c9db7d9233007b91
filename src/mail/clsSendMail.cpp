/*
 * Sets up the client: the socket's signals are forwarded to the private Impl that runs the
 * session, the settings are read with defaults filled in, and the local time zone suffix is
 * computed once. The remaining methods are lookups (host address, host name, MX query, echo) and a
 * Base64 decoder that call HostLookup, modMXQuery and MimeCodec without touching the session.
 */
#include "mail/clsSendMail.h"

#include "core/Clock.h"
#include "core/QxError.h"
#include "mail/MimeCodec.h"
#include "mail/MimeMessage.h"
#include "mail/clsSendMailImpl.h"
#include "mail/modMXQuery.h"
#include "platform/HostLookup.h"

#include <QRandomGenerator>

// The client object: its construction and the lookups and codecs it offers. Its properties, its
// session and its wait stand in the files named in clsSendMailImpl.h.

using namespace SendMailDetail;

namespace {
constexpr int kPingDataSize = 32;
constexpr int kPingTimeoutMs = 255;
} // namespace

// ---------------------------------------------------------------------------------------------
// Construction

clsSendMail::clsSendMail(QObject* parent) : QObject(parent), m_d(std::make_unique<Impl>(this))
{
    TcpSocketControl& socket = m_d->socket;
    connect(&socket, &TcpSocketControl::connected, this, [this] { m_d->onConnected(); });
    connect(&socket, &TcpSocketControl::closed, this, [this] { m_d->onClosed(); });
    connect(&socket, &TcpSocketControl::error, this, [this](const QString& d) { m_d->onError(d); });
    connect(&socket, &TcpSocketControl::dataArrival, this, [this](qint64) { m_d->onDataArrival(); });
    connect(&socket, &TcpSocketControl::sendProgress, this,
            [this](qint64 sent, qint64 remaining) { m_d->onSendProgress(sent, remaining); });

    // Settings are read before the recipient limit is checked, so a stored value below 1 falls
    // back to the default.
    m_d->readSettings();
    if (m_d->maxRecipients < 1)
        m_d->maxRecipients = kDefaultMaxRecipients;
    // Computed once, so a later change of the system's UTC offset is not picked up by this object.
    m_d->zoneSuffix = MimeMessage::timeZoneSuffix(MimeMessage::systemBiasMinutes(qxNow()));
}

clsSendMail::~clsSendMail()
{
    // Only an Impl that owns the socket closes a session still open and unbinds it.
    if (m_d->owns()) {
        if (m_d->socket.state() != TcpSocketControl::Closed)
            m_d->closeSession();
        m_d->socket.bind(nullptr);
    }
}

// ---------------------------------------------------------------------------------------------
// Lookups and codecs

QString clsSendMail::DecodeBase64String(const QString& text) const
{
    // Each decoded byte is one character of its own (a single-byte text), as the login prompts
    // of the server are read.
    return QString::fromLatin1(MimeCodec::decodeBase64(text.toLatin1()));
}

QString clsSendMail::GetIPAddress(const QString& hostName) const
{
    // A blank name asks for the local host's own address.
    QString name = hostName.trimmed().isEmpty() ? GetIPHost() : hostName;
    return HostLookup::ipAddress(name);
}

QString clsSendMail::GetIPHost() const
{
    return HostLookup::localHostName();
}

QString clsSendMail::MXQuery(const QString& domain)
{
    QString name = domain.trimmed();
    emit Status(name.isEmpty() ? QStringLiteral("Performing MX Query")
                               : QStringLiteral("Performing MX Query, Domain: ") + name);
    modMXQuery::Resolver resolver;
    resolver.server = m_d->dnsServer;
    resolver.port = quint16(m_d->dnsPort);
    resolver.localDomain = m_d->dnsDomain;
    try {
        return modMXQuery::MXQuery(name, resolver);
    } catch (const QxError& e) {
        emit Status(e.description());
        return {};
    }
}

bool clsSendMail::Ping(QString& host, QString& roundTripTime, QString& dataSize, bool& dataMatched)
{
    QString target = isDottedAddressText(host.trimmed()) ? host.trimmed() : GetIPAddress(host);
    if (target.isEmpty())
        return false;
    QByteArray data(kPingDataSize, '\0');
    // Payload bytes are drawn from 1 to 255, never zero.
    for (char& c : data)
        c = char(QRandomGenerator::global()->bounded(1, 256));
    HostLookup::EchoResult result = HostLookup::echo(target, data, kPingTimeoutMs);
    roundTripTime = QString::number(result.roundTripMs);
    dataSize = QString::number(result.dataSize) + QStringLiteral(" bytes");
    dataMatched = result.dataMatched;
    host = result.source;
    // Success needs a reply from the very address pinged; host is overwritten with the replying
    // source either way.
    return result.answered && result.source == target;
}
