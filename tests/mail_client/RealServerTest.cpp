/*
 * Sends real messages through clsSendMail to an SMTP test server named by environment variables,
 * then reads the spooled copy back through a reader script and compares headers, body, attachments
 * and the server's envelope record with what was sent. Each test gets a short random token, placed
 * in the subject or body, so that waitForSpooledMails can pick out its own message in a shared
 * spool. The fixture's prepare gives a client a minimal valid setup that each test then changes
 * one property at a time. delivered must run before envelope, because it stores the spooled file
 * path that envelope reads beside. The whole suite skips when no SMTP port is set.
 */
#include "mail/clsSendMail.h"

#include "MailTestSupport.h"
#include "ServerSpools.h"
#include "TestSupport.h"

#include <QDir>
#include <QJsonArray>
#include <QJsonDocument>
#include <QRandomGenerator>
#include <QUuid>

// Messages delivered to the real test server and read back by a real mail reader.
class RealServerTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // Without a port the test server is taken as absent, and every test in the suite is
        // skipped rather than failed.
        if (testEnv("QX_SMTP_PORT").isEmpty())
            GTEST_SKIP() << "QX_SMTP_PORT not set";
        // A UUID without braces cut to 13 characters, such as 1b4e28ba-2fa1, is eight hex digits,
        // a dash and four more. That is enough to tell this test's message apart in the spool.
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces).left(13).toUtf8();
    }

    // Gives a client everything a send needs. Host checks are off so the environment's host is
    // taken as it is, address checks are on, and the list delimiter is a semicolon. Tests call it
    // first and then override single properties.
    void prepare(clsSendMail& mail)
    {
        mail.setSMTPHostValidation(clsSendMail::HostValidation::None);
        mail.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
        mail.setDelimiter(QStringLiteral(";"));
        mail.setSMTPHost(testEnv("QX_SMTP_HOST"));
        mail.setSMTPPort(testEnv("QX_SMTP_PORT").toInt());
        mail.setFrom(QStringLiteral("reports@example.com"));
        mail.setRecipient(QStringLiteral("anna@example.com"));
        // The token in the subject is what delivered() looks for. A test that replaces the subject
        // must put the token somewhere readable, as the first test does in its body.
        mail.setSubject(QStringLiteral("Test ") + QString::fromLatin1(m_token));
        mail.setMessage(QStringLiteral("Hello"));
    }

    // Returns size bytes that look random but are the same on every run for the same size, because
    // the generator is seeded with size, so a failed comparison repeats exactly.
    QByteArray randomBytes(int size)
    {
        QByteArray bytes(size, Qt::Uninitialized);
        QRandomGenerator generator{quint32(size)};
        // Whole 32-bit words are filled first and the leftover bytes one at a time. For 59 bytes,
        // 14 words cover 56 bytes and the loop fills bytes 56 to 58; for 100000 bytes the loop
        // does nothing.
        generator.fillRange(reinterpret_cast<quint32*>(bytes.data()), size / 4);
        for (int i = size / 4 * 4; i < size; ++i)
            bytes[i] = char(generator.bounded(256));
        return bytes;
    }

    // The delivered message, read by the reader script.
    QJsonObject delivered()
    {
        // value(0) gives an empty string when nothing with the token arrived; the next lines
        // report that and return an empty object, so callers check isEmpty before reading fields.
        QString eml = waitForSpooledMails(m_token).value(0);
        EXPECT_FALSE(eml.isEmpty()) << "message not delivered";
        if (eml.isEmpty())
            return {};
        // Kept for envelope() and for direct byte checks on the stored message.
        m_eml = eml;
        QJsonObject parsed = parseMessage(eml, folder());
        EXPECT_FALSE(parsed.isEmpty());
        return parsed;
    }

    QJsonObject envelope() const
    {
        // Reads the server's envelope record stored beside the message, at the same path with
        // .json in place of .eml. Call it only after delivered() has set m_eml.
        QString json = m_eml;
        json.replace(QStringLiteral(".eml"), QStringLiteral(".json"));
        return QJsonDocument::fromJson(fileBytes(json)).object();
    }

    // The current test's marker; tests that send more than one message replace it so each send can
    // be found on its own.
    QByteArray m_token;
    // Path of the spooled .eml file found by the last successful delivered() call.
    QString m_eml;
};

