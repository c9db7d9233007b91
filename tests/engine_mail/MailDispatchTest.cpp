#include "SavedSmtpLog.h"
#include "ScheduledJobs.h"
#include "Mailbox.h"
#include "TestSupport.h"

#include "engine/MailDispatch.h"
#include "engine/RunContext.h"
#include "engine/SMTPMail.h"
#include "mail/clsSendMail.h"
#include "mail/clsSMTP.h"
#include "mail/MailGate.h"
#include "platform/report/ExportOptions.h"
#include "platform/report/Report.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportFile.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"

#include <QDir>
#include <QElapsedTimer>
#include <QUuid>

namespace {

const QString kScheduler = QStringLiteral("scheduler@example.com");
const QString kJobSender = QStringLiteral("sales-desk@example.com");
const QString kRecipient = QStringLiteral("ann@example.com");
const QString kNoticeTo = QStringLiteral("ops@example.com");

// The progress window as the program's window keeps it: up from Show until CloseForm.
class ProgressView : public MailDispatch::View
{
public:
    bool shown = false;
    void showProgress() override { shown = true; }
    void setStatusText(const QString&) override {}
    void closeProgress() override { shown = false; }
};

class MailDispatchTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        if (testEnv("QX_SMTP_HOST").isEmpty())
            GTEST_SKIP() << "no test SMTP server";
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
        clsSchedule& s = qxShared::Schedule();
        s.setSSMTPServer(testEnv("QX_SMTP_HOST"));
        s.setSMTPPort(testEnv("QX_SMTP_PORT").toInt());
        s.setSSMTPFrom(kScheduler);
        s.setSSMTPMessage(QString());
        s.setSMTPDelay(0);
        s.setSMTPAuthentication(QStringLiteral("No"));
        for (int n = 0; n < clsSchedule::kDomainCount; ++n)
            s.SaveDomain(n, QString());
        emptySchedule(s);
        s.AddNew();
        s.setName(QStringLiteral("Sales"));
        s.setFile(pathOf("Sales.rpt"));
        currentJob(s).setEmail(kRecipient);
        s.setNextRun(QStringLiteral("15-Dec-2026 09:00"));
        s.setCurrentlyProcessing(s.ReportID());
        s.setCurrentlyProcessingName(QStringLiteral("Sales"));
        basQuilvex7::CollectionName.clear();
        qxShared::StartSmtpLog(QString());
        MailDispatch::setView(&m_progress);
    }
    void TearDown() override
    {
        MailDispatch::setView(nullptr);
        qxShared::Schedule().setCurrentlyProcessing(QString());
        qxShared::Schedule().setCurrentlyProcessingName(QString());
        ProgramFolderTest::TearDown();
    }

    // A subject the server's spool can be searched by.
    QString subject(const QString& text) const { return text + u' ' + QString::fromLatin1(m_token); }
    ReceivedMail received() const { return receivedMail(m_token); }

    // The run's report, exported in the given format type.
    void openReport(RunContext& run, int formatType)
    {
        ReportDefinition definition;
        QString error;
        ASSERT_TRUE(ReportFile::write(definition, pathOf("Sales.rpt"), &error)) << error.toStdString();
        run.openReport(pathOf("Sales.rpt")).exportOptions().formatType = formatType;
    }

    QStringList runLogTexts() const
    {
        clsLog log;
        log.Load(pathOf("QuilvexLog.XML"));
        QStringList texts;
        for (int16_t i = 0; i < log.Count(); ++i) {
            log.Locate(i);
            texts << log.ReportID() + u'|' + log.LogText();
        }
        return texts;
    }

    QByteArray m_token;
    ProgressView m_progress;
};

} // namespace

