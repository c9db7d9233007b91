#include "mail/clsSendMail.h"
#include "platform/SettingsStore.h"

#include "MailTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>

// The texts one Send reports for what the setters and the final checks recorded.
static QString failureOf(clsSendMail& mail)
{
    SendRecorder recorder(mail);
    mail.Send();
    EXPECT_EQ(recorder.outcomes(), 1);
    EXPECT_TRUE(recorder.statuses.isEmpty()); // nothing went on the wire
    return recorder.failures.value(0);
}

static void addressed(clsSendMail& mail)
{
    mail.setSMTPHostValidation(clsSendMail::HostValidation::None);
    mail.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    mail.setDelimiter(QStringLiteral(";"));
    mail.setSMTPHost(QStringLiteral("127.0.0.1"));
    mail.setFrom(QStringLiteral("reports@example.com"));
    mail.setRecipient(QStringLiteral("anna@example.com"));
}

// An address is refused by the check its list is given to: the recipient message follows the
// port's in the one failure. Every case fails before the wire on the invalid port.
TEST(SendMailPropertiesTest, AddressCheck)
{
    struct Case
    {
        QString address;
        bool valid;
    };
    const Case cases[] = {
        {"anna@example.com", true},
        {"@example.com", true}, // the local part is not examined
        {"a@b@example.com", false},
        {"example.com", false},
        {"a@1.2.3.4", true},
        {"a@240.1.1.1", false},
        {"a@1.2.3.256", false},
        {"a@localhost", false}, // one label
        {"a@example.c", false},
        {"a@example.Com", true},
        {"a@example.museum", true},
        {"a@example.om", true},
        {"a@example.photography", true}, // any alphabetic last label of 2 to 63 letters
        {"a@example.c0m", false},
        {"a@example.", false},
        {"a@ example.com ", true},
        {"anna@example.com;", false}, // an empty entry
        {"a@x." + QString(63, u'q'), true},
        {"a@x." + QString(64, u'q'), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address.toStdString());
        clsSendMail mail;
        addressed(mail);
        mail.setSMTPPort(0);
        mail.setRecipient(c.address);
        const QString failure = failureOf(mail);
        EXPECT_TRUE(failure.startsWith(QStringLiteral("Invalid Remote Port\r\n"))) << failure.toStdString();
        EXPECT_EQ(failure.contains(QStringLiteral("Missing or Invalid Recipient E-mail Address: ")), !c.valid)
            << failure.toStdString();
    }
}

TEST(SendMailPropertiesTest, SettersCheckAndRecord)
{
    clsSendMail mail;
    addressed(mail);

    mail.setSMTPPort(0);
    mail.setSMTPPort(70000);

    mail.setCcRecipient(QStringLiteral("bob@example.com;"));          // empty last entry
    mail.setBccRecipient(QStringLiteral("x@y.com;carl@example.xx1")); // bad domain
    mail.setAttachment(QStringLiteral("/no/such/a.pdf;/no/such/b.pdf"));
    mail.setFrom(QStringLiteral("  "));
    // Each address message says which rule refused which entry.
    EXPECT_EQ(failureOf(mail),
              QStringLiteral("Invalid Remote Port\r\n"
                             "Invalid Cc: Recipient E-mail Address: the address is empty\r\n"
                             "Invalid Bcc: Recipient E-mail Address: \"carl@example.xx1\": the domain "
                             "\"example.xx1\" does not end in a known top-level domain (\"xx1\")\r\n"
                             "The file you tried to attach does not exist\r\n"
                             "Missing or Invalid Sender E-mail Address: the address is empty\r\n"));

    // Later valid values take their own message back; the list is then empty again.
    mail.setSMTPPort(2525);
    mail.setCcRecipient(QStringLiteral("bob@example.com"));
    mail.setBccRecipient(QString());
    mail.setAttachment(QString());
    mail.setFrom(QStringLiteral(" reports@example.com "));
    // Two recipients and 99 blind copies are one more than the 100 a message may have.
    QStringList copies;
    for (int i = 0; i < 99; ++i)
        copies << QStringLiteral("copy%1@example.com").arg(i);
    mail.setBccRecipient(copies.join(u';'));
    EXPECT_EQ(failureOf(mail), QStringLiteral("Too many recipients\r\n"));
}

// The limits and the encoding a user's settings file keeps are the ones a send checks.
TEST(SendMailPropertiesTest, KeptSettingsAreChecked)
{
    KeptMailSettings kept{{"MaxRecipients", QStringLiteral("1")}, {"EncodeType", QStringLiteral("1")}};
    clsSendMail mail;
    addressed(mail);
    mail.setCcRecipient(QStringLiteral("bob@example.com"));
    mail.setAsHTML(true);
    EXPECT_EQ(failureOf(mail),
              QStringLiteral("Sending HTML requires MIME encoding\r\nToo many recipients\r\n"));
}

TEST(SendMailPropertiesTest, ListsAndDelimiter)
{
    clsSendMail mail;
    mail.setEmailAddressValidation(clsSendMail::AddressValidation::None);
    mail.setRecipient(QStringLiteral(" a@x.com ;b@y.com\t;c@z.com\r\n"));
    EXPECT_EQ(mail.Recipient(), QStringLiteral("a@x.com;b@y.com;c@z.com"));
    mail.setDelimiter(QStringLiteral(",;"));                                // its first character
    EXPECT_EQ(mail.Recipient(), QStringLiteral("a@x.com,b@y.com,c@z.com")); // not split again
    mail.setDelimiter(QString());
    EXPECT_EQ(mail.Recipient(), QStringLiteral("a@x.comb@y.comc@z.com"));
}

