// Saves onto a full disk: every writer reports the failure, the file it would have replaced
// stays as it was and nothing short takes its place.
#include "FullDisk.h"
#include "HardeningSupport.h"

#include "core/QxError.h"
#include "platform/SettingsStore.h"
#include "platform/report/ExportOptions.h"
#include "platform/report/PdfExport.h"
#include "platform/report/ReportDefinition.h"
#include "platform/report/ReportExport.h"
#include "platform/report/ReportFile.h"
#include "platform/report/RtfExport.h"
#include "platform/report/XlsExport.h"
#include "store/LogCsv.h"
#include "store/SharedStores.h"
#include "store/SmtpLog.h"
#include "store/StatusPages.h"
#include "store/TextFile.h"
#include "store/XMLCode.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <functional>
#include <memory>

namespace {

// Builds a one-column table of three rows whose cells carry the mark, so "old" gives old0, old1
// and old2, and every saved file holds text that tells one save from another.
ReportTable tableWith(const QString& mark)
{
    ReportTable table;
    table.title = QStringLiteral("Sales");
    table.columns = {{QStringLiteral("Name"), QStringLiteral("Name")}};
    for (int i = 0; i < 3; ++i)
        table.rows.append(QVariantList{mark + QString::number(i)});
    return table;
}

// A failure as text: empty when the writer said it wrote.
QString failureOf(const std::function<void()>& write)
{
    // Only a QxError becomes failure text; any other exception leaves this function and fails the
    // test.
    try {
        write();
    } catch (const QxError& error) {
        return error.description();
    }
    return QString();
}

// A writer that returns false with an empty error still yields the text "failed", so a failed save
// never reads as a success.
QString unlessWritten(bool written, const QString& error)
{
    return written ? QString() : (error.isEmpty() ? QStringLiteral("failed") : error);
}

// One writer: saves something holding the mark to the file (relative to the program folder)
// and returns the failure it reports, empty when it says it wrote.
struct Writer
{
    // Shown through SCOPED_TRACE, so a failing check names the writer.
    const char* name;
    // Relative to the program folder; the test reads it back with readFile and compares it with
    // the listing from files().
    const char* file;
    std::function<QString(const QString& path, const QString& mark)> save;
};

// Sends the shared table to a disk file, with formatType choosing which exporter writes it.
QString exportTo(const QString& path, const QString& mark, int formatType)
{
    ExportOptions options;
    options.formatType = formatType;
    options.destinationType = ExportOptions::DiskFile;
    options.diskFileName = path;
    return failureOf([&] { ReportExport::write(tableWith(mark), options); });
}

// Some writers ignore the path and write to their own fixed place; for those, file names the place
// they write, so the test still reads back the right file.
const Writer kWriters[] = {
    {"text file", "list.lst",
     [](const QString& path, const QString& mark) {
         QString error;
         return unlessWritten(
             TextFile::write(path, (mark + QStringLiteral("@example.com\r\n")).toUtf8(), &error), error);
     }},
    {"whole export file (HTML)", "out.htm",
     [](const QString& path, const QString& mark) { return exportTo(path, mark, ExportOptions::Html); }},
    {"export file of rows (CSV)", "out.csv",
     [](const QString& path, const QString& mark) {
         return exportTo(path, mark, ExportOptions::CharSeparated);
     }},
    {"RTF export", "out.rtf",
     [](const QString& path, const QString& mark) { return exportTo(path, mark, ExportOptions::RichText); }},
    {"Excel export", "out.xls",
     [](const QString& path, const QString& mark) { return exportTo(path, mark, ExportOptions::Excel80); }},
    {"Excel export with its scratch files on the same disk", "scratch.xls",
     [](const QString& path, const QString& mark) {
         // TMPDIR points at the full disk's folder while the export runs, so its scratch files
         // also meet the full disk. It is set back to the saved value afterwards; a QxError is
         // caught inside exportTo, so the reset still runs.
         const QByteArray temp = qgetenv("TMPDIR");
         qputenv("TMPDIR", QFile::encodeName(QFileInfo(path).path()));
         const QString failure = exportTo(path, mark, ExportOptions::Excel80);
         qputenv("TMPDIR", temp);
         return failure;
     }},
    {"PDF export", "out.pdf",
     [](const QString& path, const QString& mark) {
         QString error;
         return unlessWritten(PdfExport::write(tableWith(mark), path, &error), error);
     }},
    {"PDF export of rows", "rows.pdf",
     [](const QString& path, const QString& mark) {
         return failureOf([&] {
             const ReportTable table = tableWith(mark);
             std::unique_ptr<ReportExport::RowStream> stream = PdfExport::open(path);
             // The stream is driven in the order begin, write, finish, with every row written in
             // one batch.
             stream->begin(table);
             stream->write(table, table.rows);
             stream->finish(table);
         });
     }},
    {"report file", "saved.rpt",
     [](const QString& path, const QString& mark) {
         ReportDefinition definition;
         definition.title = mark;
         QString error;
         return unlessWritten(ReportFile::write(definition, path, &error), error);
     }},
    {"data file writer", "data.xml",
     [](const QString& path, const QString& mark) {
         XMLCode::Writer writer;
         const QString opened = writer.open(path, QStringLiteral("Data"));
         if (!opened.isEmpty())
             return opened;
         writer.writeElement(QStringLiteral("Mark"), mark);
         const QString closed = writer.close();
         // close() returns a message rather than a flag; only that exact text counts as written,
         // and any other text is passed on as the failure.
         return closed == QLatin1String("XML File closed") ? QString() : closed;
     }},
    {"schedule", "Quilvex.XML",
     [](const QString&, const QString& mark) {
         return failureOf([&] {
             // This goes through the shared schedule that SetUp added an entry to, not through the
             // path.
             qxShared::Schedule().setName(mark);
             qxShared::SaveSchedule();
         });
     }},
    {"run log as CSV", "QuilvexLog.csv",
     [](const QString& path, const QString& mark) {
         clsLog log;
         log.AddNew();
         log.setReportID(QStringLiteral("1"));
         log.setLogText(mark);
         QString error;
         return unlessWritten(LogCsv::write(log, path, &error), error);
     }},
    {"status page", "Web/livestat.htm",
     [](const QString&, const QString& mark) {
         QString error;
         return unlessWritten(CommonFile::WriteStatusPage(QStringLiteral("livestat.htm"), {mark}, &error),
                              error);
     }},
    {"SMTP log", "SMTP.Log",
     [](const QString&, const QString& mark) {
         // The log is started with the mark first, so only the save is checked for failure.
         qxShared::StartSmtpLog(mark);
         return failureOf([] { qxShared::SaveSmtpLog(); });
     }},
    {"settings file", "config/Dornwick Technologies/QuilvexMANAGER.ini",
     [](const QString&, const QString& mark) {
         // The settings file lands under config/ because SetUp points XDG_CONFIG_HOME there.
         return failureOf([&] {
             SettingsStore::set(QStringLiteral("QuilvexMANAGER"), QStringLiteral("System"),
                                QStringLiteral("Mark"), mark);
         });
     }},
};

class FullDiskTest : public HardeningTest
{
protected:
    void SetUp() override
    {
        HardeningTest::SetUp();
        // FullDisk is mounted over folder() before the folders and settings below are made.
        m_disk = std::make_unique<FullDisk>(folder());
        // The mount hides what the set-up made there.
        QDir(folder()).mkdir(QStringLiteral("Web"));
        // Points the settings store at a folder on the test disk, under the program folder.
        qputenv("XDG_CONFIG_HOME", pathOf(QStringLiteral("config")).toUtf8());
        // Adds an entry to the shared schedule before any test saves it.
        qxShared::Schedule().AddNew();
    }
    void TearDown() override
    {
        // The disk is released first, before the base class does its own tear-down.
        m_disk.reset();
        HardeningTest::TearDown();
    }