TEST_F(MailDispatchTest, ReportOutputTakesItsFormsByFormatAndInBody)
{
    struct Case
    {
        const char* name;
        int formatType;
        QString attach; // the job's EMailAttach
        QString textType;
        QString bodyEnd;
        QStringList attached;
    };
    const QList<Case> cases = {
        {"PDF in body is attached",
         ExportOptions::Pdf,
         "In Body",
         "text/plain",
         "Please see the figures.",
         {"report.pdf"}},
        {"PDF attached",
         ExportOptions::Pdf,
         "Attach",
         "text/plain",
         "Please see the figures.",
         {"report.pdf"}},
        {"CSV in body",
         ExportOptions::CharSeparated,
         "In Body",
         "text/plain",
         "Please see the figures.\na,b\n1,2",
         {}},
        {"text in body",
         ExportOptions::Text,
         "In Body",
         "text/plain",
         "Please see the figures.\na,b\n1,2",
         {}},
        {"CSV attached when not in body",
         ExportOptions::CharSeparated,
         "in body",
         "text/plain",
         "Please see the figures.",
         {"report.pdf"}},
        {"HTML in body with its folder attached",
         ExportOptions::Html,
         "In Body",
         "text/html",
         "Please see the figures.\n<html><b>Sales</b>\n</html>",
         {"logo.png", "page2.htm"}},
        {"HTML attached with its whole folder",
         ExportOptions::DHtml,
         "",
         "text/plain",
         "Please see the figures.",
         {"index.htm", "logo.png", "page2.htm"}},
    };
    writeText("Out/report.pdf", "%PDF-1.4 figures\n");
    writeText("Html/index.htm", "<html><b>Sales</b>\r\n</html>\r\n");
    writeText("Html/page2.htm", "<html>2</html>");
    writeText("Html/logo.png", QByteArray("\x89PNG\r\n\x1a\n\0\1", 10));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_token = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
        clsSchedule& s = qxShared::Schedule();
        currentJob(s).setEMailAttach(c.attach);
        currentJob(s).setRptMessage(QStringLiteral("Please see the figures."));
        RunContext run;
        openReport(run, c.formatType);
        const bool html = c.formatType == ExportOptions::Html || c.formatType == ExportOptions::DHtml;
        QString output = html ? pathOf("Html/index.htm") : pathOf("Out/report.pdf");
        if (c.formatType == ExportOptions::CharSeparated || c.formatType == ExportOptions::Text) {
            writeText("Out/report.pdf", "a,b\r\n1,2\r\n");
        } else {
            writeText("Out/report.pdf", "%PDF-1.4 figures\n");
        }
        ASSERT_TRUE(SMTPMail::MailReportOutput(kRecipient, output, subject("Figures"), QString()));
        const ReceivedMail mail = received();
        ASSERT_TRUE(mail.found);
        EXPECT_EQ(mail.subject, subject("Figures"));
        EXPECT_EQ(mail.textType, c.textType);
        EXPECT_EQ(mail.text.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")), c.bodyEnd);
        EXPECT_EQ(mail.attachments.keys(), c.attached);
        if (html && c.attached.contains(QStringLiteral("logo.png"))) {
            EXPECT_EQ(mail.attachments.value(QStringLiteral("logo.png")),
                      QByteArray("\x89PNG\r\n\x1a\n\0\1", 10));
        }
    }
}

TEST_F(MailDispatchTest, ReportOutputAddressesSenderAndExtraAttachments)
{
    writeText("Out/report.pdf", "%PDF-1.4\n");
    writeText("Extra/terms.txt", "terms");
    writeText("team.lst", "bob@example.com\n\"cy@2\"\n");
    clsSchedule& s = qxShared::Schedule();
    s.SaveDomain(2, QStringLiteral("example.org"));
    currentJob(s).setRptFrom(kJobSender);
    currentJob(s).setRptToCC(QStringLiteral("cc@example.com"));
    currentJob(s).setRptToBCC(QStringLiteral("hidden@example.com"));
    s.setSSMTPMessage(QStringLiteral("Standard text"));
    RunContext run;
    openReport(run, ExportOptions::Pdf);

    const QString extras = pathOf("Extra/terms.txt") + u';' + pathOf("Extra/missing.txt");
    ASSERT_TRUE(SMTPMail::MailReportOutput(kRecipient + QStringLiteral(";<team.lst>"),
                                           pathOf("Out/report.pdf"), subject("Out"), extras));
    const ReceivedMail mail = received();
    ASSERT_TRUE(mail.found);
    EXPECT_TRUE(mail.from.contains(kJobSender));
    EXPECT_EQ(mail.to, (QStringList{kRecipient, "bob@example.com", "cy@example.org"}));
    EXPECT_EQ(mail.cc, QStringList{"cc@example.com"});
    EXPECT_TRUE(mail.envelopeRecipients.contains(QStringLiteral("hidden@example.com")));
    EXPECT_EQ(mail.text.trimmed(), QStringLiteral("Standard text"));
    EXPECT_EQ(mail.attachments.keys(), (QStringList{"report.pdf", "terms.txt"}));
    const QString log = QString::fromUtf8(readFile("SMTP.Log"));
    EXPECT_FALSE(log.contains(QStringLiteral("missing.txt")));
    EXPECT_TRUE(
        log.contains(QStringLiteral("Message sent to ann@example.com;bob@example.com;cy@example.org")));
}

TEST_F(MailDispatchTest, ReportOutputWithoutServerOrSenderSendsNothing)
{
    qxShared::Schedule().setSSMTPFrom(QString());
    EXPECT_FALSE(SMTPMail::MailReportOutput(kRecipient, pathOf("x.pdf"), subject("none"), QString()));
    EXPECT_FALSE(m_progress.shown);
    EXPECT_EQ(receivedCount(m_token), 0);
}

