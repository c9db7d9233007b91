#pragma once

// What the files of the SMTP client share: the texts and defaults more than one of them uses, and
// the object behind clsSendMail. Only the client's own files include it: the properties with their
// checks (clsSendMailProperties.cpp), the SMTP and POP3 session (clsSendMailSession.cpp) and the
// wait that pumps events (clsSendMailWait.cpp).

#include "mail/clsSendMail.h"
#include "mail/MimeMessage.h"
#include "mail/SmtpReplyReader.h"
#include "mail/modMXQuery.h"
#include "platform/TcpSocketControl.h"

#include <QList>
#include <QString>
#include <QStringList>

namespace SendMailDetail {
inline const QString kMsgSender = QStringLiteral("Missing or Invalid Sender E-mail Address");
// Why an address list's entry was refused, after its message: "<message>: <reason>".
inline const QString kEmptyAddress = QStringLiteral("the address is empty");
inline const QString kMsgSmtpHost = QStringLiteral("Invalid or Missing SMTP Host Name");
inline const QString kMsgPop3Host = QStringLiteral("Invalid or Missing POP3 Host Name");
inline const QString kMsgTimeout =
    QStringLiteral("Timeout occurred: The SMTP Host did not respond to the request");

constexpr int kDefaultConnectRetry = 4;
constexpr int kDefaultConnectTimeout = 40;
constexpr int kDefaultMessageTimeout = 60;
constexpr int kDefaultMaxRecipients = 100;
constexpr int kDefaultSmtpPort = 25;
constexpr int kDefaultPop3Port = 110;

// Stores one of the client's settings (in its own section of the settings store).
void writeSetting(const QString& key, const QString& value);
// Lets the events waiting for the program in; the waits and the session's pauses call it.
void pump();
// Four parts, each a plain number; the first at most 239, the others at most 255.
bool isDottedAddressText(const QString& text);
} // namespace SendMailDetail

struct clsSendMail::Impl
{
    enum Outcome { NoOutcome, Succeeded, Failed };

    explicit Impl(clsSendMail* owner) : q(owner), socket(TcpSocketControl::instance()) {}

    clsSendMail* q;
    TcpSocketControl& socket;

    // Lists and message fields.
    QStringList to, toNames, cc, ccNames, bcc;
    QString from, fromName, subject, message;
    QStringList attachmentPaths;
    QList<MailAttachment> attachments;
    qint64 attachmentNameLength = 0;
    qint64 attachmentBytes = 0;
    QString delimiter = QStringLiteral(";");
    QString smtpHost;
    int smtpPort = SendMailDetail::kDefaultSmtpPort;
    bool useAuthentication = false;
    bool asHtml = false;
    int connectTimeout = SendMailDetail::kDefaultConnectTimeout;
    int connectRetry = SendMailDetail::kDefaultConnectRetry;
    int messageTimeout = SendMailDetail::kDefaultMessageTimeout;
    int persistentSettings = 0;
    int encodeType = 0;
    AddressValidation emailValidation = AddressValidation::Checked;
    HostValidation hostValidation = HostValidation::NameResolves;
    int maxRecipients = SendMailDetail::kDefaultMaxRecipients;
    QString zoneSuffix;
    QStringList errors;
    bool eightBit = false;
    QString username, password;
    bool usePopAuthentication = false;
    QString pop3Host;
    int pop3Port = SendMailDetail::kDefaultPop3Port;
    QString dnsServer;
    int dnsPort = modMXQuery::kDnsPort;
    QString dnsDomain;

    // Session state.
    bool abort = false, connected = false, replyReceived = false;
    // The SMTP connection was made in this session (it may have been dropped since).
    bool opened = false;
    bool dataGoAhead = false, authOffered = false, loginAccepted = false;
    qint64 bytesSent = 0, bytesRemaining = 0;
    bool chunkSent = false;
    qint64 sizeEstimate = 0;
    int pop3Step = 0;
    bool pop3Done = false;
    bool inPop3 = false;
    bool closing = false;
    int lastPercent = 0;
    SmtpReplyReader replies; // received text not yet read as whole replies
    QString lastReply;       // the last whole reply, its lines joined by CR LF
    bool sending = false;
    Outcome outcome = NoOutcome;

    // Settings and errors.
    void save(const QString& key, const QString& value)
    {
        if (persistentSettings != 0)
            SendMailDetail::writeSetting(key, value);
    }
    void addError(const QString& text)
    {
        if (!errors.contains(text, Qt::CaseInsensitive))
            errors << text;
    }
    // A message, or the message with the reason after ": ".
    void removeError(const QString& text)
    {
        errors.removeIf(
            [&text](const QString& e) { return e == text || e.startsWith(text + QStringLiteral(": ")); });
    }
    QStringList splitList(const QString& value) const;
    void setList(QStringList& list, const QString& value);
    void checkAddressList(const QString& value, const QString& messageText);
    void applyHostRule(QString& host, const QString& value, const QString& key, const QString& messageText);
    void readSettings();

    // Session.
    void send();
    bool openSession();
    bool connectTries(bool smtpPhase);
    void closeSession();
    void raiseErrors();
    void raiseTimeout()
    {
        addError(SendMailDetail::kMsgTimeout);
        raiseErrors();
    }
    bool wait(const bool& flag, int seconds, bool raiseOnTimeout);
    bool paceSending();
    bool sendFile(const MailAttachment& attachment);
    void sendLine(const QString& text) { socket.sendData(text.toUtf8() + "\r\n"); }
    bool owns() const { return socket.owner() == q; }
    QString lineBreakField() const;

    // Socket events.
    void onConnected()
    {
        if (owns()) {
            connected = true;
            opened = !inPop3;
        }
    }
    void onClosed()
    {
        if (owns())
            connected = false;
    }
    void onError(const QString& description)
    {
        if (!owns() || closing)
            return;
        addError(description);
        raiseErrors();
    }
    void onSendProgress(qint64 sent, qint64 remaining);
    void onDataArrival();
    void handleReply(const QStringList& lines);
};
