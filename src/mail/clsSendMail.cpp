#include "mail/clsSendMail.h"

#include "core/Clock.h"
#include "core/NumberText.h"
#include "core/QxError.h"
#include "mail/MimeCodec.h"
#include "mail/MimeMessage.h"
#include "mail/SmtpReplyReader.h"
#include "mail/modMXQuery.h"
#include "platform/HostLookup.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"
#include "platform/TcpSocketControl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <QThread>

#include <cmath>
#include <limits>

namespace {
const QString kApplication = QStringLiteral("xsSendMail");
const QString kSection = QStringLiteral("Settings");

const QString kMsgSender = QStringLiteral("Missing or Invalid Sender E-mail Address");
const QString kMsgRecipient = QStringLiteral("Missing or Invalid Recipient E-mail Address");
const QString kMsgCc = QStringLiteral("Invalid Cc: Recipient E-mail Address");
const QString kMsgBcc = QStringLiteral("Invalid Bcc: Recipient E-mail Address");
const QString kMsgSmtpHost = QStringLiteral("Invalid or Missing SMTP Host Name");
const QString kMsgPop3Host = QStringLiteral("Invalid or Missing POP3 Host Name");
const QString kMsgPort = QStringLiteral("Invalid Remote Port");
const QString kMsgAttachment = QStringLiteral("The file you tried to attach does not exist");
const QString kMsgHtmlNeedsMime = QStringLiteral("Sending HTML requires MIME encoding");
const QString kMsgNoRecipient = QStringLiteral("No Recipient E-mail Address Specified");
const QString kMsgTooMany = QStringLiteral("Too many recipients");
const QString kMsgTimeout = QStringLiteral("Timeout occurred: The SMTP Host did not respond to the request");
const QString kMsgConnectionClosed =
    QStringLiteral("Connection closed: The SMTP Host closed the connection before it answered the request");
const QString kMsgSocketNotOpen = QStringLiteral("Socket not Open");

constexpr int kDefaultConnectRetry = 4;
constexpr int kMaxConnectRetry = 20;
constexpr int kDefaultConnectTimeout = 40;
constexpr int kMaxConnectTimeout = 120;
constexpr int kDefaultMessageTimeout = 60;
constexpr int kMaxMessageTimeout = 24 * 60 * 60;
constexpr int kDefaultMaxRecipients = 100;
constexpr int kDefaultSmtpPort = 25;
constexpr int kDefaultPop3Port = 110;
constexpr int kDefaultHostValidation = 3;
constexpr int kMaxPort = 65535;
constexpr int kNormalPriority = 3;
constexpr int kLoginWaitSeconds = 5;
constexpr int kQuitWaitSeconds = 2;
constexpr int kChunkWaitSeconds = 2;
constexpr int kPollSleepMs = 10;
constexpr qint64 kPacingThreshold = 4096;
constexpr int kBase64ChunkBytes = 11400; // 200 lines of 76 characters
constexpr int kUuLinesPerPump = 50;
constexpr int kPingDataSize = 32;
constexpr int kPingTimeoutMs = 255;
constexpr int kMaxDottedFirstPart = 239;
constexpr int kMaxDottedPart = 255;
constexpr int kMinTldLetters = 2;
constexpr int kMaxTldLetters = 63;

const char kTopLevelDomains[] = "AERO BIZ COM COOP EDU GOV INFO INT MIL MUSEUM NAME NET ORG PRO AC AD AE AF "
                                "AG AI AL AM AN AO AQ AR AS AT AU AW "
                                "AZ BA BB BD BE BF BG BH BI BJ BM BN BO BR BS BT BV BW BY BZ CA CC CD CF CG "
                                "CH CI CK CL CM CN CO CR CU CV CX CY "
                                "CZ DE DJ DK DM DO DZ EC EE EG EH ER ES ET FI FJ FK FM FO FR GA GD GE GF GG "
                                "GH GI GL GM GN GP GQ GR GS GT GU GW "
                                "GY HK HM HN HR HT HU ID IE IL IM IN IO IQ IR IS IT JE JM JO JP KE KG KH KI "
                                "KM KN KP KR KW KY KZ LA LB LC LI LK "
                                "LR LS LT LU LV LY MA MC MD MG MH MK ML MM MN MO MP MQ MR MS MT MU MV MW MX "
                                "MY MZ NA NC NE NF NG NI NL NO NP NR "
                                "NU NZ OM PA PE PF PG PH PK PL PM PN PR PS PT PW PY QA RE RO RU RW SA SB SC "
                                "SD SE SG SH SI SJ SK SL SM SN SO SR "
                                "ST SV SY SZ TC TD TF TG TH TJ TK TM TN TO TP TR TT TV TW TZ UA UG UK UM US "
                                "UY UZ VA VC VE VG VI VN VU WF WS YE "
                                "YT YU ZA ZM ZW";

QString settingText(const QString& key, const QString& defaultValue)
{
    return SettingsStore::get(kApplication, kSection, key, defaultValue).trimmed();
}

void writeSetting(const QString& key, const QString& value)
{
    SettingsStore::set(kApplication, kSection, key, value);
}

// A stored number that does not read as one gives the default.
// A stored number outside lowest to highest is not taken: the default stands.
int settingNumber(const QString& key, int defaultValue, int lowest = std::numeric_limits<int>::min() + 1,
                  int highest = std::numeric_limits<int>::max())
{
    double value = 0;
    if (!NumberText::wholeNumber(settingText(key, QString::number(defaultValue)), &value) ||
        std::abs(value) > std::numeric_limits<int>::max())
        return defaultValue;
    const int number = int(NumberText::roundHalfEven(value));
    return number < lowest || number > highest ? defaultValue : number;
}

QString boolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

int absolute(int value)
{
    return value == std::numeric_limits<int>::min() ? std::numeric_limits<int>::max() : std::abs(value);
}

bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

void pump()
{
    QCoreApplication::processEvents();
}

QString fileNameOf(const QString& path)
{
    qsizetype cut = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1);
}

