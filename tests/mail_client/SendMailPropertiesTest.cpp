#include "mail/clsSendMail.h"
#include "platform/SettingsStore.h"

#include "MailTestSupport.h"
#include "TestSupport.h"

#include <QDir>
#include <QDirIterator>

TEST(SendMailPropertiesTest, AddressCheck)
{
    clsSendMail mail;
    struct Case
    {
        const char* address;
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
        {"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.address);
        EXPECT_EQ(mail.IsValidEmailAddress(QLatin1String(c.address)), c.valid);
    }
    EXPECT_TRUE(mail.IsValidEmailAddress(QStringLiteral("a@x.") + QString(63, u'q')));
    EXPECT_FALSE(mail.IsValidEmailAddress(QStringLiteral("a@x.") + QString(64, u'q')));
}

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

TEST(SendMailPropertiesTest, SettersCheckAndRecord)
{
    clsSendMail mail;
    addressed(mail);

    mail.setSMTPPort(0);
    mail.setSMTPPort(70000);
    EXPECT_EQ(mail.SMTPPort(), 25);
    mail.setConnectTimeout(0);
    mail.setConnectTimeout(121);
    mail.setConnectRetry(0);
    mail.setConnectRetry(21);
    EXPECT_EQ(mail.ConnectTimeout(), 40);
    EXPECT_EQ(mail.ConnectRetry(), 4);
    mail.setConnectTimeout(120);
    EXPECT_EQ(mail.ConnectTimeout(), 120);
    mail.setMaxRecipients(-5);
    mail.setMessageTimeout(-7);
    EXPECT_EQ(mail.MaxRecipients(), 5);
    EXPECT_EQ(mail.MessageTimeout(), 7);
    mail.setPriority(2);
    EXPECT_EQ(mail.Priority(), 2);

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
    EXPECT_EQ(mail.From(), QStringLiteral("reports@example.com"));
    EXPECT_EQ(mail.SMTPPort(), 2525);
    mail.setMaxRecipients(1);
    mail.setAsHTML(true);
    mail.setEncodeType(1);
    EXPECT_EQ(failureOf(mail),
              QStringLiteral("Sending HTML requires MIME encoding\r\nToo many recipients\r\n"));
}

TEST(SendMailPropertiesTest, ListsDelimiterAndUrl)
{
    clsSendMail mail;
    mail.setEmailAddressValidation(clsSendMail::AddressValidation::None);
    mail.setRecipient(QStringLiteral(" a@x.com ;b@y.com\t;c@z.com\r\n"));
    EXPECT_EQ(mail.Recipient(), QStringLiteral("a@x.com;b@y.com;c@z.com"));
    mail.setDelimiter(QStringLiteral(",;"));
    EXPECT_EQ(mail.Delimiter(), QStringLiteral(","));
    EXPECT_EQ(mail.Recipient(), QStringLiteral("a@x.com,b@y.com,c@z.com")); // not split again
    mail.setDelimiter(QString());
    EXPECT_EQ(mail.Delimiter(), QString());

    struct Case
    {
        const char* in;
        const char* out;
    };
    const Case cases[] = {{"", ""},
                          {"www.example.com\\images", "http://www.example.com/images/"},
                          {"HTTP://example.com/", "HTTP://example.com/"},
                          {"https://example.com", "http://https://example.com/"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.in);
        mail.setContentBase(QLatin1String(c.in));
        EXPECT_EQ(mail.ContentBase(), QLatin1String(c.out));
    }
}

TEST(SendMailPropertiesTest, HostRuleFollowsTheValidationLevel)
{
    clsSendMail mail;
    mail.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    mail.setDelimiter(QStringLiteral(";"));
    mail.setFrom(QStringLiteral("reports@example.com"));
    mail.setRecipient(QStringLiteral("anna@example.com"));
    mail.setSMTPHost(QStringLiteral("localhost")); // level 3: it resolves
    EXPECT_EQ(mail.SMTPHost(), QStringLiteral("localhost"));
    mail.setSMTPHostValidation(
        clsSendMail::HostValidation::NameSyntax); // checked again: one label is no domain
    EXPECT_EQ(failureOf(mail), QStringLiteral("Invalid or Missing SMTP Host Name\r\n"));
    mail.setSMTPHostValidation(clsSendMail::HostValidation::None);
    mail.setSMTPHost(QStringLiteral("mail.example.com"));
    EXPECT_EQ(mail.SMTPHost(), QStringLiteral("mail.example.com"));
    mail.setSMTPHostValidation(clsSendMail::HostValidation::NameResolves);
    mail.setSMTPHost(QStringLiteral("no-such-host.invalid"));
    EXPECT_EQ(mail.SMTPHost(), QStringLiteral("mail.example.com"));
    mail.setSMTPHost(QString()); // not set: the session will ask DNS
    EXPECT_EQ(mail.SMTPHost(), QString());
    mail.setPOP3Host(QString());
    mail.setSMTPPort(0);
    EXPECT_EQ(failureOf(mail),
              QStringLiteral("Invalid or Missing POP3 Host Name\r\nInvalid Remote Port\r\n"));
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
        {"FromDisplayName", [](clsSendMail& m) { m.setFromDisplayName(QStringLiteral("A\nB")); }},
        {"ReplyToAddress", [](clsSendMail& m) { m.setReplyToAddress(QStringLiteral("a@b.com\rX")); }},
        {"RecipientDisplayName",
         [](clsSendMail& m) { m.setRecipientDisplayName(QStringLiteral("Anna\nX")); }},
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

TEST(SendMailPropertiesTest, SettingsPersistOnlyWhenAskedAndNeverThePassword)
{
    const QString secret = QStringLiteral("pw-never-stored-7731");
    {
        clsSendMail mail;
        mail.setSMTPHostValidation(clsSendMail::HostValidation::None);
        mail.setSMTPPort(2600); // not persistent yet: not written
        mail.setPersistentSettings(true);
        mail.setSMTPHost(QStringLiteral("mail.example.com"));
        mail.setConnectTimeout(33);
        mail.setUseAuthentication(true);
        mail.setUsername(QStringLiteral("reporter"));
        mail.setPassword(secret);
        mail.setPOP3Port(2110);
    }
    {
        clsSendMail mail;
        EXPECT_TRUE(mail.PersistentSettings());
        EXPECT_EQ(mail.SMTPHost(), QStringLiteral("mail.example.com"));
        EXPECT_EQ(mail.SMTPPort(), 25);
        EXPECT_EQ(mail.SMTPHostValidation(),
                  clsSendMail::HostValidation::NameResolves); // set before the settings were kept
        EXPECT_EQ(mail.ConnectTimeout(), 33);
        EXPECT_TRUE(mail.UseAuthentication());
        EXPECT_EQ(mail.Username(), QStringLiteral("reporter"));
        EXPECT_EQ(mail.Password(), QString());
        EXPECT_EQ(mail.POP3Port(), 2110);
    }
    QDirIterator it(testConfigFolder(), QDir::Files, QDirIterator::Subdirectories);
    bool anyFile = false;
    while (it.hasNext()) {
        anyFile = true;
        EXPECT_FALSE(fileBytes(it.next()).contains(secret.toUtf8()));
    }
    EXPECT_TRUE(anyFile);
    // Back to the built-in defaults for the other tests.
    QDir(testConfigFolder()).removeRecursively();
    QDir().mkpath(testConfigFolder());
    clsSendMail fresh;
    EXPECT_FALSE(fresh.PersistentSettings());
}

// Kept settings a reader cannot use (beyond their range, or overflowing once in milliseconds)
// give the built-in defaults.
TEST(SendMailPropertiesTest, KeptNumbersOutsideTheirRangeGiveTheDefaults)
{
    const struct
    {
        const char* key;
        const char* stored;
    } kept[] = {
        {"PersistentSettings", "1"}, {"RemotePort", "70000"}, {"Pop3Port", "-1"},
        {"ConnectTimeout", "99999"}, {"ConnectRetry", "0"},   {"MessageTimeout", "2200000"},
        {"DnsPort", "65536"},
    };
    for (const auto& k : kept)
        SettingsStore::set(QStringLiteral("xsSendMail"), QStringLiteral("Settings"), QLatin1String(k.key),
                           QLatin1String(k.stored));
    {
        clsSendMail mail;
        EXPECT_TRUE(mail.PersistentSettings());
        EXPECT_EQ(mail.SMTPPort(), 25);
        EXPECT_EQ(mail.POP3Port(), 110);
        EXPECT_EQ(mail.ConnectTimeout(), 40);
        EXPECT_EQ(mail.ConnectRetry(), 4);
        EXPECT_EQ(mail.MessageTimeout(), 60);
    }
    QDir(testConfigFolder()).removeRecursively();
    QDir().mkpath(testConfigFolder());
}
