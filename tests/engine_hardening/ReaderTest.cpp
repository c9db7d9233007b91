#include "SavedSmtpLog.h"
#include "ScheduledJobs.h"
#include "HardeningSupport.h"

#include "engine/TextMacros.h"
#include "mail/clsSMTP.h"
#include "mail/clsSendMail.h"
#include "store/CommonFile.h"
#include "store/SmtpLog.h"
#include "store/XMLCode.h"
#include "store/clsSchedule.h"

namespace {

class ReaderTest : public HardeningTest
{
};

QString valueOf(const QString& line)
{
    QString copy = line;
    return XMLCode::XMLReadValue(copy);
}

// References 128 to 159 are Windows-1252 codes, as the Windows program and its siblings write
// them; from 160 on the codes are the same. Both the one-pass path and the step-by-step one
// (a bare "&" on the line) read them so.
TEST_F(ReaderTest, ReferencesFromTheWindowsProgramKeepTheirCharacters)
{
    struct Case
    {
        const char* name;
        const char* line;
        QString value;
    };
    const Case cases[] = {
        {"euro", "<V>&#0128; 5</V>", QStringLiteral("\u20AC 5")},
        {"dashes", "<V>a&#0150;b&#0151;c</V>", QStringLiteral("a\u2013b\u2014c")},
        {"curly quotes", "<V>&#0147;x&#0148; &#0145;y&#0146;</V>",
         QStringLiteral("\u201Cx\u201D \u2018y\u2019")},
        {"undefined code stays", "<V>&#0129;</V>", QStringLiteral("\u0081")},
        {"160 and above as written", "<V>&#0160;&#0233;&#8364;</V>", QStringLiteral("\u00A0\u00E9\u20AC")},
        {"with a bare ampersand", "<V>R&D &#0128;</V>", QStringLiteral("R&D \u20AC")},
        {"a reference giving a reference", "<V>&#38;#0128; &amp;lt;</V>", QStringLiteral("\u20AC &lt;")},
        {"a reference without its end", "<V>&#0128 &#x;</V>", QStringLiteral("&#0128 &#x;")},
        {"hexadecimal references are Unicode", "<V>&#x0080;&#x9f;&#x20AC;</V>",
         QStringLiteral("\u0080\u009F\u20AC")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(valueOf(QString::fromUtf8(c.line)), c.value);
    }
}

// Decoding a line is one pass: a line of a bare "&" and millions of references reads at once.
// (Replacing reference after reference took minutes for lines far shorter than this.)
TEST_F(ReaderTest, ALongLineOfReferencesReadsInOnePass)
{
    const int count = 1 << 20;
    QString line = QStringLiteral("<V>& ");
    line.reserve(count * 7 + 16);
    for (int i = 0; i < count; ++i)
        line += QStringLiteral("&#0065;");
    line += QStringLiteral("</V>");
    const QString value = valueOf(line);
    ASSERT_EQ(value.size(), count + 2);
    EXPECT_TRUE(value.startsWith(QStringLiteral("& AAA")));
}

// An empty Subject.txt gives no subject: the text stays as written.
TEST_F(ReaderTest, AnEmptySubjectFileLeavesTheTextUnchanged)
{
    writeText(QStringLiteral("Subject.txt"), "");
    EXPECT_EQ(basQuilvex7::ReadSubjectFile(QStringLiteral("{$Subject.txt}")),
              QStringLiteral("{$Subject.txt}"));
    writeText(QStringLiteral("Subject.txt"), "Month end\r\nsecond line\r\n");
    EXPECT_EQ(basQuilvex7::ReadSubjectFile(QStringLiteral("{$Subject.txt}")), QStringLiteral("Month end"));
}

// Parameter rows: additions make rows, only rows emptied by a removal are reused, and only a
// Remote fragment updates a row it names again.
TEST_F(ReaderTest, ParameterRowsAreAddedOncePerCall)
{
    clsSchedule s;
    s.ParmAddNew();
    s.ParmUpdate(QStringLiteral("5"), QStringLiteral("Region"), QStringLiteral("String"), QStringLiteral("N"),
                 QString());
    EXPECT_EQ(s.ParmCount(), 2);
    s.ParmRemove(QStringLiteral("5"));
    s.ParmAddNew();
    EXPECT_EQ(s.ParmCount(), 2); // the removed row is taken again
    s.ParmAddNew();
    EXPECT_EQ(s.ParmCount(), 3);
}

TEST_F(ReaderTest, LoadKeepsOneRowPerContainerAndARemoteFragmentUpdates)
{
    const QByteArray parameters =
        "<Report_Parameters>\r\n"
        "<Parameter>\r\n<ParameterReportID>1</ParameterReportID>\r\n<ParameterName>Region</ParameterName>\r\n"
        "<ParameterValue>North</ParameterValue>\r\n</Parameter>\r\n"
        "<Parameter>\r\n<ParameterReportID>1</ParameterReportID>\r\n<ParameterName>Region</ParameterName>\r\n"
        "<ParameterValue>South</ParameterValue>\r\n</Parameter>\r\n"
        "</Report_Parameters>\r\n";
    writeText(QStringLiteral("file.xml"), scheduleText({{"1", "Sales", "Sales.rpt"}}, parameters));
    clsSchedule loaded;
    loaded.Load(pathOf(QStringLiteral("file.xml")));
    EXPECT_EQ(loaded.ParmCount(), 2);
    clsSchedule merged;
    merged.MergeRemote(pathOf(QStringLiteral("file.xml")), readFile(QStringLiteral("file.xml")));
    ASSERT_EQ(merged.ParmCount(), 1);
    merged.ParmLocate(0);
    EXPECT_EQ(merged.ParmValue(), QStringLiteral("South"));
}

// Notice addresses: empty parts of an addition are no addresses; whole addresses are compared.
TEST_F(ReaderTest, NoticeListsSkipEmptyParts)
{
    struct Case
    {
        const char* name;
        QStringList notify; // NotifyTo of each job
        QStringList expected;
    };
    const Case cases[] = {
        {"trailing separator of a known address", {"a@x.com", "a@x.com;"}, {"a@x.com"}},
        {"trailing separator of a new address", {"a@x.com", "b@x.com;"}, {"a@x.com", "b@x.com"}},
        {"doubled separator", {"a@x.com;;b@x.com"}, {"a@x.com", "b@x.com"}},
        {"an address inside another is its own", {"tom@x.com", "om@x.com"}, {"tom@x.com", "om@x.com"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        clsSchedule s;
        for (const QString& to : c.notify) {
            s.AddNew();
            currentJob(s).setNotifyTo(to);
        }
        EXPECT_EQ(s.NotifyEmailList(), c.expected);
    }
}

// Ports 1 to 65535 wherever one is read; a value outside is refused with a message naming it.
TEST_F(ReaderTest, MailJobPortsUpTo65535)
{
    struct Case
    {
        const char* port;
        int expected; // 0: refused
    };
    const Case cases[] = {{"25", 25},   {"40000", 40000}, {"65535", 65535},
                          {"65536", 0}, {"0", 0},         {"99999999999", 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.port);
        writeText(QStringLiteral("Mail/job.xml"),
                  QByteArray("<QuilvexMAILDoc>\r\n<Server>mail.example</Server>\r\n<SMTP-Port>") + c.port +
                      "</SMTP-Port>\r\n<To>a@x.com</To>\r\n</QuilvexMAILDoc>\r\n");
        qxShared::StartSmtpLog(QString());
        clsSMTP reader;
        reader.Read(pathOf(QStringLiteral("Mail/job.xml")), readFile(QStringLiteral("Mail/job.xml")));
        const QString log = savedSmtpLog();
        if (c.expected > 0) {
            EXPECT_EQ(reader.iPort(), c.expected);
            EXPECT_FALSE(log.contains(QStringLiteral("Cannot read mail job file"))) << log.toStdString();
        } else {
            EXPECT_TRUE(log.contains(QStringLiteral("Cannot read mail job file"))) << log.toStdString();
            EXPECT_TRUE(log.contains(QLatin1String(c.port))) << log.toStdString();
            EXPECT_FALSE(log.contains(QStringLiteral("Overflow")));
        }
    }

    // The schedule file's port likewise: 50000 is taken, 70000 is not.
    for (const auto& [text, expected] : {std::pair{"50000", 50000}, std::pair{"70000", 25}}) {
        writeText(QStringLiteral("file.xml"),
                  scheduleText({}, QByteArray("<SMTP-Port>") + text + "</SMTP-Port>\r\n"));
        clsSchedule s;
        s.Load(pathOf(QStringLiteral("file.xml")));
        EXPECT_EQ(s.SMTPPort(), expected) << text;
    }
}

// Each decoded byte is a character of its own.
TEST_F(ReaderTest, Base64DecodesToSingleByteText)
{
    clsSendMail client;
    EXPECT_EQ(client.DecodeBase64String(QStringLiteral("w6k=")), QStringLiteral("\u00C3\u00A9"));
    EXPECT_EQ(client.DecodeBase64String(QStringLiteral("VXNlcm5hbWU6")), QStringLiteral("Username:"));
}

} // namespace

namespace {

// Every lookup of a file a job or a data file names: relative to the program folder, "\" or
// "/", any letter case.
TEST_F(ReaderTest, FilesAreFoundInEverySpelling)
{
    writeText(QStringLiteral("Bodies/Month End.txt"), "Hello\r\nthere");
    writeText(QStringLiteral("Data/Sched.XML"), scheduleText({{"4", "Found", "x.rpt"}}));
    const QStringList bodies = {
        QStringLiteral("Bodies/Month End.txt"), QStringLiteral("bodies\\MONTH END.TXT"),
        pathOf(QStringLiteral("Bodies/Month End.txt")), pathOf(QStringLiteral("BODIES/month end.txt"))};
    for (const QString& name : bodies) {
        SCOPED_TRACE(name.toStdString());
        EXPECT_EQ(CommonFile::ReadTextFile(name), QStringLiteral("Hello\r\nthere"));
    }
    const QStringList schedules = {QStringLiteral("Data/Sched.XML"), QStringLiteral("data\\sched.xml"),
                                   pathOf(QStringLiteral("DATA/Sched.xml"))};
    for (const QString& name : schedules) {
        SCOPED_TRACE(name.toStdString());
        clsSchedule s;
        s.Load(name);
        EXPECT_EQ(s.Count(), 1);
    }
}

} // namespace
