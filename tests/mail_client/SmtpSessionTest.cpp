/*
 * Drives clsSendMail against ScriptedSmtpPeer, a local peer whose replies a test script chooses.
 * It checks the client's status sequence, the commands it sends, the message bytes and the single
 * success or failure it reports. Each test builds a peer and stores short waits through waits so
 * the client made next starts from them. It then points the client at the peer's port with prepare
 * and attaches a SendRecorder before Send. Scripts fall back to ScriptedSmtpPeer::standardReply
 * for every line they don't change, so each case alters one step of an otherwise normal session.
 */
#include "mail/clsSendMail.h"

#include "MailTestSupport.h"
#include "TestSupport.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTcpServer>
#include <QTemporaryDir>

namespace {
// The failure text for a reply wait that runs out; some cases expect it and others check that it
// does not appear.
const QString kTimeout = QStringLiteral("Timeout occurred: The SMTP Host did not respond to the request\r\n");

// Short waits and the encoding, kept as a user's settings file keeps them (a client made while
// the object lives starts from them).
KeptMailSettings waits(int connectTimeout = 5, int connectRetry = 1, int messageTimeout = 3,
                       int encodeType = 0)
{
    // Values are written as text, as the settings file keeps them. The returned object must
    // outlive the client it is meant for, so tests hold it in a local declared before the
    // clsSendMail.
    return KeptMailSettings{{"ConnectTimeout", QString::number(connectTimeout)},
                            {"ConnectRetry", QString::number(connectRetry)},
                            {"MessageTimeout", QString::number(messageTimeout)},
                            {"EncodeType", QString::number(encodeType)}};
}

// A minimal valid client aimed at the scripted peer on loopback, with host checks off so the bare
// IP is taken as it is.
void prepare(clsSendMail& mail, int port)
{
    mail.setSMTPHostValidation(clsSendMail::HostValidation::None);
    mail.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    mail.setDelimiter(QStringLiteral(";"));
    mail.setSMTPHost(QStringLiteral("127.0.0.1"));
    mail.setSMTPPort(port);
    mail.setFrom(QStringLiteral("reports@example.com"));
    mail.setRecipient(QStringLiteral("anna@example.com"));
    mail.setSubject(QStringLiteral("Scripted"));
    mail.setMessage(QStringLiteral("Hello"));
}

// Base64 of a C string, used for the server's AUTH LOGIN prompts and for the expected encoded
// username and password.
QByteArray b64(const char* text)
{
    return QByteArray(text).toBase64();
}
} // namespace

