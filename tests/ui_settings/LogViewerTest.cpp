#include "DialogFixture.h"
#include "Unprivileged.h"

#include "platform/ProgramFolder.h"
#include "store/CommonFile.h"
#include "store/DTReg.h"
#include "store/RunLogFile.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "ui/main/frmLog.h"
#include "ui/main/frmLogSetting.h"
#include "ui/FrozenColumnTable.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QHeaderView>
#include <QHelpEvent>
#include <QToolTip>
#include <QScrollBar>
#include <QImage>
#include <QTest>
#include <QTableView>

#include <cstdlib>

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

    // One entry as the log file holds it.
    struct Stored
    {
        QByteArray id;
        QByteArray text;
        QByteArray pages;
    };
    // Writes QuilvexLog.XML with those entries, all started at the same minute, and loads it as
    // the program loads it.
    void loadEntries(const QList<Stored>& entries)
    {
        QByteArray file = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<QuilvexLogDoc>\r\n";
        for (const Stored& entry : entries)
            file += "<QuilvexLog>\r\n<LogReportID>" + entry.id +
                    "</LogReportID>\r\n<LogDate>14-Dec-2026 09:00</LogDate>\r\n<LogText>" + entry.text +
                    "</LogText>\r\n<LogPages>" + entry.pages + "</LogPages>\r\n</QuilvexLog>\r\n";
        file += "</QuilvexLogDoc>\r\n";
        writeText(QStringLiteral("QuilvexLog.XML"), file);
        clsLog& log = qxShared::Log();
        log.Clear();
        log.Load(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    }

    void markDeleted(int index)
    {
        clsLog& log = qxShared::Log();
        log.Locate(int16_t(index));
        log.setReportID(QStringLiteral("DEL"));
        m_generated[index].id = QStringLiteral("DEL");
    }

    QAction* action(frmLog& w, const char* name) { return w.findChild<QAction*>(QLatin1String(name)); }
    static int rows(const QTableView* grid) { return grid->model()->rowCount(); }
    static QString cell(const QTableView* grid, int row, int column)
    {
        return grid->model()->index(row, column).data().toString();
    }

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
        schedule.AddNew(); // ids 1, 2, 3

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
        // The main window's selected job; the store's current job is another one.
        schedule.Find(QStringLiteral("1"));
        if (c.withCurrentJob)
            frmLog::setSelectedJob([] { return QStringLiteral("3"); });
        else
            frmLog::setSelectedJob({});
        frmLog w;
        w.show();
        w.ViewLog(c.filter);
        QTableView* grid = tableOf<FrozenColumnTable>(w);
        int expected = 0;
        for (const Generated& g : m_generated)
            expected += g.id != QLatin1String("DEL") && c.listed(g, shift);
        EXPECT_EQ(rows(grid), expected);
        for (int r = 0; r < rows(grid); ++r)
            ASSERT_NE(cell(grid, r, 0), QStringLiteral("DEL"));
        for (int n = 0; n < 6; ++n) {
            const char* names[] = {"mnuFilterAll",       "mnuFilterCurrent",  "mnuFilterToday",
                                   "mnuFilterYesterday", "mnuFilterThisWeek", "mnuFilter7days"};
            EXPECT_EQ(action(w, names[n])->isChecked(), n == c.checked) << names[n];
        }
        EXPECT_EQ(DTReg::GetAppSetting(QStringLiteral("LogForm"), QStringLiteral("Filter"), QString()),
                  QString::number(c.filter));
        EXPECT_TRUE(m_messages.shown.isEmpty());
    }
    frmLog::setSelectedJob({});
}