TEST(SendMailPropertiesTest, HostRuleFollowsTheValidationLevel)
{
    clsSendMail mail;
    mail.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    mail.setDelimiter(QStringLiteral(";"));
    mail.setFrom(QStringLiteral("reports@example.com"));
    mail.setRecipient(QStringLiteral("anna@example.com"));
    mail.setSMTPHost(QStringLiteral("localhost")); // level 3: it resolves
    mail.setSMTPHostValidation(
        clsSendMail::HostValidation::NameSyntax); // checked again: one label is no domain
    EXPECT_EQ(failureOf(mail), QStringLiteral("Invalid or Missing SMTP Host Name\r\n"));
    mail.setSMTPHostValidation(clsSendMail::HostValidation::NameResolves);
    mail.setSMTPHost(QStringLiteral("no-such-host.invalid"));
    mail.setSMTPPort(0);
    EXPECT_EQ(failureOf(mail),
              QStringLiteral("Invalid or Missing SMTP Host Name\r\nInvalid Remote Port\r\n"));
    mail.setSMTPHost(QString()); // not set: the session will ask DNS
    mail.setSMTPPort(0);
    EXPECT_EQ(failureOf(mail), QStringLiteral("Invalid Remote Port\r\n"));
}

TEST(SendMailPropertiesTest, LineBreaksInHeaderValuesAreRefused)
{
    struct Case
    {
        const char* field;
        std::function<void(clsSendMail&)> set;
    };
    const Case cases[] = {
        {"Subject", [](clsSendMail& m) { m.setSubject(QStringLiteral("Hi\r\nBcc: x@evil.com")); }},
        {"Password", [](clsSendMail& m) { m.setPassword(QStringLiteral("p\nw")); }},
        {"Username", [](clsSendMail& m) { m.setUsername(QStringLiteral("u\r\nPASS x")); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.field);
        clsSendMail mail;
        addressed(mail);
        c.set(mail);
        EXPECT_EQ(failureOf(mail), QStringLiteral("Line breaks are not allowed in ") +
                                       QLatin1String(c.field) + QStringLiteral("\r\n"));
    }
}

// What a client is given is written to the settings only while they are kept, and the password
// never.
TEST(SendMailPropertiesTest, SettingsPersistOnlyWhenAskedAndNeverThePassword)
{
    const QString application = QStringLiteral("xsSendMail"), section = QStringLiteral("Settings");
    auto stored = [&](const char* key) {
        return SettingsStore::get(application, section, QLatin1String(key), QStringLiteral("<unset>"));
    };
    const QString secret = QStringLiteral("pw-never-stored-7731");
    {
        clsSendMail mail;
        mail.setSMTPHostValidation(clsSendMail::HostValidation::None);
        mail.setSMTPPort(2600); // not kept: not written
    }
    EXPECT_EQ(stored("SMTPHostValidation"), QStringLiteral("<unset>"));
    EXPECT_EQ(stored("RemotePort"), QStringLiteral("<unset>"));
    {
        KeptMailSettings kept{};
        {
            clsSendMail mail;
            mail.setSMTPHostValidation(clsSendMail::HostValidation::None);
            mail.setSMTPHost(QStringLiteral("mail.example.com"));
            mail.setSMTPPort(2600);
            mail.setUseAuthentication(true);
            mail.setUsername(QStringLiteral("reporter"));
            mail.setPassword(secret);
        }
        EXPECT_EQ(stored("SMTPHostValidation"), QStringLiteral("0"));
        EXPECT_EQ(stored("RemoteHost"), QStringLiteral("mail.example.com"));
        EXPECT_EQ(stored("RemotePort"), QStringLiteral("2600"));
        EXPECT_EQ(stored("UseAuthentication"), QStringLiteral("-1"));
        EXPECT_EQ(stored("Username"), QStringLiteral("reporter"));
        QDirIterator it(testConfigFolder(), QDir::Files, QDirIterator::Subdirectories);
        bool anyFile = false;
        while (it.hasNext()) {
            anyFile = true;
            EXPECT_FALSE(fileBytes(it.next()).contains(secret.toUtf8()));
        }
        EXPECT_TRUE(anyFile);
    }
}

// A kept number a reader cannot use (not a number, or beyond its range) gives the built-in
// default: here the most recipients a message may have, 100.
TEST(SendMailPropertiesTest, KeptNumbersOutsideTheirRangeGiveTheDefaults)
{
    QStringList hundred;
    for (int i = 0; i < 100; ++i)
        hundred << QStringLiteral("r%1@example.com").arg(i);
    for (const char* stored : {"-5", "0", "many", "99999999999"}) {
        SCOPED_TRACE(stored);
        KeptMailSettings kept{{"MaxRecipients", QLatin1String(stored)}};
        for (int count : {100, 101}) {
            clsSendMail mail;
            addressed(mail);
            mail.setSMTPPort(0);
            mail.setRecipient(hundred.mid(0, count - 1).join(u';') + QStringLiteral(";last@example.com"));
            EXPECT_EQ(failureOf(mail), count > 100
                                           ? QStringLiteral("Invalid Remote Port\r\nToo many recipients\r\n")
                                           : QStringLiteral("Invalid Remote Port\r\n"));
        }
    }
}
