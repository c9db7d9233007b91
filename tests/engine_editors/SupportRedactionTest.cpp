// What the support mail's copies of the program's XML files leave out.
#include "engine/SupportRedaction.h"
#include "store/XMLCode.h"
#include "store/clsConnect.h"
#include "store/clsLog.h"
#include "store/clsMap.h"
#include "store/clsSchedule.h"
#include "store/clsViewer.h"

#include "TestSupport.h"

#include <QStringEncoder>

#include <optional>

namespace {

class SupportRedactionTest : public ProgramFolderTest
{
};

// The program's own schedule and connection files, as their stores write them, holding every
// form a secret takes there: each secret's value holds "s3cr" and none reaches the copy.
TEST_F(SupportRedactionTest, TheProgramsOwnFilesGoWithoutAnyOfTheirSecrets)
{
    const struct
    {
        const char* name;
        const char* parameter;
        const char* value;
        const char* copied; // the value as the copy holds it
    } cases[] = {
        {"report parameter", "{?DbPassword}", "s3cr1", ""},
        {"short word", "Pass", "s3cr2", ""},
        {"abbreviation", "DbPw", "s3cr3", ""},
        {"another language", "Passwort", "s3cr4", ""},
        {"key", "ApiKey", "s3cr5", ""},
        {"credentials", "Credentials", "s3cr6", ""},
        {"upper case", "{?DB_PASSWORD}", "s3cr7", ""},
        {"quoted key", "Source1", "DSN=a;\"PWD\"=s3cr8;UID=u", "DSN=a;\"PWD\"=********;UID=u"},
        {"braced value", "Source2", "DSN=a;PWD={x;s3cr9}", "DSN=a;PWD=********"},
        {"spaced key", "Source3", "Driver={x}; Password = s3cr10;UID=u",
         "Driver={x}; Password = ********;UID=u"},
        {"quoted value", "Source4", "Host=h;pass=\"s3cr11 x\"", "Host=h;pass=********"},
        {"address", "Source5", "postgresql://qx:s3cr12@db/sales", "postgresql://********@db/sales"},
        {"pwd", "DbPwd", "s3cr13", ""},
        {"pswd", "PSWD", "s3cr14", ""},
        {"pin as a part", "SimPin", "s3cr15", ""},
        {"PIN in capitals", "CARD_PIN1", "s3cr16", ""},
        {"otp", "{?Otp}", "s3cr17", ""},
        {"psk", "WifiPSK", "s3cr18", ""},
        {"German", "Kennwort", "s3cr19", ""},
        {"French", "mot de passe", "s3cr20", ""},
        {"French, short", "mdp", "s3cr21", ""},
        {"Spanish", "Contraseña", "s3cr22", ""},
        {"Spanish, no accent", "CONTRASENA", "s3cr23", ""},
        {"Spanish, key", "ClaveBD", "s3cr24", ""},
        {"Russian", "Пароль", "s3cr25", ""},
        {"Chinese", "数据库密码", "s3cr26", ""},
        {"Chinese, another word", "口令", "s3cr27", ""},
        {"Cyrillic look-alikes", "Раsswоrd", "s3cr28", ""}, // Р, а and о are Cyrillic
        {"Greek look-alikes", "ΡΑSS", "s3cr29", ""},
        {"digits for letters", "T0KEN", "s3cr30", ""},
        {"full width", "ＰＡＳＳＷＯＲＤ", "s3cr31", ""},
        {"nothing secret", "Region", "North", "North"},
        {"pin inside a word", "Spinner", "North", "North"},
        {"pin inside another word", "Shipping", "North", "North"},
        {"otp inside a word", "Hotpot", "North", "North"},
    };
    clsSchedule schedule;
    schedule.setSMTPPassword(QStringLiteral("s3cr-mail"));
    schedule.AddNew();
    const QString id = schedule.ReportID();
    for (const auto& c : cases) {
        schedule.ParmAddNew();
        schedule.setParmReportID(id);
        schedule.setParmName(QString::fromUtf8(c.parameter));
        schedule.setParmValueType(QStringLiteral("String"));
        schedule.setParmValue(QString::fromUtf8(c.value));
    }
    schedule.Save(pathOf(QStringLiteral("Quilvex.XML")));
    clsConnect connect;
    connect.setConnectPass(QStringLiteral("s3cr-file"));
    connect.AddNew();
    connect.setServer(QStringLiteral("db"));
    connect.setUser(QStringLiteral("qx"));
    connect.setPassword(QStringLiteral("s3cr-db"));
    // A logon as Oracle's tools take it, and a pgpass line, where a user or a database goes.
    connect.AddNew();
    connect.setServer(QStringLiteral("orcl"));
    connect.setUser(QStringLiteral("u/s3cr-ora@l@orcl"));
    connect.AddNew();
    connect.setServer(QStringLiteral("pg"));
    connect.setDatabase(QStringLiteral("h:5432:db:u:s3cr-pg"));
    connect.setUser(QStringLiteral("u/s3cr-user"));
    connect.Save();

    const std::optional<QByteArray> copy =
        SupportRedaction::redactFile(readFile(QStringLiteral("Quilvex.XML")));
    ASSERT_TRUE(copy.has_value());
    const QString text = QString::fromUtf8(*copy);
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<SMTPPassword></SMTPPassword>")));
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString parameter = QStringLiteral("<ParameterName>") +
                                  XMLCode::XMLEscape(QString::fromUtf8(c.parameter)) +
                                  QStringLiteral("</ParameterName>");
        const QString value = QStringLiteral("<ParameterValue>") +
                              XMLCode::XMLEscape(QString::fromUtf8(c.copied)) +
                              QStringLiteral("</ParameterValue>");
        const qsizetype at = text.indexOf(parameter);
        ASSERT_GE(at, 0);
        EXPECT_EQ(text.indexOf(QStringLiteral("<ParameterValue>"), at), text.indexOf(value, at));
    }

