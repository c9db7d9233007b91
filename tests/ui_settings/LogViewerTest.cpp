#include "DialogFixture.h"
#include "Unprivileged.h"

#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "ui/main/frmLog.h"
#include "ui/main/frmLogSetting.h"

#include <QAction>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QScrollBar>
#include <QTableWidget>

#include <functional>

#include <unistd.h>

namespace {

// One generated entry: its day counted from the clock's day, and its report id.
struct Generated
{
    int day;
    QString id;
};

class LogViewerTest : public DialogTest
{
protected:
    static constexpr int kDays = 21;
    static constexpr int kPerDay = 200;

    // kDays * kPerDay entries ending on the clock's day, some with no report id, some marked
    // "DEL" in memory; written to QuilvexLog.XML and loaded as the program loads it.
    void makeLog()
    {
        clsLog& log = qxShared::Log();
        log.Clear();
        log.setDtDeleteLog(qxToday().addDays(365));
        log.setSCheckRetain(QStringLiteral("W"));
        log.setVDeleteLog(90);
        const QxDate today = qxToday();
        for (int d = -(kDays - 1); d <= 0; ++d) {
            for (int i = 0; i < kPerDay; ++i) {
                const QString id = i % 10 == 9 ? QString() : QString::number(i % 7 + 1);
                const QxDate start = today.addDays(d).addMinutes(i * 7);
                log.AddNew();
                log.setReportID(id);
                log.setLogDate(start);
                log.setFinishDate(start.addMinutes(2));
                log.setNextDate(CommonFile::FormatDateTimeText(start.addDays(1)));
                log.setLogText(QStringLiteral("Job %1: Successful output to /out/%2.pdf").arg(id).arg(i));
                log.setPages(i % 4);
                m_generated.push_back({d, id});
            }
        }
        log.Save();
        log.Clear();
        log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        ASSERT_EQ(log.Count(), kDays * kPerDay);
    }

    void markDeleted(int index)
    {
        clsLog& log = qxShared::Log();
        log.Locate(int16_t(index));
        log.setReportID(QStringLiteral("DEL"));
        m_generated[index].id = QStringLiteral("DEL");
    }

    QAction* action(frmLog& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }

