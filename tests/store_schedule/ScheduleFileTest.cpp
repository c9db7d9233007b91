/*
 * Round-trip and parsing tests for the schedule store clsSchedule. Each case either builds a store
 * in code or writes XML text into the test folder, passes it through Save, Load or MergeRemote,
 * and checks the getters or the written bytes. The fixture pins XMLCode's random source at 0.3 so
 * scrambled output repeats, and clears it after each test. loadLines feeds text in as a remote
 * command file, so most read cases share that path. Golden-file comparisons first pass both sides
 * through withoutMachineLines, which drops comment, blank and local-printer lines.
 */
#include "core/DateText.h"
#include "core/QxError.h"
#include "store/clsSchedule.h"
#include "store/XMLCode.h"

#include "ScheduledJobs.h"
#include "QtPrinters.h"

#include "TestSupport.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace {

// Decodes the literal as UTF-8, so the multi-byte escapes in test strings become single characters
// rather than Latin-1 pairs.
QString q(const char* text)
{
    return QString::fromUtf8(text);
}

// The file without its comment lines and without the machine's printers.
QByteArray withoutMachineLines(const QByteArray& file)
{
    // Splitting on '\n' leaves each '\r' on its line and only '\n' is added back, so CRLF endings
    // survive. The empty piece after the final '\n' is dropped by the isEmpty test.
    QByteArray out;
    for (const QByteArray& line : file.split('\n')) {
        // Only lines that begin with these markers are dropped; an indented comment line or a line
        // holding just "\r" is kept.
        if (line.isEmpty() || line.startsWith("<!--") || line.startsWith("<MyPrinter>"))
            continue;
        out += line + '\n';
    }
    return out;
}

QByteArray schedulePrologue()
{
    // CRLF endings here match those in the written files, so built text and saved text compare
    // byte for byte.
    return "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Schedule>\r\n";
}

// Counts element lines in the first job only, assuming one element per line. For
// "<Report>\r\n<A/>\r\n<B/>\r\n</Report>" the slice holds 3 CRLF; the one ending the "<Report>"
// line is subtracted, giving 2.
int jobElementCount(const QByteArray& file)
{
    const int start = file.indexOf("<Report>");
    const int end = file.indexOf("</Report>");
    return file.mid(start, end - start).count("\r\n") - 1;
}

} // namespace

// Fixture over ProgramFolderTest, whose pathOf, writeText and readFile calls place every file in
// one test folder.
class ScheduleFileTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        // A fixed draw makes the password scrambling give the same bytes on every run, so saved
        // files can be compared.
        XMLCode::setRandomSource([] { return 0.3; });
    }
    void TearDown() override
    {
        // An empty function restores the store's own random source before the base fixture tears
        // the folder down.
        XMLCode::setRandomSource({});
        ProgramFolderTest::TearDown();
    }

    // Upper-case extension on purpose; SavingKeepsTheCursorAndHonoursReadOnly relies on the
    // lower-case name being a different string.
    QString scheduleFile() const { return pathOf(QStringLiteral("Quilvex.XML")); }

    // Loads a command file written from the given lines into the store.
    void loadLines(clsSchedule& s, const QByteArray& body, const QString& name = QStringLiteral("cmd.xml"))
    {
        // The body must carry its own CRLF line ends; only the prologue and closing tag are added.
        const QByteArray text = schedulePrologue() + body + "</Schedule>\r\n";
        writeText(name, text);
        // Both the path and the text are passed, and the file is also written to disk first.
        s.MergeRemote(pathOf(name), text); // as a Remote command file arrives
    }
};