// Covers the heaviest single message: login, four recipients over To, Cc and Bcc, a non-ASCII
// subject long enough for several encoded words, a body with a lone dot line, and two attachments,
// one binary and one with dot lines.
TEST_F(RealServerTest, MultipartMessageReadsBackWhole)
{
    writeText(QStringLiteral("data.bin"), randomBytes(100000));
    // Lines that begin with a dot, and a line that is only a dot, must be doubled on the wire or
    // they would end the DATA stream early. Reading the file back unchanged shows the doubling was
    // undone.
    writeText(QStringLiteral("notes.txt"), ".first\r\n.\r\nlast line\r\n");
    clsSendMail mail;
    prepare(mail);
    mail.setUseAuthentication(true);
    mail.setUsername(testEnv("QX_SMTP_USER"));
    mail.setPassword(testEnv("QX_SMTP_PASSWORD"));
    mail.setRecipient(QStringLiteral("anna@example.com;bob@example.com"));
    mail.setCcRecipient(QStringLiteral("carl@example.com"));
    mail.setBccRecipient(QStringLiteral("dora@example.com"));
    // The euro sign and umlaut force encoded words, and the check at the read-back compares
    // against this decoded text.
    const QString subject = QStringLiteral("Umsatz \u20ac \u00fcbersicht ") + QString::fromLatin1(m_token) +
                            QStringLiteral(" with a subject long enough to need several encoded words");
    mail.setSubject(subject);
    // The bare newlines are expected back as CRLF pairs, with a trailing CRLF added and the lone
    // dot line intact.
    mail.setMessage(QStringLiteral("Gr\u00fc\u00dfe ") + QString::fromLatin1(m_token) +
                    QStringLiteral("\n.\nEnde"));
    mail.setAttachment(pathOf(QStringLiteral("data.bin")) + u';' + pathOf(QStringLiteral("notes.txt")));
    SendRecorder recorder(mail);
    mail.Send();
    // On failure the first reported reason is printed; value(0) yields an empty string when there
    // is none.
    ASSERT_EQ(recorder.successes, 1) << recorder.failures.value(0).toStdString();

    // The subject's encoded words hide the token; the body shows it.
    QJsonObject m = delivered();
    ASSERT_FALSE(m.isEmpty());
    QJsonObject headers = m[QStringLiteral("headers")].toObject();
    EXPECT_EQ(headers[QStringLiteral("Subject")].toString(), subject);
    EXPECT_EQ(m[QStringLiteral("cc_addresses")].toArray().at(0).toString(),
              QStringLiteral("carl@example.com"));
    EXPECT_EQ(m[QStringLiteral("content_type")].toString(), QStringLiteral("multipart/mixed"));
    EXPECT_EQ(m[QStringLiteral("text")].toString(), QStringLiteral("Gr\u00fc\u00dfe ") +
                                                        QString::fromLatin1(m_token) +
                                                        QStringLiteral("\r\n.\r\nEnde\r\n"));
    // An empty defect list means the reader found the MIME structure well formed.
    EXPECT_TRUE(m[QStringLiteral("defects")].toArray().isEmpty());
    QJsonArray attachments = m[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(attachments.at(0)[QStringLiteral("filename")].toString(), QStringLiteral("data.bin"));
    EXPECT_EQ(fileBytes(attachments.at(0)[QStringLiteral("path")].toString()),
              readFile(QStringLiteral("data.bin")));
    EXPECT_EQ(attachments.at(1)[QStringLiteral("content_type")].toString(), QStringLiteral("text/plain"));
    EXPECT_EQ(fileBytes(attachments.at(1)[QStringLiteral("path")].toString()),
              readFile(QStringLiteral("notes.txt")));

    QJsonObject env = envelope();
    EXPECT_TRUE(env[QStringLiteral("auth")].toBool());
    EXPECT_EQ(env[QStringLiteral("mail_from")].toString(), QStringLiteral("reports@example.com"));
    // Four envelope recipients: anna and bob from To, carl from Cc and dora from Bcc.
    EXPECT_EQ(env[QStringLiteral("rcpt_tos")].toArray().size(), 4);
    // Dora is in the envelope but must not appear anywhere in the stored message text, since Bcc
    // stays out of the headers.
    EXPECT_FALSE(fileBytes(m_eml).contains("dora@example.com"));
}

TEST_F(RealServerTest, RefusedRecipientFailsTheSend)
{
    clsSendMail mail;
    prepare(mail);
    // QX_SMTP_REJECT names an address the server refuses. The first recipient is valid, so the
    // session fails in the middle of the RCPT list.
    mail.setRecipient(QStringLiteral("anna@example.com;") + testEnv("QX_SMTP_REJECT"));
    SendRecorder recorder(mail);
    mail.Send();
    EXPECT_EQ(recorder.successes, 0);
    ASSERT_EQ(recorder.failures.size(), 1);
    // The server's reply is passed through word for word, CRLF included, as the single failure.
    EXPECT_EQ(recorder.failures.at(0), QStringLiteral("550 5.1.1 <") + testEnv("QX_SMTP_REJECT") +
                                           QStringLiteral(">: Recipient address rejected: User unknown\r\n"));
    EXPECT_EQ(recorder.statuses.last(), QStringLiteral("Closing Connection..."));

    // The server keeps a message before it answers its end, so whatever the refused session left
    // is there once the send is over; a later message that arrives shows the spool is the one read.
    const QByteArray refused = m_token;
    // A fresh token lets the later message be found on its own, while refused still names the
    // subject of the failed one.
    m_token = QUuid::createUuid().toString(QUuid::WithoutBraces).left(13).toUtf8();
    clsSendMail later;
    prepare(later);
    later.Send();
    EXPECT_FALSE(waitForSpooledMails(m_token).isEmpty());
    // No message with the first token in the spool shows the refused session left nothing behind.
    EXPECT_TRUE(spooledMails(refused).isEmpty());
}

TEST_F(RealServerTest, UuAttachmentsWithDottedLines)
{
    // 59 bytes end in a UU line of 14 bytes, whose length character is a dot.
    writeText(QStringLiteral("short.bin"), randomBytes(59));
    // A dot line, a double-dot line and a dot-led line cover each case the stuffing has to undo.
    writeText(QStringLiteral("list.txt"), ".\r\n..\r\n.x\r\n");
    // EncodeType 1 sends attachments UU-encoded, as the begin line in the scripted wire test
    // shows, so the dot rules apply to encoded lines too.
    KeptMailSettings kept{{"EncodeType", QStringLiteral("1")}};
    clsSendMail mail;
    prepare(mail);
    mail.setMessage(QStringLiteral("See the files.\n.\nBye"));
    mail.setAttachment(pathOf(QStringLiteral("short.bin")) + u';' + pathOf(QStringLiteral("list.txt")));
    SendRecorder recorder(mail);
    mail.Send();
    ASSERT_EQ(recorder.successes, 1) << recorder.failures.value(0).toStdString();
    QJsonObject m = delivered();
    EXPECT_TRUE(fileBytes(m_eml).contains("\r\n.\r\n")); // the body's dot line, unstuffed by the server
    QJsonArray attachments = m[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 2);
    EXPECT_EQ(fileBytes(attachments.at(0)[QStringLiteral("path")].toString()),
              readFile(QStringLiteral("short.bin")));
    EXPECT_EQ(fileBytes(attachments.at(1)[QStringLiteral("path")].toString()),
              readFile(QStringLiteral("list.txt")));
}

TEST_F(RealServerTest, TenMegabyteAttachmentArrivesIdentical)
{
    // 10 MiB is 10485760 bytes, long enough for many progress reports.
    writeText(QStringLiteral("big.bin"), randomBytes(10 * 1024 * 1024));
    clsSendMail mail;
    prepare(mail);
    mail.setAttachment(pathOf(QStringLiteral("big.bin")));
    SendRecorder recorder(mail);
    mail.Send();
    ASSERT_EQ(recorder.successes, 1) << recorder.failures.value(0).toStdString();
    QJsonObject m = delivered();
    QJsonArray attachments = m[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    // Comparing with == inside EXPECT_TRUE keeps a mismatch report short, where EXPECT_EQ would
    // print both arrays.
    EXPECT_TRUE(fileBytes(attachments.at(0)[QStringLiteral("path")].toString()) ==
                readFile(QStringLiteral("big.bin")));
    // Progress climbs and ends at 100.
    ASSERT_GT(recorder.progress.size(), 10);
    EXPECT_EQ(recorder.progress.last(), 100);
    // is_sorted allows equal neighbours, so a repeated percentage passes and only a drop fails.
    EXPECT_TRUE(std::is_sorted(recorder.progress.begin(), recorder.progress.end()));
}

TEST_F(RealServerTest, EmbeddedImageMakesARelatedMessage)
{
    writeText(QStringLiteral("logo.gif"), QByteArray("GIF89a\x01\x00\x01\x00\x00\x00\x00;", 14));
    clsSendMail mail;
    prepare(mail);
    mail.setAsHTML(true);
    // The img source's file name is the same as the attachment's name, and the send reports the
    // file as embedded rather than as a plain attachment.
    mail.setMessage(QStringLiteral("<html><body><img src=\"images/logo.gif\"></body></html>"));
    mail.setAttachment(pathOf(QStringLiteral("logo.gif")));
    SendRecorder recorder(mail);
    mail.Send();
    ASSERT_EQ(recorder.successes, 1) << recorder.failures.value(0).toStdString();
    EXPECT_TRUE(recorder.statuses.contains(QStringLiteral("Sending Embedded File, logo.gif...")));
    QJsonObject m = delivered();
    EXPECT_EQ(m[QStringLiteral("content_type")].toString(), QStringLiteral("multipart/related"));
    // The body's reference becomes cid:logo.gif and the part carries the matching Content-ID
    // <logo.gif>. That pairing is what ties the two in a related message.
    EXPECT_TRUE(m[QStringLiteral("text")].toString().contains(QStringLiteral("src=\"cid:logo.gif\"")));
    QJsonArray attachments = m[QStringLiteral("attachments")].toArray();
    ASSERT_EQ(attachments.size(), 1);
    EXPECT_EQ(attachments.at(0)[QStringLiteral("content_id")].toString(), QStringLiteral("<logo.gif>"));
    EXPECT_EQ(attachments.at(0)[QStringLiteral("content_type")].toString(), QStringLiteral("image/gif"));
}

TEST_F(RealServerTest, PopLoginComesFirst)
{
    // POP-before-SMTP needs its own server; without its port only this test is skipped.
    if (testEnv("QX_POP3_PORT").isEmpty())
        GTEST_SKIP() << "QX_POP3_PORT not set";
    struct Case
    {
        const char* name;
        QString password;
        bool delivered;
    };
    // The right password must log in to POP3 and then deliver. The wrong one must stop before any
    // SMTP connection.
    const Case cases[] = {
        {"right password", testEnv("QX_POP3_PASSWORD"), true},
        {"wrong password", QStringLiteral("wrong"), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new token for each case, so the right-password case cannot be satisfied by the other
        // case's mail.
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces).left(13).toUtf8();
        // Settings use -1 for on. The kept object lasts only this loop pass, so the next case
        // starts from its own set.
        KeptMailSettings kept{{"UsePopAuthentication", QStringLiteral("-1")},
                              {"Pop3Host", QStringLiteral("127.0.0.1")},
                              {"Pop3Port", testEnv("QX_POP3_PORT")}};
        clsSendMail mail;
        prepare(mail);
        mail.setUsername(testEnv("QX_POP3_USER"));
        mail.setPassword(c.password);
        SendRecorder recorder(mail);
        mail.Send();
        // The POP3 login comes before anything else in either case.
        EXPECT_EQ(recorder.statuses.first(), QStringLiteral("Connecting to POP3 Server (127.0.0.1)..."));
        if (c.delivered) {
            EXPECT_EQ(recorder.successes, 1) << recorder.failures.value(0).toStdString();
            EXPECT_TRUE(recorder.statuses.contains(QStringLiteral("POP3 Authentication Successful...")));
            EXPECT_FALSE(waitForSpooledMails(m_token).isEmpty());
        } else {
            ASSERT_EQ(recorder.failures.size(), 1);
            // -ERR is the POP3 refusal, passed on as the failure text.
            EXPECT_TRUE(recorder.failures.at(0).startsWith(QStringLiteral("-ERR")))
                << recorder.failures.at(0).toStdString();
            EXPECT_EQ(recorder.successes, 0);
            // The absence of an SMTP connecting status shows the send stopped at the failed POP3
            // login.
            EXPECT_FALSE(
                recorder.statuses.contains(QStringLiteral("Connecting to SMTP Server (127.0.0.1)...")));
        }
    }
}

TEST_F(RealServerTest, NoServerNamedFollowsTheMailExchanger)
{
    if (testEnv("QX_DNS_PORT").isEmpty())
        GTEST_SKIP() << "QX_DNS_PORT not set";
    {
        // With the host left empty, the client asks this DNS server for the mail exchanger of
        // DnsDomain; the second status shows the answer led to localhost.
        KeptMailSettings kept{{"DnsServer", testEnv("QX_DNS_HOST")},
                              {"DnsPort", testEnv("QX_DNS_PORT")},
                              {"DnsDomain", testEnv("QX_DNS_DOMAIN")}};
        clsSendMail mail;
        prepare(mail);
        // An empty host is what triggers the MX query instead of a direct connection.
        mail.setSMTPHost(QString());
        SendRecorder recorder(mail);
        mail.Send();
        ASSERT_EQ(recorder.successes, 1) << recorder.failures.value(0).toStdString();
        EXPECT_EQ(recorder.statuses.at(0), QStringLiteral("Performing MX Query"));
        EXPECT_EQ(recorder.statuses.at(1), QStringLiteral("Connecting to SMTP Server (localhost)..."));
        EXPECT_FALSE(delivered().isEmpty());
    }

    // Declared after the inner scope has closed, so the earlier settings object is gone before
    // this one is made.
    KeptMailSettings kept{{"DnsServer", testEnv("QX_DNS_HOST")},
                          {"DnsPort", testEnv("QX_DNS_PORT")},
                          {"DnsDomain", QStringLiteral("unknown.test")}};
    clsSendMail lost;
    prepare(lost);
    lost.setSMTPHost(QString());
    SendRecorder lostRecorder(lost);
    lost.Send();
    // A domain with no mail exchanger leaves no host. It is reported with the same message as a
    // missing host name, and nothing else.
    EXPECT_EQ(lostRecorder.failures, QStringList{QStringLiteral("Invalid or Missing SMTP Host Name\r\n")});
}