    // Every file of the program folder and below, but the disk's filler.
    QStringList files() const
    {
        QStringList names;
        QDir dir(folder());
        // Hidden files are included so that dot-named temporary files left by a writer still show
        // up.
        for (const QFileInfo& info : dir.entryInfoList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot))
            names << info.fileName();
        // Only one folder level is searched, which is deep enough for Web/ and config/.
        for (const QString& sub : dir.entryList(QDir::Dirs | QDir::NoDotAndDotDot))
            for (const QString& name : QDir(pathOf(sub)).entryList(QDir::Files | QDir::Hidden, QDir::Name))
                names << sub + u'/' + name;
        names.removeAll(QStringLiteral(".filler"));
        names.sort();
        return names;
    }

    std::unique_ptr<FullDisk> m_disk;
};

// An HTML export in separated pages, two rows a page, each row's text `size` characters long.
QString exportPages(const QString& path, int pages, const QString& mark, int size)
{
    ReportTable table = tableWith(mark);
    // With two rows a page, 2 * pages rows give exactly pages pages; for example, 6 pages means 12
    // rows.
    table.rowsPerPage = 2;
    table.rows.clear();
    for (int i = 0; i < 2 * pages; ++i)
        table.rows.append(QVariantList{mark + QString(size, u'x') + QString::number(i)});
    ExportOptions options;
    options.formatType = ExportOptions::Html;
    options.htmlEnableSeparatedPages = true;
    options.htmlHasPageNavigator = true;
    options.diskFileName = path;
    return failureOf([&] { ReportExport::write(table, options); });
}

