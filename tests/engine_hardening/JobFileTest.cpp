#include "ScheduledJobs.h"
#include "HardeningSupport.h"
#include "Unprivileged.h"

#include "engine/JobDispatch.h"
#include "engine/MultiRun.h"
#include "platform/report/Report.h"
#include "platform/report/ReportApplication.h"
#include "platform/report/ReportError.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>

#include <sys/stat.h>
#include <unistd.h>

namespace {

// What a job runs, and the files it reads to know what it runs, are held to the data-file rule:
// another user (nobody) who could have written or replaced one makes the program load or start
// nothing of it. The program here is root; the library nobody names leaves a mark when loaded.
class JobFileTest : public HardeningTest
{
protected:
    void SetUp() override
    {
        HardeningTest::SetUp();
        copySample(QStringLiteral("Reports"));
        copySample(QStringLiteral("Data"));
        for (const char* name : {"Output", "Multirun", "SMTP"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        setNow(2026, 12, 14, 9, 0);
        m_mark = pathOf(QStringLiteral("mark"));
        qputenv("QX_MARK_FILE", QFile::encodeName(m_mark));
        // A folder every user may write, as a shared report folder is; sticky, as /tmp, so that
        // what is in it is refused for its owner, not for the folder.
        ASSERT_EQ(::chmod(QFile::encodeName(folder()).constData(), 0755), 0);
        QDir(folder()).mkdir(QStringLiteral("shared"));
        ASSERT_EQ(::chmod(QFile::encodeName(pathOf(QStringLiteral("shared"))).constData(), 01777), 0);
    }
    void TearDown() override
    {
        qunsetenv("QX_MARK_FILE");
        HardeningTest::TearDown();
    }

    // A report whose connection names a library of nobody's as its driver (a copy of its own
    // each time: a library loaded once does not run its constructor again).
    QByteArray reportNaming(int copy)
    {
        const QString library = pathOf(QStringLiteral("shared/driver%1.so").arg(copy));
        EXPECT_TRUE(runAsOtherUser({QStringLiteral("cp"), QStringLiteral(QX_MARK_LIBRARY), library}));
        QByteArray report = readFile(QStringLiteral("Reports/OrdersByStatus.rpt"));
        report.replace("Driver=SQLite3", "Driver=" + QFile::encodeName(library));
        return report;
    }

    // Jobs of the schedule: the job running file (as the job, a multi-run job, or a member of a
    // collection), run as the timer runs it.
    void runAs(const QString& kind, const QString& file)
    {
        clsSchedule& s = qxShared::Schedule();
        emptySchedule(s);
        QFile::remove(pathOf(QStringLiteral("QuilvexLog.XML")));
        s.AddNew();
        const QString job = s.ReportID();
        s.setName(QStringLiteral("Orders"));
        s.setFile(file);
        currentJob(s).setDest(QStringLiteral("D"));
        currentJob(s).setOutputFormat(QStringLiteral("CSV File"));
        currentJob(s).setLocation(QStringLiteral("Output/orders.csv"));
        if (kind == u"multi-run") {
            writeText(QStringLiteral("Reports/Orders-mr.txt"),
                      "\"{?Status}\",\"Open\",\"D\",\"CSV File\",\"Output\\\\open.csv\",\"\"\r\n");
            currentJob(s).setDest(QStringLiteral("M"));
            currentJob(s).setPrompt(QStringLiteral("Reports/Orders-mr.txt"));
        }
        QString run = job;
        if (kind == u"collection member") {
            s.AddNew();
            run = s.ReportID();
            s.setName(QStringLiteral("Set"));
            s.setFile(QStringLiteral("COLLECTION"));
            s.NewCollectionItem();
            s.setCollectionID(run);
            s.setCollectionItem(job);
        }
        basQuilvex7::RunScheduleItem(run);
    }

    QString m_mark;
};

TEST_F(JobFileTest, AReportAnotherUserCouldChangeLoadsNothingOfIt)
{
    struct Case
    {
        const char* name;
        QString file;           // the report, written by the program unless nobody's
        bool nobodys;           // written by nobody
        mode_t mode;            // the report's mode
        const char* folderMode; // the mode of its folder, when one is made for it
        QString refusal;        // what the record says
    };
    const Case cases[] = {
        {"nobody's report among the program's", QStringLiteral("Reports/Evil.rpt"), true, 0644, nullptr,
         pathOf(QStringLiteral("Reports/Evil.rpt")) + QStringLiteral(" belongs to another user (nobody)")},
        {"nobody's report in a shared folder", pathOf(QStringLiteral("shared/Evil.rpt")), true, 0644, nullptr,
         QStringLiteral(" belongs to another user (nobody)")},
        {"the program's report others may write", QStringLiteral("Reports/Open.rpt"), false, 0666, nullptr,
         QStringLiteral("is writable by group or others (mode 0666): the program does not use it. Mend it "
                        "with: chmod go-w ") +
             pathOf(QStringLiteral("Reports/Open.rpt"))},
        {"the program's report in a folder others may write", QStringLiteral("Open/Sales.rpt"), false, 0600,
         "0777",
         pathOf(QStringLiteral("Open")) +
             QStringLiteral(" is writable by group or others and not sticky (mode "
                            "0777): the program uses nothing in it or below it. "
                            "Mend it with: chmod go-w ") +
             pathOf(QStringLiteral("Open"))},
    };
    int copy = 0;
    for (const Case& c : cases) {
        for (const char* kind : {"report job", "multi-run", "collection member"}) {
            SCOPED_TRACE(std::string(c.name) + ", " + kind);
            const QString path = QDir::isRelativePath(c.file) ? pathOf(c.file) : c.file;
            QDir().mkpath(QFileInfo(path).path());
            if (c.folderMode) {
                ASSERT_EQ(::chmod(QFile::encodeName(QFileInfo(path).path()).constData(),
                                  mode_t(QByteArray(c.folderMode).toUInt(nullptr, 8))),
                          0);
            }
            const QByteArray report = reportNaming(++copy);
            QFile::remove(path);
            if (c.nobodys) {
                writeText(QStringLiteral("shared/made.rpt"), report);
                ASSERT_EQ(
                    ::chmod(QFile::encodeName(pathOf(QStringLiteral("shared/made.rpt"))).constData(), 0644),
                    0);
                ASSERT_TRUE(runAsOtherUser({QStringLiteral("cp"), pathOf(QStringLiteral("shared/made.rpt")),
                                            pathOf(QStringLiteral("shared/own.rpt"))}));
                // nobody's file, put in place as root would put a file it was given.
                ASSERT_TRUE(QFile::rename(pathOf(QStringLiteral("shared/own.rpt")), path));
            } else {
                QFile file(path);
                ASSERT_TRUE(file.open(QIODevice::WriteOnly));
                file.write(report);
            }
            ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), c.mode), 0);
            QFile::remove(m_mark);

            runAs(QLatin1String(kind), c.file);
            EXPECT_FALSE(QFileInfo::exists(m_mark)) << "the library was loaded";
            const QString texts = runLogTexts().join(u'\n');
            EXPECT_TRUE(texts.contains(c.refusal)) << texts.toStdString();
            EXPECT_TRUE(texts.contains(QStringLiteral("ERROR"))) << texts.toStdString();
        }
    }