    const std::optional<QByteArray> connectCopy =
        SupportRedaction::redactFile(readFile(QStringLiteral("Connect.XML")));
    ASSERT_TRUE(connectCopy.has_value());
    EXPECT_FALSE(connectCopy->contains("s3cr")) << connectCopy->constData();
    EXPECT_TRUE(connectCopy->contains("<ConnectPassword></ConnectPassword>"));
    EXPECT_TRUE(connectCopy->contains("<ConnectUser>qx</ConnectUser>"));
    EXPECT_TRUE(connectCopy->contains("<ConnectUser>u/********@orcl</ConnectUser>"));
    EXPECT_TRUE(connectCopy->contains("<ConnectDB>h:5432:db:u:********</ConnectDB>"));
    EXPECT_TRUE(connectCopy->contains("<ConnectUser>u/********</ConnectUser>"));

    // The program's other files hold no secret: they go as they are.
    clsViewer().Save(pathOf(QStringLiteral("Form.XML")));
    clsMap map;
    map.AddNew();
    map.setReportID(id);
    map.setOriginalTable(QStringLiteral("Sales"));
    map.setNewTable(QStringLiteral("Sales2026"));
    map.Save();
    clsLog log;
    log.AddNew();
    log.setReportID(id);
    log.setLogDate(qxNow());
    log.setLogText(QStringLiteral("Successful"));
    log.Save();
    for (const char* name : {"Form.XML", "TableMap.XML", "QuilvexLog.XML"}) {
        SCOPED_TRACE(name);
        const QByteArray file = readFile(QLatin1String(name));
        EXPECT_EQ(SupportRedaction::redactFile(file).value_or(QByteArray("refused")), file);
    }