// Four parts, each a plain number; the first at most 239, the others at most 255.
bool isDottedAddressText(const QString& text)
{
    const QStringList parts = text.split(u'.');
    if (parts.size() != 4)
        return false;
    for (int i = 0; i < 4; ++i) {
        bool ok = false;
        int v = parts.at(i).trimmed().toInt(&ok);
        if (!ok || v > (i == 0 ? kMaxDottedFirstPart : kMaxDottedPart))
            return false;
    }
    return true;
}

bool isTopLevelDomain(const QString& label)
{
    static const QStringList listed = QString::fromLatin1(kTopLevelDomains).split(u' ');
    if (listed.contains(label, Qt::CaseInsensitive))
        return true;
    if (label.size() < kMinTldLetters || label.size() > kMaxTldLetters)
        return false;
    for (QChar c : label)
        if (!((c >= u'A' && c <= u'Z') || (c >= u'a' && c <= u'z')))
            return false;
    return true;
}

bool isValidDomain(const QString& text)
{
    QString domain = text.trimmed().toUpper();
    if (domain.isEmpty())
        return false;
    if (isDottedAddressText(domain))
        return true;
    QStringList labels = domain.split(u'.');
    return labels.size() >= 2 && isTopLevelDomain(labels.last());
}
} // namespace

struct clsSendMail::Impl
{
    enum Outcome { NoOutcome, Succeeded, Failed };

    explicit Impl(clsSendMail* owner) : q(owner), socket(TcpSocketControl::instance()) {}

    clsSendMail* q;
    TcpSocketControl& socket;

    // Lists and message fields.
    QStringList to, toNames, cc, ccNames, bcc;
    QString from, fromName, replyTo, subject, message;
    QStringList attachmentPaths;
    QList<MailAttachment> attachments;
    qint64 attachmentNameLength = 0;
    qint64 attachmentBytes = 0;
    int priority = kNormalPriority;
    QString priorityText;
    QString delimiter = QStringLiteral(";");
    QString smtpHost;
    int smtpPort = kDefaultSmtpPort;
    bool useAuthentication = false;
    bool asHtml = false;
    QString contentBase;
    int connectTimeout = kDefaultConnectTimeout;
    int connectRetry = kDefaultConnectRetry;
    int messageTimeout = kDefaultMessageTimeout;
    int persistentSettings = 0;
    int encodeType = 0;
    int emailValidation = 1;
    int hostValidation = kDefaultHostValidation;
    bool receipt = false;
    int maxRecipients = kDefaultMaxRecipients;
    QString zoneSuffix;
    QStringList errors;
    bool eightBit = false;
    QString username, password;
    bool usePopAuthentication = false;
    QString pop3Host;
    int pop3Port = kDefaultPop3Port;
    QString dnsServer;
    int dnsPort = modMXQuery::kDnsPort;
    QString dnsDomain;

    // Session state.
    bool abort = false, connected = false, keepOpen = false, replyReceived = false;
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
            writeSetting(key, value);
    }
    void addError(const QString& text)
    {
        if (!errors.contains(text, Qt::CaseInsensitive))
            errors << text;
    }
    void removeError(const QString& text) { errors.removeAll(text); }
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
        addError(kMsgTimeout);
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
        if (owns())
            connected = true;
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

// ---------------------------------------------------------------------------------------------
// Construction and settings

clsSendMail::clsSendMail(QObject* parent) : QObject(parent), m_d(std::make_unique<Impl>(this))
{
    TcpSocketControl& socket = m_d->socket;
    connect(&socket, &TcpSocketControl::connected, this, [this] { m_d->onConnected(); });
    connect(&socket, &TcpSocketControl::closed, this, [this] { m_d->onClosed(); });
    connect(&socket, &TcpSocketControl::error, this, [this](const QString& d) { m_d->onError(d); });
    connect(&socket, &TcpSocketControl::dataArrival, this, [this](qint64) { m_d->onDataArrival(); });
    connect(&socket, &TcpSocketControl::sendProgress, this,
            [this](qint64 sent, qint64 remaining) { m_d->onSendProgress(sent, remaining); });

    m_d->readSettings();
    if (m_d->maxRecipients < 1)
        m_d->maxRecipients = kDefaultMaxRecipients;
    m_d->zoneSuffix = MimeMessage::timeZoneSuffix(MimeMessage::systemBiasMinutes(qxNow()));
}

clsSendMail::~clsSendMail()
{
    if (m_d->owns()) {
        if (m_d->socket.state() != TcpSocketControl::Closed)
            m_d->closeSession();
        m_d->socket.bind(nullptr);
    }
}

