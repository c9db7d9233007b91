#include "mail/clsSendMail.h"

// Interface stub: the properties hold their values; sending is not there yet.
struct clsSendMail::Impl
{
    bool asHtml = false, persistent = false, receipt = false, useAuth = false, usePop = false;
    QString attachment, bcc, ccNames, cc, contentBase,
        delimiter = QStringLiteral(";"), from, fromName, message, password, recipient, recipientNames,
        replyTo, pop3Host, smtpHost, subject, username, dnsServer, dnsDomain;
    int connectRetry = 4, connectTimeout = 40, emailValidation = 1, encodeType = 0, maxRecipients = 100,
        messageTimeout = 60, priority = 3, hostValidation = 3, smtpPort = 25, pop3Port = 110, dnsPort = 53;
};

clsSendMail::clsSendMail(QObject* parent) : QObject(parent), m_d(std::make_unique<Impl>()) {}
clsSendMail::~clsSendMail() = default;

#define QX_PROPERTY(Type, Name, field)                                                                       \
    Type clsSendMail::Name() const                                                                           \
    {                                                                                                        \
        return m_d->field;                                                                                   \
    }                                                                                                        \
    void clsSendMail::set##Name(Type value)                                                                  \
    {                                                                                                        \
        m_d->field = value;                                                                                  \
    }
#define QX_TEXT_PROPERTY(Name, field)                                                                        \
    QString clsSendMail::Name() const                                                                        \
    {                                                                                                        \
        return m_d->field;                                                                                   \
    }                                                                                                        \
    void clsSendMail::set##Name(const QString& value)                                                        \
    {                                                                                                        \
        m_d->field = value;                                                                                  \
    }

QX_PROPERTY(bool, AsHTML, asHtml)
QX_TEXT_PROPERTY(Attachment, attachment)
QX_TEXT_PROPERTY(BccRecipient, bcc)
QX_TEXT_PROPERTY(CcDisplayName, ccNames)
QX_TEXT_PROPERTY(CcRecipient, cc)
QX_PROPERTY(int, ConnectRetry, connectRetry)
QX_PROPERTY(int, ConnectTimeout, connectTimeout)
QX_TEXT_PROPERTY(ContentBase, contentBase)
QX_TEXT_PROPERTY(Delimiter, delimiter)
QX_PROPERTY(int, EmailAddressValidation, emailValidation)
QX_PROPERTY(int, EncodeType, encodeType)
QX_TEXT_PROPERTY(From, from)
QX_TEXT_PROPERTY(FromDisplayName, fromName)
QX_PROPERTY(int, MaxRecipients, maxRecipients)
QX_TEXT_PROPERTY(Message, message)
QX_PROPERTY(int, MessageTimeout, messageTimeout)
QX_TEXT_PROPERTY(Password, password)
QX_PROPERTY(bool, PersistentSettings, persistent)
QX_PROPERTY(int, Priority, priority)
QX_PROPERTY(bool, Receipt, receipt)
QX_TEXT_PROPERTY(Recipient, recipient)
QX_TEXT_PROPERTY(RecipientDisplayName, recipientNames)
QX_TEXT_PROPERTY(ReplyToAddress, replyTo)
QX_TEXT_PROPERTY(POP3Host, pop3Host)
QX_TEXT_PROPERTY(SMTPHost, smtpHost)
QX_PROPERTY(int, SMTPHostValidation, hostValidation)
QX_PROPERTY(int, SMTPPort, smtpPort)
QX_TEXT_PROPERTY(Subject, subject)
QX_PROPERTY(bool, UseAuthentication, useAuth)
QX_PROPERTY(bool, UsePopAuthentication, usePop)
QX_TEXT_PROPERTY(Username, username)
QX_PROPERTY(int, POP3Port, pop3Port)
QX_TEXT_PROPERTY(DNSServer, dnsServer)
QX_PROPERTY(int, DNSPort, dnsPort)
QX_TEXT_PROPERTY(DNSDomain, dnsDomain)

bool clsSendMail::Connect()
{
    return false;
}
void clsSendMail::Disconnect() {}
QString clsSendMail::GetContentType(const QString&, const QString& defaultType) const
{
    return defaultType;
}
QString clsSendMail::GetIPAddress(const QString&) const
{
    return {};
}
QString clsSendMail::GetIPHost() const
{
    return {};
}
bool clsSendMail::IsValidEmailAddress(const QString&) const
{
    return false;
}
QString clsSendMail::MXQuery(const QString&)
{
    return {};
}
bool clsSendMail::Ping(QString&, QString&, QString&, bool&)
{
    return false;
}
bool clsSendMail::Ping(const QString&)
{
    return false;
}
void clsSendMail::Send()
{
    emit SendFailed(QStringLiteral("Not available yet\r\n"));
}
void clsSendMail::Shutdown() {}
QString clsSendMail::DecodeBase64String(const QString&) const
{
    return {};
}