TEST_F(LogViewerTest, ListsTheFieldsOfEachEntryInLogOrder)
{
    makeLog();
    frmLog w;
    w.show();
    w.ViewLog(0);
    QTableView* grid = tableOf<FrozenColumnTable>(w);
    ASSERT_EQ(grid->model()->columnCount(), 5);
    const QStringList headers = {"ID", "Start", "Finish", "Description", "Pages"};
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(grid->model()->headerData(c, Qt::Horizontal).toString(), headers[c]);
    clsLog& log = qxShared::Log();
    for (int r : {0, 1, 3, 2500, log.Count() - 1}) {
        log.Locate(int16_t(r));
        EXPECT_EQ(cell(grid, r, 0), log.ReportID());
        EXPECT_EQ(cell(grid, r, 1), log.LogDateTxt());
        EXPECT_EQ(cell(grid, r, 2), log.FinishDateTxt());
        EXPECT_EQ(cell(grid, r, 3), log.LogText());
        // A page count of 0 shows nothing.
        EXPECT_EQ(cell(grid, r, 4), log.Pages() > 0 ? QString::number(log.Pages()) : QString());
    }
    UserInput::trigger(w, "mnuSortDescending");
    EXPECT_EQ(cell(grid, 0, 1), log.LogDateTxt()); // the last entry is the newest
    w.resize(900, 400);
}

// The running program reads the log's records only when the window opens, and again for a
// view after a job's record let them go.
TEST_F(LogViewerTest, OpeningReadsTheRecordsStartUpLeftInTheFile)
{
    loadEntries({{"1", "first", "2"}, {"2", "second", ""}});
    qxShared::Log().LoadHeader(ProgramFolder::file(QStringLiteral("QuilvexLog.XML")));
    frmLog w;
    w.show();
    QTableView* grid = tableOf<FrozenColumnTable>(w);
    ASSERT_EQ(rows(grid), 2);
    EXPECT_EQ(cell(grid, 0, 3), QStringLiteral("first"));
    EXPECT_EQ(cell(grid, 1, 0), QStringLiteral("2"));
    RunLogFile::Append(QStringLiteral("3"), qxNow(), qxNow(), QString(), QStringLiteral("third"), 0);
    EXPECT_EQ(qxShared::Log().Count(), 0);
    UserInput::trigger(w, "mnuFilterAll");
    ASSERT_EQ(rows(grid), 3);
    EXPECT_EQ(cell(grid, 2, 3), QStringLiteral("third"));
}

// A page count stored past the range of a count is shown as stored; it stops no window.
// The texts of a row stand on one line: the ID's digits end on the line the start date's end on.
TEST_F(LogViewerTest, TheIdStandsInLineWithTheRestOfItsRow)
{
    loadEntries({{"7", "run", "1"}, {"8", "run", "1"}});
    frmLog w;
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));
    w.ViewLog(0);
    QTableView* grid = tableOf<FrozenColumnTable>(w);
    ASSERT_EQ(rows(grid), 2);
    const QImage image = grid->grab().toImage();
    // The lowest line of the cell, from its top, with a pixel far from the cell's background.
    const auto inkBottom = [&](int row, int column) {
        const QRect cell =
            grid->visualRect(grid->model()->index(row, column)).translated(grid->viewport()->pos());
        const int background = qGray(image.pixel(cell.right() - 2, cell.top() + 2));
        for (int y = cell.bottom() - 1; y > cell.top(); --y)
            for (int x = cell.left() + 2; x < cell.right() - 1; ++x)
                if (std::abs(qGray(image.pixel(x, y)) - background) > 100)
                    return y - cell.top();
        return -1;
    };
    for (int row : {0, 1}) {
        EXPECT_GE(inkBottom(row, 0), 0);
        EXPECT_EQ(inkBottom(row, 0), inkBottom(row, 1)) << row;
    }
}

