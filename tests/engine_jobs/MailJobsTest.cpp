#include "engine/RunContext.h"
#include "platform/report/Report.h"

#include "ScheduledJobs.h"
#include "JobsFixture.h"
#include "ScriptedSmtpPeer.h"

namespace {

// Sends the schedule's mail to the scripted peer; gives back the port the schedule had.
int32_t mailThrough(const ScriptedSmtpPeer& peer)
{
    clsSchedule& s = qxShared::Schedule();
    const int32_t port = s.SMTPPort();
    s.setSSMTPServer(QStringLiteral("127.0.0.1"));
    s.setSMTPPort(peer.port());
    s.setSSMTPFrom(QStringLiteral("reports@example.com"));
    s.setSMTPAuthentication(QStringLiteral("No"));
    return port;
}

} // namespace

// Without a mail server the mailed job fails: an error, never "Successful email to".
TEST_F(JobsTest, MailJobWithoutServerIsAFailure)
{
    const QString id =
        addJob(QStringLiteral("Mailed"), report(), QStringLiteral("E"), QStringLiteral("CSV File"));
    currentJob(qxShared::Schedule()).setEmail(QStringLiteral("boss@example.com"));
    basQuilvex7::RunScheduleItem(id);
    const QList<Record> log = records();
    ASSERT_EQ(log.size(), 1);
    EXPECT_EQ(log[0].reportId, id);
    EXPECT_EQ(log[0].text, QStringLiteral("Mailed: ERROR: No mail server or sender specified"));
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("SMTP/OrdersByRegion.csv"))));
}

// A mail that cannot go out: the outcome record names the job once and says what failed and
// why (here a list file that is not there, so no one to send to).
TEST_F(JobsTest, AMailJobsFailureRecordSaysWhatFailedAndWhy)
{
    clsSchedule& s = qxShared::Schedule();
    s.setSSMTPServer(QStringLiteral("127.0.0.1"));
    s.setSSMTPFrom(QStringLiteral("reports@example.com"));
    const QString id = addJob(QStringLiteral("Region daily PDF"), report(), QStringLiteral("E"),
                              QStringLiteral("Acrobat File"));
    currentJob(s).setEmail(QStringLiteral("<missing.lst>"));
    basQuilvex7::RunScheduleItem(id);
    const QList<Record> log = records();
    ASSERT_FALSE(log.isEmpty());
    EXPECT_EQ(log.last().reportId, id);
    EXPECT_EQ(log.last().text,
              QStringLiteral("Region daily PDF: ERROR: Mail could not be sent to <missing.lst> - "
                             "Cannot find list file: ") +
                  pathOf(QStringLiteral("missing.lst")) +
                  QStringLiteral("; No Recipient E-mail Address Specified"));
}

