/*
 * Tests how clsSMTP reads a mail job file. Each case writes a header and a body to Mail/job.xml in
 * the test's program folder and reads it back through load. The cases cover each element's field,
 * the rules for lines and blocks, password unscrambling, port rounding, HTML find and replace,
 * Windows-1252 text, and a file rejected whole when a value cannot be read.
 */
#include "SavedSmtpLog.h"
#include "TestSupport.h"

#include "mail/clsSMTP.h"
#include "store/SmtpLog.h"
#include "store/XMLCode.h"

#include <QDir>

namespace {

// Every job file starts with this declaration and comment, so the cases only write the elements.
const QByteArray kHeader = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<!-- written by a sender -->\r\n";

class MailJobFileTest : public ProgramFolderTest
{
protected:
    // Gives clsSMTP both the path and the bytes read from that path, the same way the fuzz target
    // calls Read.
    clsSMTP load(const QByteArray& body)
    {
        writeText("Mail/job.xml", kHeader + body);
        clsSMTP reader;
        reader.Read(pathOf("Mail/job.xml"), readFile("Mail/job.xml"));
        return reader;
    }
};

} // namespace

TEST_F(MailJobFileTest, FieldsAreFilledElementByElement)
{
    const clsSMTP r = load("<QuilvexMAILDoc>\r\n"
                           "<Server>mail.example.com</Server>\r\n"
                           "<From>app@example.com</From>\r\n"
                           "<To>a@example.com;b@example.com</To>\r\n"
                           "<Subject>Figures &amp; totals</Subject>\r\n"
                           "<Body>first line\r\n"
                           "second line\r\n"
                           "</Body>\r\n"
                           "<Attach>/tmp/one.pdf</Attach>\r\n"
                           "<Attach>/tmp/two.csv</Attach>\r\n"
                           "</QuilvexMAILDoc>\r\n");
    EXPECT_EQ(r.DocType(), QStringLiteral("QuilvexMAILDoc"));
    EXPECT_EQ(r.Server(), QStringLiteral("mail.example.com"));
    EXPECT_EQ(r.MsgFrom(), QStringLiteral("app@example.com"));
    EXPECT_EQ(r.MsgTo(), QStringLiteral("a@example.com;b@example.com"));
    EXPECT_EQ(r.MsgSubject(), QStringLiteral("Figures & totals"));
    // The body keeps its inner CRLF but loses the line break just before the closing tag.
    EXPECT_EQ(r.MsgBody(), QStringLiteral("first line\r\nsecond line"));
    // Each attachment path is added after a CRLF, so the text starts with one.
    EXPECT_EQ(r.MsgImage(), QStringLiteral("\r\n/tmp/one.pdf\r\n/tmp/two.csv"));
    // With no port or authentication element, the port is 25 and authentication is off.
    EXPECT_EQ(r.iPort(), 25);
    EXPECT_FALSE(r.Authentication());
}

