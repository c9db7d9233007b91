/*
 * Tests clsLog, the run log. Records are added with AddNew and setters on the current record; Save
 * applies the retention and full-log rules, writes the XML file, then writes the Web/logstat.htm
 * status page. Load, LoadHeader and Reload read the file back. Several tests run two routes byte
 * for byte, Clear plus Load against Reload or LoadHeader, so a route that skips reading records
 * must still write the same files and pages. The fixture fixes the clock, which fixes the times
 * stamped on notes, the delete-date rules and the page's day ranges.
 */
#include "store/clsLog.h"

#include "core/QxError.h"
#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"

#include "StoreLogsSupport.h"
#include "Unprivileged.h"

#include <QDir>
#include <QFile>

namespace {

// A zero finish leaves the finish unset, so the record saves with no LogFinish element; pages
// default to 0.
void addRecord(clsLog& log, const QString& id, const QxDate& start, const QxDate& finish, const QString& text,
               int32_t pages = 0)
{
    log.AddNew();
    log.setReportID(id);
    log.setLogDate(start);
    if (!finish.isZero())
        log.setFinishDate(finish);
    log.setLogText(text);
    log.setPages(pages);
}

} // namespace

class clsLogTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        setNow(2026, 12, 16, 14, 30); // a Wednesday
    }
};

// Checks what happens when AddNew is called on a log that already holds kMaxRecords.
TEST_F(clsLogTest, FullLogRuleLeavesTwoRecords)
{
    clsLog log;
    for (int i = 0; i < clsLog::kMaxRecords; ++i)
        log.AddNew();
    EXPECT_EQ(log.Count(), clsLog::kMaxRecords);
    // One AddNew past the limit clears the log and leaves two records: a note at 0 and the new,
    // current record at 1.
    log.AddNew();
    EXPECT_EQ(log.Count(), 2);
    EXPECT_EQ(log.ReportID(), "");
    log.setReportID(QStringLiteral("current"));
    log.Locate(1);
    EXPECT_EQ(log.ReportID(), "current") << "the new record is current";
    log.Locate(0);
    EXPECT_EQ(log.LogText(), "Log file full - all entries removed");
    // The note is stamped with the clock to the minute, with no finish and an empty report ID.
    EXPECT_EQ(log.LogDateTxt(), "16-Dec-2026 14:30");
    EXPECT_EQ(log.FinishDateTxt(), "");
    EXPECT_EQ(log.ReportID(), "");
}

TEST_F(clsLogTest, FieldsOfTheCurrentRecord)
{
    clsLog log;
    // Reads throw before any record exists.
    EXPECT_THROW(log.ReportID(), QxError);
    log.AddNew();
    // Seconds are dropped: 10:15:59 reads back as 10:15, both as text and as a date.
    log.setLogDate(QxDate::fromParts(2026, 12, 16, 10, 15, 59));
    EXPECT_EQ(log.LogDateTxt(), "16-Dec-2026 10:15");
    EXPECT_EQ(log.LogDate(), QxDate::fromParts(2026, 12, 16, 10, 15));
    EXPECT_EQ(log.FinishDateTxt(), "");
    log.setPages(0);
    EXPECT_EQ(log.Pages(), 0);
    // A seven-digit page count is kept whole.
    log.setPages(1234567);
    EXPECT_EQ(log.Pages(), 1234567);
    log.Locate(-1);
    // Writes throw, as well as reads, when no record is current.
    EXPECT_THROW(log.setLogText("x"), QxError);
}

