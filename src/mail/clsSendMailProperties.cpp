/*
 * Keeps the client's properties and checks them. Each setter writes its value into the Impl
 * record, checks it, and adds or removes its message in the error list that Send later raises.
 * When persistent settings are on, it also stores the value in the settings store. readSettings
 * loads those stored values back, holding each number to its range. Address lists are split on the
 * one-character delimiter, and each entry must have one at-sign followed by a domain that passes
 * the domain check. A host name must pass the chosen validation rule before it replaces the stored
 * host.
 */
#include "mail/clsSendMail.h"

#include "core/NumberText.h"
#include "mail/MimeMessage.h"
#include "mail/clsSendMailImpl.h"
#include "mail/modMXQuery.h"
#include "platform/ProgramFolder.h"
#include "platform/SettingsStore.h"

#include <QFileInfo>

#include <cmath>
#include <limits>

// The client's property record: the settings it keeps, every property with the check it makes,
// and the checks of addresses and host names.

using namespace SendMailDetail;

namespace {
// Every setting is read and written under this application and section, so settingText finds what
// writeSetting stored.
const QString kApplication = QStringLiteral("xsSendMail");
const QString kSection = QStringLiteral("Settings");

// Setters remove these messages by exact text or by the text followed by ": reason", so each must
// stay the same between addError and removeError.
const QString kMsgRecipient = QStringLiteral("Missing or Invalid Recipient E-mail Address");
const QString kMsgCc = QStringLiteral("Invalid Cc: Recipient E-mail Address");
const QString kMsgBcc = QStringLiteral("Invalid Bcc: Recipient E-mail Address");
const QString kMsgPort = QStringLiteral("Invalid Remote Port");
const QString kMsgAttachment = QStringLiteral("The file you tried to attach does not exist");

// Upper bounds for the numbers readSettings loads; kMaxMessageTimeout is 24*60*60 = 86400 seconds.
constexpr int kMaxConnectRetry = 20;
constexpr int kMaxConnectTimeout = 120;
constexpr int kMaxMessageTimeout = 24 * 60 * 60;
constexpr int kMaxPort = 65535;
constexpr int kMaxDottedFirstPart = 239;
constexpr int kMaxDottedPart = 255;
// A label that is not in the list still counts as a top-level domain when it is 2 to 63 ASCII
// letters.
constexpr int kMinTldLetters = 2;
constexpr int kMaxTldLetters = 63;

// Space-separated; isTopLevelDomain splits it once into a static list and matches it without
// regard to letter case.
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

// Stored text is trimmed, so spaces around a stored value never reach a property.
QString settingText(const QString& key, const QString& defaultValue)
{
    return SettingsStore::get(kApplication, kSection, key, defaultValue).trimmed();
}

// A stored number that does not read as one gives the default.
// A stored number outside lowest to highest is not taken: the default stands.
int settingNumber(const QString& key, int defaultValue, int lowest = std::numeric_limits<int>::min() + 1,
                  int highest = std::numeric_limits<int>::max())
{
    // The default is passed in as text, so a missing key reads back as the default number.
    double value = 0;
    // A value whose size is beyond int's range gives the default instead of overflowing the
    // conversion below.
    if (!NumberText::wholeNumber(settingText(key, QString::number(defaultValue)), &value) ||
        std::abs(value) > std::numeric_limits<int>::max())
        return defaultValue;
    const int number = int(NumberText::roundHalfEven(value));
    return number < lowest || number > highest ? defaultValue : number;
}

// True is stored as -1 and false as 0; readSettings takes any non-zero stored number as true.
QString boolText(bool value)
{
    return value ? QStringLiteral("-1") : QStringLiteral("0");
}

// A lone CR or a lone LF counts, not only the CR LF pair.
bool hasLineBreak(const QString& text)
{
    return text.contains(u'\r') || text.contains(u'\n');
}

// With neither separator, both searches give -1, cut + 1 is 0 and the whole path is kept;
// "C:\dir/a.txt" gives "a.txt".
QString fileNameOf(const QString& path)
{
    qsizetype cut = qMax(path.lastIndexOf(u'\\'), path.lastIndexOf(u'/'));
    return path.mid(cut + 1);
}
} // namespace