    std::vector<Generated> m_generated;
};

TEST_F(LogViewerTest, FiltersByReportAndStartDate)
{
    // Sunday 20 December 2026 and Saturday 19 December 2026, at noon.
    const QxDate sunday = QxDate::fromParts(2026, 12, 20, 12, 0);
    const QxDate saturday = QxDate::fromParts(2026, 12, 19, 12, 0);
    m_clock.set(sunday);
    makeLog();
    for (int i : {0, 5, 4199, 4100})
        markDeleted(i);

    clsSchedule& schedule = qxShared::Schedule();
    for (int n = 0; n < 3; ++n)
        schedule.AddNew(); // ids 1, 2, 3; the last one current

    struct Case
    {
        const char* name;
        QxDate now;
        int16_t filter;
        bool withCurrentJob;
        std::function<bool(const Generated&, int clockDayShift)> listed;
        int checked; // the filter item checked, -1 none
    };
    const Case cases[] = {
        {"all", sunday, 0, true, [](const Generated&, int) { return true; }, 0},
        {"current report", sunday, 1, true, [](const Generated& g, int) { return g.id == "3"; }, 1},
        {"current report, no current job", sunday, 1, false,
         [](const Generated& g, int) { return g.id.isEmpty(); }, 1},
        {"today", sunday, 2, true, [](const Generated& g, int) { return g.day == 0; }, 2},
        {"yesterday", sunday, 3, true, [](const Generated& g, int) { return g.day == -1; }, 3},
        // On a Sunday the week starts at the day before; on a Saturday at the Saturday before.
        {"this week on a Sunday", sunday, 4, true, [](const Generated& g, int) { return g.day >= -1; }, 4},
        {"this week on a Saturday", saturday, 4, true,
         [](const Generated& g, int shift) { return g.day - shift >= -7; }, 4},
        {"prior 7 days", sunday, 5, true, [](const Generated& g, int) { return g.day >= -7; }, 5},
        {"unknown number", sunday, 9, true, [](const Generated&, int) { return true; }, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_clock.set(c.now);
        const int shift = int(c.now.dateOnly().serial() - sunday.dateOnly().serial());
        if (c.withCurrentJob)
            schedule.Find(QStringLiteral("3"));
        else
            schedule.setPosition(-1);
        frmLog w;
        w.ViewLog(c.filter);
        QTableWidget* grid = w.grid();
        int expected = 0;
        for (const Generated& g : m_generated)
            expected += g.id != QLatin1String("DEL") && c.listed(g, shift);
        EXPECT_EQ(grid->rowCount(), expected);
        for (int r = 0; r < grid->rowCount(); ++r)
            ASSERT_NE(grid->item(r, 0)->text(), QStringLiteral("DEL"));
        for (int n = 0; n < 6; ++n) {
            const char* names[] = {"mnuFilterAll",       "mnuFilterCurrent",  "mnuFilterToday",
                                   "mnuFilterYesterday", "mnuFilterThisWeek", "mnuFilter7days"};
            EXPECT_EQ(action(w, names[n])->isChecked(), n == c.checked) << names[n];
        }
        EXPECT_EQ(DTReg::GetAppSetting(QStringLiteral("LogForm"), QStringLiteral("Filter"), QString()),
                  QString::number(c.filter));
        EXPECT_TRUE(m_messages.shown.isEmpty());
    }
}

TEST_F(LogViewerTest, ListsTheFieldsOfEachEntryInLogOrder)
{
    makeLog();
    frmLog w;
    w.ViewLog(0);
    QTableWidget* grid = w.grid();
    ASSERT_EQ(grid->columnCount(), 5);
    const QStringList headers = {"ID", "Start", "Finish", "Description", "Pages"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid->horizontalHeaderItem(c)->text(), headers[c]);
    clsLog& log = qxShared::Log();
    for (int r : {0, 1, 3, 2500, log.Count() - 1}) {
        log.Locate(int16_t(r));
        EXPECT_EQ(grid->item(r, 0)->text(), log.ReportID());
        EXPECT_EQ(grid->item(r, 1)->text(), log.LogDateTxt());
        EXPECT_EQ(grid->item(r, 2)->text(), log.FinishDateTxt());
        EXPECT_EQ(grid->item(r, 3)->text(), log.LogText());
        // A page count of 0 shows nothing.
        EXPECT_EQ(grid->item(r, 4)->text(), log.Pages() > 0 ? QString::number(log.Pages()) : QString());
    }
    action(w, "mnuSortDescending")->trigger();
    EXPECT_EQ(grid->item(0, 1)->text(), log.LogDateTxt()); // the last entry is the newest
    w.resize(900, 400);
    screenshot(w, QStringLiteral("frmLog"));
}

// With no stored place the viewer opens wide enough for every column at its width.
TEST_F(LogViewerTest, FirstOpeningShowsEveryColumnWhole)
{
    makeLog();
    frmLog w;
    w.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(w.grid()->horizontalScrollBar()->maximum(), 0) << w.width();
}

// The place is stored on every resize of the shown window, not only on close; closing while
// maximised keeps the last normal place, and the next opening comes back at it.
TEST_F(LogViewerTest, PlaceIsStoredOnEveryResizeAndComesBack)
{
    makeLog();
    auto stored = [](const char* key) {
        return DTReg::GetAppSettingNumber(frmLog::kSection, QLatin1String(key), -1);
    };
    {
        frmLog w;
        w.show();
        w.resize(520, 310);
        QCoreApplication::processEvents();
        EXPECT_EQ(stored("Width"), 520 * 15);
        EXPECT_EQ(stored("Height"), 310 * 15);
        w.showMaximized();
        QCoreApplication::processEvents();
        EXPECT_EQ(DTReg::GetAppSetting(frmLog::kSection, QStringLiteral("State"), QString()), "Max");
        w.close();
        EXPECT_EQ(stored("Width"), 520 * 15) << "the last normal place stays";
    }
    DTReg::SaveAppSetting(frmLog::kSection, QStringLiteral("State"), QStringLiteral("Normal"));
    frmLog again;
    again.show();
    QCoreApplication::processEvents();
    EXPECT_EQ(again.size(), QSize(520, 310));
}

TEST_F(LogViewerTest, AnEmptyLogSaysSoAndExportsNothing)
{
    writeText(QStringLiteral("QuilvexLog.csv"), "earlier export\r\n");
    frmLog w;
    EXPECT_EQ(takeMessages(), QStringList{"Empty log File: No Entries in Log"});
    EXPECT_EQ(w.grid()->rowCount(), 0);
    action(w, "mnuFileExport")->trigger();
    EXPECT_EQ(takeMessages(), QStringList{"Log File Export: No log entries to display"});
    EXPECT_EQ(readFile(QStringLiteral("QuilvexLog.csv")), QByteArray("earlier export\r\n"));
}

// The export read back by Python's csv module: the same rows and texts, every entry but the
// ones marked "DEL", whatever the filter.
TEST_F(LogViewerTest, ExportReadsBackThroughACsvParser)
{
    makeLog();
    clsLog& log = qxShared::Log();
    const QString awkward[] = {
        QStringLiteral("He said \"stop\", then \"\" went on"),
        QStringLiteral("first line\r\nsecond, with comma\nthird"),
        QStringLiteral("naïve café – 日本語 ✓"),
        QStringLiteral("\"quoted whole\""),
        QStringLiteral(""),
    };
    for (int i = 0; i < 5; ++i) {
        log.Locate(int16_t(10 + i));
        log.setLogText(awkward[i]);
    }
    markDeleted(20);
    frmLog w;
    w.ViewLog(2); // today only: the export ignores it
    action(w, "mnuFileExport")->trigger();
    const QString csv = ProgramFolder::file(QStringLiteral("QuilvexLog.csv"));
    EXPECT_EQ(takeMessages(),
              QStringList{QStringLiteral("Log File Export: ") + csv + QStringLiteral(" created")});
    EXPECT_TRUE(
        readFile(QStringLiteral("QuilvexLog.csv"))
            .startsWith("\"ReportID\",\"Start\",\"Finish\",\"NextRun\",\"Description\",\"Pages\"\r\n"));

    QProcess python;
    python.start(QStringLiteral("python3"),
                 {QStringLiteral("-c"),
                  QStringLiteral("import csv, json, sys\n"
                                 "with open(sys.argv[1], newline='', encoding='utf-8') as f:\n"
                                 "    print(json.dumps(list(csv.reader(f))))\n"),
                  csv});
    ASSERT_TRUE(python.waitForFinished(60000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().constData();
    const QJsonArray rows = QJsonDocument::fromJson(python.readAllStandardOutput()).array();
    ASSERT_EQ(rows.size(), log.Count()); // the header, and every entry but one
    EXPECT_EQ(rows[0].toArray().size(), 6);
    int r = 1;
    for (int16_t i = 0; i < log.Count(); ++i) {
        log.Locate(i);
        if (log.ReportID() == QLatin1String("DEL"))
            continue;
        const QJsonArray row = rows[r++].toArray();
        ASSERT_EQ(row.size(), 6) << i;
        EXPECT_EQ(row[0].toString(), log.ReportID());
        EXPECT_EQ(row[1].toString(), log.LogDateTxt());
        EXPECT_EQ(row[2].toString(), log.FinishDateTxt());
        EXPECT_EQ(row[3].toString(), log.NextDate());
        EXPECT_EQ(row[4].toString(), log.LogText()) << i;
        EXPECT_EQ(row[5].toString(), QString::number(log.Pages()));
    }
}

TEST_F(LogViewerTest, ClearAsksFirstAndEmptiesTheFile)
{
    makeLog();
    const QByteArray before = readFile(QStringLiteral("QuilvexLog.XML"));
    frmLog w;
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    action(w, "mnuFileClear")->trigger();
    EXPECT_EQ(takeMessages(), QStringList{"Clear Log: Confirm that you want to delete all log entries"});
    EXPECT_EQ(qxShared::Log().Count(), kDays * kPerDay);
    EXPECT_EQ(readFile(QStringLiteral("QuilvexLog.XML")), before);

    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    action(w, "mnuFileClear")->trigger();
    EXPECT_EQ(takeMessages().size(), 1);
    EXPECT_EQ(qxShared::Log().Count(), 0);
    EXPECT_EQ(w.grid()->rowCount(), 0);
    EXPECT_FALSE(readFile(QStringLiteral("QuilvexLog.XML")).contains("<QuilvexLog>"));
}

// Emptying a log the program cannot rewrite keeps the old file, lists its entries again and says
// so. Root writes anywhere, so the emptying runs in a child process as an unprivileged user.
TEST_F(LogViewerTest, ClearThatCannotWriteKeepsTheOldFileAndSaysSo)
{
    const QByteArray child = qgetenv("QX_READ_ONLY_LOG");
    if (!child.isEmpty()) {
        ProgramFolder::setPath(QString::fromLocal8Bit(child));
        clsLog& log = qxShared::Log();
        log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
        const int16_t before = log.Count();
        ASSERT_GT(before, 0);
        frmLog w;
        m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
        action(w, "mnuFileClear")->trigger();
        const QStringList messages = takeMessages();
        ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
        EXPECT_EQ(messages[0], QStringLiteral("Clear Log: Confirm that you want to delete all log entries"));
        EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Not Saved: Cannot save ") +
                                           ProgramFolder::file(QStringLiteral("QuilvexLog.XML"))))
            << messages[1].toStdString();
        EXPECT_TRUE(messages[1].endsWith(QStringLiteral("The log file could not be emptied; its entries are kept.")));
        EXPECT_EQ(w.grid()->rowCount(), before);
        return;
    }
    makeLog();
    QTemporaryDir shared(QDir::tempPath() + QStringLiteral("/qx-read-only-XXXXXX"));
    ASSERT_TRUE(shared.isValid());
    ASSERT_TRUE(QFile::copy(pathOf(QStringLiteral("QuilvexLog.XML")),
                            shared.filePath(QStringLiteral("QuilvexLog.XML"))));
    QDir(shared.path()).mkdir(QStringLiteral("Web"));
    const auto readOnly = QFile::ReadOwner | QFile::ExeOwner | QFile::ReadGroup | QFile::ExeGroup |
                          QFile::ReadOther | QFile::ExeOther;
    QFile::setPermissions(shared.path(), readOnly);
    QFile::setPermissions(shared.filePath(QStringLiteral("Web")), readOnly);
    QFile::setPermissions(shared.filePath(QStringLiteral("QuilvexLog.XML")),
                          QFile::ReadOwner | QFile::ReadGroup | QFile::ReadOther);
    const QByteArray before = readFile(QStringLiteral("QuilvexLog.XML"));

    runInChild({{QStringLiteral("QX_READ_ONLY_LOG"), shared.path()}});
    QFile kept(shared.filePath(QStringLiteral("QuilvexLog.XML")));
    ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
    EXPECT_EQ(kept.readAll(), before);
    QFile::setPermissions(shared.path(), QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
}

TEST_F(LogViewerTest, RefreshShowsWhatOthersWroteAndTheWindowStateIsKept)
{
    makeLog();
    frmLog w;
    w.ViewLog(0);
    // A run writes its record meanwhile (the log writer reloads, appends and saves).
    clsLog& log = qxShared::Log();
    log.AddNew();
    log.setReportID(QStringLiteral("99"));
    log.setLogDate(qxNow());
    log.setLogText(QStringLiteral("Late run"));
    log.Save();
    EXPECT_EQ(w.grid()->rowCount(), kDays * kPerDay);
    action(w, "mnuRefresh")->trigger();
    ASSERT_EQ(w.grid()->rowCount(), kDays * kPerDay + 1);
    EXPECT_EQ(w.grid()->item(kDays * kPerDay, 3)->text(), QStringLiteral("Late run"));

    w.grid()->setColumnWidth(3, 400);
    w.close();
    EXPECT_EQ(DTReg::GetAppSetting(QStringLiteral("LogForm"), QStringLiteral("ColDesc"), QString()),
              QString::number(400 * frmLog::kTwipsPerPixel));
    EXPECT_EQ(DTReg::GetAppSetting(QStringLiteral("LogForm"), QStringLiteral("State"), QString()),
              QStringLiteral("Normal"));
}

} // namespace