TEST_F(clsLogTest, RetentionRuleByCheckSetting)
{
    struct Case
    {
        const char* check;
        QxDate nextDelete;
    };
    const QxDate today = QxDate::fromParts(2026, 12, 16);
    // After the rule runs, the next delete date moves one day, one week or 30 days past today.
    const Case cases[] = {
        {"D", today.addDays(1)},
        {"W", today.addDays(7)},
        {"M", today.addDays(30)},
        {"X", today}, // unknown: unchanged, so the rule runs at every save
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.check);
        clsLog log;
        log.setVDeleteLog(30);
        log.setSCheckRetain(QString::fromLatin1(c.check));
        log.setDtDeleteLog(today);
        // The cut-off is vDeleteLog days back at midnight. Record 1, exactly at the cut-off, and
        // record 3 are removed, while record 2, eight hours later, stays.
        const QxDate cutOff = today.addDays(-30);
        addRecord(log, "1", cutOff, cutOff, "at midnight 30 days ago");
        addRecord(log, "2", cutOff.addHours(8), cutOff.addHours(8), "08:00 that day");
        addRecord(log, "3", cutOff.addDays(-100), cutOff.addDays(-100), "much older");
        // A record with report ID DEL is already marked deleted. It is not counted in the note and
        // does not reach the file.
        addRecord(log, "DEL", cutOff.addDays(-1), QxDate(), "removed before");
        log.Save();
        EXPECT_EQ(log.dtDeleteLog(), c.nextDelete);

        clsLog reread;
        reread.Load(pathOf("QuilvexLog.XML"));
        // The file holds the kept record 2 and the note.
        ASSERT_EQ(reread.Count(), 2);
        reread.Locate(0);
        EXPECT_EQ(reread.ReportID(), "2");
        reread.Locate(1);
        EXPECT_EQ(reread.ReportID(), "LOG");
        // The note counts the two records this rule removed, and both its start and finish carry
        // the current minute.
        EXPECT_EQ(reread.LogText(), "Automatic delete of 2 items from log file");
        EXPECT_EQ(reread.LogDateTxt(), "16-Dec-2026 14:30");
        EXPECT_EQ(reread.FinishDateTxt(), "16-Dec-2026 14:30");
    }
}

// The delete date is tomorrow, so Save keeps even a very old record and leaves the date as it was.
TEST_F(clsLogTest, NoRetentionBeforeTheDeleteDate)
{
    clsLog log;
    log.setVDeleteLog(30);
    log.setSCheckRetain("W");
    log.setDtDeleteLog(QxDate::fromParts(2026, 12, 17));
    addRecord(log, "1", QxDate::fromParts(2020, 1, 1), QxDate(), "old");
    log.Save();
    log.Locate(0);
    EXPECT_EQ(log.ReportID(), "1");
    EXPECT_EQ(log.Count(), 1);
    EXPECT_EQ(log.dtDeleteLog(), QxDate::fromParts(2026, 12, 17));
}

TEST_F(clsLogTest, RemoveCountsOnlyRecordsNotYetMarked)
{
    clsLog log;
    addRecord(log, "1", QxDate::fromParts(2026, 1, 1), QxDate(), "old");
    // The first Remove marks the old record and appends a note. The second finds nothing unmarked
    // and adds none, so the count stays at the record plus the note.
    log.Remove(QxDate::fromParts(2026, 6, 1));
    log.Remove(QxDate::fromParts(2026, 6, 1));
    EXPECT_EQ(log.Count(), 2);
    log.Locate(1);
    EXPECT_EQ(log.LogText(), "Automatic delete of 1 items from log file");
    // A cut-off before every record removes nothing and adds no note.
    log.Remove(QxDate::fromParts(2025, 1, 1));
    EXPECT_EQ(log.Count(), 2);
}

TEST_F(clsLogTest, SaveAndLoadRoundTrip)
{
    clsLog log;
    log.setVDeleteLog(45);
    log.setSCheckRetain("M");
    log.setDtDeleteLog(QxDate::fromParts(2027, 1, 10));
    log.setWebLogSetting("Last 7 Days");
    // Markup, quotes, a CRLF and é check that escaping and reading back keep the text whole.
    addRecord(log, "17", QxDate::fromParts(2026, 12, 16, 9, 0), QxDate::fromParts(2026, 12, 16, 9, 5),
              "Sales: Exported <5> pages & \"mailed\"\r\nsecond line \u00e9", 5);
    log.setNextDate("17-Dec-2026 09:00");
    addRecord(log, "REMOTE", QxDate::fromParts(2026, 12, 16, 10, 0), QxDate(), "no finish", 0);
    log.Save();
    const QByteArray file = readFile("QuilvexLog.XML");
    // A page count of 0 writes an empty LogPages element, while an unset finish and an empty next
    // date write no element at all.
    EXPECT_TRUE(file.contains("<LogPages></LogPages>"));
    EXPECT_FALSE(file.contains("<LogFinish></LogFinish>"));
    EXPECT_FALSE(file.contains("<LogNextDate></LogNextDate>"));

    clsLog reread;
    reread.Load(pathOf("QuilvexLog.XML"));
    EXPECT_EQ(reread.vDeleteLog(), 45);
    EXPECT_EQ(reread.sCheckRetain(), "M");
    EXPECT_EQ(reread.dtDeleteLog(), QxDate::fromParts(2027, 1, 10));
    EXPECT_EQ(reread.WebLogSetting(), "Last 7 Days");
    ASSERT_EQ(reread.Count(), 2);
    reread.Locate(0);
    EXPECT_EQ(reread.ReportID(), "17");
    EXPECT_EQ(reread.LogDateTxt(), "16-Dec-2026 09:00");
    EXPECT_EQ(reread.FinishDateTxt(), "16-Dec-2026 09:05");
    EXPECT_EQ(reread.NextDate(), "17-Dec-2026 09:00");
    EXPECT_EQ(reread.LogText(), "Sales: Exported <5> pages & \"mailed\"\r\nsecond line \u00e9");
    EXPECT_EQ(reread.Pages(), 5);
    reread.Locate(1);
    EXPECT_EQ(reread.FinishDateTxt(), "");
    EXPECT_EQ(reread.Pages(), 0);

    // Load merges into what is held.
    reread.Load(pathOf("QuilvexLog.XML"));
    // Two records held plus the two read gives four.
    EXPECT_EQ(reread.Count(), 4);
}