// A mailed job and each multi-run output write their file while the rows are read: when a mail
// goes out the run's report has counted its rows and holds none of them. A file that cannot be
// written is a failure record, never a success.
TEST_F(JobsTest, MailedAndMultiRunOutputsAreWrittenWhileTheRowsAreRead)
{
    struct Seen
    {
        qsizetype held;
        int counted;
    };
    QList<Seen> seen;
    ScriptedSmtpPeer peer;
    peer.script = [&seen](ScriptedSmtpPeer& self, const QByteArray& line) {
        if (line.startsWith("MAIL FROM")) {
            Report* report = qxShared::CrystalReport();
            seen.append(report ? Seen{report->data().rows.size(), report->printingStatus().recordCount}
                               : Seen{-1, -1});
        }
        return ScriptedSmtpPeer::standardReply(self, line);
    };
    clsSchedule& s = qxShared::Schedule();
    const int32_t port = mailThrough(peer);

    const QString mailed =
        addJob(QStringLiteral("Mailed"), report(), QStringLiteral("E"), QStringLiteral("CSV File"));
    currentJob(s).setEmail(QStringLiteral("boss@example.com"));
    basQuilvex7::RunScheduleItem(mailed);
    EXPECT_EQ(texts(), QStringList{QStringLiteral("Mailed: Successful email to boss@example.com")});
    EXPECT_GT(readFile(QStringLiteral("SMTP/OrdersByRegion.csv")).count('\n'), 1);

    // A disk line (its success notice goes out while its report is open), a mailed line, and a
    // line to both, whose mail gets a copy of its disk file.
    const QString out = pathOf(QStringLiteral("Out"));
    QByteArray definition = "\"{?Region}\",\"North\",\"D\",\"CSV File\",\"OUT/North.csv\",\"\"\r\n"
                            "\"{?Region}\",\"South\",\"E\",\"Acrobat File\",\"boss@example.com\",\"\"\r\n"
                            "\"{?Region}\",\"East\",\"B\",\"XML Document\",\"OUT/East.xml\","
                            "\"boss@example.com\"\r\n";
    definition.replace("OUT", out.toUtf8());
    writeText(QStringLiteral("Reports/lines-mr.txt"), definition);
    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    const QString lines = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
    currentJob(s).setPrompt(pathOf(QStringLiteral("Reports/lines-mr.txt")));
    currentJob(s).setMultiRunLineSuccessTo(QStringLiteral("notify@example.com"));
    basQuilvex7::RunScheduleItem(lines);
    EXPECT_EQ(
        texts(),
        (QStringList{
            QStringLiteral("Lines: Successful multirun output to ") + out +
                QStringLiteral("/North.csv for {?Region} = North"),
            QStringLiteral("Lines: Successful multirun email to boss@example.com for {?Region} = South"),
            QStringLiteral("Lines: Successful multirun output to ") + out +
                QStringLiteral("/East.xml for {?Region} = East"),
            QStringLiteral("Lines: Successful multirun email to boss@example.com for {?Region} = East"),
            QStringLiteral("Lines: MultiRun Completed (3 reports and  0 errors)")}));
    EXPECT_TRUE(readFile(QStringLiteral("Out/North.csv")).contains("North"));
    EXPECT_TRUE(readFile(QStringLiteral("Multirun/MR-00002/OrdersByRegion.pdf")).startsWith("%PDF"));
    EXPECT_EQ(readFile(QStringLiteral("Multirun/MR-00003/OrdersByRegion.xml")),
              readFile(QStringLiteral("Out/East.xml")));

    // The mailed job, then per line its mail and its success notices.
    ASSERT_EQ(seen.size(), 7);
    for (qsizetype i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(seen[i].held, 0);
        EXPECT_GT(seen[i].counted, 0);
    }

    // Where the file cannot be made, the mail and the line fail with a record and send nothing.
    for (const char* folder : {"SMTP", "Multirun"}) {
        QDir(pathOf(QLatin1String(folder))).removeRecursively();
        writeText(QLatin1String(folder), "a file where the folder goes");
    }
    QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    seen.clear();
    basQuilvex7::RunScheduleItem(mailed);
    s.Find(lines);
    currentJob(s).setMultiRunLineSuccessTo(QString());
    writeText(QStringLiteral("Reports/lines-mr.txt"),
              "\"{?Region}\",\"South\",\"E\",\"CSV File\",\"boss@example.com\",\"\"\r\n");
    basQuilvex7::RunScheduleItem(lines);
    const QStringList failed = texts();
    ASSERT_EQ(failed.size(), 3);
    EXPECT_TRUE(failed[0].startsWith(QStringLiteral("Mailed: ERROR: Cannot write ") + pathOf("SMTP/")))
        << qPrintable(failed[0]);
    EXPECT_TRUE(failed[1].startsWith(QStringLiteral("Lines: Error - Cannot write ") + pathOf("Multirun/")))
        << qPrintable(failed[1]);
    EXPECT_TRUE(failed[1].endsWith(QStringLiteral(" on {?Region} = South"))) << qPrintable(failed[1]);
    EXPECT_EQ(failed[2], QStringLiteral("Lines: MultiRun Completed (1 reports and  1 errors)"));
    EXPECT_TRUE(seen.isEmpty());
    s.setSMTPPort(port);
}

// A mail the server refuses is one failure: one record for the mailed job, one for the multi-run
// line (then the summary), each on one line although the server's reply is several.
TEST_F(JobsTest, ARefusedMailIsOneRecordOnOneLine)
{
    ScriptedSmtpPeer peer;
    peer.script = [](ScriptedSmtpPeer& self, const QByteArray& line) -> QByteArray {
        if (line.startsWith("RCPT TO"))
            return "550-Mailbox unavailable\r\n550 Connection refused\r\n";
        return ScriptedSmtpPeer::standardReply(self, line);
    };
    clsSchedule& s = qxShared::Schedule();
    const int32_t port = mailThrough(peer);
    writeText(QStringLiteral("Reports/south-mr.txt"),
              "\"{?Region}\",\"South\",\"E\",\"CSV File\",\"boss@example.com\",\"\"\r\n");
    const QString mailed =
        addJob(QStringLiteral("Mailed"), report(), QStringLiteral("E"), QStringLiteral("CSV File"));
    currentJob(s).setEmail(QStringLiteral("boss@example.com"));
    const QString lines = addJob(QStringLiteral("Lines"), report(), QStringLiteral("M"));
    currentJob(s).setPrompt(pathOf(QStringLiteral("Reports/south-mr.txt")));

    const struct
    {
        QString id;
        QString start;
        QString end;
        int records;
    } cases[] = {
        {mailed, QStringLiteral("Mailed: ERROR: Mail could not be sent to boss@example.com - "), QString(),
         1},
        {lines, QStringLiteral("Lines: Error - Mail could not be sent to boss@example.com - "),
         QStringLiteral(" on {?Region} = South"), 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.start.toStdString());
        QFile::remove(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        basQuilvex7::RunScheduleItem(c.id);
        const QStringList log = texts();
        ASSERT_EQ(log.size(), c.records) << qPrintable(log.join(u'|'));
        EXPECT_TRUE(log[0].startsWith(c.start)) << qPrintable(log[0]);
        EXPECT_TRUE(log[0].contains(QStringLiteral("Connection refused"))) << qPrintable(log[0]);
        EXPECT_TRUE(log[0].endsWith(c.end)) << qPrintable(log[0]);
        for (const QString& text : log)
            EXPECT_FALSE(text.contains(u'\r') || text.contains(u'\n')) << qPrintable(text);
    }
    s.setSMTPPort(port);
}