namespace SendMailDetail {
void writeSetting(const QString& key, const QString& value)
{
    // Writes whatever the persistent setting is; Impl::save is the caller that checks it.
    SettingsStore::set(kApplication, kSection, key, value);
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
} // namespace SendMailDetail

namespace {
bool isTopLevelDomain(const QString& label)
{
    // "com" matches the list; "example" is not listed but is 7 letters and passes; "c0m" fails on
    // the digit; "x" fails on length.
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

// Why the text fails the domain check; empty when it passes.
QString domainRefusal(const QString& text)
{
    // The domain is trimmed first, so " example.com" passes.
    const QString domain = text.trimmed();
    if (domain.isEmpty())
        return QStringLiteral("no domain follows the \"@\"");
    if (isDottedAddressText(domain))
        return QString();
    // "localhost" gives one label and is refused. In "a..com" only the last label, "com", is
    // checked.
    const QStringList labels = domain.split(u'.');
    if (labels.size() < 2)
        return QStringLiteral("the domain \"%1\" has no dot: a domain ends in a top-level domain, as in "
                              "\"example.com\"")
            .arg(domain);
    if (!isTopLevelDomain(labels.last()))
        return QStringLiteral("the domain \"%1\" does not end in a known top-level domain (\"%2\")")
            .arg(domain, labels.last());
    return QString();
}

bool isValidDomain(const QString& text)
{
    // Gives a pass or fail for the NameSyntax host rule.
    return domainRefusal(text).isEmpty();
}

// Why the address fails the address check; empty when it passes. The part before the at-sign
// is not examined.
QString addressRefusal(const QString& address)
{
    // An entry of only spaces is refused with kEmptyAddress.
    if (address.trimmed().isEmpty())
        return kEmptyAddress;
    const QStringList parts = address.split(u'@');
    if (parts.size() < 2)
        return QStringLiteral("\"%1\" has no \"@\"").arg(address);
    if (parts.size() > 2)
        return QStringLiteral("\"%1\" has more than one \"@\"").arg(address);
    const QString domain = domainRefusal(parts.at(1));
    // The domain reason follows the quoted address, as in "\"x@y\": the domain \"y\" has no dot:
    // ...".
    return domain.isEmpty() ? QString() : QStringLiteral("\"%1\": ").arg(address) + domain;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Settings and checks

void clsSendMail::Impl::readSettings()
{
    // This flag is read first, and save checks it. When it is zero, every other field keeps its
    // current value.
    persistentSettings = settingNumber(QStringLiteral("PersistentSettings"), 0);
    if (persistentSettings == 0)
        return;
    from = settingText(QStringLiteral("From"), QString());
    fromName = settingText(QStringLiteral("FromDisplayName"), QString());
    pop3Host = settingText(QStringLiteral("Pop3Host"), QString());
    smtpHost = settingText(QStringLiteral("RemoteHost"), QString());
    // Ports are held to 1..65535, connectTimeout to 1..120 and messageTimeout to 0..86400; a value
    // outside its range gives the default.
    smtpPort = settingNumber(QStringLiteral("RemotePort"), kDefaultSmtpPort, 1, kMaxPort);
    // The validation rules are stored as the numbers setSMTPHostValidation and
    // setEmailAddressValidation write.
    hostValidation = HostValidation(
        settingNumber(QStringLiteral("SMTPHostValidation"), int(HostValidation::NameResolves)));
    emailValidation =
        AddressValidation(settingNumber(QStringLiteral("EmailValidation"), int(AddressValidation::Checked)));
    connectTimeout =
        settingNumber(QStringLiteral("ConnectTimeout"), kDefaultConnectTimeout, 1, kMaxConnectTimeout);
    messageTimeout =
        settingNumber(QStringLiteral("MessageTimeout"), kDefaultMessageTimeout, 0, kMaxMessageTimeout);
    connectRetry = settingNumber(QStringLiteral("ConnectRetry"), kDefaultConnectRetry, 1, kMaxConnectRetry);
    encodeType = settingNumber(QStringLiteral("EncodeType"), 0);
    username = settingText(QStringLiteral("Username"), QString());
    useAuthentication = settingNumber(QStringLiteral("UseAuthentication"), 0) != 0;
    usePopAuthentication = settingNumber(QStringLiteral("UsePopAuthentication"), 0) != 0;
    // maxRecipients has only a lower bound of 0.
    maxRecipients = settingNumber(QStringLiteral("MaxRecipients"), kDefaultMaxRecipients, 0);
    pop3Port = settingNumber(QStringLiteral("Pop3Port"), kDefaultPop3Port, 1, kMaxPort);
    dnsServer = settingText(QStringLiteral("DnsServer"), QString());
    dnsPort = settingNumber(QStringLiteral("DnsPort"), modMXQuery::kDnsPort, 1, kMaxPort);
    // The password is never read here, and setPassword never saves it.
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
    // Each entry is trimmed, and CR LF pairs and tabs are removed from anywhere in it. A lone CR
    // or LF stays, and lineBreakField catches it at send time. Empty entries are kept.
    for (QString entry : splitList(value)) {
        entry = entry.trimmed();
        entry.remove(QStringLiteral("\r\n"));
        entry.remove(u'\t');
        list << entry;
    }
}

void clsSendMail::Impl::checkAddressList(const QString& value, const QString& messageText)
{
    // Any earlier message for this list is removed first, whether bare or with a reason. So a list
    // that is not checked, or that passes, leaves no message.
    removeError(messageText);
    if (emailValidation != AddressValidation::Checked)
        return;
    // Only the first refused entry is reported. The entries are checked as split, before setList's
    // trimming.
    for (const QString& entry : splitList(value)) {
        const QString reason = addressRefusal(entry);
        if (!reason.isEmpty()) {
            // The message says which rule refused which entry.
            addError(messageText + QStringLiteral(": ") + reason);
            return;
        }
    }
}

void clsSendMail::Impl::applyHostRule(QString& host, const QString& value, const QString& key,
                                      const QString& messageText)
{
    // Null characters are removed before any check. Echo replaces the name with the one Ping hands
    // back in its first argument. Any validation value other than the three handled accepts the
    // name unchecked. On failure the host keeps its old value and the message is added.
    QString name = value;
    name.remove(QChar(0));
    bool valid = !name.isEmpty();
    if (valid) {
        switch (hostValidation) {
        case HostValidation::NameSyntax:
            valid = isValidDomain(name);
            break;
        case HostValidation::Echo: {
            QString answered = name, roundTrip, dataSize;
            bool matched = false;
            valid = q->Ping(answered, roundTrip, dataSize, matched);
            if (valid)
                name = answered;
            break;
        }
        case HostValidation::NameResolves:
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

QString clsSendMail::Impl::lineBreakField() const
{
    // Fields are tried in a fixed order and the first that holds a line break is named; send puts
    // that name in its error. The result is empty when no field has one.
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

// ---------------------------------------------------------------------------------------------
// Properties

void clsSendMail::setAsHTML(bool value)
{
    m_d->asHtml = value;
}

QString clsSendMail::Attachment() const
{
    // Joined with the current delimiter, which may differ from the one the value was split on.
    return m_d->attachmentPaths.join(m_d->delimiter);
}

void clsSendMail::setAttachment(const QString& value)
{
    Impl& d = *m_d;
    d.removeError(kMsgAttachment);
    // attachmentPaths keeps the paths as given, and attachments gets the located paths.
    d.attachmentPaths = d.splitList(value);
    d.attachments.clear();
    // Attachments are named as users write paths: relative to the program folder, either
    // separator, any letter case.
    for (const QString& path : d.attachmentPaths)
        d.attachments.append(
            MailAttachment{path.isEmpty() ? path : ProgramFolder::locate(path), QString(), false});
    // Totals are reset and then summed. The first missing or empty path adds the message and
    // stops, so the totals cover only the files before it.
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

void clsSendMail::setBccRecipient(const QString& value)
{
    // The list is stored even when an entry is refused; the message stays in errors until Send
    // raises it.
    m_d->setList(m_d->bcc, value);
    m_d->checkAddressList(value, kMsgBcc);
}

void clsSendMail::setCcRecipient(const QString& value)
{
    m_d->setList(m_d->cc, value);
    m_d->checkAddressList(value, kMsgCc);
}

void clsSendMail::setDelimiter(const QString& value)
{
    // Only the first character is kept; an empty value makes splitList treat each value as one
    // entry.
    m_d->delimiter = value.left(1);
}

void clsSendMail::setEmailAddressValidation(AddressValidation value)
{
    m_d->emailValidation = value;
    m_d->save(QStringLiteral("EmailValidation"), QString::number(int(value)));
}

void clsSendMail::setFrom(const QString& value)
{
    // The field is trimmed, but the address check and the stored setting use the untrimmed value.
    m_d->from = value.trimmed();
    m_d->checkAddressList(value, kMsgSender);
    m_d->save(QStringLiteral("From"), value);
}

void clsSendMail::setMessage(const QString& value)
{
    // eightBit is set when any character of the body after the body rules is above 126.
    m_d->message = MimeMessage::applyBodyRules(value);
    m_d->eightBit = false;
    for (QChar c : m_d->message)
        if (c.unicode() > 126)
            m_d->eightBit = true;
}

void clsSendMail::setPassword(const QString& value)
{
    m_d->password = value;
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

void clsSendMail::setSMTPHost(const QString& value)
{
    QString name = value;
    name.remove(QChar(0));
    // With no name left after null characters are removed, the host and its message are cleared
    // and nothing is saved.
    if (name.isEmpty()) {
        // No server named: the session asks DNS for the local domain's mail exchanger.
        m_d->removeError(kMsgSmtpHost);
        m_d->smtpHost.clear();
        return;
    }
    m_d->applyHostRule(m_d->smtpHost, value, QStringLiteral("RemoteHost"), kMsgSmtpHost);
}

void clsSendMail::setSMTPHostValidation(HostValidation value)
{
    m_d->hostValidation = value;
    m_d->save(QStringLiteral("SMTPHostValidation"), QString::number(int(value)));
    // Re-applies the current host under the new rule so its message matches that rule; under Echo
    // the name may be replaced.
    if (!m_d->smtpHost.isEmpty())
        setSMTPHost(m_d->smtpHost);
}

void clsSendMail::setSMTPPort(int value)
{
    // A port out of range keeps the old port and only adds the message.
    if (value < 1 || value > kMaxPort) {
        m_d->addError(kMsgPort);
        return;
    }
    m_d->smtpPort = value;
    m_d->save(QStringLiteral("RemotePort"), QString::number(value));
    m_d->removeError(kMsgPort);
}

void clsSendMail::setSubject(const QString& value)
{
    m_d->subject = value;
}

void clsSendMail::setUseAuthentication(bool value)
{
    m_d->useAuthentication = value;
    m_d->save(QStringLiteral("UseAuthentication"), boolText(value));
}

void clsSendMail::setUsername(const QString& value)
{
    m_d->username = value;
    m_d->save(QStringLiteral("Username"), value);
}
