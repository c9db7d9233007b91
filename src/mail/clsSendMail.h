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

    // Properties. Text lists are passed and returned joined by the delimiter (default ";"). When
    // the client's per-user settings have PersistentSettings on, the settings give the starting
    // values (with the POP3 login, the POP3 host and port, and the name server, port and domain
    // the MX lookup asks) and each property set is written back; a settings file that cannot be
    // written makes the setter throw QxError::fileSave (the object keeps the value). The password
    // is never stored. The name server and domain default to the first IPv4 name server and the
    // local domain of /etc/resolv.conf, the port to 53.
    void setAsHTML(bool value);
    QString Attachment() const; // file paths
    void setAttachment(const QString& value);
    void setBccRecipient(const QString& value);
    void setCcRecipient(const QString& value);
    void setDelimiter(const QString& value);
    void setEmailAddressValidation(AddressValidation value);
    void setFrom(const QString& value);
    void setMessage(const QString& value);
    void setPassword(const QString& value);
    QString Recipient() const;
    void setRecipient(const QString& value);
    void setSMTPHost(const QString& value); // empty: the mail exchanger of the local domain is asked
    void setSMTPHostValidation(HostValidation value);
    void setSMTPPort(int value);
    void setSubject(const QString& value);
    void setUseAuthentication(bool value);
    void setUsername(const QString& value);

    // Methods.
    QString GetIPAddress(const QString& hostName) const;
    QString GetIPHost() const;
    QString MXQuery(const QString& domain);
    // Echo to a host: host is replaced by the address that answered ("0.0.0.0" when none).
    bool Ping(QString& host, QString& roundTripTime, QString& dataSize, bool& dataMatched);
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