void clsSendMail::Impl::readSettings()
{
    persistentSettings = settingNumber(QStringLiteral("PersistentSettings"), 0);
    if (persistentSettings == 0)
        return;
    from = settingText(QStringLiteral("From"), QString());
    fromName = settingText(QStringLiteral("FromDisplayName"), QString());
    pop3Host = settingText(QStringLiteral("Pop3Host"), QString());
    smtpHost = settingText(QStringLiteral("RemoteHost"), QString());
    smtpPort = settingNumber(QStringLiteral("RemotePort"), kDefaultSmtpPort, 1, kMaxPort);
    hostValidation = settingNumber(QStringLiteral("SMTPHostValidation"), kDefaultHostValidation);
    emailValidation = settingNumber(QStringLiteral("EmailValidation"), 1);
    connectTimeout = settingNumber(QStringLiteral("ConnectTimeout"), kDefaultConnectTimeout, 1, kMaxConnectTimeout);
    messageTimeout = settingNumber(QStringLiteral("MessageTimeout"), kDefaultMessageTimeout, 0, kMaxMessageTimeout);
    connectRetry = settingNumber(QStringLiteral("ConnectRetry"), kDefaultConnectRetry, 1, kMaxConnectRetry);
    encodeType = settingNumber(QStringLiteral("EncodeType"), 0);
    username = settingText(QStringLiteral("Username"), QString());
    useAuthentication = settingNumber(QStringLiteral("UseAuthentication"), 0) != 0;
    usePopAuthentication = settingNumber(QStringLiteral("UsePopAuthentication"), 0) != 0;
    maxRecipients = settingNumber(QStringLiteral("MaxRecipients"), kDefaultMaxRecipients, 0);
    pop3Port = settingNumber(QStringLiteral("Pop3Port"), kDefaultPop3Port, 1, kMaxPort);
    dnsServer = settingText(QStringLiteral("DnsServer"), QString());
    dnsPort = settingNumber(QStringLiteral("DnsPort"), modMXQuery::kDnsPort, 1, kMaxPort);
    dnsDomain = settingText(QStringLiteral("DnsDomain"), QString());
}

QStringList clsSendMail::Impl::splitList(const QString& value) const
{
    if (value.isEmpty())
        return {};
    if (delimiter.isEmpty())
        return {value};
    return value.split(delimiter);
}

void clsSendMail::Impl::setList(QStringList& list, const QString& value)
{
    list.clear();
    for (QString entry : splitList(value)) {
        entry = entry.trimmed();
        entry.remove(QStringLiteral("\r\n"));
        entry.remove(u'\t');
        list << entry;
    }
}

void clsSendMail::Impl::checkAddressList(const QString& value, const QString& messageText)
{
    removeError(messageText);
    if (emailValidation != 1)
        return;
    for (const QString& entry : splitList(value)) {
        if (!q->IsValidEmailAddress(entry)) {
            addError(messageText);
            return;
        }
    }
}

void clsSendMail::Impl::applyHostRule(QString& host, const QString& value, const QString& key,
                                      const QString& messageText)
{
    QString name = value;
    name.remove(QChar(0));
    bool valid = !name.isEmpty();
    if (valid) {
        switch (hostValidation) {
        case 1:
            valid = isValidDomain(name);
            break;
        case 2: {
            QString answered = name, roundTrip, dataSize;
            bool matched = false;
            valid = q->Ping(answered, roundTrip, dataSize, matched);
            if (valid)
                name = answered;
            break;
        }
        case 3:
            valid = !q->GetIPAddress(name).isEmpty();
            break;
        default:
            break;
        }
    }
    if (valid) {
        save(key, name);
        removeError(messageText);
        host = name;
    } else {
        addError(messageText);
    }
}

// ---------------------------------------------------------------------------------------------
// Properties

bool clsSendMail::AsHTML() const
{
    return m_d->asHtml;
}
void clsSendMail::setAsHTML(bool value)
{
    m_d->asHtml = value;
}

QString clsSendMail::Attachment() const
{
    return m_d->attachmentPaths.join(m_d->delimiter);
}

void clsSendMail::setAttachment(const QString& value)
{
    Impl& d = *m_d;
    d.removeError(kMsgAttachment);
    d.attachmentPaths = d.splitList(value);
    d.attachments.clear();
    // Attachments are named as users write paths: relative to the program folder, either
    // separator, any letter case.
    for (const QString& path : d.attachmentPaths)
        d.attachments.append(
            MailAttachment{path.isEmpty() ? path : ProgramFolder::locate(path), QString(), false});
    d.attachmentBytes = 0;
    d.attachmentNameLength = 0;
    for (MailAttachment& a : d.attachments) {
        QFileInfo info(a.path);
        if (a.path.isEmpty() || !info.isFile()) {
            d.addError(kMsgAttachment);
            break;
        }
        a.fileName = fileNameOf(a.path);
        d.attachmentBytes += info.size();
        d.attachmentNameLength += a.fileName.size();
    }
}

QString clsSendMail::BccRecipient() const
{
    return m_d->bcc.join(m_d->delimiter);
}
void clsSendMail::setBccRecipient(const QString& value)
{
    m_d->setList(m_d->bcc, value);
    m_d->checkAddressList(value, kMsgBcc);
}

QString clsSendMail::CcDisplayName() const
{
    return m_d->ccNames.join(m_d->delimiter);
}
void clsSendMail::setCcDisplayName(const QString& value)
{
    m_d->setList(m_d->ccNames, value);
}

QString clsSendMail::CcRecipient() const
{
    return m_d->cc.join(m_d->delimiter);
}
void clsSendMail::setCcRecipient(const QString& value)
{
    m_d->setList(m_d->cc, value);
    m_d->checkAddressList(value, kMsgCc);
}

int clsSendMail::ConnectRetry() const
{
    return m_d->connectRetry;
}
void clsSendMail::setConnectRetry(int value)
{
    if (value < 1 || value > kMaxConnectRetry)
        return;
    m_d->connectRetry = value;
    m_d->save(QStringLiteral("ConnectRetry"), QString::number(value));
}

int clsSendMail::ConnectTimeout() const
{
    return m_d->connectTimeout;
}
void clsSendMail::setConnectTimeout(int value)
{
    if (value < 1 || value > kMaxConnectTimeout)
        return;
    m_d->connectTimeout = value;
    m_d->save(QStringLiteral("ConnectTimeout"), QString::number(value));
}