// The pages of one export are one set: a run that meets a full disk on a later page leaves every
// page of the old set as it was, and a run with fewer pages leaves none of the old set's others.
TEST_F(FullDiskTest, PagesOfAnExportAreOneSet)
{
    ASSERT_TRUE(m_disk->mounted());
    // Taken as the disk's block size for sizing the free room below.
    constexpr int kBlock = 4096;
    const QString path = pathOf(QStringLiteral("pages.htm"));
    // Six pages of short rows make pages.htm plus pages-2.htm through pages-6.htm, each small.
    ASSERT_EQ(exportPages(path, 6, QStringLiteral("old"), 10), QString());
    QStringList pages = {QStringLiteral("pages.htm")};
    for (int n = 2; n <= 6; ++n)
        pages << QStringLiteral("pages-%1.htm").arg(n);
    pages.sort();
    ASSERT_EQ(files(), pages);
    QList<QByteArray> before;
    for (const QString& page : pages)
        before << readFile(page);

    // Room for a few blocks: each new page takes two, where its old page took one.
    QFile room(pathOf(QStringLiteral("room")));
    ASSERT_TRUE(room.open(QIODevice::WriteOnly));
    ASSERT_EQ(room.write(QByteArray(4 * kBlock, 'r')), 4 * kBlock);
    room.close();
    m_disk->fill();
    ASSERT_TRUE(room.remove());
    const QString failure = exportPages(path, 6, QStringLiteral("new"), 2200);
    // The failure must carry the system's no-space message, not a generic one.
    EXPECT_TRUE(failure.contains(QStringLiteral("No space left on device"))) << failure.toStdString();
    EXPECT_EQ(files(), pages) << "no temporary file is left behind";
    for (int i = 0; i < pages.size(); ++i)
        EXPECT_EQ(readFile(pages.at(i)), before.at(i)) << qPrintable(pages.at(i));

    m_disk->unfill();
    // A two-page run must remove pages-3.htm through pages-6.htm from the old set.
    ASSERT_EQ(exportPages(path, 2, QStringLiteral("newer"), 10), QString());
    EXPECT_EQ(files(), QStringList({QStringLiteral("pages-2.htm"), QStringLiteral("pages.htm")}));
    // "newer" followed by x's shows that the page holds the newest rows.
    EXPECT_TRUE(readFile(QStringLiteral("pages-2.htm")).contains("newerx"));
    // The navigator counts only the two pages of the new set.
    EXPECT_TRUE(readFile(QStringLiteral("pages.htm")).contains("Page 1 of 2"));
}

TEST_F(FullDiskTest, EveryWriterReportsAFullDiskAndKeepsTheOldFile)
{
    ASSERT_TRUE(m_disk->mounted());
    // Each writer saves three times: "old" as the baseline, "new" onto the full disk, and "newer"
    // once there is room again.
    for (const Writer& writer : kWriters) {
        SCOPED_TRACE(writer.name);
        const QString name = QLatin1String(writer.file);
        const QString path = pathOf(name);
        ASSERT_EQ(writer.save(path, QStringLiteral("old")), QString());
        const QByteArray before = readFile(name);
        // The baseline must not be empty, so a kept file can be told apart from one that was
        // truncated to nothing.
        ASSERT_FALSE(before.isEmpty());
        const QStringList filesBefore = files();

        m_disk->fill();
        const QString failure = writer.save(path, QStringLiteral("new"));
        EXPECT_FALSE(failure.isEmpty()) << "a short file was reported as written";
        // Either the system's no-space message or a short-write report is accepted.
        EXPECT_TRUE(failure.contains(QStringLiteral("No space left on device")) ||
                    failure.contains(QStringLiteral("written short")))
            << failure.toStdString();
        EXPECT_EQ(readFile(name), before) << "the old file is kept whole";
        // Comparing the whole listing catches stray temporary or partial files next to the target.
        EXPECT_EQ(files(), filesBefore) << "no temporary file is left behind";

        // With room again the same save goes through.
        m_disk->unfill();
        EXPECT_EQ(writer.save(path, QStringLiteral("newer")), QString());
        // Shows that the "newer" save really replaced the file, not just reported success.
        EXPECT_NE(readFile(name), before);
    }
}

} // namespace