TEST_F(clsLogTest, LoadNormalisesDatesAndStaleDeleteDate)
{
    // The stored delete date is already past, the LogDate is in year-month-day form, a LogReportID
    // sits outside any record, LogPages is empty and one tag is unknown.
    writeText("QuilvexLog.XML",
              "<QuilvexLogDoc>\r\n<LogHeader>\r\n<DeleteLogDate>01-Dec-2025</DeleteLogDate>\r\n"
              "</LogHeader>\r\n<LogReportID>orphan</LogReportID>\r\n<QuilvexLog>\r\n"
              "<LogDate>2026-12-01T08:07</LogDate>\r\n<LogPages></LogPages>\r\n"
              "<Unknown>x</Unknown>\r\n</QuilvexLog>\r\n</QuilvexLogDoc>\r\n");
    clsLog log;
    log.Load(pathOf("quilvexlog.xml"));
    // A past delete date is moved to today on load.
    EXPECT_EQ(log.dtDeleteLog(), QxDate::fromParts(2026, 12, 16));
    ASSERT_EQ(log.Count(), 1);
    log.Locate(0);
    // The ID outside the record is ignored, and so is the unknown tag.
    EXPECT_EQ(log.ReportID(), "");
    // A start in year-month-day form is read and shown as day-month-year.
    EXPECT_EQ(log.LogDateTxt(), "01-Dec-2026 08:07");
    EXPECT_EQ(log.Pages(), 0);

    clsLog missing;
    // A missing file loads as no records without throwing.
    missing.Load(pathOf("none.XML"));
    EXPECT_EQ(missing.Count(), 0);
}