QString clsSendMail::ContentBase() const
{
    return m_d->contentBase;
}
void clsSendMail::setContentBase(const QString& value)
{
    if (value.isEmpty()) {
        m_d->contentBase.clear();
        return;
    }
    QString url = value;
    url.replace(u'\\', u'/');
    if (!url.contains(QStringLiteral("http://"), Qt::CaseInsensitive))
        url.prepend(QStringLiteral("http://"));
    if (!url.endsWith(u'/'))
        url.append(u'/');
    m_d->contentBase = url;
}

QString clsSendMail::Delimiter() const
{
    return m_d->delimiter;
}
void clsSendMail::setDelimiter(const QString& value)
{
    m_d->delimiter = value.left(1);
}

int clsSendMail::EmailAddressValidation() const
{
    return m_d->emailValidation;
}
void clsSendMail::setEmailAddressValidation(int value)
{
    m_d->emailValidation = value;
    m_d->save(QStringLiteral("EmailValidation"), QString::number(value));
}

int clsSendMail::EncodeType() const
{
    return m_d->encodeType;
}
void clsSendMail::setEncodeType(int value)
{
    m_d->encodeType = value;
    m_d->save(QStringLiteral("EncodeType"), QString::number(value));
}

QString clsSendMail::From() const
{
    return m_d->from;
}
void clsSendMail::setFrom(const QString& value)
{
    m_d->from = value.trimmed();
    m_d->checkAddressList(value, kMsgSender);
    m_d->save(QStringLiteral("From"), value);
}

QString clsSendMail::FromDisplayName() const
{
    return m_d->fromName;
}
void clsSendMail::setFromDisplayName(const QString& value)
{
    m_d->fromName = value.trimmed();
    m_d->save(QStringLiteral("FromDisplayName"), value);
}

int clsSendMail::MaxRecipients() const
{
    return m_d->maxRecipients;
}
void clsSendMail::setMaxRecipients(int value)
{
    m_d->maxRecipients = absolute(value);
    m_d->save(QStringLiteral("MaxRecipients"), QString::number(m_d->maxRecipients));
}

QString clsSendMail::Message() const
{
    return m_d->message;
}
void clsSendMail::setMessage(const QString& value)
{
    m_d->message = MimeMessage::applyBodyRules(value);
    m_d->eightBit = false;
    for (QChar c : m_d->message)
        if (c.unicode() > 126)
            m_d->eightBit = true;
}

int clsSendMail::MessageTimeout() const
{
    return m_d->messageTimeout;
}
void clsSendMail::setMessageTimeout(int value)
{
    m_d->messageTimeout = absolute(value);
    m_d->save(QStringLiteral("MessageTimeout"), QString::number(m_d->messageTimeout));
}

QString clsSendMail::Password() const
{
    return m_d->password;
}
void clsSendMail::setPassword(const QString& value)
{
    m_d->password = value;
}

bool clsSendMail::PersistentSettings() const
{
    return m_d->persistentSettings != 0;
}
void clsSendMail::setPersistentSettings(bool value)
{
    m_d->persistentSettings = value ? -1 : 0;
    m_d->save(QStringLiteral("PersistentSettings"), boolText(value));
}

int clsSendMail::Priority() const
{
    return m_d->priority;
}
void clsSendMail::setPriority(int value)
{
    m_d->priority = value;
    if (value == 1)
        m_d->priorityText = QStringLiteral("High");
    else if (value == kNormalPriority)
        m_d->priorityText = QStringLiteral("Normal");
    else if (value == 5)
        m_d->priorityText = QStringLiteral("Low");
}

bool clsSendMail::Receipt() const
{
    return m_d->receipt;
}
void clsSendMail::setReceipt(bool value)
{
    m_d->receipt = value;
}

QString clsSendMail::Recipient() const
{
    return m_d->to.join(m_d->delimiter);
}
void clsSendMail::setRecipient(const QString& value)
{
    m_d->setList(m_d->to, value);
    m_d->checkAddressList(value, kMsgRecipient);
}

QString clsSendMail::RecipientDisplayName() const
{
    return m_d->toNames.join(m_d->delimiter);
}
void clsSendMail::setRecipientDisplayName(const QString& value)
{
    m_d->setList(m_d->toNames, value);
}

QString clsSendMail::ReplyToAddress() const
{
    return m_d->replyTo;
}
void clsSendMail::setReplyToAddress(const QString& value)
{
    m_d->replyTo = value.trimmed();
}

QString clsSendMail::POP3Host() const
{
    return m_d->pop3Host;
}
void clsSendMail::setPOP3Host(const QString& value)
{
    m_d->applyHostRule(m_d->pop3Host, value, QStringLiteral("Pop3Host"), kMsgPop3Host);
}

QString clsSendMail::SMTPHost() const
{
    return m_d->smtpHost;
}
void clsSendMail::setSMTPHost(const QString& value)
{
    QString name = value;
    name.remove(QChar(0));
    if (name.isEmpty()) {
        // No server named: the session asks DNS for the local domain's mail exchanger.
        m_d->removeError(kMsgSmtpHost);
        m_d->smtpHost.clear();
        return;
    }
    m_d->applyHostRule(m_d->smtpHost, value, QStringLiteral("RemoteHost"), kMsgSmtpHost);
}

int clsSendMail::SMTPHostValidation() const
{
    return m_d->hostValidation;
}
void clsSendMail::setSMTPHostValidation(int value)
{
    m_d->hostValidation = value;
    m_d->save(QStringLiteral("SMTPHostValidation"), QString::number(value));
    if (!m_d->smtpHost.isEmpty())
        setSMTPHost(m_d->smtpHost);
}