    // A log written before records kept secrets out goes with the secrets of its multi-run records
    // masked.
    const struct
    {
        const char* text;
        const char* copied;
    } records[] = {
        {"Regions: Successful multirun output to /o/a.csv for {?DbPassword} = s3cr{1}",
         "Regions: Successful multirun output to /o/a.csv for {?DbPassword} = ********"},
        {"Regions: Successful multirun output to /o/b.htm for {?Region}=West{?ApiKey}=s3cr2{?Year}=2026",
         "Regions: Successful multirun output to /o/b.htm for {?Region}=West{?ApiKey}=********{?Year}=2026"},
        {"Cannot Process MultiRun Line=\"{?Pwd}\",\"s3,cr3\"",
         "Cannot Process MultiRun Line=\"{?Pwd}\",********"},
        {"Lines: Cannot Process MultiRun Line=\"{?Pwd}\",\"s3,cr3\"",
         "Lines: Cannot Process MultiRun Line=\"{?Pwd}\",********"},
        {"Regions: Successful multirun output to /o/c.csv for {?Region} = West",
         "Regions: Successful multirun output to /o/c.csv for {?Region} = West"},
    };
    clsLog old;
    for (const auto& r : records) {
        old.AddNew();
        old.setReportID(id);
        old.setLogDate(qxNow());
        old.setLogText(QString::fromUtf8(r.text));
    }
    old.Save();
    const std::optional<QByteArray> logCopy =
        SupportRedaction::redactFile(readFile(QStringLiteral("QuilvexLog.XML")));
    ASSERT_TRUE(logCopy.has_value());
    EXPECT_FALSE(logCopy->contains("s3cr")) << logCopy->constData();
    for (const auto& r : records)
        EXPECT_TRUE(logCopy->contains(XMLCode::XMLEscape(QString::fromUtf8(r.copied)).toUtf8())) << r.copied;

    // The same file in UTF-16 goes the same way, in its own form.
    for (const auto form : {QStringEncoder::Utf16LE, QStringEncoder::Utf16BE}) {
        QStringEncoder encoder(form);
        const QByteArray mark =
            form == QStringEncoder::Utf16LE ? QByteArray("\xFF\xFE") : QByteArray("\xFE\xFF");
        const QString original = XMLCode::decodeDataFile(readFile(QStringLiteral("Quilvex.XML")));
        const std::optional<QByteArray> wide =
            SupportRedaction::redactFile(mark + QByteArray(encoder(original)));
        ASSERT_TRUE(wide.has_value());
        EXPECT_EQ(*wide, mark + QByteArray(encoder(text)));
    }
}

// A file that is not in the shape of one of the program's own is refused, not guessed at.
TEST_F(SupportRedactionTest, AFileOfAnyOtherShapeIsRefused)
{
    const struct
    {
        const char* name;
        const char* text;
    } cases[] = {
        {"another program's file", "<Config><key>Password</key><value>s3cr</value></Config>"},
        {"name and value pair in a known record",
         "<Schedule><Report_Parameters><Parameter><key>Password</key><value>s3cr</value></Parameter>"
         "</Report_Parameters></Schedule>"},
        {"nested secret field",
         "<Schedule><Current_Version><SMTPPassword><SMTPPassword>a</SMTPPassword>s3cr</SMTPPassword>"
         "</Current_Version></Schedule>"},
        {"attribute",
         "<Schedule><Current_Version><SMTPUser pass=\"s3cr\">me</SMTPUser></Current_Version></Schedule>"},
        {"unknown field", "<Schedule><Current_Version><Hint>s3cr</Hint></Current_Version></Schedule>"},
        {"text outside a field", "<Schedule>PWD=s3cr</Schedule>"},
        {"comment", "<Schedule><!-- PWD=s3cr --></Schedule>"},
        {"document type declaring entities", "<!DOCTYPE Schedule [<!ENTITY p \"s3cr\">]><Schedule/>"},
        {"connection string never closed",
         "<ConnectionDoc><Connect><ConnectServer>DSN=a;PWD={s3cr</ConnectServer></Connect></ConnectionDoc>"},
        {"key inside a word run",
         "<QuilvexLogDoc><QuilvexLog><LogText>use PWD=s3cr here</LogText></QuilvexLog></QuilvexLogDoc>"},
        {"cut short", "<Schedule><Current_Version><SMTPPassword>s3cr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> out = SupportRedaction::redactText(QString::fromUtf8(c.text));
        EXPECT_FALSE(out.has_value()) << out.value_or(QString()).toStdString();
    }
}

} // namespace