TEST_F(MailJobFileTest, LineRules)
{
    // Escaped as a file holds it: the scrambled text may hold any character, "<" and "&" too.
    const QString scrambled = XMLCode::XMLEscape(XMLCode::ScramblePassword(QStringLiteral("s3cret")));
    struct Case
    {
        const char* name;
        QByteArray body;
        std::function<void(const clsSMTP&)> check;
    };
    // Each case checks one rule by its own lambda against a freshly loaded reader.
    const QList<Case> cases = {
        {"indented lines are not read", "  <QuilvexMAILDoc>\r\n  <Server>x</Server>\r\n",
         [](const clsSMTP& r) {
             EXPECT_TRUE(r.DocType().isEmpty());
             EXPECT_TRUE(r.Server().isEmpty());
         }},
        {"password before the encryption value is unscrambled",
         "<QuilvexMAILDoc>\r\n<SMTPPassword>" + scrambled.toUtf8() +
             "</SMTPPassword>\r\n<Encryption>None</Encryption>\r\n",
         [](const clsSMTP& r) { EXPECT_EQ(r.Password(), QStringLiteral("s3cret")); }},
        {"encryption None keeps the password as stored",
         "<QuilvexMAILDoc>\r\n<Encryption>None</Encryption>\r\n<SMTPPassword>plain</SMTPPassword>\r\n",
         [](const clsSMTP& r) { EXPECT_EQ(r.Password(), QStringLiteral("plain")); }},
        {"authentication No still turns it on", "<QuilvexMAILDoc>\r\n<Authentication>No</Authentication>\r\n",
         [](const clsSMTP& r) { EXPECT_TRUE(r.Authentication()); }},
        {"port rounds halves to even", "<QuilvexMAILDoc>\r\n<SMTP-Port> 2526.5xyz</SMTP-Port>\r\n",
         [](const clsSMTP& r) { EXPECT_EQ(r.iPort(), 2526); }},
        {"find and replace without an HTML file change nothing",
         "<QuilvexMAILDoc>\r\n<Find>a</Find>\r\n<Replace>b</Replace>\r\n<Replace>c</Replace>\r\n",
         [](const clsSMTP& r) { EXPECT_TRUE(r.MsgHTML().isEmpty()); }},
        {"HTML body followed by the edited HTML file",
         "<QuilvexMAILDoc>\r\n<HTMLBody><p>Hello</HTMLBody>\r\n<HTML-File>page.htm</HTML-File>\r\n"
         "<Find>NAME</Find>\r\n<Replace>Ann</Replace>\r\n<Replace>Bob</Replace>\r\n",
         [](const clsSMTP& r) {
             // Both NAME lines of page.htm become "Ann", and the second Replace, "Bob", does not
             // show up. The file's lines follow the HTML body, each after a CRLF.
             EXPECT_EQ(r.MsgHTML(), QStringLiteral("<p>Hello\r\n<b>Ann</b>\r\nAnn again"));
         }},
        {"a file written in Windows-1252 reads as the Windows program wrote it",
         "<QuilvexMAILDoc>\r\n<Subject>Gr\xfc\xdf"
         "e \x80 \x93x\x94</Subject>\r\n",
         [](const clsSMTP& r) {
             // The subject bytes are not valid UTF-8, and they come out as their Windows-1252
             // characters.
             EXPECT_EQ(r.MsgSubject(), QString::fromUtf8("Gr\u00fc\u00dfe \u20ac \u201cx\u201d"));
         }},
        {"a block without its closing tag takes the rest of the file",
         "<QuilvexMAILDoc>\r\n<Body>one\r\ntwo\r\n</QuilvexMAILDoc>\r\n",
         [](const clsSMTP& r) { EXPECT_EQ(r.MsgBody(), QStringLiteral("one\r\ntwo\r\n</QuilvexMAILDoc>")); }},
    };
    // The edited HTML file is written once, before the loop, and every case that names it reads
    // the same file.
    writeText("page.htm", "<b>NAME</b>\nNAME again\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QByteArray body = c.body;
        // The cases name "page.htm" only as a placeholder, and it is swapped here for its full
        // path in the test's folder.
        body.replace("page.htm", pathOf("page.htm").toUtf8());
        c.check(load(body));
    }
}

TEST_F(MailJobFileTest, AFileThatCannotBeReadToItsEndIsRejectedWhole)
{
    // The log is started so the rejection has somewhere to be written; the last check reads it
    // back.
    qxShared::StartSmtpLog(QString());
    // The port 70000 is beyond the 65535 a port can hold. It stops the reading, and the later
    // Subject line is never reached.
    const clsSMTP r = load("<QuilvexMAILDoc>\r\n<To>a@example.com</To>\r\n<SMTP-Port>70000</SMTP-Port>\r\n"
                           "<Subject>late</Subject>\r\n");
    EXPECT_TRUE(r.DocType().isEmpty());
    // The To line read before the failure is cleared as well, so a partly read job cannot be sent.
    EXPECT_TRUE(r.MsgTo().isEmpty());
    EXPECT_TRUE(savedSmtpLog().contains(QStringLiteral("Cannot read mail job file")));
}
