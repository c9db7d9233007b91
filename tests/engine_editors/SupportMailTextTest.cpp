// What the support mail's copies of the data files leave out: every form a secret takes.
#include "engine/SupportMail.h"
#include "store/XMLCode.h"

#include <QStringEncoder>

#include <gtest/gtest.h>

#include <optional>

namespace {

// The file's bytes in the form the row names.
enum class Form { Utf8, Utf16LE, Utf16BE, Utf16NoMark };

QByteArray inForm(const char* text, Form form)
{
    if (form == Form::Utf8)
        return QByteArray(text);
    const bool little = form != Form::Utf16BE;
    QStringEncoder encoder(little ? QStringEncoder::Utf16LE : QStringEncoder::Utf16BE);
    const QByteArray mark =
        form == Form::Utf16NoMark ? QByteArray() : QByteArray(little ? "\xFF\xFE" : "\xFE\xFF");
    return mark + QByteArray(encoder(QString::fromUtf8(text)));
}

} // namespace

// Every form a secret takes in the data files (the secret is "s3cr" wherever one is): its value
// leaves the copy, or the file is refused.
TEST(SupportMailText, PasswordsAreLeftOut)
{
    const struct
    {
        const char* name;
        const char* in;
        const char* out; // nullptr: the text is refused
        Form form = Form::Utf8;
    } cases[] = {
        {"password element", "<SMTPPassword>x#y!</SMTPPassword>", "<SMTPPassword></SMTPPassword>"},
        {"next element kept", "<ConnectPassword>abc</ConnectPassword><User>sa</User>",
         "<ConnectPassword></ConnectPassword><User>sa</User>"},
        {"underscore name", "<Connection_Password>k</Connection_Password>",
         "<Connection_Password></Connection_Password>"},
        {"Pwd element", "<DbPwd>k</DbPwd><dbpwdhint>h</dbpwdhint>", "<DbPwd></DbPwd><dbpwdhint></dbpwdhint>"},
        {"element over lines", "<SMTPPassword>a\r\nb\r\n</SMTPPassword>\r\n<X>1</X>",
         "<SMTPPassword></SMTPPassword>\r\n<X>1</X>"},
        {"CDATA password element", "<SMTPPassword><![CDATA[a</SMTPPassword>b]]></SMTPPassword><X/>",
         "<SMTPPassword></SMTPPassword><X/>"},
        {"CDATA connection string", "<Note><![CDATA[DSN=a;PWD=zz;UID=u]]></Note>",
         "<Note><![CDATA[DSN=a;PWD=********;UID=u]]></Note>"},
        {"connection string", "Value=DSN=x;UID=sa;PWD=topsecret;Server=a",
         "Value=DSN=x;UID=sa;PWD=********;Server=a"},
        {"braced value with ;", "Driver={x};pwd = {se;cret};", "Driver={x};pwd = ********;"},
        {"braced value with }}", "<C>DSN=a;PWD={ab}}c;d}};x}</C>", "<C>DSN=a;PWD=********</C>"},
        {"escaped ampersand", "<C>DSN=a;Password=ab&amp;cd;UID=u</C>",
         "<C>DSN=a;Password=********;UID=u</C>"},
        {"whole line value", "Password=hunter2\r\nNext", "Password=********"},
        {"nothing secret", "<SMTPUser>me</SMTPUser>", "<SMTPUser>me</SMTPUser>"},
        {"self-closing element's value attribute", "<SMTPPassword value=\"s3cr\"/>",
         "<SMTPPassword value=\"********\"/>"},
        {"single-byte code page", "<T>caf\xE9</T><Pwd>s3cr</Pwd>", "<T>caf\xE9</T><Pwd></Pwd>"},
        {"UTF-8 with its mark", "\xEF\xBB\xBF<Pwd>s3cr</Pwd>", "\xEF\xBB\xBF<Pwd></Pwd>"},
        {"UTF-16 little-endian", "<T>\xE2\x98\x83</T><Pwd>s3cr</Pwd>", "<T>\xE2\x98\x83</T><Pwd></Pwd>",
         Form::Utf16LE},
        {"UTF-16 big-endian", "<C>DSN=a;PWD=s3cr</C>", "<C>DSN=a;PWD=********</C>", Form::Utf16BE},
        {"comment with a connection string", "<!-- DSN=a;PWD=s3cr --><X/>", "<!-- DSN=a;PWD=********--><X/>"},
        {"comment with an element", "<!-- <SMTPPassword>s3cr</SMTPPassword> -->",
         "<!-- <SMTPPassword></SMTPPassword> -->"},
        {"connection string in an attribute", "<C str=\"DSN=a;PWD=s3cr;UID=u\"/>",
         "<C str=\"DSN=a;PWD=********;UID=u\"/>"},
        {"password attribute", "<Logon password=\"s3cr\" user=\"u\">x</Logon>",
         "<Logon password=\"********\" user=\"u\">x</Logon>"},
        {"single-quoted attribute", "<Logon pwd='s3cr'/>", "<Logon pwd='********'/>"},
        {"instruction with attributes", "<?qx-logon user=\"u\" password=\"s3cr\"?>",
         "<?qx-logon user=\"u\" password=\"********\"?>"},
        {"instruction with a connection string", "<?qx-logon DSN=a;PWD=s3cr?>",
         "<?qx-logon DSN=a;PWD=********?>"},
        {"address user-info", "<Url>postgresql://qx:s3cr@db.example.com:5432/sales</Url>",
         "<Url>postgresql://********@db.example.com:5432/sales</Url>"},
        {"address password holding @", "<Url>postgresql://qx:s3@cr@db/sales</Url>",
         "<Url>postgresql://********@db/sales</Url>"},
        {"element naming a secret by attribute",
         "<Property name=\"Password\">s3cr</Property><P name=\"User\">u</P>",
         "<Property name=\"Password\"></Property><P name=\"User\">u</P>"},
        {"key and value attributes", "<add key=\"DbPassword\" value=\"s3cr\"/>",
         "<add key=\"DbPassword\" value=\"********\"/>"},
        {"single-quoted value with ;", "<C>DSN=a;Password='a;s3cr';UID=u</C>",
         "<C>DSN=a;Password=********;UID=u</C>"},
        {"double-quoted value with ;", "<C>DSN=a;Password=\"a;s3cr\"</C>", "<C>DSN=a;Password=********</C>"},
        {"escaped equals sign", "<C>DSN=a;PWD&#61;s3cr;UID=u</C>", "<C>DSN=a;PWD=********;UID=u</C>"},
        {"hexadecimal equals sign", "<C>DSN=a;PWD&#x3D;s3cr</C>", "<C>DSN=a;PWD=********</C>"},
        {"escaped element", "<Note>&lt;Password&gt;s3cr&lt;/Password&gt;</Note>",
         "<Note>&lt;Password&gt;&lt;/Password&gt;</Note>"},
        {"twice escaped element", "<Note>&amp;lt;Password&amp;gt;s3cr&amp;lt;/Password&amp;gt;</Note>",
         "<Note>&amp;lt;Password&amp;gt;&amp;lt;/Password&amp;gt;</Note>"},
        {"PASSWD element", "<PASSWD>s3cr</PASSWD>", "<PASSWD></PASSWD>"},
        {"Passphrase element", "<Passphrase>s3cr</Passphrase>", "<Passphrase></Passphrase>"},
        {"Secret element", "<Secret>s3cr</Secret>", "<Secret></Secret>"},
        {"ApiToken element", "<ApiToken>s3cr</ApiToken>", "<ApiToken></ApiToken>"},
        {"token key in a connection string", "<C>Host=h;ApiToken=s3cr;Port=1</C>",
         "<C>Host=h;ApiToken=********;Port=1</C>"},
        {"password element never closed", "<SMTPPassword>secret\r\n<X>1</X>", nullptr},
        {"CDATA never closed", "<Note><![CDATA[PWD=zz", nullptr},
        {"brace never closed", "<C>DSN=a;PWD={ab;cd</C>", nullptr},
        {"quote never closed", "<C>DSN=a;PWD='ab;cd</C>", nullptr},
        {"key inside a word run", "<Note>use PWD=zz here</Note>", nullptr},
        {"tag never closed", "<Note>a</Note><SMTPPassword", nullptr},
        {"comment never closed", "<X/><!-- DSN=a;PWD=s3cr", nullptr},
        {"unreadable element in a comment", "<!-- <Password>s3cr -->", nullptr},
        {"document type declaring entities", "<!DOCTYPE x [<!ENTITY p \"s3cr\">]><Pwd>&p;</Pwd>", nullptr},
        {"UTF-16 without its mark", "<Pwd>s3cr</Pwd>", nullptr, Form::Utf16NoMark},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QByteArray> out = SupportMail::redact(inForm(c.in, c.form));
        if (!c.out) {
            EXPECT_FALSE(out.has_value()) << out.value_or(QByteArray()).constData();
            continue;
        }
        ASSERT_TRUE(out.has_value());
        EXPECT_EQ(*out, inForm(c.out, c.form));
        EXPECT_FALSE(XMLCode::decodeDataFile(*out).contains(QStringLiteral("s3cr")));
    }
}