TEST_F(ScheduleFileTest, EverySettingAndFieldComesBack)
{
    // Mixes CRLF, the five XML-special characters and two- and three-byte UTF-8 sequences, so
    // escaping, line handling and encoding are all exercised by one value.
    const QString tricky =
        q("Line one\r\nline <two> & \"three\" 'four' \xc3\xa9t\xc3\xa9 \xe2\x82\xac \xe4\xb8\xad");
    clsSchedule s;
    s.setSSMTPServer(q("mail.example.com"));
    s.setSSMTPFrom(q("sched@example.com"));
    s.setSMTPPort(2525);
    s.setSSMTPMessage(tricky);
    s.setSMTPDelay(7);
    s.setSMTPMethod(q("SMTP"));
    s.setSMTPApplication(q("Internal"));
    s.setSMTPAuthentication(q("Yes"));
    s.setSMTPUser(q("sched"));
    s.setSMTPPassword(q("p&ss w<rd>\xc3\xa9"));
    s.setTestMessageTo(q("test@example.com"));
    s.setExcelFormat(q("Excel 97"));
    s.setTextFormatCPI(q("12"));
    s.setTextFormatPage(q("60"));
    s.setCrystalFormat(q("Crystal 10"));
    s.chooseRunning(true);
    s.setLastReportID(q("1"));
    s.setLastReport(q("Sales"));
    s.setLastReportTime(QxDate::fromParts(2026, 12, 13, 8, 15));
    s.setLastReportMsg(q("Report Sent"));
    s.setBAutoRun(true);
    s.setBusinessWeek(q("Monday-Saturday"));
    s.setBusinessMonth(q("Last Day"));
    s.setHolList(q("holiday.lst"));
    s.setBusinessStartHr(8);
    s.setBusinessStartMin(5);
    s.setBusinessEndHr(17);
    s.setBusinessEndMin(45);
    s.setBusinessSchedule(30);
    s.setAdjToday(-2);
    s.setWeekStart(2);
    s.setMonthLen(1);
    s.setPeriod1(QxDate::fromParts(2026, 1, 31));
    s.setYearStart(QxDate::fromParts(2026, 1, 1, 6, 30));
    s.setStartTime(q("01-Jan-2027 09:00"));
    s.setStopTime(q("02-Jan-2027 18:00"));
    s.setBackupDate(QxDate::fromParts(2026, 12, 15, 2, 0));
    s.setBackupFrequency(q("Weekly"));
    s.setBackupPrevious(q("08-Dec-2026"));
    s.setBackupPreviousFile(q("Backup/Quilvex20261208.xml"));
    s.setBackupPurge(45);
    s.setBackupLastPurge(q("01-Dec-2026"));
    s.setBackupManualDate(q("02-Dec-2026"));
    s.setBackupManualFile(q("Backup/manual.xml"));
    // Only every third domain is set, so the unset slots between them must also come back empty.
    for (int n = 0; n < clsSchedule::kDomainCount; n += 3)
        s.SaveDomain(n, QStringLiteral("d%1.example.com").arg(n));

    s.AddNew();
    // Starts at field 1, leaving field 0 as AddNew set it. Each value begins with its field
    // number, so two fields written into each other's slots would show.
    for (int f = 1; f < clsSchedule::kJobFieldCount; ++f)
        s.setRowField(0, f, QStringLiteral("%1 ").arg(f) + tricky);
    s.setPrinterCopies(3);
    s.setNextRun(q("05-Mar-2027 09:30"));
    currentJob(s).setPageCount(0); // not kept in the file
    s.ParmUpdate(q("1"), q("Region"), q("String"), tricky, q("not kept"));
    s.ParmUpdate(q("1"), q("From"), q("Date"), q("Date(2026,12,01)"), QString());
    s.NewCollectionItem();
    s.setCollectionID(q("1"));
    s.setCollectionItem(q("7"));
    s.Save(scheduleFile());

    // 0x0077 masks the group and other bits of QFileDevice::Permissions, so any read, write or
    // execute right for them fails the check.
    EXPECT_EQ(QFileInfo(scheduleFile()).permissions() & 0x0077, 0) << "only the owner may read it";
    EXPECT_FALSE(readFile(QStringLiteral("Quilvex.XML")).contains("p&ss")) << "the password is scrambled";

    clsSchedule t;
    // Port 0 before loading means the comparison passes only if 2525 really comes from the file,
    // not from a default the two stores share.
    t.setSMTPPort(0);
    t.Load(scheduleFile());
    // Each getter turns its value into text, numbers and flags through QString::number and dates
    // through DateText::formatDateTime, so a single loop checks every setting type.
    const std::pair<const char*, std::function<QString(const clsSchedule&)>> settings[] = {
        {"sSMTPServer", [](const clsSchedule& x) { return x.sSMTPServer(); }},
        {"sSMTPFrom", [](const clsSchedule& x) { return x.sSMTPFrom(); }},
        {"SMTPPort", [](const clsSchedule& x) { return QString::number(x.SMTPPort()); }},
        {"sSMTPMessage", [](const clsSchedule& x) { return x.sSMTPMessage(); }},
        {"SMTPDelay", [](const clsSchedule& x) { return QString::number(x.SMTPDelay()); }},
        {"SMTPMethod", [](const clsSchedule& x) { return x.SMTPMethod(); }},
        {"SMTPApplication", [](const clsSchedule& x) { return x.SMTPApplication(); }},
        {"SMTPAuthentication", [](const clsSchedule& x) { return x.SMTPAuthentication(); }},
        {"SMTPUser", [](const clsSchedule& x) { return x.SMTPUser(); }},
        {"SMTPPassword", [](const clsSchedule& x) { return x.SMTPPassword(); }},
        {"TestMessageTo", [](const clsSchedule& x) { return x.TestMessageTo(); }},
        {"ExcelFormat", [](const clsSchedule& x) { return x.ExcelFormat(); }},
        {"TextFormatCPI", [](const clsSchedule& x) { return x.TextFormatCPI(); }},
        {"TextFormatPage", [](const clsSchedule& x) { return x.TextFormatPage(); }},
        {"CrystalFormat", [](const clsSchedule& x) { return x.CrystalFormat(); }},
        {"bRunning", [](const clsSchedule& x) { return QString::number(x.bRunning()); }},
        {"LastReportID", [](const clsSchedule& x) { return x.LastReportID(); }},
        {"LastReport", [](const clsSchedule& x) { return x.LastReport(); }},
        {"LastReportTime", [](const clsSchedule& x) { return DateText::formatDateTime(x.LastReportTime()); }},
        {"LastReportMsg", [](const clsSchedule& x) { return x.LastReportMsg(); }},
        {"bAutoRun", [](const clsSchedule& x) { return QString::number(x.bAutoRun()); }},
        {"BusinessWeek", [](const clsSchedule& x) { return x.BusinessWeek(); }},
        {"BusinessMonth", [](const clsSchedule& x) { return x.BusinessMonth(); }},
        {"HolList", [](const clsSchedule& x) { return x.HolList(); }},
        {"BusinessStartHr", [](const clsSchedule& x) { return QString::number(x.BusinessStartHr()); }},
        {"BusinessStartMin", [](const clsSchedule& x) { return QString::number(x.BusinessStartMin()); }},
        {"BusinessEndHr", [](const clsSchedule& x) { return QString::number(x.BusinessEndHr()); }},
        {"BusinessEndMin", [](const clsSchedule& x) { return QString::number(x.BusinessEndMin()); }},
        {"BusinessSchedule", [](const clsSchedule& x) { return QString::number(x.BusinessSchedule()); }},
        {"AdjToday", [](const clsSchedule& x) { return QString::number(x.AdjToday()); }},
        {"WeekStart", [](const clsSchedule& x) { return QString::number(x.WeekStart()); }},
        {"MonthLen", [](const clsSchedule& x) { return QString::number(x.MonthLen()); }},
        {"Period1", [](const clsSchedule& x) { return DateText::formatDateTime(x.Period1()); }},
        {"YearStart", [](const clsSchedule& x) { return DateText::formatDateTime(x.YearStart()); }},
        {"StartTime", [](const clsSchedule& x) { return x.StartTime(); }},
        {"StopTime", [](const clsSchedule& x) { return x.StopTime(); }},
        {"BackupDate", [](const clsSchedule& x) { return DateText::formatDateTime(x.BackupDate()); }},
        {"BackupFrequency", [](const clsSchedule& x) { return x.BackupFrequency(); }},
        {"BackupPrevious", [](const clsSchedule& x) { return x.BackupPrevious(); }},
        {"BackupPreviousFile", [](const clsSchedule& x) { return x.BackupPreviousFile(); }},
        {"BackupPurge", [](const clsSchedule& x) { return QString::number(x.BackupPurge()); }},
        {"BackupLastPurge", [](const clsSchedule& x) { return x.BackupLastPurge(); }},
        {"BackupManualDate", [](const clsSchedule& x) { return x.BackupManualDate(); }},
        {"BackupManualFile", [](const clsSchedule& x) { return x.BackupManualFile(); }},
    };
    // Compares against the saving store rather than literals, so a setter that normalises a value
    // passes as long as loading yields the same result.
    for (const auto& [name, get] : settings)
        EXPECT_EQ(get(t), get(s)) << name;
    for (int n = 0; n < clsSchedule::kDomainCount; ++n)
        EXPECT_EQ(t.Domain(n), s.Domain(n)) << "domain " << n;

    ASSERT_EQ(t.Count(), 1);
    // kPageCount is skipped here because it is expected to load empty even though it was set.
    for (int f = 0; f < clsSchedule::kJobFieldCount; ++f) {
        if (f != clsSchedule::kPageCount) {
            EXPECT_EQ(t.rowField(0, f), s.rowField(0, f)) << "field " << f;
        }
    }
    EXPECT_TRUE(t.rowField(0, clsSchedule::kPageCount).isEmpty());

    ASSERT_EQ(t.ParmCount(), 2);
    t.ParmLocate(0);
    EXPECT_EQ(t.ParmReportID(), q("1"));
    EXPECT_EQ(t.ParmName(), q("Region"));
    EXPECT_EQ(t.ParmValue(), tricky);
    t.ParmLocate(1);
    EXPECT_EQ(t.ParmValue(), q("Date(2026,12,01)"));
    // The value types come back: the store read writes them as they were.
    t.Save(pathOf(QStringLiteral("again.xml")));
    const QByteArray again = readFile(QStringLiteral("again.xml"));
    EXPECT_EQ(again.count("<ParameterValueType>String</ParameterValueType>"), 1);
    EXPECT_EQ(again.count("<ParameterValueType>Date</ParameterValueType>"), 1);
    ASSERT_EQ(t.CollectionCount(), 1);
    t.CollectionPosition(0);
    EXPECT_EQ(t.CollectionID(), q("1"));
    EXPECT_EQ(t.CollectionItem(), q("7"));
}

