#include "store/clsLog.h"

#include "store/CommonFile.h"

#include "StoreLogsSupport.h"

#include <QDir>

namespace {

enum class Start { Empty, OneRecord, AtTheRecordLimit, SpecialTexts };

// A texts' worth of what escaping and reading back must keep: markup, quotes, line ends, a NUL,
// control characters, characters past ASCII.
QString specialText(int n)
{
    return QStringLiteral("<b>\"%1\" & 'x'</b>\r\nnext\tline ").arg(n) + QChar(0) +
           QStringLiteral("\x01 end") + QStringLiteral(" \u00e9\U0001F600 ");
}

} // namespace

class clsLogAppendTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        setNow(2026, 12, 16, 14, 30); // a Wednesday
    }

    // The starting log, written as the program writes it, with the retention rule due on Sunday.
    void writeStart(Start start)
    {
        const bool today = start == Start::OneRecord || start == Start::SpecialTexts;
        clsLog log;
        log.setVDeleteLog(3);
        log.setSCheckRetain(QStringLiteral("W"));
        log.setDtDeleteLog(QxDate::fromParts(2026, 12, 20));
        log.setWebLogSetting(today ? QStringLiteral("Today") : QStringLiteral("This Week"));
        const int records = start == Start::Empty              ? 0
                            : start == Start::OneRecord        ? 1
                            : start == Start::AtTheRecordLimit ? clsLog::kMaxRecords - 2
                                                               : 4;
        for (int i = 0; i < records; ++i) {
            log.AddNew();
            const QxDate at = QxDate::fromParts(2026, 12, 10 + i % 7, 9, i % 60);
            log.setReportID(QString::number(i % 50));
            log.setLogDate(at);
            if (i % 3 != 1)
                log.setFinishDate(at.addMinutes(1));
            log.setNextDate(i % 2 == 0 ? QStringLiteral("Tomorrow 09:00") : QString());
            log.setLogText(start == Start::SpecialTexts ? specialText(i)
                                                        : QStringLiteral("report %1").arg(i));
            log.setPages(i % 4);
        }
        log.Save();
    }
};

// A record added without reading the records (the file copied, the page made from it) writes the
// same run log and log page as Clear, Load, AddNew and Save, from every starting log and through
// what may happen between two records: a page that cannot be written, a file damaged by another
// hand (kept in Backup/ first), the next day (the page shows other days), the retention rule
// due, the full-log rule.
TEST_F(clsLogAppendTest, AddWithoutTheRecordsWritesWhatAWholeSaveWrites)
{
    enum class Between { Nothing, PageUnwritable, FileCut, FileChanged, NextDay, RetentionDue };
    const Between steps[] = {Between::Nothing, Between::Nothing, Between::PageUnwritable, Between::Nothing,
                             Between::FileCut, Between::Nothing, Between::FileChanged,    Between::Nothing,
                             Between::NextDay, Between::Nothing, Between::RetentionDue,   Between::Nothing};
    const QString logPath = pathOf("QuilvexLog.XML");
    auto run = [&](Start start, bool whole) {
        QDir(pathOf("Backup")).removeRecursively();
        QDir(pathOf("Web")).removeRecursively();
        QFile::remove(pathOf("Web"));
        setNow(2026, 12, 16, 14, 30);
        writeStart(start);
        clsLog log;
        if (!whole)
            log.LoadHeader(logPath); // as start-up reads it
        QByteArray files;
        int step = 0;
        for (const Between between : steps) {
            SCOPED_TRACE(step);
            const QByteArray onDisk = readFile("QuilvexLog.XML");
            if (between == Between::PageUnwritable) {
                QDir(pathOf("Web")).removeRecursively();
                writeText("Web", "not a folder");
            } else if (between == Between::FileCut) {
                writeText("QuilvexLog.XML", onDisk.left(onDisk.size() - 40));
            } else if (between == Between::FileChanged) {
                writeText("QuilvexLog.XML", QByteArray(onDisk).replace("LogPages>0<", "LogPages>5<"));
            } else if (between == Between::NextDay) {
                setNow(2026, 12, qxNow().day() + 1, 9, 0);
            } else if (between == Between::RetentionDue) {
                setNow(2026, 12, 20, 8, 0);
            }
            const clsLog::NewRecord record{QString::number(100 + step),
                                           qxNow(),
                                           qxNow().addMinutes(step % 3),
                                           step % 2 == 0 ? QStringLiteral("17-Dec-2026 09:00") : QString(),
                                           step % 3 == 0 ? specialText(step)
                                                         : QStringLiteral("run %1").arg(step),
                                           step % 3};
            if (whole) {
                log.Clear();
                log.Load(logPath);
                log.AddNew();
                log.setReportID(record.reportId);
                log.setLogDate(record.start);
                log.setFinishDate(record.finish);
                log.setNextDate(record.nextRun);
                log.setLogText(record.text);
                log.setPages(record.pages);
                log.Save();
            } else {
                log.AppendRecord(logPath, record);
                // Nothing held between records, and start-up's questions still answered.
                EXPECT_EQ(log.Count(), 0);
                EXPECT_TRUE(log.HasRecords());
                EXPECT_TRUE(log.LastRecordStart());
            }
            files += readFile("QuilvexLog.XML") + readFile("Web/logstat.htm");
            files += QByteArray::number(QDir(pathOf("Backup")).entryList(QDir::Files).size());
            if (between == Between::PageUnwritable) {
                QFile::remove(pathOf("Web"));
            }
            setNow(2026, 12, qxNow().day(), 15, 5 * ++step);
        }
        return files;
    };
    for (const Start start : {Start::Empty, Start::OneRecord, Start::AtTheRecordLimit, Start::SpecialTexts}) {
        SCOPED_TRACE(int(start));
        const QByteArray saved = run(start, true);
        EXPECT_EQ(run(start, false), saved);
        EXPECT_TRUE(saved.contains("ERROR: The log status page could not be written"));
        EXPECT_TRUE(saved.contains(QByteArray("line ") + '\0' + "\x01 end")) << "a NUL kept";
        if (start == Start::AtTheRecordLimit) {
            EXPECT_TRUE(saved.contains("Log file full - all entries removed"));
        }
    }
}
