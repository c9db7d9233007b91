// What the support mail's copies of the program's XML files leave out.
#include "engine/SecretNames.h"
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

// The program's own schedule and connection files, as their stores write them: no parameter value
// and no value of a logon field reaches the copy, whatever its name, only whether it was set.
TEST_F(SupportRedactionTest, TheProgramsOwnFilesGoWithoutAnyOfTheirSecrets)
{
    const struct
    {
        const char* name;
        const char* parameter;
        const char* value;
        const char* copied; // the value as the copy holds it
    } cases[] = {
        {"report parameter", "{?DbPassword}", "s3cr1", "********"},
        {"Dutch", "Wachtwoord", "s3cr2", "********"},
        {"Swedish", "Lösenord", "s3cr3", "********"},
        {"Japanese", "パスワード", "s3cr4", "********"},
        {"a sign for a letter", "P@ssword", "s3cr5", "********"},
        {"digits for letters", "PA55WORD", "s3cr6", "********"},
        {"card code", "CVV", "s3cr7", "********"},
        {"web token", "Bearer", "s3cr8", "********"},
        {"a name no list holds", "Geheimzahl", "s3cr9", "********"},
        {"connection string", "Source1", "DSN=a;\"PWD\"=s3cr10;UID=u", "********"},
        {"nothing secret", "Region", "North", "********"},
        {"not set", "Author", "", ""},
    };
    clsSchedule schedule;
    schedule.setSMTPPassword(QStringLiteral("s3cr-mail"));
    schedule.AddNew();
    const QString id = schedule.ReportID();
    for (const auto& c : cases) {
        schedule.ParmUpdate(id, QString::fromUtf8(c.parameter), QStringLiteral("String"),
                            QString::fromUtf8(c.value), QString());
    }
    schedule.Save(pathOf(QStringLiteral("Quilvex.XML")));
    // Every form a logon takes, in each logon field: none of it goes.
    const char* const logons[] = {
        "sqlplus scott/s3cr@orcl", "CONNECT scott/s3cr@orcl", "scott /s3cr@orcl", "bob:s3cr@dbhost",
        "Kennwort=s3cr",           "Wachtwoord=s3cr",         "Pass Word=s3cr",   "User=u:s3cr",
        "-p s3cr -u root",         "h:5432:db:u:s3cr",        "u/s3cr-ora@l@orcl"};
    clsConnect connect;
    connect.setConnectPass(QStringLiteral("s3cr-file"));
    for (const char* logon : logons) {
        connect.AddNew();
        connect.setDLL(QStringLiteral("PostgreSQL"));
        connect.setServer(QString::fromUtf8(logon));
        connect.setDatabase(QString::fromUtf8(logon));
        connect.setUser(QString::fromUtf8(logon));
        connect.setPassword(QString::fromUtf8(logon));
    }
    connect.AddNew();
    connect.setServer(QStringLiteral("db"));
    connect.Save();

    const std::optional<QByteArray> copy =
        SupportRedaction::redactFile(readFile(QStringLiteral("Quilvex.XML")));
    ASSERT_TRUE(copy.has_value());
    const QString text = QString::fromUtf8(*copy);
    EXPECT_FALSE(text.contains(QStringLiteral("s3cr"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("<SMTPPassword>********</SMTPPassword>")));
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
    EXPECT_EQ(connectCopy->count("<ConnectServer>********</ConnectServer>"),
              qsizetype(std::size(logons) + 1));
    EXPECT_EQ(connectCopy->count("<ConnectDB>********</ConnectDB>"), qsizetype(std::size(logons)));
    EXPECT_EQ(connectCopy->count("<ConnectUser>********</ConnectUser>"), qsizetype(std::size(logons)));
    EXPECT_TRUE(connectCopy->contains("<ConnectUser></ConnectUser>")) << "not set";
    EXPECT_TRUE(connectCopy->contains("<ConnectDLL>PostgreSQL</ConnectDLL>"));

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

    // The run log goes with no value of a multi-run line its records name.
    const struct
    {
        const char* text;
        const char* copied;
    } records[] = {
        {"Regions: Successful multirun output to /o/a.csv for {?DbPassword} = s3cr{1}",
         "Regions: Successful multirun output to /o/a.csv for {?DbPassword} = ********"},
        {"Regions: Successful multirun output to /o/b.htm for {?Region}=s3cr{?ApiKey}=s3cr2{?Year}=s3cr",
         "Regions: Successful multirun output to /o/b.htm for "
         "{?Region}=********{?ApiKey}=********{?Year}=********"},
        {"Cannot Process MultiRun Line=\"{?Pwd}\",\"s3,cr3\"", "Cannot Process MultiRun Line=********"},
        {"Lines: Cannot Process MultiRun Line={?Region},We,s3cr",
         "Lines: Cannot Process MultiRun Line=********"},
        {"Regions: Successful multirun output to /o/c.csv for {?Region} = s3cr4",
         "Regions: Successful multirun output to /o/c.csv for {?Region} = ********"},
        {"Regions: Successful multirun output to /o/d.htm for {?Author}=s3cr5{?Year}=s3cr6",
         "Regions: Successful multirun output to /o/d.htm for {?Author}=********{?Year}=********"},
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
         "<QuilvexLogDoc><QuilvexLog><LogText>DSN=a;PWD={s3cr</LogText></QuilvexLog></QuilvexLogDoc>"},
        {"cut short", "<Schedule><Current_Version><SMTPPassword>s3cr"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::optional<QString> out = SupportRedaction::redactText(QString::fromUtf8(c.text));
        EXPECT_FALSE(out.has_value()) << out.value_or(QString()).toStdString();
    }
}

// The one rule of the run log and the status pages: a name names a secret when a part of it, or a
// run of its parts, is a secret word whole.
TEST(SecretNamesTest, ANameIsSecretByItsWholeParts)
{
    const struct
    {
        const char* name;
        bool secret;
    } cases[] = {
        {"DbPassword", true},       {"Api_Key", true},         {"{?DB_PASSWORD}", true}, {"SIM PIN", true},
        {"PinCode", true},          {"user.pwd", true},        {"Wachtwoord", true},     {"Lösenord", true},
        {"LOSENORD", true},         {"mot de passe", true},    {"パスワード", true},     {"Пароль", true},
        {"ＰＡＳＳＷＯＲＤ", true}, {"ClientSecret", true},    {"auth-token", true},     {"CVV", true},
        {"Author", false},          {"Keyword", false},        {"KeyAccount", false},    {"Hotkey", false},
        {"Compass", false},         {"PassengerCount", false}, {"Upward", false},        {"Keyboards", false},
        {"Spinner", false},         {"Secretary", false},      {"Region", false},        {"", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SecretNames::isSecret(QString::fromUtf8(c.name)), c.secret) << c.name;
}

} // namespace