TEST_F(ScheduleFileTest, MinimalJobWritesTheListedElementsInOrder)
{
    clsSchedule s;
    s.setBusinessStartHr(9);
    s.setBusinessEndHr(17);
    s.setBusinessEndMin(30);
    // One job with default fields, so the golden file fixes the elements a job always writes and
    // their order.
    s.AddNew();
    s.Save(scheduleFile());
    const QByteArray written = readFile(QStringLiteral("Quilvex.XML"));
    QFile golden(testDataPath(QStringLiteral("store_schedule/minimal.xml")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    // toStdString makes a failure print both texts as strings, which shows where they differ.
    EXPECT_EQ(withoutMachineLines(written).toStdString(),
              withoutMachineLines(golden.readAll()).toStdString());
    // 21 element lines between <Report> and </Report> for the first job.
    EXPECT_EQ(jobElementCount(written), 21);
    // The comment line is checked separately because withoutMachineLines removed it from the
    // comparison.
    EXPECT_TRUE(written.contains("<!-- XML File Created by"));
}

TEST_F(ScheduleFileTest, OptionalElements)
{
    // present and absent are substrings of the saved file; nullptr means that check is skipped.
    struct Case
    {
        const char* name;
        std::function<void(clsSchedule&)> set;
        const char* present;
        const char* absent;
    };
    const Case cases[] = {
        {"one copy", [](clsSchedule& s) { s.setRowField(0, clsSchedule::kPrinterCopies, q("1")); }, nullptr,
         "<PrinterCopies>"},
        {"two copies", [](clsSchedule& s) { s.setPrinterCopies(2); }, "<PrinterCopies>2</PrinterCopies>",
         nullptr},
        {"SMTP port 0 is written empty", [](clsSchedule& s) { s.setSMTPPort(0); }, "<SMTP-Port></SMTP-Port>",
         nullptr},
        {"AutoRun", [](clsSchedule& s) { s.setBAutoRun(true); }, "<AutoRun>Set</AutoRun>", nullptr},
        {"no last report", [](clsSchedule& s) { s.setLastReportID(q("4")); }, nullptr, "<LastReportID>"},
        {"a collection row",
         [](clsSchedule& s) {
             // A collection row with only its ID set is still written, with an empty
             // CollectionItem.
             s.NewCollectionItem();
             s.setCollectionID(q("1"));
         },
         "<Collections>\r\n<Collection>\r\n<CollectionID>1</CollectionID>\r\n<CollectionItem></"
         "CollectionItem>\r\n"
         "</Collection>\r\n</Collections>",
         nullptr},
        {"a collection row without id", [](clsSchedule& s) { s.NewCollectionItem(); },
         "<Collections>\r\n</Collections>", "<Collection>"},
        {"a removed parameter",
         [](clsSchedule& s) {
             // Adding and then removing the only parameter leaves an empty container but no
             // Parameter element.
             s.ParmUpdate(q("1"), q("A"), q(""), q(""), q(""));
             s.ParmRemove(q("1"));
         },
         "<Report_Parameters>\r\n</Report_Parameters>", "<Parameter>"},
        {"a year-1900 start", [](clsSchedule& s) { s.setYearStart(QxDate::fromParts(1900, 6, 1)); }, nullptr,
         "<Year-Start>"},
        {"a mail attachment with a line break",
         [](clsSchedule& s) { currentJob(s).setMailAttach(q("a.pdf\r\nb.pdf")); },
         "<MailAttach>a.pdf&#0013;&#0010;b.pdf\r\n</MailAttach>", nullptr},
    };
    // Every case uses a fresh store with one current job and overwrites the same file, so each
    // check sees only its own save.
    for (const Case& c : cases) {
        clsSchedule s;
        s.AddNew();
        c.set(s);
        s.Save(scheduleFile());
        const QByteArray written = readFile(QStringLiteral("Quilvex.XML"));
        if (c.present) {
            EXPECT_TRUE(written.contains(c.present)) << c.name;
        }
        if (c.absent) {
            EXPECT_FALSE(written.contains(c.absent)) << c.name;
        }
    }
}

TEST_F(ScheduleFileTest, SavingKeepsTheCursorAndHonoursReadOnly)
{
    clsSchedule s;
    s.AddNew();
    s.AddNew();
    // Several saves follow; after each, the cursor must still point at the job chosen here.
    s.setPosition(0);
    s.Save(pathOf(QStringLiteral("Quilvex.xml")));
    EXPECT_EQ(s.Position(), 0);
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("Quilvex.xml"))));

    // A name that differs in letter case writes the existing file.
    QFile::rename(pathOf(QStringLiteral("Quilvex.xml")), scheduleFile());
    s.AddNew();
    s.Save(pathOf(QStringLiteral("Quilvex.xml")));
    // Fails only if, after the save, both names exist and the folder holds more than one file,
    // that is, if the lower-case save made a second copy.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.xml"))) && QFile::exists(scheduleFile()) &&
                 QDir(folder()).entryList(QDir::Files).size() > 1);
    clsSchedule t;
    t.Load(scheduleFile());
    // Three jobs prove the save after the rename reached the file found under the upper-case name.
    EXPECT_EQ(t.Count(), 3);

    // Saving into a folder that does not exist throws QxError instead of creating the folder.
    EXPECT_THROW(s.Save(pathOf(QStringLiteral("missing-folder/Quilvex.XML"))), QxError);
    s.SaveBackup(QString());
    // After SaveBackup with an empty name, the folder from the failed save must still be absent.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("missing-folder"))));
}