    // The same report, the program's own and private: the driver it names is loaded.
    const QByteArray report = reportNaming(++copy);
    writeText(QStringLiteral("Reports/Own.rpt"), report);
    QFile::remove(m_mark);
    runAs(QStringLiteral("report job"), QStringLiteral("Reports/Own.rpt"));
    EXPECT_TRUE(QFileInfo::exists(m_mark)) << "the test shows nothing: its library was not loaded";
}

// A program job whose file nobody wrote is not started, as the job or as a collection's member.
TEST_F(JobFileTest, AProgramAnotherUserWroteIsNotStarted)
{
    const QString script = pathOf(QStringLiteral("shared/job.sh"));
    ASSERT_TRUE(
        runAsOtherUser({QStringLiteral("sh"), QStringLiteral("-c"),
                        QStringLiteral("printf '#!/bin/sh\\ntouch \"%1\"\\n' > '%2' && chmod 755 '%2'")
                            .arg(m_mark, script)}));
    for (const char* kind : {"report job", "collection member"}) {
        SCOPED_TRACE(kind);
        runAs(QLatin1String(kind), script);
        const QString texts = runLogTexts().join(u'\n');
        EXPECT_TRUE(texts.contains(script + QStringLiteral(" belongs to another user (nobody)")))
            << texts.toStdString();
        EXPECT_FALSE(texts.contains(QStringLiteral("Successful Execute of Application")))
            << texts.toStdString();
    }
    EXPECT_FALSE(QFileInfo::exists(m_mark));
}

// A report that is there but cannot be opened says why, never "File not found"; one that is not
// there is.
TEST_F(JobFileTest, AReportThatCannotBeOpenedSaysWhy)
{
    struct Case
    {
        const char* name;
        QString path;
        QString said;
    };
    const Case cases[] = {
        {"a part of the path is a file", pathOf(QStringLiteral("Reports/OrdersByStatus.rpt/x.rpt")),
         QStringLiteral("Not a directory")},
        {"a folder in place of the file", pathOf(QStringLiteral("Reports")),
         QStringLiteral("Is a directory")},
        {"not there", pathOf(QStringLiteral("Reports/Gone.rpt")), QStringLiteral("File not found: ")},
        {"its folder not there", pathOf(QStringLiteral("Gone/x.rpt")), QStringLiteral("File not found: ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (const bool chosen : {false, true}) {
            ReportApplication application;
            try {
                if (chosen)
                    application.openChosenReport(c.path);
                else
                    application.openReport(c.path);
                ADD_FAILURE() << "opened";
            } catch (const ReportError& error) {
                EXPECT_TRUE(error.description().contains(c.said)) << error.description().toStdString();
                EXPECT_EQ(error.description().contains(QStringLiteral("File not found")),
                          c.said.startsWith(QStringLiteral("File not found")))
                    << error.description().toStdString();
            }
        }
    }
}

} // namespace