TEST(SmtpSessionTest, LoginAndEnvelopeInOrder)
{
    struct Case
    {
        const char* name;
        // The size of the chunks the peer cuts each reply into, with 0 sending each reply whole.
        // With 3 the client gets a reply in pieces and must keep gathering until a line ends.
        int split;
        QByteArray userPrompt;
        QByteArray passwordPrompt;
    };
    const Case cases[] = {
        {"whole replies", 0, b64("Username:"), b64("Password:")},
        {"replies split every 3 bytes", 3, b64("Username:"), b64("Password:")},
        {"prompts in other words and case", 0, b64("User Name"), b64("password:")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpPeer peer;
        peer.splitSize = c.split;
        peer.script = [&c](ScriptedSmtpPeer& p, const QByteArray& line) -> QByteArray {
            // The answer to AUTH LOGIN is the username prompt.
            if (line.trimmed() == "AUTH LOGIN")
                return "334 " + c.userPrompt + "\r\n";
            // When the command before the latest one was AUTH LOGIN, the latest line is the
            // username, so the password prompt follows. All other lines get the normal replies.
            if (p.commands.size() >= 2 &&
                p.commands.at(p.commands.size() - 2) == QStringLiteral("AUTH LOGIN"))
                return "334 " + c.passwordPrompt + "\r\n";
            return ScriptedSmtpPeer::standardReply(p, line);
        };
        // Held for the whole iteration, so the client below reads these short waits.
        const KeptMailSettings kept = waits();
        clsSendMail mail;
        prepare(mail, peer.port());
        mail.setCcRecipient(QStringLiteral("bob@example.com"));
        // The spaces around the Bcc entry are trimmed, as the RCPT TO for carl shows.
        mail.setBccRecipient(QStringLiteral(" carl@example.com "));
        mail.setUseAuthentication(true);
        mail.setUsername(QStringLiteral("reporter"));
        mail.setPassword(QStringLiteral("s3cret"));
        SendRecorder recorder(mail);
        mail.Send();

        EXPECT_EQ(recorder.events, QStringList({
                                       QStringLiteral("Status: Connecting to SMTP Server (127.0.0.1)..."),
                                       QStringLiteral("Status: Initializing Communications..."),
                                       QStringLiteral("Status: Sending Login Authentication..."),
                                       QStringLiteral("Status: Host Login OK!"),
                                       QStringLiteral("Status: Sending Sender Information..."),
                                       QStringLiteral("Status: Sending Recipient Information..."),
                                       QStringLiteral("Status: Sending Message..."),
                                       QStringLiteral("Status: Transmission Complete..."),
                                       QStringLiteral("Status: Closing Connection..."),
                                       QStringLiteral("SendSuccesful"),
                                   }));
        // With login on, the session opens with EHLO; the no-login case further down sees HELO.
        // Recipients go in To, Cc, Bcc order, and the two lines after AUTH LOGIN are the Base64
        // username and password.
        EXPECT_EQ(peer.commands, QStringList({
                                     QStringLiteral("EHLO example.com"),
                                     QStringLiteral("AUTH LOGIN"),
                                     QString::fromLatin1(b64("reporter")),
                                     QString::fromLatin1(b64("s3cret")),
                                     QStringLiteral("MAIL FROM: <reports@example.com>"),
                                     QStringLiteral("RCPT TO: <anna@example.com>"),
                                     QStringLiteral("RCPT TO: <bob@example.com>"),
                                     QStringLiteral("RCPT TO: <carl@example.com>"),
                                     QStringLiteral("DATA"),
                                     QStringLiteral("QUIT"),
                                 }));
        ASSERT_FALSE(recorder.progress.isEmpty());
        EXPECT_EQ(recorder.progress.last(), 100);
        EXPECT_FALSE(peer.messageData.contains("carl@example.com")); // Bcc stays off the headers
    }
}

TEST(SmtpSessionTest, ServersThatSaySomethingElse)
{
    struct Case
    {
        const char* name;
        ScriptedSmtpPeer::Script script;
        QString failure;
        const char* lastStatus;
    };
    // Builds a script that answers every command beginning with command by answer and leaves the
    // rest to the standard replies. trimmed drops the CRLF before the prefix test.
    auto replace = [](QByteArray command, QByteArray answer) -> ScriptedSmtpPeer::Script {
        return [command, answer](ScriptedSmtpPeer& p, const QByteArray& line) {
            return line.trimmed().startsWith(command) ? answer : ScriptedSmtpPeer::standardReply(p, line);
        };
    };
    // Each case expects one failure followed by QUIT. A 550 continuation line plus its final line
    // is reported whole. A 211 is not taken as the answer to MAIL FROM, so the wait runs out. An
    // AUTH prompt the client does not recognise ends with the server's 500 as the failure.
    const Case cases[] = {
        {"refused recipient", replace("RCPT TO", "550 5.1.1 No such user\r\n"),
         QStringLiteral("550 5.1.1 No such user\r\n"), "Closing Connection..."},
        {"multi-line refusal judged by its last line", replace("MAIL FROM", "550-Policy\r\n550 Go away\r\n"),
         QStringLiteral("550-Policy\r\n550 Go away\r\n"), "Closing Connection..."},
        {"help text answers nothing", replace("MAIL FROM", "211 System status\r\n"), kTimeout,
         "Closing Connection..."},
        {"prompt for something else", replace("AUTH LOGIN", "334 " + b64("Who are you?") + "\r\n"),
         QStringLiteral("500 Unknown command\r\n"), "Closing Connection..."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpPeer peer;
        peer.script = c.script;
        const KeptMailSettings kept = waits();
        clsSendMail mail;
        prepare(mail, peer.port());
        mail.setUseAuthentication(true);
        mail.setUsername(QStringLiteral("reporter"));
        SendRecorder recorder(mail);
        mail.Send();
        EXPECT_EQ(recorder.outcomes(), 1);
        EXPECT_EQ(recorder.failures.value(0), c.failure);
        EXPECT_EQ(recorder.statuses.last(), QLatin1String(c.lastStatus));
        // QUIT is sent even after a failure, so the server always sees the session end.
        EXPECT_EQ(peer.commands.last(), QStringLiteral("QUIT"));
        if (QByteArray(c.name) == "prompt for something else") {
            // After the unknown prompt the client sent an empty line and then * to give up the
            // login.
            EXPECT_TRUE(peer.received.contains("AUTH LOGIN\r\n\r\n*\r\n"));
        }
    }
}

TEST(SmtpSessionTest, SilenceAndRefusalEndInOneFailure)
{
    // A server that accepts but never greets.
    {
        // An empty greeting makes the peer accept the connection and stay silent. With a connect
        // wait of 1, the send ends in the timeout text, reported once.
        ScriptedSmtpPeer peer("");
        const KeptMailSettings kept = waits(1, 1, 3, 0);
        clsSendMail mail;
        prepare(mail, peer.port());
        SendRecorder recorder(mail);
        mail.Send();
        EXPECT_EQ(recorder.failures, QStringList{kTimeout});
        EXPECT_EQ(recorder.successes, 0);
    }
    // A port nobody listens on: the socket's own description, and no second try.
    {
        // Listening on port 0 gets a free port from the system; closing it at once leaves a port
        // with nothing behind it.
        QTcpServer probe;
        probe.listen(QHostAddress::LocalHost, 0);
        int port = probe.serverPort();
        probe.close();
        // Four connect tries are allowed, yet a refusal still yields exactly one failure carrying
        // the socket's own reason.
        const KeptMailSettings kept = waits(5, 4, 3, 0);
        clsSendMail mail;
        prepare(mail, port);
        SendRecorder recorder(mail);
        mail.Send();
        ASSERT_EQ(recorder.failures.size(), 1);
        EXPECT_TRUE(recorder.failures.at(0).contains(QStringLiteral("refused"), Qt::CaseInsensitive))
            << recorder.failures.at(0).toStdString();
        EXPECT_NE(recorder.failures.at(0), kTimeout);
    }
    // No message time-out at all: the first reply wait fails at once, and still one outcome.
    {
        ScriptedSmtpPeer peer;
        // A message timeout of 0 makes every reply wait fail at once.
        const KeptMailSettings kept = waits(5, 1, 0, 0);
        clsSendMail mail;
        prepare(mail, peer.port());
        SendRecorder recorder(mail);
        mail.Send();
        EXPECT_EQ(recorder.failures, QStringList{kTimeout});
        // Without login, the greeting command is HELO.
        EXPECT_EQ(peer.commands.first(), QStringLiteral("HELO example.com"));
        // The client still wrote MAIL FROM after the failed wait but never reached DATA, and it
        // reported only one failure.
        EXPECT_TRUE(peer.commands.contains(QStringLiteral("MAIL FROM: <reports@example.com>")));
        EXPECT_FALSE(peer.commands.contains(QStringLiteral("DATA")));
    }
}

TEST(SmtpSessionTest, SilentLoginAndMissingAuthOffer)
{
    // Nothing after AUTH LOGIN: the login fails after five seconds, reported once.
    {
        ScriptedSmtpPeer peer;
        // An empty reply means the peer answers nothing at all to AUTH LOGIN.
        peer.script = [](ScriptedSmtpPeer& p, const QByteArray& line) {
            return line.trimmed() == "AUTH LOGIN" ? QByteArray() : ScriptedSmtpPeer::standardReply(p, line);
        };
        const KeptMailSettings kept = waits();
        clsSendMail mail;
        prepare(mail, peer.port());
        mail.setUseAuthentication(true);
        SendRecorder recorder(mail);
        mail.Send();
        EXPECT_TRUE(recorder.statuses.contains(QStringLiteral("Host Login Failed!")));
        EXPECT_EQ(recorder.failures, QStringList{kTimeout});
        // Even after the failed login, the session ends with QUIT.
        EXPECT_EQ(peer.commands.last(), QStringLiteral("QUIT"));
    }
    // EHLO without AUTH: the message goes without login.
    {
        ScriptedSmtpPeer peer;
        peer.script = [](ScriptedSmtpPeer& p, const QByteArray& line) {
            // An EHLO reply that offers only SIZE: with no AUTH listed, the client skips the login
            // and sends anyway.
            return line.startsWith("EHLO") ? QByteArray("250-scripted\r\n250 SIZE 1000\r\n")
                                           : ScriptedSmtpPeer::standardReply(p, line);
        };
        const KeptMailSettings kept = waits();
        clsSendMail mail;
        prepare(mail, peer.port());
        mail.setUseAuthentication(true);
        SendRecorder recorder(mail);
        mail.Send();
        EXPECT_TRUE(recorder.statuses.contains(QStringLiteral("Login Not Supported by Host, Continuing...")));
        EXPECT_EQ(recorder.successes, 1);
        EXPECT_FALSE(peer.commands.contains(QStringLiteral("AUTH LOGIN")));
    }
}

// A fixture used only for its folder helpers, so the test can write an attachment with writeText
// and name it with pathOf.
class SmtpWireTest : public ProgramFolderTest
{
};

TEST_F(SmtpWireTest, EveryLineAfterDataIsDotStuffed)
{
    // 59 bytes: a full UU line and one of 14 bytes, whose length character is ".".
    writeText(QStringLiteral("dots.bin"), QByteArray(59, 'q'));
    ScriptedSmtpPeer peer;
    // The last argument 1 selects UU-encoded attachments, which the begin line checked below
    // confirms.
    const KeptMailSettings kept = waits(5, 1, 3, 1);
    clsSendMail mail;
    prepare(mail, peer.port());
    // The body's first line is a lone dot and its second starts with one; each must go out with
    // its dot doubled.
    mail.setMessage(QStringLiteral(".\n.hidden\nplain"));
    mail.setAttachment(pathOf(QStringLiteral("dots.bin")));
    SendRecorder recorder(mail);
    mail.Send();
    ASSERT_EQ(recorder.successes, 1) << recorder.failures.value(0).toStdString();
    // The empty line ends the headers. The body follows with both dots doubled and the bare
    // newlines turned into CRLF.
    EXPECT_TRUE(peer.messageData.contains("\r\n\r\n..\r\n..hidden\r\nplain\r\n"));
    // The first encoded line holds 45 bytes, so its length character is M, from 32 + 45 = 77.
    EXPECT_TRUE(peer.messageData.contains("\r\nbegin 600 dots.bin\r\nM"));
    EXPECT_TRUE(peer.messageData.contains("\r\n..")); // the short UU line
    // The UU end line closes the message text, so the attachment was the last part written.
    EXPECT_TRUE(peer.messageData.endsWith("\r\nend\r\n"));
    EXPECT_TRUE(recorder.statuses.contains(QStringLiteral("Sending Attachment, dots.bin...")));
}

TEST(SmtpSessionTest, LookupsAndEcho)
{
    clsSendMail mail;
    // A literal address comes back unchanged, a name is trimmed and resolved, and a name that does
    // not resolve gives an empty string.
    EXPECT_EQ(mail.GetIPAddress(QStringLiteral("127.0.0.1")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(mail.GetIPAddress(QStringLiteral(" localhost ")), QStringLiteral("127.0.0.1"));
    EXPECT_EQ(mail.GetIPAddress(QStringLiteral("no-such-host.invalid")), QString());
    EXPECT_FALSE(mail.GetIPHost().isEmpty());
    QString host = QStringLiteral("no-such-host.invalid"), roundTrip, dataSize;
    bool matched = false;
    // Ping returns false for a host that does not resolve.
    EXPECT_FALSE(mail.Ping(host, roundTrip, dataSize, matched));

    host = QStringLiteral("127.0.0.1");
    // ICMP echo may be denied to the test user, so a failed loopback ping is a skip, not a
    // failure.
    if (!mail.Ping(host, roundTrip, dataSize, matched))
        GTEST_SKIP() << "ICMP echo sockets are not open to this user";
    EXPECT_EQ(host, QStringLiteral("127.0.0.1"));
    // Ping writes the payload size into dataSize as text and leaves the literal host unchanged.
    EXPECT_EQ(dataSize, QStringLiteral("32 bytes"));
    EXPECT_TRUE(matched);
}

// A reply beyond a line of 512 bytes or 100 lines is not gathered further: the send fails with
// the reason, however much the server goes on sending.
TEST(SmtpSessionTest, RepliesBeyondTheirBoundsEndTheSend)
{
    struct Case
    {
        const char* name;
        QByteArray ehloReply;
        QString failure;
    };
    // 5000 continuation lines with no final line, far beyond the 100-line bound.
    QByteArray endless;
    for (int i = 0; i < 5000; ++i)
        endless += "250-still going\r\n";
    // The 100000 bytes with no line end and the 604-byte ended line (4 for "250 " plus 600 of y)
    // both exceed the 512 bound.
    const Case cases[] = {
        {"multi-line reply with no last line", endless,
         QStringLiteral("Reply too long: The SMTP Host sent a reply of more than 100 lines\r\n")},
        {"line with no end", QByteArray(100000, 'x'),
         QStringLiteral("Reply too long: The SMTP Host sent a reply line longer than 512 characters\r\n")},
        {"long ended line", "250 " + QByteArray(600, 'y') + "\r\n",
         QStringLiteral("Reply too long: The SMTP Host sent a reply line longer than 512 characters\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpPeer peer;
        const QByteArray ehloReply = c.ehloReply;
        peer.script = [ehloReply](ScriptedSmtpPeer& p, const QByteArray& line) {
            // Upper-casing catches either greeting command, whichever one the client sends.
            const QByteArray upper = line.trimmed().toUpper();
            return upper.startsWith("HELO") || upper.startsWith("EHLO")
                       ? ehloReply
                       : ScriptedSmtpPeer::standardReply(p, line);
        };
        // The message wait is set to 30, so the 20000 ms limit below tells a stop by the bound
        // from a stop by the wait.
        const KeptMailSettings kept = waits(5, 1, 30, 0);
        clsSendMail mail;
        prepare(mail, peer.port());
        SendRecorder recorder(mail);
        QElapsedTimer timer;
        timer.start();
        mail.Send();
        EXPECT_LT(timer.elapsed(), 20000) << "ended by the bound, not the reply timeout";
        EXPECT_EQ(recorder.failures, QStringList{c.failure});
        EXPECT_EQ(recorder.successes, 0);
        // No DATA: the session ends at the greeting reply.
        EXPECT_FALSE(peer.commands.contains(QStringLiteral("DATA")));
    }
}

// The end of the message text is accepted by 250 only; any other answer is the server's refusal.
TEST(SmtpSessionTest, OnlyA250AcceptsTheMessage)
{
    struct Case
    {
        const char* name;
        QByteArray endReply;
        QString failure; // empty: sent
    };
    const Case cases[] = {
        {"queued", "250 Queued\r\n", QString()},
        {"goodbye instead", "221 Bye\r\n", QStringLiteral("221 Bye\r\n")},
        {"greeting instead", "220 Hello again\r\n", QStringLiteral("220 Hello again\r\n")},
        {"refused", "554 Rejected\r\n", QStringLiteral("554 Rejected\r\n")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScriptedSmtpPeer peer;
        const QByteArray endReply = c.endReply;
        peer.script = [endReply](ScriptedSmtpPeer& p, const QByteArray& line) {
            // Matches the lone-dot line that ends the message text, compared untrimmed with its
            // CRLF.
            return line == ".\r\n" ? endReply : ScriptedSmtpPeer::standardReply(p, line);
        };
        const KeptMailSettings kept = waits();
        clsSendMail mail;
        prepare(mail, peer.port());
        SendRecorder recorder(mail);
        mail.Send();
        ASSERT_EQ(recorder.outcomes(), 1);
        if (c.failure.isEmpty()) {
            EXPECT_EQ(recorder.successes, 1);
        } else {
            // Any reply other than 250, a 221 or 220 included, is reported word for word as the
            // failure.
            EXPECT_EQ(recorder.failures, QStringList{c.failure});
        }
    }
}

// A server that hangs up while the message text is still going out: the send fails at once with
// the connection closed, not after the reply timeout.
TEST(SmtpSessionTest, AHangUpInTheMiddleOfTheMessageIsNoticedAtOnce)
{
    QTemporaryDir dir;
    const QString attachment = dir.filePath(QStringLiteral("big.bin"));
    {
        // QFile closes when this block ends, so all 8 MiB are written before the client opens the
        // file.
        QFile file(attachment);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(QByteArray(8 * 1024 * 1024, 'a'));
    }
    ScriptedSmtpPeer peer;
    // The peer drops the connection after 4096 bytes of message text, while most of the attachment
    // has still to go.
    peer.hangUpAfterDataBytes = 4096;
    // A message wait of 60 against the 30000 ms limit below, so only noticing the drop can end the
    // send in time.
    const KeptMailSettings kept = waits(5, 1, 60, 0);
    clsSendMail mail;
    prepare(mail, peer.port());
    mail.setAttachment(attachment);
    SendRecorder recorder(mail);
    QElapsedTimer timer;
    timer.start();
    mail.Send();
    EXPECT_LT(timer.elapsed(), 30000);
    ASSERT_EQ(recorder.failures.size(), 1);
    EXPECT_EQ(recorder.successes, 0);
    const QString failure = recorder.failures.at(0);
    // Either wording of a closed connection passes, but the timeout wording must not appear.
    EXPECT_TRUE(failure.contains(QStringLiteral("Connection closed")) ||
                failure.contains(QStringLiteral("Socket not Open")))
        << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("did not respond"))) << failure.toStdString();
}

// A server that hangs up before its greeting: the send fails at once with the connection closed.
// Were the drop not noticed, the wait would run into the long connect timeout and fail with
// "did not respond" instead.
TEST(SmtpSessionTest, AHangUpBeforeTheGreetingIsNoticedAtOnce)
{
    ScriptedSmtpPeer peer;
    // The peer accepts the connection and then closes it before any greeting.
    peer.hangUpAtConnect = true;
    // A connect wait of 120 makes a missed drop show up as the timeout text, with only one try
    // allowed.
    const KeptMailSettings kept = waits(120, 1, 3, 0);
    clsSendMail mail;
    prepare(mail, peer.port());
    SendRecorder recorder(mail);
    mail.Send();
    // A single connection shows the client did not reconnect after the drop.
    EXPECT_EQ(peer.connections, 1);
    ASSERT_EQ(recorder.failures.size(), 1);
    EXPECT_EQ(recorder.successes, 0);
    const QString failure = recorder.failures.at(0);
    EXPECT_TRUE(failure.contains(QStringLiteral("Connection closed"))) << failure.toStdString();
    EXPECT_FALSE(failure.contains(QStringLiteral("did not respond"))) << failure.toStdString();
}