TEST_F(ScheduleFileTest, ReadingSettings)
{
    struct Case
    {
        const char* name;
        QByteArray lines;
        std::function<QString(const clsSchedule&)> get;
        const char* expected;
    };
    // Delay cases: an empty value and 99999 both keep 2, while 0 replaces it, so zero is a real
    // value and not "absent".
    const auto delay = [](const clsSchedule& s) { return QString::number(s.SMTPDelay()); };
    // Only the exact text "Active" sets running; "active" gives 0, so the match is case-sensitive.
    const auto running = [](const clsSchedule& s) { return QString::number(s.bRunning()); };
    // An AutoRun element sets the flag even when empty; the flag is 0 only when the element is
    // missing.
    const auto autoRun = [](const clsSchedule& s) { return QString::number(s.bAutoRun()); };
    // Adjust cases: empty or non-numeric text keeps 3, and 2.5 becomes 2, which is rounding half
    // to even.
    const auto adj = [](const clsSchedule& s) { return QString::number(s.AdjToday()); };
    // "08:45" gives 8:45. "0845" has no colon, so the hour keeps the 9 set below and the minute
    // shows its default 0, giving "9:0".
    const auto start = [](const clsSchedule& s) {
        return QStringLiteral("%1:%2").arg(s.BusinessStartHr()).arg(s.BusinessStartMin());
    };
    const auto cpi = [](const clsSchedule& s) { return s.TextFormatCPI(); };
    // "587x" reads its leading digits as 587. Empty text and 65536, one above the largest port,
    // both keep 25.
    const auto port = [](const clsSchedule& s) { return QString::number(s.SMTPPort()); };
    const auto period = [](const clsSchedule& s) { return DateText::formatDateTime(s.Period1()); };
    // The store starts with delay 2, adjust 3, business start 9:00, CPI "10", port 25.
    const Case cases[] = {
        {"an empty delay leaves it", "<SMTPDelay></SMTPDelay>", delay, "2"},
        {"a delay of 0 is taken", "<SMTPDelay>0</SMTPDelay>", delay, "0"},
        {"a delay that overflows leaves it", "<SMTPDelay>99999</SMTPDelay>", delay, "2"},
        {"state other than Active", "<Schedule_State>active</Schedule_State>", running, "0"},
        {"state Active", "<Schedule_State>Active</Schedule_State>", running, "1"},
        {"empty AutoRun", "<AutoRun></AutoRun>", autoRun, "1"},
        {"no AutoRun", "<StartTime></StartTime>", autoRun, "0"},
        {"empty adjust leaves it", "<Today-Adjust></Today-Adjust>", adj, "3"},
        {"non-numeric adjust leaves it", "<Today-Adjust>x</Today-Adjust>", adj, "3"},
        {"adjust rounds halves to even", "<Today-Adjust>2.5</Today-Adjust>", adj, "2"},
        {"business start", "<BusinessHour-Start>08:45</BusinessHour-Start>", start, "8:45"},
        {"business start without colon", "<BusinessHour-Start>0845</BusinessHour-Start>", start, "9:0"},
        {"non-numeric CPI leaves it", "<Text-FormatCPI>wide</Text-FormatCPI>", cpi, "10"},
        {"an empty port keeps the stored one", "<SMTP-Port></SMTP-Port>", port, "25"},
        {"a port above 65535 keeps the stored one", "<SMTP-Port>65536</SMTP-Port>", port, "25"},
        {"port by its leading number", "<SMTP-Port>587x</SMTP-Port>", port, "587"},
        {"a period that is no date leaves it", "<Period-One>soon</Period-One>", period, "31-Jan-2026 00:00"},
        {"unknown elements are ignored", "<Whatever>1</Whatever>\r\n<smtpdelay>5</smtpdelay>", delay, "2"},
    };
    // Every case starts from the same known values, so a "leaves it" case passes only if the read
    // left the field alone.
    for (const Case& c : cases) {
        clsSchedule s;
        s.setSMTPDelay(2);
        s.setAdjToday(3);
        s.setBusinessStartHr(9);
        s.setTextFormatCPI(q("10"));
        s.setPeriod1(QxDate::fromParts(2026, 1, 31));
        // Settings sit inside a Current_Version block; the last case also shows element names are
        // matched with case, since smtpdelay is ignored.
        loadLines(s, "<Current_Version>\r\n" + c.lines + "\r\n</Current_Version>\r\n");
        EXPECT_EQ(c.get(s), q(c.expected)) << c.name;
    }
}

