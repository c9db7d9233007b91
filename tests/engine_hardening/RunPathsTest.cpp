/*
 * Checks that file names in jobs are resolved through the program folder however they are spelt.
 * Relative or absolute, with "\" or "/", and in any letter case, each spelling must reach the same
 * file. The fixture copies the sample Reports and Data folders, makes the output folders and fixes
 * the clock. Each test then drives one engine entry point directly and inspects the files and
 * run-log records left behind.
 */
#include "ScheduledJobs.h"
#include "HardeningSupport.h"

#include "engine/MultiRun.h"
#include "engine/PathMacros.h"
#include "engine/ReportJob.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Jobs name their files as users write them: relative to the program folder, with "\" or "/",
// in any letter case. Every run path finds them through the one program-folder lookup.
class RunPathsTest : public HardeningTest
{
protected:
    void SetUp() override
    {
        HardeningTest::SetUp();
        copySample(QStringLiteral("Reports"));
        copySample(QStringLiteral("Data"));
        // Web already exists from the base SetUp; mkpath succeeds on an existing folder, so
        // listing it again is harmless.
        for (const char* name : {"Output", "Multirun", "Web", "SMTP"})
            QDir(folder()).mkpath(QString::fromLatin1(name));
        // The fixed time drives the date codes. On 14 Dec 2026, "%z" must yield the folder 2026
        // and "%y" the folder 20261214 in the cases below.
        setNow(2026, 12, 14, 9, 0);
    }

    // Only the top-level folder names are listed. The tests use them to catch a second folder that
    // differs from an existing one only in case.
    QStringList outputFolders() const { return QDir(folder()).entryList(QDir::Dirs | QDir::NoDotAndDotDot); }
};

TEST_F(RunPathsTest, OutputFoldersAreMadeInTheProgramFolderAlongTheirOwnSpelling)
{
    struct Case
    {
        const char* name;
        QString path;
        QString folderMade; // relative to the program folder
    };
    const Case cases[] = {
        {"relative with a code", QStringLiteral("Exports/%z/status.csv"), QStringLiteral("Exports/2026")},
        {"relative with backslashes", QStringLiteral("Exports\\Daily\\%y\\s.csv"),
         QStringLiteral("Exports/Daily/20261214")},
        {"an existing folder in another case", QStringLiteral("output\\Sub\\x.csv"),
         QStringLiteral("Output/Sub")},
        {"absolute", pathOf(QStringLiteral("Abs/One/x.csv")), QStringLiteral("Abs/One")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The call's return value is ignored; the test checks only that it throws nothing and that
        // the folder was created on disk.
        EXPECT_NO_THROW(basQuilvex7::ExpandPathMacros(c.path));
        EXPECT_TRUE(QFileInfo(pathOf(c.folderMade)).isDir());
    }
    // No second "output" beside "Output".
    EXPECT_FALSE(outputFolders().contains(QStringLiteral("output")));
    EXPECT_FALSE(outputFolders().contains(QStringLiteral("exports")));
}

// A multi-run job whose report file and definition are spelt in another way still runs: its
// line is exported, the run is recorded and LastRun is set.
TEST_F(RunPathsTest, MultiRunJobsFindTheirFilesInEverySpelling)
{
    // The C escapes leave doubled backslashes in the written definition line, which must still
    // resolve to Exports/Regions/north.csv.
    writeText(QStringLiteral("Reports/Regions-mr.txt"),
              "\"{?Region}\",\"North\",\"D\",\"CSV File\",\"Exports\\\\Regions\\\\north.csv\",\"\"\r\n");
    struct Case
    {
        const char* name;
        QString file;
        QString prompt;
    };
    const Case cases[] = {
        {"exact", QStringLiteral("Reports/OrdersByRegion.rpt"), QStringLiteral("Reports/Regions-mr.txt")},
        {"backslashes", QStringLiteral("Reports\\OrdersByRegion.rpt"),
         QStringLiteral("Reports\\Regions-mr.txt")},
        {"other case", QStringLiteral("reports/ordersbyregion.RPT"),
         QStringLiteral("REPORTS/regions-MR.txt")},
        {"absolute", pathOf(QStringLiteral("Reports/OrdersByRegion.rpt")),
         pathOf(QStringLiteral("Reports/Regions-mr.txt"))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The log and the Exports folder are removed for every case, so the last record and the
        // CSV checked below come only from this case.
        QFile::remove(pathOf(QStringLiteral("QuilvexLog.XML")));
        QDir(pathOf(QStringLiteral("Exports"))).removeRecursively();
        clsSchedule& s = qxShared::Schedule();
        emptySchedule(s);
        s.AddNew();
        s.setName(QStringLiteral("Regions"));
        s.setFile(c.file);
        currentJob(s).setDest(QStringLiteral("M"));
        currentJob(s).setPrompt(c.prompt);
        // ProcessMultiRun is called directly, not through the timer, so the current job and its
        // name are set here as a timed run would set them.
        s.setCurrentlyProcessing(s.ReportID());
        s.setCurrentlyProcessingName(QStringLiteral("Regions"));
        basQuilvex7::ProcessMultiRun(currentJob(s).Prompt());
        const QStringList texts = runLogTexts();
        ASSERT_FALSE(texts.isEmpty()) << "no record at all";
        // The expected text has two spaces before "0 errors", and it must match exactly.
        EXPECT_TRUE(texts.last().contains(QStringLiteral("MultiRun Completed (1 reports and  0 errors)")))
            << texts.join(u'\n').toStdString();
        EXPECT_FALSE(s.LastRun().isEmpty());
        EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Exports/Regions/north.csv"))).isFile());
    }
}

// The report file refreshed through Temp.ctl when the job's location names its own report file,
// in another spelling.
TEST_F(RunPathsTest, TheReportFileIsRefreshedWhateverItsSpelling)
{
    const QByteArray original = readFile(QStringLiteral("Reports/OrdersByStatus.rpt"));
    clsSchedule& s = qxShared::Schedule();
    s.AddNew();
    s.setName(QStringLiteral("Status"));
    s.setFile(QStringLiteral("Reports/OrdersByStatus.rpt"));
    currentJob(s).setDest(QStringLiteral("D"));
    // The location is the job's own report file, written with lower case and backslashes.
    currentJob(s).setLocation(QStringLiteral("reports\\ORDERSBYSTATUS.rpt"));
    currentJob(s).setOutputFormat(QStringLiteral("Crystal Report"));
    s.setCurrentlyProcessing(s.ReportID());
    s.setCurrentlyProcessingName(QStringLiteral("Status"));
    basQuilvex7::RunReportJob();
    const QStringList texts = runLogTexts();
    for (const QString& text : texts)
        EXPECT_FALSE(text.contains(QStringLiteral("ERROR"))) << text.toStdString();
    EXPECT_TRUE(QFileInfo(pathOf(QStringLiteral("Reports/OrdersByStatus.rpt"))).isFile());
    // Had the location been taken literally, a lower-case "reports" folder would have been made
    // beside Reports.
    EXPECT_FALSE(QFileInfo::exists(pathOf(QStringLiteral("reports"))));
    // The refreshed report file is the one the run exported.
    EXPECT_EQ(readFile(QStringLiteral("Reports/OrdersByStatus.rpt")),
              readFile(QStringLiteral("Output/Temp.ctl")));
    Q_UNUSED(original);
}

} // namespace