TEST_F(MailDispatchTest, NoticesComeFromTheProgramsSender)
{
    currentJob(qxShared::Schedule()).setRptFrom(kJobSender);
    const QString id = qxShared::Schedule().ReportID();
    ASSERT_TRUE(SMTPMail::MailCompletedNotice(kNoticeTo, subject("All done"), id, QStringLiteral("Sales")));
    ReceivedMail mail = received();
    ASSERT_TRUE(mail.found);
    EXPECT_EQ(mail.subject, QStringLiteral("Completed Processing %1: Sales").arg(id));
    EXPECT_TRUE(mail.from.contains(kScheduler));
    EXPECT_EQ(mail.to, QStringList{kNoticeTo});
    EXPECT_EQ(mail.text.trimmed(), subject("All done"));

    m_token = QUuid::createUuid().toString(QUuid::WithoutBraces).toUtf8();
    ASSERT_TRUE(SMTPMail::MailErrorNotice(QStringLiteral("a@example.com;b@example.com"), subject("Broken"),
                                          id, QStringLiteral("Sales: failed")));
    mail = received();
    ASSERT_TRUE(mail.found);
    EXPECT_EQ(mail.subject, QStringLiteral("Error Processing %1: Sales: failed").arg(id));
    EXPECT_EQ(mail.envelopeRecipients, (QStringList{"a@example.com", "b@example.com"}));
}

TEST_F(MailDispatchTest, NoticeWithoutRecipientsDoesNothing)
{
    qxShared::Schedule().setSMTPDelay(30);
    QElapsedTimer timer;
    timer.start();
    EXPECT_FALSE(SMTPMail::MailCompletedNotice(QString(), QStringLiteral("body"), QStringLiteral("1"),
                                               QStringLiteral("x")));
    EXPECT_LT(timer.elapsed(), 30000) << "no pause";
    EXPECT_FALSE(QFile::exists(pathOf("SMTP.Log")));
    EXPECT_FALSE(savedSmtpLog().contains(QStringLiteral("Now waiting")));
}

TEST_F(MailDispatchTest, NoDataRules)
{
    struct Case
    {
        const char* name;
        QString rule;
        QString to; // empty: nothing is sent
        QString body;
        QString record;
    };
    clsSchedule& s = qxShared::Schedule();
    const QString id = s.ReportID();
    // The no-data subject is fixed: the messages are told apart by the job's name and file.
    const QString name = QStringLiteral("Sales ") + QString::fromLatin1(m_token);
    s.setName(name);
    s.setFile(pathOf(name + QStringLiteral(".rpt")));
    const QList<Case> cases = {
        {"administrator, in any letter case", "Notify Administrator", kScheduler,
         "No data found when processing the report:" + name + "  (ID=" + id + ")",
         "No Data found when processing the Report.  Sending message to administrator=" + kScheduler},
        {"recipients", "notify recipient", kRecipient,
         "No data found when processing report:" + pathOf(name + ".rpt") + "  (ID=" + id + ")",
         "No Data in Report.  Sending message to recipients=" + kRecipient},
        {"nothing sent", "No report is sent", "", "", "No Data in Report.  No ouput generated and processed"},
        {"any other rule", "Send Empty Report", "", "",
         "No Data in Report.  Invalid option selected=Send Empty Report"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pathOf("QuilvexLog.XML"));
        s.setNoRecords(c.rule);
        const int before = receivedCount("No Data when processing report");
        SMTPMail::HandleNoDataReport();
        EXPECT_FALSE(m_progress.shown);
        EXPECT_EQ(runLogTexts(), QStringList{id + u'|' + c.record});
        if (c.to.isEmpty()) {
            EXPECT_EQ(receivedCount("No Data when processing report"), before);
            continue;
        }
        const ReceivedMail mail = receivedMail(c.body.toUtf8());
        ASSERT_TRUE(mail.found);
        EXPECT_EQ(mail.subject, QStringLiteral("No Data when processing report"));
        EXPECT_EQ(mail.to, QStringList{c.to});
        EXPECT_EQ(mail.text.trimmed(), c.body);
    }
}

TEST_F(MailDispatchTest, RefusedMessageIsRecordedAsAnErrorSendingEmail)
{
    writeText("Out/report.pdf", "%PDF-1.4\n");
    RunContext run;
    openReport(run, ExportOptions::Pdf);
    EXPECT_FALSE(SMTPMail::MailReportOutput(testEnv("QX_SMTP_REJECT"), pathOf("Out/report.pdf"),
                                            subject("Refused"), QString()));
    const QStringList records = runLogTexts();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].startsWith(qxShared::Schedule().ReportID() +
                                      QStringLiteral("|Sales: Error Sending Email (")))
        << records[0].toStdString();
    EXPECT_TRUE(records[0].endsWith(u')'));
    const QString log = QString::fromUtf8(readFile("SMTP.Log"));
    EXPECT_TRUE(log.contains(QStringLiteral("Send failed to ") + testEnv("QX_SMTP_REJECT") +
                             QStringLiteral("  Failure=")));
}