TEST_F(LogViewerTest, PageCountsPastTheirRangeAreShownAsStored)
{
    const QList<QPair<QByteArray, QString>> cases = {{"3", "3"},
                                                     {"0", ""},
                                                     {"2147483648", "2147483648"},
                                                     {"-5000000000", ""},
                                                     {"99999999999999", "99999999999999"}};
    QList<Stored> entries;
    for (const auto& [stored, shown] : cases)
        entries.append({"1", "run", stored});
    loadEntries(entries);

    frmLog w;
    w.show();
    w.ViewLog(0);
    QTableView* grid = tableOf<FrozenColumnTable>(w);
    ASSERT_EQ(rows(grid), cases.size());
    for (int r = 0; r < cases.size(); ++r)
        EXPECT_EQ(cell(grid, r, 4), cases[r].second) << cases[r].first.constData();
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

// With no stored place the viewer opens wide enough for every column at its width. The
// description column takes the room a wider window gives and hands it back when the window
// shrinks, never below its own width; the widths stored are the user's, not that room.
TEST_F(LogViewerTest, FirstOpeningShowsEveryColumnWholeAndTheGridStretches)
{
    makeLog();
    frmLog w;
    w.show();
    QCoreApplication::processEvents();
    QTableView* grid = tableOf<FrozenColumnTable>(w);
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0) << w.width();
    const int own = grid->columnWidth(3);
    EXPECT_EQ(own, 3000 / 15);
    auto used = [grid] {
        int sum = 0;
        for (int c = 0; c < 5; ++c)
            sum += grid->columnWidth(c);
        return sum;
    };

    w.resize(w.width() + 250, w.height());
    QCoreApplication::processEvents();
    EXPECT_GT(grid->columnWidth(3), own);
    EXPECT_EQ(used(), grid->viewport()->width());
    EXPECT_EQ(grid->horizontalScrollBar()->maximum(), 0);

    w.resize(w.width() - 500, w.height());
    QCoreApplication::processEvents();
    EXPECT_EQ(grid->columnWidth(3), own);
    EXPECT_GT(grid->horizontalScrollBar()->maximum(), 0);

    w.close();
    EXPECT_EQ(DTReg::GetAppSetting(frmLog::kSection, QStringLiteral("ColDesc"), QString()),
              QStringLiteral("3000"));
}