int clsSendMail::SMTPPort() const
{
    return m_d->smtpPort;
}
void clsSendMail::setSMTPPort(int value)
{
    if (value < 1 || value > kMaxPort) {
        m_d->addError(kMsgPort);
        return;
    }
    m_d->smtpPort = value;
    m_d->save(QStringLiteral("RemotePort"), QString::number(value));
    m_d->removeError(kMsgPort);
}

QString clsSendMail::Subject() const
{
    return m_d->subject;
}
void clsSendMail::setSubject(const QString& value)
{
    m_d->subject = value;
}

bool clsSendMail::UseAuthentication() const
{
    return m_d->useAuthentication;
}
void clsSendMail::setUseAuthentication(bool value)
{
    m_d->useAuthentication = value;
    m_d->save(QStringLiteral("UseAuthentication"), boolText(value));
}

bool clsSendMail::UsePopAuthentication() const
{
    return m_d->usePopAuthentication;
}
void clsSendMail::setUsePopAuthentication(bool value)
{
    m_d->usePopAuthentication = value;
    m_d->save(QStringLiteral("UsePopAuthentication"), boolText(value));
}

QString clsSendMail::Username() const
{
    return m_d->username;
}
void clsSendMail::setUsername(const QString& value)
{
    m_d->username = value;
    m_d->save(QStringLiteral("Username"), value);
}

int clsSendMail::POP3Port() const
{
    return m_d->pop3Port;
}
void clsSendMail::setPOP3Port(int value)
{
    if (value < 1 || value > kMaxPort)
        return;
    m_d->pop3Port = value;
    m_d->save(QStringLiteral("Pop3Port"), QString::number(value));
}

QString clsSendMail::DNSServer() const
{
    if (!m_d->dnsServer.isEmpty())
        return m_d->dnsServer;
    const QStringList& servers = modMXQuery::GetDNSInfo().servers;
    return servers.isEmpty() ? QString() : servers.first();
}
void clsSendMail::setDNSServer(const QString& value)
{
    m_d->dnsServer = value.trimmed();
    m_d->save(QStringLiteral("DnsServer"), m_d->dnsServer);
}

int clsSendMail::DNSPort() const
{
    return m_d->dnsPort;
}
void clsSendMail::setDNSPort(int value)
{
    if (value < 1 || value > kMaxPort)
        return;
    m_d->dnsPort = value;
    m_d->save(QStringLiteral("DnsPort"), QString::number(value));
}

QString clsSendMail::DNSDomain() const
{
    return m_d->dnsDomain.isEmpty() ? modMXQuery::GetDNSInfo().localDomain : m_d->dnsDomain;
}
void clsSendMail::setDNSDomain(const QString& value)
{
    m_d->dnsDomain = value.trimmed();
    m_d->save(QStringLiteral("DnsDomain"), m_d->dnsDomain);
}

// ---------------------------------------------------------------------------------------------
// Lookups and codecs

bool clsSendMail::IsValidEmailAddress(const QString& address) const
{
    const QStringList parts = address.split(u'@');
    return parts.size() == 2 && isValidDomain(parts.at(1));
}

QString clsSendMail::GetContentType(const QString& fileName, const QString& defaultType) const
{
    return MimeMessage::contentType(fileName, defaultType);
}

QString clsSendMail::DecodeBase64String(const QString& text) const
{
    // Each decoded byte is one character of its own (a single-byte text), as the login prompts
    // of the server are read.
    return QString::fromLatin1(MimeCodec::decodeBase64(text.toLatin1()));
}

QString clsSendMail::GetIPAddress(const QString& hostName) const
{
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
    for (char& c : data)
        c = char(QRandomGenerator::global()->bounded(1, 256));
    HostLookup::EchoResult result = HostLookup::echo(target, data, kPingTimeoutMs);
    roundTripTime = QString::number(result.roundTripMs);
    dataSize = QString::number(result.dataSize) + QStringLiteral(" bytes");
    dataMatched = result.dataMatched;
    host = result.source;
    return result.answered && result.source == target;
}

bool clsSendMail::Ping(const QString& host)
{
    QString answered = host, roundTrip, dataSize;
    bool matched = false;
    return Ping(answered, roundTrip, dataSize, matched);
}

// ---------------------------------------------------------------------------------------------
// Session

bool clsSendMail::Connect()
{
    m_d->keepOpen = true;
    m_d->socket.bind(this);
    return m_d->openSession();
}

void clsSendMail::Disconnect()
{
    m_d->keepOpen = false;
    if (m_d->owns())
        m_d->closeSession();
}

void clsSendMail::Shutdown() {}

void clsSendMail::Send()
{
    Impl& d = *m_d;
    d.sending = true;
    d.outcome = Impl::NoOutcome;
    try {
        d.send();
    } catch (const std::exception& e) {
        d.addError(QString::fromUtf8(e.what()));
        d.raiseErrors();
    }
    // A send that ended without a word (silent server at login, zero time-out, a failure while
    // connecting) still fails, so the caller always hears one outcome.
    if (d.outcome == Impl::NoOutcome) {
        if (d.errors.isEmpty())
            d.addError(kMsgTimeout);
        d.raiseErrors();
    }
    d.sending = false;
}