TEST_F(MailDispatchTest, AnInvalidAddressFailsBeforeTheWire)
{
    EXPECT_FALSE(SMTPMail::MailCompletedNotice(QStringLiteral("not-an-address"), QStringLiteral("b"),
                                               QStringLiteral("1"), QStringLiteral("Sales")));
    const QStringList records = runLogTexts();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(records[0].contains(
        QStringLiteral("Error Sending Email (Missing or Invalid Recipient E-mail Address")));
}

TEST_F(MailDispatchTest, PauseFollowsEachMessage)
{
    qxShared::Schedule().setSMTPDelay(1);
    QElapsedTimer timer;
    timer.start();
    ASSERT_TRUE(SMTPMail::MailCompletedNotice(kNoticeTo, subject("Paused"), QStringLiteral("1"),
                                              QStringLiteral("Sales")));
    EXPECT_GE(timer.elapsed(), 1000);
    EXPECT_TRUE(QString::fromUtf8(readFile("SMTP.Log"))
                    .contains(QStringLiteral(
                        "Now waiting for 1 seconds before processing any more mail messages\r\n")));
}

TEST_F(MailDispatchTest, MailJobFileIsDeliveredWithItsAttachments)
{
    writeText("Files/a.csv", "x,y\r\n1,2\r\n");
    writeText("Files/b.txt", "notes");
    const QByteArray job = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<QuilvexMAILDoc>\r\n<Server>" +
                           testEnv("QX_SMTP_HOST").toUtf8() +
                           "</Server>\r\n<From>app@example.com</From>\r\n"
                           "<To>ann@example.com;bob@example.com</To>\r\n<Subject>Job " +
                           m_token + "</Subject>\r\n<Body>Hello\r\nthere\r\n</Body>\r\n<Attach>" +
                           pathOf("Files/a.csv").toUtf8() + "</Attach>\r\n<Attach>" +
                           pathOf("Files/b.txt").toUtf8() + "</Attach>\r\n</QuilvexMAILDoc>\r\n";
    writeText("Mail/job.xml", job);
    clsSMTP reader;
    reader.Read(pathOf("Mail/job.xml"), job);
    ASSERT_EQ(reader.DocType(), QStringLiteral("QuilvexMAILDoc"));

    // What the Mail inbox does with a mail job, on the test server's port.
    clsSendMail client;
    client.setSMTPHostValidation(clsSendMail::HostValidation::None);
    client.setEmailAddressValidation(clsSendMail::AddressValidation::Checked);
    client.setDelimiter(QStringLiteral(";"));
    client.setSMTPHost(reader.Server());
    client.setSMTPPort(testEnv("QX_SMTP_PORT").toInt());
    client.setFrom(reader.MsgFrom());
    client.setSubject(reader.MsgSubject());
    client.setMessage(reader.MsgBody());
    client.setAttachment(reader.MsgImage().split(QStringLiteral("\r\n"), Qt::SkipEmptyParts).join(u';'));
    client.setRecipient(reader.MsgTo());
    client.Send();

    const ReceivedMail mail = received();
    ASSERT_TRUE(mail.found);
    EXPECT_EQ(mail.to, (QStringList{"ann@example.com", "bob@example.com"}));
    EXPECT_EQ(mail.text.trimmed().replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
              QStringLiteral("Hello\nthere"));
    EXPECT_EQ(mail.attachments.value(QStringLiteral("a.csv")), QByteArray("x,y\r\n1,2\r\n"));
    EXPECT_EQ(mail.attachments.value(QStringLiteral("b.txt")), QByteArray("notes"));
}

TEST_F(MailDispatchTest, AMessageStartedWhileAnotherIsOnTheWireIsNotSent)
{
    bool sent = true;
    {
        MailGate::Hold onTheWire;
        sent = SMTPMail::MailCompletedNotice(kNoticeTo, subject("Nested"), QStringLiteral("1"),
                                             QStringLiteral("Sales"));
    }
    EXPECT_FALSE(sent);
    EXPECT_EQ(receivedCount(m_token), 0);
    const QStringList records = runLogTexts();
    ASSERT_EQ(records.size(), 1);
    EXPECT_TRUE(
        records[0].endsWith(QStringLiteral("Sales: Error Sending Email (another message is being sent)")));
}