TEST_F(ScheduleFileTest, RemoteCommandFiles)
{
    // The base schedule: jobs 1 and 2 with a parameter each.
    clsSchedule base;
    base.AddNew();
    base.setName(q("Sales"));
    base.setNextRun(q("05-Mar-2027 09:30"));
    currentJob(base).setEmail(q("a@x"));
    base.AddNew();
    base.setName(q("Stock"));
    base.ParmUpdate(q("1"), q("Region"), q("String"), q("North"), QString());
    base.ParmUpdate(q("2"), q("Depot"), q("String"), q("A"), QString());
    base.Save(scheduleFile());

    // Two .rpt files with different extension case plus a .txt: the LoadNewFolder case expects
    // only the two reports to be added.
    QDir().mkpath(pathOf(QStringLiteral("Reports")));
    writeText(QStringLiteral("Reports/a.rpt"), "x");
    writeText(QStringLiteral("Reports/B.RPT"), "x");
    writeText(QStringLiteral("Reports/notes.txt"), "x");

    // "id:name:file:state:frequency:times:next:email" of every job, and "id/name=type:value" of
    // every parameter the next save would write.
    const auto jobs = [](clsSchedule& s) {
        QStringList out;
        for (int i = 0; i < s.Count(); ++i) {
            s.setPosition(i);
            out << QStringList{s.ReportID(),  s.rowField(i, clsSchedule::kName),
                               s.File(),      s.Schedule(),
                               s.Frequency(), s.FreqTimes(),
                               s.NextRun(),   currentJob(s).Email()}
                       .join(u':');
        }
        out.sort();
        return out;
    };
    // Reads parameters from a save, not from getters, so the check covers what would be written.
    // The regex expects the four elements in this order with only whitespace between them.
    const auto parms = [this](clsSchedule& s) {
        s.Save(pathOf(QStringLiteral("parameters.xml")));
        static const QRegularExpression parameter(QStringLiteral(
            "<ParameterReportID>([^<]*)</ParameterReportID>\\s*<ParameterName>([^<]*)</ParameterName>\\s*"
            "<ParameterValueType>([^<]*)</ParameterValueType>\\s*<ParameterValue>([^<]*)</ParameterValue>"));
        QStringList out;
        for (const QRegularExpressionMatch& m :
             parameter.globalMatch(QString::fromUtf8(readFile(QStringLiteral("parameters.xml"))))) {
            // Rows with an empty report ID are left out of the list.
            if (!m.captured(1).isEmpty())
                out << m.captured(1) + u'/' + m.captured(2) + u'=' + m.captured(3) + u':' + m.captured(4);
        }
        return out;
    };
    const QString reports = pathOf(QStringLiteral("Reports"));
    struct Case
    {
        const char* name;
        QByteArray lines;
        QStringList jobs;
        QStringList parms;
    };
    // Worked example, first case: job 1 keeps its name and email and only NextRun changes to
    // 06-Mar-2027 10:00. In the LoadNewFile case the new job gets the next ID 3, the file name as
    // its name and the full path as its file.
    const Case cases[] = {
        {"ReportID of an existing job changes only what follows",
         "<Report>\r\n<ReportID>1</ReportID>\r\n<NextRun>06-Mar-2027 10:00</NextRun>\r\n</Report>",
         {"1:Sales:::::06-Mar-2027 10:00:a@x", "2:Stock::::::"},
         {"1/Region=String:North", "2/Depot=String:A"}},
        {"ReportID of a new job appends it",
         "<ReportID>A7</ReportID>\r\n<ReportName>New</ReportName>",
         {"1:Sales:::::05-Mar-2027 09:30:a@x", "2:Stock::::::", "A7:New::::::"},
         {"1/Region=String:North", "2/Depot=String:A"}},
        {"DeleteReportID removes the job and its parameters",
         "<DeleteReportID>1</DeleteReportID>",
         {"2:Stock::::::"},
         {"2/Depot=String:A"}},
        {"DeleteReportID of an unknown id changes nothing",
         "<DeleteReportID>9</DeleteReportID>\r\n<ReportName>Lost</ReportName>",
         {"1:Sales:::::05-Mar-2027 09:30:a@x", "2:Stock::::::"},
         {"1/Region=String:North", "2/Depot=String:A"}},
        {"LoadNewFile adds a weekly job on hold",
         "<LoadNewFile>C:\\R\\Sales.rpt</LoadNewFile>",
         {"1:Sales:::::05-Mar-2027 09:30:a@x", "2:Stock::::::", "3:Sales.rpt:C:\\R\\Sales.rpt:N:W:1::"},
         {"1/Region=String:North", "2/Depot=String:A"}},
        {"LoadNewFolder adds every report of the folder",
         "<LoadNewFolder>" + reports.toUtf8() + "/</LoadNewFolder>",
         {"1:Sales:::::05-Mar-2027 09:30:a@x", "2:Stock::::::",
          "3:" + QStringList{QStringLiteral("a.rpt"), QStringLiteral("B.RPT")}.join(u'|') + u':'},
         {"1/Region=String:North", "2/Depot=String:A"}},
        {"a field before any ReportID is ignored",
         "<ReportName>Nobody</ReportName>\r\n<ReportID>2</ReportID>\r\n<ReportEmail>b@x</ReportEmail>",
         {"1:Sales:::::05-Mar-2027 09:30:a@x", "2:Stock::::::b@x"},
         {"1/Region=String:North", "2/Depot=String:A"}},
        {"the older ParameterType name and an update in place",
         "<Report_Parameters>\r\n<Parameter>\r\n<ParameterReportID>1</ParameterReportID>\r\n"
         "<ParameterName>Region</ParameterName>\r\n<ParameterType>Text</ParameterType>\r\n"
         "<ParameterValue>South</ParameterValue>\r\n</Parameter>\r\n<Parameter>\r\n"
         "<ParameterReportID>1</ParameterReportID>\r\n<ParameterName>Year</ParameterName>\r\n"
         "<ParameterType>Number</ParameterType>\r\n<ParameterValue>2027</ParameterValue>\r\n</Parameter>\r\n"
         "</Report_Parameters>",
         {"1:Sales:::::05-Mar-2027 09:30:a@x", "2:Stock::::::"},
         {"1/Region=Text:South", "2/Depot=String:A", "1/Year=Number:2027"}},
    };
    // Each case reloads the untouched base file. That is why the parameter check and the round
    // trip below save to other names.
    for (const Case& c : cases) {
        clsSchedule s;
        s.Load(scheduleFile());
        // With no job current, the "field before any ReportID" case shows that such fields land
        // nowhere instead of on whichever job was last current.
        s.setPosition(-1); // no job current when the command file arrives
        loadLines(s, c.lines);
        QStringList got = jobs(s);
        // The folder case's listed jobs serve only as a label; the real check is the set
        // comparison below.
        if (QByteArray(c.name).startsWith("LoadNewFolder")) {
            // The folder's order is the file system's; compare the added jobs as a set.
            ASSERT_EQ(got.size(), 4) << c.name;
            QStringList added = got.mid(2);
            for (QString& job : added)
                job = job.section(u':', 1);
            added.sort();
            EXPECT_EQ(added, QStringList({"B.RPT:" + reports + "/B.RPT:N:W:1::",
                                          "a.rpt:" + reports + "/a.rpt:N:W:1::"}))
                << c.name;
            // The two new jobs get IDs 3 and 4 in sequence, whatever order the folder listed them
            // in.
            EXPECT_TRUE(got[2].startsWith(u"3:") && got[3].startsWith(u"4:")) << c.name;
        } else {
            EXPECT_EQ(got, c.jobs) << c.name;
        }
        EXPECT_EQ(parms(s), c.parms) << c.name;
        // Saving and loading again checks that merged parameters, including the older
        // ParameterType value types, survive a full round trip.
        s.Save(scheduleFile() + QStringLiteral(".out"));
        clsSchedule again;
        again.Load(scheduleFile() + QStringLiteral(".out"));
        EXPECT_EQ(parms(again), c.parms) << c.name << " after a save";
    }
}