// The first column stays at the left, drawn over the table, while the others scroll sideways by
// keys; its rows scroll with the table's, a click on it selects its row, and dragging its
// header's edge sets the column's width.
TEST_F(LogViewerTest, FirstColumnStaysWhileTheOthersScroll)
{
    makeLog();
    frmLog w;
    w.show();
    w.resize(360, 300);
    QCoreApplication::processEvents();
    QTableView* grid = tableOf<FrozenColumnTable>(w);
    auto* fixed = w.findChild<QTableView*>(QStringLiteral("frozenColumn"));
    ASSERT_TRUE(fixed);
    QAbstractItemModel* model = grid->model();

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, grid->visualRect(model->index(2, 1)).center());
    EXPECT_EQ(grid->currentIndex(), model->index(2, 1));
    QTest::keyClick(grid, Qt::Key_End); // to the last column
    QTest::keyClick(grid, Qt::Key_PageDown);
    QCoreApplication::processEvents();
    const QModelIndex current = grid->currentIndex();
    ASSERT_EQ(current.column(), 4);
    ASSERT_GT(current.row(), 2);
    EXPECT_GT(grid->horizontalScrollBar()->value(), 0);
    EXPECT_GT(grid->verticalScrollBar()->value(), 0);
    EXPECT_LT(grid->columnViewportPosition(0), 0) << "the table's own first column scrolled away";

    // At the table's left shows the fixed column, level with the table's rows.
    EXPECT_TRUE(fixed->isVisible());
    EXPECT_EQ(grid->childAt(grid->viewport()->geometry().topLeft() + QPoint(4, 4)), fixed->viewport());
    EXPECT_EQ(fixed->viewport()->mapTo(grid, QPoint()), grid->viewport()->mapTo(grid, QPoint()));
    const int y = grid->visualRect(current).center().y();
    EXPECT_EQ(fixed->indexAt(QPoint(4, y)), model->index(current.row(), 0));
    clsLog& log = qxShared::Log();
    log.Locate(int16_t(current.row()));
    EXPECT_EQ(cell(grid, current.row(), 0), log.ReportID());

    // Back to the second column: it comes out from under the fixed one.
    for (int i = 0; i < 3; ++i)
        QTest::keyClick(grid, Qt::Key_Left);
    ASSERT_EQ(grid->currentIndex().column(), 1);
    EXPECT_GE(grid->visualRect(grid->currentIndex()).left(), grid->columnWidth(0));

    // A click on the fixed column selects the row; Shift+Down adds the next.
    const int row = fixed->rowAt(fixed->viewport()->height() / 2);
    QTest::mouseClick(fixed->viewport(), Qt::LeftButton, {},
                      fixed->visualRect(model->index(row, 0)).center());
    EXPECT_EQ(grid->selectionModel()->selectedRows(), QModelIndexList{model->index(row, 0)});
    QTest::keyClick(grid, Qt::Key_Down, Qt::ShiftModifier);
    EXPECT_EQ(grid->selectionModel()->selectedRows().size(), 2);
    EXPECT_TRUE(grid->selectionModel()->isRowSelected(row + 1, QModelIndex()));

    // The fixed column's header covers the table's: its edge sets the column's width.
    QHeaderView* header = fixed->horizontalHeader();
    const int before = grid->columnWidth(0);
    const QPoint edge(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), edge + QPoint(30, 0));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, edge + QPoint(30, 0));
    EXPECT_EQ(grid->columnWidth(0), before + 30);
    EXPECT_EQ(fixed->width(), before + 30);
    w.close();
    EXPECT_EQ(DTReg::GetAppSetting(frmLog::kSection, QStringLiteral("ColID"), QString()),
              QString::number((before + 30) * 15));
}