QString clsSendMail::Impl::lineBreakField() const
{
    auto anyBreak = [](const QStringList& list) {
        for (const QString& s : list)
            if (hasLineBreak(s))
                return true;
        return false;
    };
    if (hasLineBreak(from))
        return QStringLiteral("From");
    if (hasLineBreak(fromName))
        return QStringLiteral("FromDisplayName");
    if (hasLineBreak(replyTo))
        return QStringLiteral("ReplyToAddress");
    if (hasLineBreak(subject))
        return QStringLiteral("Subject");
    if (anyBreak(to))
        return QStringLiteral("Recipient");
    if (anyBreak(toNames))
        return QStringLiteral("RecipientDisplayName");
    if (anyBreak(cc))
        return QStringLiteral("CcRecipient");
    if (anyBreak(ccNames))
        return QStringLiteral("CcDisplayName");
    if (anyBreak(bcc))
        return QStringLiteral("BccRecipient");
    if (hasLineBreak(username))
        return QStringLiteral("Username");
    if (hasLineBreak(password))
        return QStringLiteral("Password");
    for (const MailAttachment& a : attachments)
        if (hasLineBreak(a.fileName))
            return QStringLiteral("Attachment");
    return {};
}

void clsSendMail::Impl::send()
{
    bool multipart = encodeType == 0 && !attachments.isEmpty();
    Q_UNUSED(multipart);
    if (from.isEmpty())
        addError(kMsgSender);
    if (asHtml && encodeType == 1)
        addError(kMsgHtmlNeedsMime);
    qint64 recipients = to.size() + cc.size() + bcc.size();
    if (recipients == 0)
        addError(kMsgNoRecipient);
    if (recipients > maxRecipients)
        addError(kMsgTooMany);
    // A line break would end the header or command it goes into and start another.
    QString field = lineBreakField();
    if (!field.isEmpty())
        addError(QStringLiteral("Line breaks are not allowed in ") + field);
    toNames.resize(to.size());
    ccNames.resize(cc.size());
    if (!errors.isEmpty()) {
        raiseErrors();
        return;
    }

    MimeMessage mime;
    mime.from = from;
    mime.fromDisplayName = fromName;
    mime.replyTo = replyTo;
    mime.subject = subject;
    mime.asHtml = asHtml;
    mime.contentBase = contentBase;
    mime.priority = priority;
    mime.priorityText = priorityText;
    mime.receipt = receipt;
    mime.encodeType = encodeType;
    for (MailAttachment& a : attachments)
        a.embedded = false;
    if (!attachments.isEmpty() && asHtml)
        message = MimeMessage::rewriteEmbedded(message, attachments);
    mime.body = message;
    mime.attachments = attachments;
    mime.to = to;
    mime.toNames = toNames;
    mime.cc = cc;
    mime.ccNames = ccNames;
    MimeMessage::EstimateInput extra;
    extra.useAuthentication = useAuthentication;
    extra.username = username;
    extra.password = password;
    extra.bcc = bcc;
    extra.attachmentBytes = attachmentBytes;
    extra.attachmentNameLength = attachmentNameLength;
    sizeEstimate = mime.sizeEstimate(extra);
    abort = false;

    // A session another object left open is not ours to send on.
    if (socket.owner() != q && socket.state() != TcpSocketControl::Closed)
        socket.close();
    socket.bind(q);
    if (!socket.isConnected() && !openSession())
        return;

    bytesSent = 0;
    emit q->Status(QStringLiteral("Sending Sender Information..."));
    replyReceived = false;
    sendLine(QStringLiteral("MAIL FROM: <") + from + u'>');
    if (!wait(replyReceived, messageTimeout, true) || abort)
        return;

    emit q->Status(QStringLiteral("Sending Recipient Information..."));
    auto envelope = [this](const QStringList& list, bool trim) {
        for (const QString& address : list) {
            replyReceived = false;
            sendLine(QStringLiteral("RCPT TO: <") + (trim ? address.trimmed() : address) + u'>');
            if (!wait(replyReceived, messageTimeout, true) || abort)
                return false;
        }
        return true;
    };
    if (!envelope(to, false) || !envelope(cc, false) || !envelope(bcc, true))
        return;

    emit q->Status(QStringLiteral("Sending Message..."));
    dataGoAhead = false;
    sendLine(QStringLiteral("DATA"));
    if (!wait(dataGoAhead, messageTimeout, true) || abort)
        return;

    QxDate now = qxNow();
    QString idHost = HostLookup::hostNameByAddress(socket.localIP());
    if (idHost.isEmpty())
        idHost = socket.remoteHost();
    mime.messageId = MimeMessage::formatMessageId(now.toQDateTime().toUTC(), idHost);
    mime.dateText = MimeMessage::formatDate(now, zoneSuffix);
    mime.boundary = MimeMessage::formatBoundary(now);

    socket.sendData(MimeCodec::dotStuff(mime.headerBlock()));
    for (int i = 0; i < mime.attachments.size(); ++i) {
        const MailAttachment& a = mime.attachments.at(i);
        emit q->Status((a.embedded ? QStringLiteral("Sending Embedded File, ")
                                   : QStringLiteral("Sending Attachment, ")) +
                       a.fileName + QStringLiteral("..."));
        socket.sendData(mime.isMime() ? mime.attachmentHeader(i) : MimeCodec::dotStuff(mime.uuBegin(i)));
        if (!sendFile(a) || abort)
            return;
        socket.sendData(mime.isMime() ? MimeMessage::attachmentTrailer() : MimeMessage::uuEnd());
        if (!paceSending())
            return;
    }
    if (mime.isMultipart())
        socket.sendData(mime.closingBoundary());

    replyReceived = false;
    lastReply.clear();
    sendLine(QStringLiteral("."));
    if (!wait(replyReceived, messageTimeout, true) || abort)
        return;
    // Only 250 accepts the message; any other answer to its end is the server's refusal.
    if (!lastReply.startsWith(QLatin1String("250"))) {
        addError(lastReply);
        raiseErrors();
        return;
    }
    emit q->Progress(100);
    emit q->Status(QStringLiteral("Transmission Complete..."));
    if (!keepOpen)
        closeSession();
    outcome = Succeeded;
    emit q->SendSuccesful();
}