// A header-only load holds no record yet tells what a load tells of the file, and a setting
// saved and a record added after it write what they write after a load.
TEST_F(clsLogTest, LoadHeaderTellsAndWritesWhatLoadDoes)
{
    const QByteArray header =
        "<QuilvexLogDoc>\r\n<LogHeader>\r\n<RetainLog>3</RetainLog>\r\n"
        "<DeleteLogDate>20-Dec-2026</DeleteLogDate>\r\n<CheckRetainLog>W</CheckRetainLog>\r\n"
        "<WebLogSetting>Last 7 Days</WebLogSetting>\r\n</LogHeader>\r\n";
    auto record = [](const char* id, const char* start) {
        return QByteArray("<QuilvexLog>\r\n<LogReportID>") + id + "</LogReportID>\r\n<LogDate>" + start +
               "</LogDate>\r\n<LogText>t</LogText>\r\n</QuilvexLog>\r\n";
    };
    QByteArray full = header;
    // kMaxRecords + 1 records, so a full load passes the full-log rule.
    for (int i = 0; i <= clsLog::kMaxRecords; ++i)
        full += record("5", "15-Dec-2026 09:00");
    struct Case
    {
        const char* name;
        QByteArray file; // empty: no file
    };
    const Case cases[] = {
        {"no file", {}},
        {"no records", header + "</QuilvexLogDoc>\r\n"},
        {"last start in another form",
         header + record("1", "01-Dec-2026 08:00") + record("2", "2026-12-02T08:07")},
        {"last record marked deleted",
         header + record("1", "01-Dec-2026 08:00") + record("DEL", "02-Dec-2026 08:00")},
        {"last start no date", header + record("1", "01-Dec-2026 08:00") + record("2", "never")},
        {"past the full-log rule", full + "</QuilvexLogDoc>\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs the same file through LoadHeader or through Load and gathers everything written, so
        // the two results must be equal.
        auto run = [&](bool headerOnly) {
            QFile::remove(pathOf("QuilvexLog.XML"));
            if (!c.file.isEmpty())
                writeText("QuilvexLog.XML", c.file);
            clsLog log;
            if (headerOnly) {
                log.LoadHeader(pathOf("QuilvexLog.XML"));
                EXPECT_EQ(log.Count(), 0);
            } else {
                log.Load(pathOf("QuilvexLog.XML"));
            }
            // Gathers what start-up asks of the log: whether records exist, the last start in
            // seconds or -1 when there is none, and the header settings.
            QString told = QStringLiteral("%1 %2 %3 %4 %5 %6")
                               .arg(log.HasRecords())
                               .arg(log.LastRecordStart() ? log.LastRecordStart()->totalSeconds() : -1)
                               .arg(log.vDeleteLog())
                               .arg(CommonFile::FormatDateText(log.dtDeleteLog()), log.sCheckRetain(),
                                    log.WebLogSetting());
            // A setting saved alone (the log settings window), then a job's record.
            log.setVDeleteLog(40);
            log.Save();
            QByteArray files = readFile("QuilvexLog.XML");
            // A record added after the settings-only save: LoadHeader must still write every
            // record of the file, even though it never held them.
            addRecord(log, "9", qxNow(), qxNow(), "added");
            log.Save();
            return told.toUtf8() + files + readFile("QuilvexLog.XML") + readFile("Web/logstat.htm");
        };
        EXPECT_EQ(run(true), run(false));
    }
}

// A writer's record through Reload gives the same files as through Clear and Load, also when the
// store was not read again: tricky texts, dates and page counts written by another program, an
// older record changed, the retention rule marking records, and the next day's stale-date rule.
TEST_F(clsLogTest, ReloadWritesWhatClearAndLoadWrite)
{
    // The starting file holds text another program might write. Dates come in year-month-day form,
    // in lower case, with seconds, or as no date at all. There are numeric character references,
    // the page counts "007", "2.5e1" and an empty one, and an ID padded with spaces.
    // CheckRetainLog holds an unknown letter and the delete date is already past.
    const QByteArray start =
        "<QuilvexLogDoc>\r\n<LogHeader>\r\n<RetainLog>3</RetainLog>\r\n"
        "<DeleteLogDate>10-Dec-2026</DeleteLogDate>\r\n<CheckRetainLog>X</CheckRetainLog>\r\n"
        "<WebLogSetting>This Week</WebLogSetting>\r\n</LogHeader>\r\n"
        "<QuilvexLog>\r\n<LogReportID>7</LogReportID>\r\n<LogDate>2026-12-01T08:07</LogDate>\r\n"
        "<LogFinish>1-dec-2026 08:09:30</LogFinish>\r\n<LogText>old &amp; &lt;odd&gt; &#0013;&#0010;\t\x01 "
        "&#0233;&#55357;&#56832;</LogText>\r\n<LogPages>007</LogPages>\r\n</QuilvexLog>\r\n"
        "<QuilvexLog>\r\n<LogReportID>8</LogReportID>\r\n<LogDate>no date</LogDate>\r\n"
        "<LogPages>2.5e1</LogPages>\r\n</QuilvexLog>\r\n"
        "<QuilvexLog>\r\n<LogReportID> 9 </LogReportID>\r\n<LogDate>15-Dec-2026 23:59</LogDate>\r\n"
        "<LogNextDate>Tomorrow</LogNextDate>\r\n<LogText></LogText>\r\n<LogPages></LogPages>\r\n"
        "</QuilvexLog>\r\n</QuilvexLogDoc>\r\n";
    auto run = [&](bool reload) {
        writeText("QuilvexLog.XML", start);
        setNow(2026, 12, 16, 14, 30);
        clsLog log;
        QByteArray files;
        const QString texts[] = {"first \"run\" <x> & y\r\nz", "", QStringLiteral("\u00e9\U0001F600\t")};
        for (int i = 0; i < 3; ++i) {
            // Each round reads the file through Reload in one run and through Clear and Load in
            // the other; the saved files must match.
            if (reload) {
                log.Reload(pathOf("QuilvexLog.XML"));
            } else {
                log.Clear();
                log.Load(pathOf("QuilvexLog.XML"));
            }
            // The middle round adds a record with no finish, so that path is compared too.
            addRecord(log, QString::number(20 + i), qxNow(), i == 1 ? QxDate() : qxNow().addMinutes(1),
                      texts[i], i);
            log.setNextDate(i == 2 ? QStringLiteral("17-Dec-2026 09:00") : QString());
            if (i == 1) {
                // An older record changed before the save: read back as a load reads it.
                log.Locate(0);
                log.setPages(0);
            }
            log.Save();
            files += readFile("QuilvexLog.XML") + readFile("Web/logstat.htm");
            setNow(2026, 12, 17 + 400 * i, 9, 0); // the next day, then past the stale delete date
        }
        return files;
    };
    const QByteArray loaded = run(false);
    EXPECT_EQ(run(true), loaded);
    // The retention rule removed two records in the run, so marking by the rule is covered by the
    // comparison.
    EXPECT_TRUE(loaded.contains("Automatic delete of 2 items from log file"));
}

// A save after a reload copies the records the last save wrote from its file where they stay as
// written: the files are still those Clear and Load give, whatever happened between two records.
TEST_F(clsLogTest, SaveFromTheLastSavesLinesWritesWhatClearAndLoadWrite)
{
    enum class Between {
        Nothing,
        OlderRecordChanged,
        RetentionDue,
        FileChangedUnderneath,
        FileCutUnderneath,
        FileNotWhole
    };
    const QByteArray start =
        "<QuilvexLogDoc>\r\n<LogHeader>\r\n<RetainLog>30</RetainLog>\r\n"
        "<DeleteLogDate>20-Dec-2026</DeleteLogDate>\r\n<CheckRetainLog>W</CheckRetainLog>\r\n"
        "<WebLogSetting>Last 7 Days</WebLogSetting>\r\n</LogHeader>\r\n"
        "<QuilvexLog>\r\n<LogReportID>1</LogReportID>\r\n<LogDate>2026-12-01T08:07</LogDate>\r\n"
        "<LogText>oldest &amp; &lt;odd&gt;</LogText>\r\n<LogPages>007</LogPages>\r\n</QuilvexLog>\r\n"
        "<QuilvexLog>\r\n<LogReportID>2</LogReportID>\r\n<LogDate>12-Dec-2026 10:00</LogDate>\r\n"
        "<LogFinish>12-Dec-2026 10:01</LogFinish>\r\n<LogText>kept one</LogText>\r\n<LogPages></LogPages>\r\n"
        "</QuilvexLog>\r\n"
        "<QuilvexLog>\r\n<LogReportID>3</LogReportID>\r\n<LogDate>15-Dec-2026 09:00</LogDate>\r\n"
        "<LogFinish>15-Dec-2026 09:01</LogFinish>\r\n<LogNextDate>Tomorrow</LogNextDate>\r\n"
        "<LogText>kept two \u00e9</LogText>\r\n<LogPages>4</LogPages>\r\n</QuilvexLog>\r\n"
        "</QuilvexLogDoc>\r\n";
    const QString logPath = pathOf("QuilvexLog.XML");
    auto run = [&](Between between, bool reload) {
        QDir(pathOf("Backup")).removeRecursively();
        writeText("QuilvexLog.XML", start);
        setNow(2026, 12, 16, 14, 30);
        clsLog log;
        QByteArray files;
        // Four rounds, each reading the log, adding a record and saving; the disturbance chosen by
        // between happens in the third.
        for (int i = 0; i < 4; ++i) {
            const QByteArray onDisk = readFile("QuilvexLog.XML");
            // Cutting the last 40 bytes before the read leaves a file that no longer loads whole.
            if (i == 2 && between == Between::FileNotWhole)
                writeText("QuilvexLog.XML", onDisk.left(onDisk.size() - 40));
            if (reload) {
                log.Reload(logPath);
            } else {
                log.Clear();
                log.Load(logPath);
            }
            addRecord(log, QString::number(10 + i), qxNow(), qxNow().addMinutes(1),
                      QStringLiteral("run %1 & <b>").arg(i), i);
            if (i == 2) {
                if (between == Between::OlderRecordChanged) {
                    log.Locate(2);
                    log.setLogText(QStringLiteral("changed"));
                } else if (between == Between::RetentionDue) {
                    // A delete date of today makes the retention rule due at this save.
                    log.setDtDeleteLog(qxToday());
                    log.setVDeleteLog(3); // drops the first two records
                } else if (between == Between::FileChangedUnderneath) {
                    // The file changes after the read and before the save; both routes must still
                    // write the same.
                    writeText("QuilvexLog.XML", QByteArray(onDisk).replace("kept one", "KEPT ONE"));
                } else if (between == Between::FileCutUnderneath) {
                    writeText("QuilvexLog.XML", onDisk.left(onDisk.size() / 2));
                }
            }
            log.Save();
            files += readFile("QuilvexLog.XML") + readFile("Web/logstat.htm");
            // Adds the count of Backup files, so a copy made by only one route shows up as a
            // difference.
            files += QByteArray::number(QDir(pathOf("Backup")).entryList(QDir::Files).size());
            setNow(2026, 12, 16, 15 + i, 0);
        }
        return files;
    };
    for (Between between :
         {Between::Nothing, Between::OlderRecordChanged, Between::RetentionDue,
          Between::FileChangedUnderneath, Between::FileCutUnderneath, Between::FileNotWhole}) {
        SCOPED_TRACE(int(between));
        const QByteArray loaded = run(between, false);
        EXPECT_EQ(run(between, true), loaded);
        if (between == Between::RetentionDue) {
            EXPECT_TRUE(loaded.contains("Automatic delete of 2 items from log file"));
        }
        if (between == Between::FileNotWhole) {
            EXPECT_TRUE(loaded.endsWith('1')) << "the file that did not load whole is kept in Backup/";
        }
    }
}

// A save into a folder that cannot be written keeps the log as it was; the next record is
// written with every record the file holds.
TEST_F(clsLogTest, UnwritableFolderKeepsTheLogForTheNextRecord)
{
    if (!runsUnprivileged())
        return; // ran as an unprivileged user in a child process
    const QString logPath = pathOf("QuilvexLog.XML");
    clsLog log;
    for (int i = 1; i <= 2; ++i) {
        log.Reload(logPath);
        addRecord(log, QString::number(i), qxNow(), qxNow(), QStringLiteral("record %1").arg(i));
        log.Save();
    }
    const QByteArray before = readFile("QuilvexLog.XML");
    const QFile::Permissions writable = QFile::permissions(pathOf("."));
    // With write permission taken off the folder, Save throws QxError and the file stays byte for
    // byte as before.
    QFile::setPermissions(pathOf("."), QFile::ReadOwner | QFile::ExeOwner);
    log.Reload(logPath);
    addRecord(log, "3", qxNow(), qxNow(), "not written");
    EXPECT_THROW(log.Save(), QxError);
    QFile::setPermissions(pathOf("."), writable);
    EXPECT_EQ(readFile("QuilvexLog.XML"), before);
    // Reload reads the file, so unsaved record 3 is dropped and record 4 joins records 1 and 2.
    log.Reload(logPath);
    addRecord(log, "4", qxNow(), qxNow(), "record 4");
    log.Save();
    const QByteArray after = readFile("QuilvexLog.XML");
    EXPECT_EQ(after.count("<LogReportID>"), 3);
    for (const char* text : {"record 1", "record 2", "record 4"})
        EXPECT_TRUE(after.contains(text)) << text;
    EXPECT_FALSE(after.contains("not written"));
}

// A run-log file another hand changed after the last record is read again before the next.
TEST_F(clsLogTest, ReloadReadsAFileChangedSinceTheLastSave)
{
    clsLog log;
    log.Reload(pathOf("QuilvexLog.XML"));
    addRecord(log, "1", qxNow(), qxNow(), "first");
    log.Save();
    QByteArray file = readFile("QuilvexLog.XML");
    // The file changes on disk after the save; Reload must read it again and give report ID "2"
    // instead of keeping record 1.
    file.replace("<LogReportID>1<", "<LogReportID>2<");
    writeText("QuilvexLog.XML", file);
    log.Reload(pathOf("QuilvexLog.XML"));
    ASSERT_EQ(log.Count(), 1);
    EXPECT_EQ(log.ReportID(), "2");
    // So is a store that changed since: the record added and not saved is not kept.
    log.AddNew();
    log.Reload(pathOf("QuilvexLog.XML"));
    EXPECT_EQ(log.Count(), 1);
}

TEST_F(clsLogTest, PageCountsSaveTheNumberTheyRead)
{
    // The leading number of the stored text, written back with every digit it needs.
    const struct
    {
        const char* stored;
        const char* saved;
    } cases[] = {
        {"123456789012345678", "123456789012345680"},
        {"12.5", "12.5"},
        {"3 pages", "3"},
        {"1e300", "1e+300"},
    };
    // The header sets no delete date, so this test relies on the Save that follows keeping all
    // four records.
    QByteArray file = "<QuilvexLogDoc>\r\n<LogHeader>\r\n<RetainLog>30</RetainLog>\r\n</LogHeader>\r\n";
    for (const auto& c : cases)
        file +=
            QByteArray("<QuilvexLog>\r\n<LogReportID>1</LogReportID>\r\n<LogDate>16-Dec-2026 09:00</LogDate>"
                       "\r\n<LogPages>") +
            c.stored + "</LogPages>\r\n</QuilvexLog>\r\n";
    writeText("QuilvexLog.XML", file + "</QuilvexLogDoc>\r\n");
    clsLog log;
    log.Load(pathOf("QuilvexLog.XML"));
    log.Save();
    const QByteArray saved = readFile("QuilvexLog.XML");
    for (const auto& c : cases)
        EXPECT_TRUE(saved.contains(QByteArray("<LogPages>") + c.saved + "</LogPages>")) << c.stored;
}

class LogPageTest : public clsLogTest
{
protected:
    // Records around the Wednesday 16-Dec-2026: finished last Friday, last Sunday at midnight,
    // Monday, today, plus one without a finish and one whose finish is no date.
    void fill(clsLog& log)
    {
        // Finished on the Wednesday a week earlier, the oldest record here.
        addRecord(log, "10", QxDate::fromParts(2026, 12, 9, 8, 0), QxDate::fromParts(2026, 12, 9, 8, 1),
                  "a week ago");
        addRecord(log, "11", QxDate::fromParts(2026, 12, 11, 7, 0), QxDate::fromParts(2026, 12, 11, 7, 2),
                  "Friday");
        // Finishes exactly at midnight, on the edge between two weeks.
        addRecord(log, "12", QxDate::fromParts(2026, 12, 13, 0, 0), QxDate::fromParts(2026, 12, 13, 0, 0),
                  "Sunday");
        addRecord(log, "13", QxDate::fromParts(2026, 12, 14, 9, 0), QxDate::fromParts(2026, 12, 14, 9, 30),
                  "Monday\r\ntwo lines", 3);
        addRecord(log, "14", QxDate::fromParts(2026, 12, 16, 6, 0), QxDate::fromParts(2026, 12, 16, 6, 5),
                  "today");
        addRecord(log, "15", QxDate::fromParts(2026, 12, 16, 7, 0), QxDate(), "no finish");
        // Record 16 has no start and no finish, so it is set without addRecord.
        log.AddNew();
        log.setReportID("16");
        log.setLogText("finish no date");
    }
};

TEST_F(LogPageTest, ShowsRecordsFinishedSinceTheSettingsFirstDay)
{
    struct Case
    {
        const char* setting;
        const char* golden;
    };
    // Each setting chooses the first day whose finishes are shown; "Whatever" is an unknown
    // setting with its own golden page.
    const Case cases[] = {
        {"Today", "logstat-today.htm"},
        {"This Week", "logstat-thisweek.htm"},
        {"Last 7 Days", "logstat-last7days.htm"},
        {"Whatever", "logstat-unknown.htm"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.setting);
        clsLog log;
        log.setWebLogSetting(QString::fromLatin1(c.setting));
        fill(log);
        log.SaveWeb();
        expectGoldenPage(readFile("Web/logstat.htm"), QString::fromLatin1(c.golden));
    }
}

TEST_F(LogPageTest, EscapesTextsOfRecords)
{
    clsLog log;
    log.setWebLogSetting("Today");
    // Markup in both the report ID and the text must come out escaped on the page.
    addRecord(log, "<b>7</b>", QxDate::fromParts(2026, 12, 16, 6, 0), QxDate::fromParts(2026, 12, 16, 6, 5),
              "Job <script>alert('x')</script> & \"more\" \u00e9");
    log.SaveWeb();
    expectGoldenPage(readFile("Web/logstat.htm"), "logstat-escaped.htm");
}

// A finish that is no date stays off the page, also beside finishes of the same day that are.
TEST_F(LogPageTest, ShowsOnlyFinishesThatAreDates)
{
    const struct
    {
        const char* finish;
        bool shown;
    } cases[] = {
        {"16-Dec-2026 06:05", true},  {"16-Dec-2026 24:00", false}, {"16-Dec-2026 06:60", false},
        {"16-Dec-2026 6:5x", false},  {"15-Dec-2026 23:59", false}, {"16-Dec-2026 23:59", true},
        {"31-Feb-2026 09:00", false}, {"31-Feb-2026 09:01", false}, {"16-Dec-2026 00:00", true},
    };
    // No header and no LogDate: each record holds only a finish and a text.
    QByteArray file = "<QuilvexLogDoc>\r\n";
    for (const auto& c : cases)
        file += QByteArray("<QuilvexLog>\r\n<LogReportID>1</LogReportID>\r\n<LogFinish>") + c.finish +
                "</LogFinish>\r\n<LogText>finished " + c.finish + "</LogText>\r\n</QuilvexLog>\r\n";
    writeText("QuilvexLog.XML", file + "</QuilvexLogDoc>\r\n");
    clsLog log;
    log.Load(pathOf("QuilvexLog.XML"));
    log.setWebLogSetting("Today");
    log.SaveWeb();
    const QByteArray page = readFile("Web/logstat.htm");
    for (const auto& c : cases)
        EXPECT_EQ(page.contains(QByteArray("finished ") + c.finish), c.shown) << c.finish;
}

TEST_F(LogPageTest, UnwritablePageCostsOneLogRecord)
{
    // A file where the Web folder should be: neither folder nor page can be made.
    writeText("Web", "not a folder");
    clsLog log;
    // A delete date far ahead keeps the retention rule from adding a note of its own, so the error
    // note is the only extra record.
    log.setDtDeleteLog(QxDate::fromParts(2030, 1, 1));
    addRecord(log, "1", QxDate::fromParts(2026, 12, 16, 6, 0), QxDate::fromParts(2026, 12, 16, 6, 5), "run");
    // A page that cannot be written does not make Save throw; it adds a LOG record whose text
    // begins with the error.
    ASSERT_NO_THROW(log.Save());
    clsLog reread;
    reread.Load(pathOf("QuilvexLog.XML"));
    ASSERT_EQ(reread.Count(), 2);
    reread.Locate(1);
    EXPECT_EQ(reread.ReportID(), "LOG");
    EXPECT_TRUE(reread.LogText().startsWith("ERROR: The log status page could not be written: "));
}

TEST_F(LogPageTest, MissingWebFolderIsRecreated)
{
    clsLog log;
    log.setDtDeleteLog(QxDate::fromParts(2030, 1, 1));
    // Save creates the Web folder and the page when they are missing.
    log.Save();
    EXPECT_TRUE(QFile::exists(pathOf("Web/logstat.htm")));
}

// A delete that would take every record of the file (nothing ran for longer than the retention
// period, or the clock was moved on) keeps the log as it was in Backup/ and says why; a delete
// that leaves recent records says nothing more than before.
TEST_F(clsLogTest, ADeleteOfTheWholeLogKeepsACopyAndSaysWhy)
{
    struct Case
    {
        const char* name;
        QxDate latest; // the newest record of the file
        bool whole;
    };
    const QxDate now = QxDate::fromParts(2028, 1, 18, 9, 0);
    const Case cases[] = {
        {"clock 400 days on", QxDate::fromParts(2026, 12, 10, 9, 0), true},
        {"recent records stay", now.addDays(-2), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(pathOf("Backup")).removeRecursively();
        // The file is first written with the clock set earlier, so its records are not yet old.
        m_clock.set(QxDate::fromParts(2026, 12, 10, 9, 0));
        {
            clsLog log;
            log.setVDeleteLog(30);
            log.setSCheckRetain("W");
            // A delete date far ahead means this first save deletes nothing.
            log.setDtDeleteLog(QxDate::fromParts(2099, 1, 1));
            addRecord(log, "1", QxDate::fromParts(2026, 11, 1, 9, 0), QxDate(), "old run");
            addRecord(log, "2", c.latest, QxDate(), "latest run");
            log.Save();
        }
        const QByteArray before = readFile("QuilvexLog.XML");
        m_clock.set(now);
        clsLog log;
        log.Load(pathOf("QuilvexLog.XML"));
        // A delete date of today makes the rule due at the save below.
        log.setDtDeleteLog(now.dateOnly());
        addRecord(log, "3", now, now, "this run");
        log.Save();

        clsLog reread;
        reread.Load(pathOf("QuilvexLog.XML"));
        reread.Locate(int16_t(reread.Count() - 1));
        ASSERT_EQ(reread.ReportID(), "LOG");
        const QStringList copies = QDir(pathOf("Backup")).entryList(QDir::Files);
        if (c.whole) {
            // The copy is named after the log, with the current time as year, month, day, hours,
            // minutes and seconds.
            ASSERT_EQ(copies, QStringList{"QuilvexLog-20280118090000.XML"});
            EXPECT_EQ(readFile("Backup/QuilvexLog-20280118090000.XML"), before);
            // The note names the current time, the retention days, the latest record's start and
            // the path of the copy.
            EXPECT_EQ(
                reread.LogText(),
                "Automatic delete of 2 items from log file: the time now (18-Jan-2028 09:00) is more than "
                "30 days after the latest record (10-Dec-2026 09:00); the log as it was is kept as " +
                    pathOf("Backup/QuilvexLog-20280118090000.XML"));
        } else {
            EXPECT_TRUE(copies.isEmpty());
            // With a recent record left, only the old run is removed and the note keeps its plain
            // form.
            EXPECT_EQ(reread.LogText(), "Automatic delete of 1 items from log file");
        }
    }
}