// A cut cell shows its whole text as its tooltip, in the fixed first column too (drawn as the
// header draws its text); a cell that shows whole has none.
TEST_F(LogViewerTest, ACutCellShowsItsWholeTextAsItsTooltip)
{
    const QString description = QStringLiteral("Successful output to /out/orders of every region, ") +
                                QStringLiteral("every customer and every month, the large orders first.pdf");
    loadEntries({{"7", description.toUtf8(), "1"}, {"1234", description.toUtf8(), "1"}});

    frmLog w;
    w.show();
    QApplication::setActiveWindow(&w);
    QCoreApplication::processEvents();
    QTableView* grid = tableOf<FrozenColumnTable>(w);
    auto* fixed = w.findChild<QTableView*>(QStringLiteral("frozenColumn"));
    ASSERT_TRUE(fixed);
    ASSERT_EQ(rows(grid), 2);
    // The event the window system sends when the pointer rests on the cell.
    const auto restOn = [](QTableView* view, int row, int column) {
        const QPoint at = view->visualRect(view->model()->index(row, column)).center();
        QHelpEvent rest(QEvent::ToolTip, at, view->viewport()->mapToGlobal(at));
        QApplication::sendEvent(view->viewport(), &rest);
    };
    const auto tipShown = [] { return QToolTip::isVisible() ? QToolTip::text() : QString(); };

    ASSERT_LT(grid->columnWidth(3), grid->fontMetrics().horizontalAdvance(description)) << "the text is cut";
    restOn(grid, 1, 3);
    EXPECT_EQ(tipShown(), description);
    restOn(grid, 1, 1); // a start time shows whole
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));

    // The user narrows the fixed column by its header's edge until "1234" no longer fits.
    QHeaderView* header = fixed->horizontalHeader();
    const QPoint edge(header->sectionViewportPosition(0) + header->sectionSize(0) - 1, header->height() / 2);
    const int narrow = fixed->fontMetrics().horizontalAdvance(QStringLiteral("1234"));
    QTest::mousePress(header->viewport(), Qt::LeftButton, {}, edge);
    QTest::mouseMove(header->viewport(), QPoint(narrow, edge.y()));
    QTest::mouseRelease(header->viewport(), Qt::LeftButton, {}, QPoint(narrow, edge.y()));
    ASSERT_LE(fixed->columnWidth(0), narrow + 1);
    restOn(fixed, 1, 0);
    EXPECT_EQ(tipShown(), QStringLiteral("1234"));
    restOn(fixed, 0, 0); // "7" shows whole
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    w.close();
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
    w.show();
    EXPECT_EQ(takeMessages(), QStringList{"Empty log File: No Entries in Log"});
    EXPECT_EQ(rows(tableOf<FrozenColumnTable>(w)), 0);
    UserInput::trigger(w, "mnuFileExport");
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
    w.show();
    w.ViewLog(2); // today only: the export ignores it
    UserInput::trigger(w, "mnuFileExport");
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
    w.show();
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    UserInput::trigger(w, "mnuFileClear");
    EXPECT_EQ(takeMessages(), QStringList{"Clear Log: Confirm that you want to delete all log entries"});
    EXPECT_EQ(qxShared::Log().Count(), kDays * kPerDay);
    EXPECT_EQ(readFile(QStringLiteral("QuilvexLog.XML")), before);

    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    UserInput::trigger(w, "mnuFileClear");
    EXPECT_EQ(takeMessages().size(), 1);
    EXPECT_EQ(qxShared::Log().Count(), 0);
    EXPECT_EQ(rows(tableOf<FrozenColumnTable>(w)), 0);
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
        w.show();
        m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
        UserInput::trigger(w, "mnuFileClear");
        const QStringList messages = takeMessages();
        ASSERT_EQ(messages.size(), 2) << messages.join(u'\n').toStdString();
        EXPECT_EQ(messages[0], QStringLiteral("Clear Log: Confirm that you want to delete all log entries"));
        EXPECT_TRUE(messages[1].startsWith(QStringLiteral("Not Saved: Cannot save ") +
                                           ProgramFolder::file(QStringLiteral("QuilvexLog.XML"))))
            << messages[1].toStdString();
        EXPECT_TRUE(
            messages[1].endsWith(QStringLiteral("The log file could not be emptied; its entries are kept.")));
        EXPECT_EQ(rows(tableOf<FrozenColumnTable>(w)), before);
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
    w.show();
    w.ViewLog(0);
    // A run writes its record meanwhile (the log writer reloads, appends and saves).
    clsLog& log = qxShared::Log();
    log.AddNew();
    log.setReportID(QStringLiteral("99"));
    log.setLogDate(qxNow());
    log.setLogText(QStringLiteral("Late run"));
    log.Save();
    EXPECT_EQ(rows(tableOf<FrozenColumnTable>(w)), kDays * kPerDay);
    UserInput::trigger(w, "mnuRefresh");
    ASSERT_EQ(rows(tableOf<FrozenColumnTable>(w)), kDays * kPerDay + 1);
    EXPECT_EQ(cell(tableOf<FrozenColumnTable>(w), kDays * kPerDay, 3), QStringLiteral("Late run"));

    tableOf<FrozenColumnTable>(w)->setColumnWidth(3, 400);
    w.close();
    EXPECT_EQ(DTReg::GetAppSetting(QStringLiteral("LogForm"), QStringLiteral("ColDesc"), QString()),
              QString::number(400 * frmLog::kTwipsPerPixel));
    EXPECT_EQ(DTReg::GetAppSetting(QStringLiteral("LogForm"), QStringLiteral("State"), QString()),
              QStringLiteral("Normal"));
}

