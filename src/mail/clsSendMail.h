#pragma once

#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

// The program's own SMTP client: one object sends one message. Set the properties (the
// validation switches and the delimiter first), then call Send(). The outcome arrives only
// through the signals; every Send() ends with exactly one of SendSuccesful() and SendFailed(),
// and the session is closed afterwards. Property setters never fail: a failed check is recorded
// and reported by the next Send() as one SendFailed().
class clsSendMail : public QObject
{
    Q_OBJECT

public:
    // How the SMTP host name given is checked (kept as its number in the settings).
    enum class HostValidation { None = 0, NameSyntax = 1, Echo = 2, NameResolves = 3 };
    // Whether the addresses given are checked (kept as its number in the settings; a number other
    // than Checked's checks nothing).
    enum class AddressValidation { None = 0, Checked = 1 };

    explicit clsSendMail(QObject* parent = nullptr);
    ~clsSendMail() override;

    // Properties, getter and setter. Text lists are passed and returned joined by Delimiter().
    void setAsHTML(bool value);
    QString Attachment() const; // file paths
    void setAttachment(const QString& value);
    QString BccRecipient() const;
    void setBccRecipient(const QString& value);
    QString CcDisplayName() const;
    QString CcRecipient() const;
    void setCcRecipient(const QString& value);
    int ConnectRetry() const; // 1..20, default 4
    void setConnectRetry(int value);
    int ConnectTimeout() const; // seconds, 1..120, default 40
    void setConnectTimeout(int value);
    QString ContentBase() const;
    void setContentBase(const QString& value);
    QString Delimiter() const; // default ";"
    void setDelimiter(const QString& value);
    void setEmailAddressValidation(AddressValidation value);
    int EncodeType() const; // 0: MIME (default); other: UU
    void setEncodeType(int value);
    QString From() const;
    void setFrom(const QString& value);
    QString FromDisplayName() const;
    void setFromDisplayName(const QString& value);
    int MaxRecipients() const; // default 100
    void setMaxRecipients(int value);
    QString Message() const; // the body
    void setMessage(const QString& value);
    int MessageTimeout() const; // seconds, default 60
    void setMessageTimeout(int value);
    QString Password() const; // never stored in the settings
    void setPassword(const QString& value);
    // While on, each property set is also written to the per-user settings; a settings file that
    // cannot be written makes the setter throw QxError::fileSave (the object keeps the value).
    bool PersistentSettings() const;
    void setPersistentSettings(bool value);
    int Priority() const; // 1 high, 3 normal (default), 5 low
    void setPriority(int value);
    QString Recipient() const;
    void setRecipient(const QString& value);
    QString RecipientDisplayName() const;
    void setRecipientDisplayName(const QString& value);
    QString ReplyToAddress() const;
    void setReplyToAddress(const QString& value);
    void setPOP3Host(const QString& value);
    QString SMTPHost() const; // empty: the mail exchanger of the local DNS domain is asked
    void setSMTPHost(const QString& value);
    HostValidation SMTPHostValidation() const; // default NameResolves
    void setSMTPHostValidation(HostValidation value);
    int SMTPPort() const; // default 25
    void setSMTPPort(int value);
    QString Subject() const;
    void setSubject(const QString& value);
    bool UseAuthentication() const; // AUTH LOGIN when the server offers it
    void setUseAuthentication(bool value);
    bool UsePopAuthentication() const; // POP3 login before SMTP
    void setUsePopAuthentication(bool value);
    QString Username() const;
    void setUsername(const QString& value);

    // Where the POP3 login and the MX lookup go; settable so tests can point at their servers. The
    // name server and domain default to the first IPv4 name server and the local domain of
    // /etc/resolv.conf, the port to 53.
    int POP3Port() const; // default 110
    void setPOP3Port(int value);
    void setDNSServer(const QString& value);
    void setDNSPort(int value);
    void setDNSDomain(const QString& value);

    // Methods.
    bool Connect(); // opens the session and keeps it open across Send() calls
    void Disconnect();
    QString GetIPAddress(const QString& hostName) const;
    QString GetIPHost() const;
    bool IsValidEmailAddress(const QString& address) const;
    QString MXQuery(const QString& domain);
    // Echo to a host: host is replaced by the address that answered ("0.0.0.0" when none).
    bool Ping(QString& host, QString& roundTripTime, QString& dataSize, bool& dataMatched);
    bool Ping(const QString& host);
    void Send();
    QString DecodeBase64String(const QString& text) const;

signals:
    void SendSuccesful();
    void SendFailed(const QString& Explanation);
    void Status(const QString& Status);
    void Progress(int PercentComplete);

private:
    struct Impl;
    std::unique_ptr<Impl> m_d;
};