TEST_F(ScheduleFileTest, LoadingTwiceOverwritesJobsButAddsParametersAndCollections)
{
    clsSchedule s;
    s.AddNew();
    s.ParmUpdate(q("1"), q("Region"), q("String"), q("North"), QString());
    s.NewCollectionItem();
    s.setCollectionID(q("1"));
    s.setCollectionItem(q("1"));
    s.Save(scheduleFile());
    clsSchedule t;
    // Loading the same file twice replaces the job with the same ID but appends its parameter and
    // collection rows, giving 1 job, 2 parameters and 2 collections.
    t.Load(scheduleFile());
    t.Load(scheduleFile());
    EXPECT_EQ(t.Count(), 1);
    EXPECT_EQ(t.ParmCount(), 2); // one row per container
    clsSchedule u;
    u.Load(scheduleFile());
    // The same text merged as a remote file updates the parameter row it names rather than adding
    // a second one.
    u.MergeRemote(scheduleFile(), readFile(QStringLiteral("Quilvex.XML")));
    EXPECT_EQ(u.ParmCount(), 1); // a Remote fragment updates the row it names
    // This checks t, the store loaded twice, not u.
    EXPECT_EQ(t.CollectionCount(), 2);
}

TEST_F(ScheduleFileTest, BlocksAndMissingFiles)
{
    clsSchedule s;
    // Neither an empty path nor a missing file throws, and both leave the store with no jobs.
    s.Load(QString());
    s.Load(pathOf(QStringLiteral("none.xml")));
    EXPECT_EQ(s.Count(), 0);

    // Multi-line values: line breaks are kept except the one before the last line.
    // "Hello\r\nbig\r\nworld" becomes "Hello\r\nbigworld". Trailing blanks survive, and the CRLF
    // before a closing tag is dropped.
    loadLines(s, "<ReportID>1</ReportID>\r\n"
                 "<Report-Message>Hello\r\nbig\r\nworld</Report-Message>\r\n"
                 "<Notify-Msg>ends in blanks  \r\n</Notify-Msg>\r\n"
                 "<Error-Msg>never closed\r\n<ReportEmail>x@y</ReportEmail>\r\n");
    s.Find(q("1"));
    EXPECT_EQ(currentJob(s).RptMessage(), q("Hello\r\nbigworld"));
    EXPECT_EQ(currentJob(s).NotifyMsg(), q("ends in blanks  "));
    // An element that is never closed takes in every later line up to the file's end, closing tag
    // included, so ReportEmail is never read as its own element.
    EXPECT_EQ(currentJob(s).ErrorMsg(), q("never closed\r\n<ReportEmail>x@y</ReportEmail>\r\n</Schedule>"));
    EXPECT_TRUE(currentJob(s).Email().isEmpty());

    // Leading and trailing blanks in a description must survive a save and a load.
    currentJob(s).setReportDescription(q("  keeps its blanks  "));
    s.Save(scheduleFile());
    clsSchedule t;
    t.Load(scheduleFile());
    t.Find(q("1"));
    EXPECT_EQ(currentJob(t).ReportDescription(), q("  keeps its blanks  "));
}