bool clsSendMail::Impl::sendFile(const MailAttachment& attachment)
{
    QFile file(attachment.path);
    auto fail = [this, &file](const QString& description) {
        addError(description);
        raiseErrors();
        abort = true;
        file.close();
        return false;
    };
    if (!file.open(QIODevice::ReadOnly))
        return fail(file.errorString());
    if (encodeType == 0) {
        QByteArray chunk(kBase64ChunkBytes, Qt::Uninitialized);
        QByteArray encoded;
        while (true) {
            qint64 n = file.read(chunk.data(), kBase64ChunkBytes);
            if (n < 0)
                return fail(file.errorString());
            if (n == 0)
                break;
            chunkSent = false;
            if (!socket.isConnected())
                return fail(kMsgSocketNotOpen);
            encoded.clear();
            MimeCodec::appendBase64Lines(chunk.constData(), n, encoded);
            socket.sendData(encoded);
            wait(chunkSent, kChunkWaitSeconds, false);
            if (abort)
                return false;
        }
    } else {
        QByteArray lines;
        int count = 0;
        while (true) {
            QByteArray bytes = file.read(MimeCodec::kUuLineBytes);
            if (bytes.isEmpty() && file.error() != QFileDevice::NoError)
                return fail(file.errorString());
            if (!bytes.isEmpty())
                lines += MimeCodec::uuLine(bytes) + "\r\n";
            // Lines go out fifty at a time, with the messages pumped between.
            if ((++count % kUuLinesPerPump == 0 || bytes.isEmpty()) && !lines.isEmpty()) {
                if (!socket.isConnected())
                    return fail(kMsgSocketNotOpen);
                socket.sendData(MimeCodec::dotStuff(lines));
                lines.clear();
                pump();
                if (abort)
                    return false;
            }
            if (bytes.isEmpty())
                break;
        }
    }
    file.close();
    return true;
}

bool clsSendMail::Impl::paceSending()
{
    while (bytesRemaining > kPacingThreshold) {
        qint64 seen = bytesRemaining;
        QElapsedTimer timer;
        timer.start();
        while (bytesRemaining == seen && seen >= kPacingThreshold) {
            if (timer.elapsed() >= qint64(messageTimeout) * 1000) {
                raiseTimeout();
                return false;
            }
            if (abort)
                return false;
            pump();
            if (bytesRemaining == seen)
                QThread::msleep(kPollSleepMs);
        }
    }
    return !abort;
}

bool clsSendMail::Impl::openSession()
{
    try {
        if (socket.isConnected())
            return true;
        if (socket.state() != TcpSocketControl::Closed) {
            socket.close();
            pump();
        }
        if (smtpHost.isEmpty()) {
            smtpHost = q->MXQuery(QString());
            if (smtpHost.isEmpty()) {
                addError(kMsgSmtpHost);
                raiseErrors();
                return false;
            }
        }
        if (usePopAuthentication) {
            emit q->Status(QStringLiteral("Connecting to POP3 Server (") + pop3Host + QStringLiteral(")..."));
            abort = false;
            connected = false;
            pop3Done = false;
            pop3Step = 0;
            if (pop3Host.isEmpty()) {
                addError(kMsgPop3Host);
                raiseErrors();
                return false;
            }
            socket.setRemoteHost(pop3Host);
            socket.setRemotePort(pop3Port);
            inPop3 = true;
            replies.clear();
            bool tried = connectTries(false);
            if (tried)
                wait(pop3Done, connectTimeout, false);
            socket.close();
            inPop3 = false;
            pump();
            if (abort || !tried)
                return false;
            emit q->Status(QStringLiteral("POP3 Authentication Successful..."));
        }

        replyReceived = dataGoAhead = authOffered = loginAccepted = false;
        abort = false;
        connected = false;
        if (socket.state() != TcpSocketControl::Closed) {
            socket.close();
            pump();
        }
        replies.clear();
        socket.setRemoteHost(smtpHost);
        socket.setRemotePort(smtpPort);
        pump();
        emit q->Status(QStringLiteral("Connecting to SMTP Server (") + smtpHost + QStringLiteral(")..."));
        if (!connectTries(true))
            return false;
        pump();
        wait(replyReceived, connectTimeout, false);
        if (abort)
            return false; // already reported
        if (!socket.isConnected() || !connected || !replyReceived) {
            raiseTimeout();
            return false;
        }

        emit q->Status(QStringLiteral("Initializing Communications..."));
        replyReceived = false;
        qsizetype at = from.indexOf(u'@');
        QString domain = at >= 0 ? from.mid(at + 1) : from;
        sendLine((useAuthentication ? QStringLiteral("EHLO ") : QStringLiteral("HELO ")) + domain);
        if (!wait(replyReceived, connectTimeout, true))
            return false;

        if (useAuthentication) {
            wait(authOffered, kLoginWaitSeconds, false);
            if (authOffered) {
                emit q->Status(QStringLiteral("Sending Login Authentication..."));
                // Mechanism names are upper case; some servers match them exactly.
                sendLine(QStringLiteral("AUTH LOGIN"));
                if (!wait(loginAccepted, kLoginWaitSeconds, false)) {
                    emit q->Status(QStringLiteral("Host Login Failed!"));
                    abort = true;
                    return false;
                }
                emit q->Status(QStringLiteral("Host Login OK!"));
                if (abort)
                    return false;
            } else {
                emit q->Status(QStringLiteral("Login Not Supported by Host, Continuing..."));
            }
        }
        return true;
    } catch (const std::exception& e) {
        emit q->Status(QStringLiteral("Connect error: ") + QString::fromUtf8(e.what()));
        return false;
    }
}