// A log that cannot be read when the user refreshes: the window says so and stays, the program
// goes on, and the file is not saved over.
TEST_F(LogViewerTest, RefreshOfALogThatCannotBeReadSaysSo)
{
    makeLog();
    frmLog w;
    w.show();
    const QString file = pathOf(QStringLiteral("QuilvexLog.XML"));
    ASSERT_TRUE(QFile::remove(file));
    ASSERT_TRUE(QDir().mkdir(file)); // root reads any file: a folder in its place cannot be read
    UserInput::trigger(w, "mnuRefresh");
    const QStringList messages = takeMessages();
    ASSERT_FALSE(messages.isEmpty());
    EXPECT_TRUE(messages.first().startsWith(QStringLiteral("Log File: "))) << messages.first().toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_TRUE(QFileInfo(file).isDir());
}

// A log file cut part-way with garbage after it is damaged, not empty: the window says it could
// not be read whole, names the copy kept in Backup/ and shows the entries read; once the good
// file is back, Refresh reads it again and shows it all.
TEST_F(LogViewerTest, ADamagedLogIsCalledDamagedAndRefreshReadsItAgain)
{
    loadEntries({{"1", "First", "1"}, {"2", "Second", "2"}, {"3", "Third", "3"}});
    const QByteArray good = readFile(QStringLiteral("QuilvexLog.XML"));
    struct Case
    {
        const char* name;
        const char* cutBefore;
        QByteArray garbage;
        int entriesRead;
    };
    const Case cases[] = {
        {"cut in the third entry", "<LogText>Third", "\x01\x02garbage <<</\r\n", 3},
        {"cut before the first entry, bytes no text holds", "<QuilvexLog>",
         QByteArray("\xff\xfe\x00\x81zz", 6), 0},
    };
    frmLog w;
    w.show();
    ASSERT_EQ(rows(tableOf<FrozenColumnTable>(w)), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QDir(pathOf(QStringLiteral("Backup"))).removeRecursively();
        const QByteArray damaged = good.left(good.indexOf(c.cutBefore)) + c.garbage;
        writeText(QStringLiteral("QuilvexLog.XML"), damaged);
        UserInput::trigger(w, "mnuRefresh");
        const QStringList messages = takeMessages();
        ASSERT_EQ(messages.size(), 1) << messages.join(u'|').toStdString();
        const QString prefix = QStringLiteral("Log File: ") + pathOf(QStringLiteral("QuilvexLog.XML")) +
                               QStringLiteral(" could not be read whole (");
        EXPECT_TRUE(messages[0].startsWith(prefix)) << messages[0].toStdString();
        const QStringList kept = QDir(pathOf(QStringLiteral("Backup"))).entryList(QDir::Files);
        ASSERT_EQ(kept.size(), 1);
        const QString copy = pathOf(QStringLiteral("Backup/") + kept[0]);
        EXPECT_TRUE(messages[0].endsWith(
            QStringLiteral("The file as it was is kept as ") + copy +
            QStringLiteral(". Shown: the entries read before the damage (%1).").arg(c.entriesRead)))
            << messages[0].toStdString();
        EXPECT_EQ(readFile(QStringLiteral("Backup/") + kept[0]), damaged);
        ASSERT_EQ(rows(tableOf<FrozenColumnTable>(w)), c.entriesRead);
        if (c.entriesRead > 0) {
            EXPECT_EQ(cell(tableOf<FrozenColumnTable>(w), 0, 3), QStringLiteral("First"));
            EXPECT_EQ(cell(tableOf<FrozenColumnTable>(w), 1, 3), QStringLiteral("Second"));
        }

        writeText(QStringLiteral("QuilvexLog.XML"), good);
        UserInput::trigger(w, "mnuRefresh");
        EXPECT_EQ(takeMessages(), QStringList());
        ASSERT_EQ(rows(tableOf<FrozenColumnTable>(w)), 3);
        EXPECT_EQ(cell(tableOf<FrozenColumnTable>(w), 2, 3), QStringLiteral("Third"));
    }
}

} // namespace