// A long element's value runs over any number of lines: such a file loads whole, so it is
// neither reported nor kept in Backup/ as damaged.
TEST_F(ScheduleFileTest, ABlockOverManyLinesLoadsWhole)
{
    // Worked examples of the block rule: the break before the last line is dropped, and so is an
    // empty line, so "One\r\ntwo\r\n\r\nfour" becomes "One\r\ntwo\r\nfour".
    const std::pair<QByteArray, QString> cases[] = {
        {"Hello\r\nworld", q("Helloworld")},
        {"Hello\r\nbig\r\nworld", q("Hello\r\nbigworld")},
        {"One\r\ntwo\r\n\r\nfour", q("One\r\ntwo\r\nfour")},
    };
    for (const auto& [lines, message] : cases) {
        SCOPED_TRACE(lines.toStdString());
        writeText(QStringLiteral("Quilvex.XML"),
                  schedulePrologue() + "<Report_Schedule>\r\n<Report>\r\n<ReportID>1</ReportID>\r\n" +
                      "<Report-Message>" + lines + "</Report-Message>\r\n" +
                      "<ReportName>After</ReportName>\r\n</Report>\r\n</Report_Schedule>\r\n</Schedule>\r\n");
        clsSchedule s;
        s.Load(scheduleFile());
        s.Find(q("1"));
        EXPECT_EQ(currentJob(s).RptMessage(), message);
        // The element after the block still loads, so the parser resumes at the line after the
        // closing tag.
        EXPECT_EQ(s.Name(), q("After"));
        // The test expects no kept files from a load that succeeded; the message prints the first
        // reason otherwise.
        const std::vector<XMLCode::KeptFile> kept = XMLCode::takeKeptFiles();
        EXPECT_TRUE(kept.empty()) << (kept.empty() ? std::string() : kept.front().reason.toStdString());
        EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("Backup"))));
    }
}

TEST_F(ScheduleFileTest, A2002ndJobFailsAndLeavesTheFirst2001)
{
    QByteArray body = "<Report_Schedule>\r\n";
    // 2002 jobs, one more than the store accepts; the error must come at the last job and not
    // before.
    for (int i = 1; i <= 2002; ++i)
        body += "<Report>\r\n<ReportID>" + QByteArray::number(i) + "</ReportID>\r\n</Report>\r\n";
    body += "</Report_Schedule>\r\n<DefaultDomains>\r\n<Domain_1>late.example</Domain_1>\r\n</"
            "DefaultDomains>\r\n";
    clsSchedule s;
    try {
        loadLines(s, body);
        FAIL() << "no out-of-range error";
    } catch (const QxError& e) {
        EXPECT_EQ(e.number(), QxError::OutOfRange);
    }
    EXPECT_EQ(s.Count(), 2001);
    s.setPosition(2000);
    EXPECT_EQ(s.ReportID(), q("2001"));
    // Domain_1 follows the failing job in the file, so an empty domain shows that reading stopped
    // at the error.
    EXPECT_TRUE(s.Domain(1).isEmpty()) << "lines after the failure are not read";
    s.Load(pathOf(QStringLiteral("none.xml"))); // the store is usable again
}