bool clsSendMail::Impl::connectTries(bool smtpPhase)
{
    for (int attempt = 1; attempt <= connectRetry; ++attempt) {
        if (socket.isConnected()) {
            connected = true;
            return true;
        }
        if (smtpPhase)
            connected = false;
        if (socket.state() == TcpSocketControl::Closed)
            socket.connectToRemote();
        if (wait(connected, connectTimeout, false))
            return true;
        if (abort)
            return false;
        if (socket.state() == TcpSocketControl::Error)
            socket.close();
        if (smtpPhase)
            pump();
    }
    return true;
}

void clsSendMail::Impl::closeSession()
{
    if (closing)
        return;
    closing = true;
    if (socket.state() != TcpSocketControl::Closed)
        emit q->Status(QStringLiteral("Closing Connection..."));
    if (socket.isConnected()) {
        replyReceived = false;
        sendLine(QStringLiteral("QUIT"));
        wait(replyReceived, kQuitWaitSeconds, false);
    }
    socket.close();
    pump();
    closing = false;
}

void clsSendMail::Impl::raiseErrors()
{
    QString explanation;
    for (const QString& e : errors)
        explanation += e + QStringLiteral("\r\n");
    errors.clear();
    // Within one Send the caller hears one outcome; later failures only end the session.
    if (!(sending && outcome != NoOutcome)) {
        outcome = Failed;
        emit q->SendFailed(explanation);
    }
    if (owns() && socket.state() != TcpSocketControl::Closed)
        closeSession();
    abort = true;
}

bool clsSendMail::Impl::wait(const bool& flag, int seconds, bool raiseOnTimeout)
{
    if (seconds < 1)
        return false;
    QElapsedTimer timer;
    timer.start();
    const qint64 limitMs = qint64(seconds) * 1000;
    // A server that drops an open session (during DATA, or instead of a reply) will not answer:
    // the wait ends at once and says so, rather than running into the timeout.
    const bool watchClose = socket.isConnected() && !inPop3 && !closing;
    while (!flag) {
        if (timer.elapsed() >= limitMs) {
            if (raiseOnTimeout)
                raiseTimeout();
            return false;
        }
        if (abort)
            return false;
        pump();
        if (!flag && watchClose && !closing && owns() && !socket.isConnected()) {
            pump(); // a reply that came just before the close is still delivered
            if (flag)
                break;
            addError(kMsgConnectionClosed);
            raiseErrors();
            return false;
        }
        if (!flag)
            QThread::msleep(kPollSleepMs);
    }
    return true;
}

void clsSendMail::Impl::onSendProgress(qint64 sent, qint64 remaining)
{
    if (!owns())
        return;
    bytesSent += sent;
    chunkSent = true;
    int percent = 0;
    if (sizeEstimate > 0)
        percent = int(
            qMin<double>(100.0, NumberText::roundHalfEven(double(bytesSent) / double(sizeEstimate) * 100.0)));
    if (percent != lastPercent) {
        lastPercent = percent;
        if (socket.isConnected())
            emit q->Progress(percent);
    }
    bytesRemaining = remaining;
}

void clsSendMail::Impl::onDataArrival()
{
    if (!owns())
        return;
    const bool failedBefore = !replies.failure().isEmpty();
    replies.append(socket.getData());
    QStringList reply;
    // "nnn-" goes on; anything else ends the reply. POP3 answers are one line each.
    while (replies.takeReply(&reply, inPop3)) {
        handleReply(reply);
        if (!owns())
            return;
    }
    // A reply beyond the bounds ends the session once; what the server sends after is dropped.
    if (!failedBefore && !replies.failure().isEmpty()) {
        addError(replies.failure());
        raiseErrors();
    }
}

void clsSendMail::Impl::handleReply(const QStringList& lines)
{
    const QString last = lines.last();
    const QString whole = lines.join(QStringLiteral("\r\n"));
    const QString code = last.left(3).toLower();
    lastReply = whole;
    if (closing) {
        replyReceived = true; // the answer to QUIT, whatever it says
        return;
    }
    if (code == u"220" || code == u"221" || code == u"251") {
        replyReceived = true;
    } else if (code == u"250") {
        replyReceived = true;
        QString lower = whole.toLower();
        if (lower.contains(QStringLiteral("auth")) && lower.contains(QStringLiteral("login")))
            authOffered = true;
    } else if (code == u"235") {
        loginAccepted = true;
    } else if (code == u"334") {
        QString prompt = last.mid(3).trimmed();
        prompt.remove(QStringLiteral("\r\n"));
        QString decoded = q->DecodeBase64String(prompt).toLower();
        decoded.remove(u' ');
        if (decoded.contains(QStringLiteral("username")))
            socket.sendData(MimeCodec::base64(username.toUtf8()) + "\r\n");
        else if (decoded.contains(QStringLiteral("password")))
            socket.sendData(MimeCodec::base64(password.toUtf8()) + "\r\n");
        else
            socket.sendData("\r\n*\r\n");
    } else if (code == u"354") {
        dataGoAhead = true;
    } else if (code == u"211" || code == u"214") {
        // Help and status texts answer nothing we wait for.
    } else if (code == u"+ok") {
        switch (pop3Step) {
        case 0:
            sendLine(QStringLiteral("USER ") + username);
            break;
        case 1:
            sendLine(QStringLiteral("PASS ") + password);
            break;
        case 2:
            sendLine(QStringLiteral("QUIT"));
            break;
        default:
            pop3Done = true;
            pop3Step = 0;
            return;
        }
        ++pop3Step;
    } else if (code == u"-er") {
        pop3Done = false;
        pop3Step = 0;
        abort = true;
        addError(whole);
        raiseErrors();
    } else {
        addError(whole);
        raiseErrors();
    }
}