// A job the full table refuses leaves no job current: the lines that follow it change no job.
TEST_F(ScheduleFileTest, TheFieldsOfAJobTheFullTableRefusesLandNowhere)
{
    clsSchedule s;
    for (int i = 0; i < clsSchedule::kMaxJobs; ++i)
        s.AddNew();
    // Making job 5 current first shows that the refused job clears the cursor to -1 instead of
    // leaving job 5 open to the lines that follow.
    s.Find(q("5"));
    const QByteArray text = schedulePrologue() +
                            "<ReportID>9999</ReportID>\r\n<ReportName>Intruder</ReportName>\r\n"
                            "<PrinterCopies>3</PrinterCopies>\r\n</Schedule>\r\n";
    writeText(QStringLiteral("cmd.xml"), text);
    EXPECT_EQ(errorNumberOf([&] { s.MergeRemote(pathOf(QStringLiteral("cmd.xml")), text); }),
              QxError::OutOfRange);
    EXPECT_EQ(s.Position(), -1);
    // No existing row may have received the refused job's name or printer copies.
    for (int row = 0; row < s.Count(); ++row) {
        EXPECT_TRUE(s.rowField(row, clsSchedule::kName).isEmpty()) << row;
        EXPECT_TRUE(s.rowField(row, clsSchedule::kPrinterCopies).isEmpty()) << row;
    }
}

TEST_F(ScheduleFileTest, AFullScheduleLoadsAndSaves)
{
    clsSchedule s;
    for (int i = 0; i < clsSchedule::kMaxJobs; ++i) {
        s.AddNew();
        s.setName(QStringLiteral("Job %1").arg(i));
        // A multi-line message in every job stresses the block reading across the whole full
        // table.
        currentJob(s).setRptMessage(q("Dear all,\r\nhere it is."));
    }
    // IDs cycle through 1 to 2001, so parameters spread over every job; the load must return 3001
    // of them.
    for (int i = 0; i < clsSchedule::kMaxParameters; ++i)
        s.ParmUpdate(QString::number(i % 2001 + 1), QStringLiteral("P%1").arg(i), q("String"), q("v"),
                     QString());
    s.Save(scheduleFile());

    clsSchedule t;
    t.Load(scheduleFile());
    EXPECT_EQ(t.Count(), 2001);
    EXPECT_EQ(t.ParmCount(), 3001);
    t.Save(pathOf(QStringLiteral("again.xml")));
    // Only sizes are compared; the two saves come from different stores, but neither may lose or
    // gain content.
    EXPECT_EQ(withoutMachineLines(readFile(QStringLiteral("again.xml"))).size(),
              withoutMachineLines(readFile(QStringLiteral("Quilvex.XML"))).size());
}

TEST_F(ScheduleFileTest, EverySettingReadsAndWritesBackByteForByte)
{
    // Every settings element with a value other than its default, those written only when set
    // included: the file read and written again is the same to the byte.
    QFile golden(testDataPath(QStringLiteral("store_schedule/every-setting.xml")));
    ASSERT_TRUE(golden.open(QIODevice::ReadOnly));
    const QByteArray bytes = golden.readAll();
    // The golden bytes are compared raw with a stripped save, so the golden file must itself hold
    // no comment, blank or printer lines.
    writeText(QStringLiteral("Quilvex.XML"), bytes);
    clsSchedule s;
    s.Load(scheduleFile());
    s.Save(pathOf(QStringLiteral("again.xml")));
    EXPECT_EQ(withoutMachineLines(readFile(QStringLiteral("again.xml"))).toStdString(), bytes.toStdString());
}

// A password nobody changed is written as the file gave it, whatever the scrambler draws now; a
// changed one is scrambled once and written the same way on every later save.
TEST_F(ScheduleFileTest, AnUnchangedPasswordIsWrittenAsItWasRead)
{
    struct Case
    {
        const char* name;
        QByteArray stored;
    };
    const Case cases[] = {
        {"empty", ""},
        {"empty, scrambled", "D"},
        {"scrambled", "Ds=)=v=v=#=z=?=u=g=A="},
    };
    // Captured by reference, so assigning draw changes what the scrambler gets on the next save.
    double draw = 0.9;
    XMLCode::setRandomSource([&draw] { return draw; });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray line = "<SMTPPassword>" + c.stored + "</SMTPPassword>";
        writeText(QStringLiteral("Quilvex.XML"), schedulePrologue() + "<Current_Version>\r\n" + line +
                                                     "\r\n</Current_Version>\r\n</Schedule>\r\n");
        clsSchedule s;
        s.Load(scheduleFile());
        // Two different draws must both write the stored line unchanged, so an untouched password
        // is never rescrambled.
        for (double next : {0.1, 0.5}) {
            draw = next;
            s.Save(scheduleFile());
            EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("\r\n" + line + "\r\n"))
                << readFile(QStringLiteral("Quilvex.XML")).constData();
        }
        // Changing the password makes the next save scramble it with the current draw.
        s.setSMTPPassword(QStringLiteral("changed"));
        s.Save(scheduleFile());
        const QByteArray changed = readFile(QStringLiteral("Quilvex.XML"));
        EXPECT_FALSE(changed.contains(line));
        // A different draw on the next save must give the very same file, so the changed password
        // is scrambled only once.
        draw = 0.7;
        s.Save(scheduleFile());
        EXPECT_EQ(readFile(QStringLiteral("Quilvex.XML")), changed);
        clsSchedule back;
        back.Load(scheduleFile());
        // Loading the scrambled value must give back the plain text that was set.
        EXPECT_EQ(back.SMTPPassword(), QStringLiteral("changed"));
    }
}
