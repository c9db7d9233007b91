// Every date box of every window, typed into as a user types: the dates it takes are the ones its
// value keeps through the store, a refused text keeps the date shown whatever key ended it, and
// Tab leaves the box in one press.
#include "ScheduledJobs.h"
#include "DialogFixture.h"

#include "core/Clock.h"
#include "core/DateText.h"
#include "engine/ParameterValueText.h"
#include "store/SharedStores.h"
#include "store/clsLog.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/DateBox.h"
#include "ui/editors/frmList.h"
#include "ui/main/frmAdv.h"
#include "ui/main/frmBackup.h"
#include "ui/main/frmDates.h"
#include "ui/main/frmLogSetting.h"
#include "ui/main/frmPList.h"
#include "ui/main/frmSchedule.h"
#include "ui/main/frmSetTimer.h"
#include "ui/main/frmSettings.h"

#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

#include <functional>
#include <map>

namespace {

// The keys that end a typing: each one after a refused text.
struct Key
{
    Qt::Key key;
    Qt::KeyboardModifiers modifiers;
    const char* name;
};
const Key kEndingKeys[] = {
    {Qt::Key_Up, {}, "Up"},         {Qt::Key_Down, {}, "Down"},
    {Qt::Key_PageUp, {}, "PageUp"}, {Qt::Key_PageDown, {}, "PageDown"},
    {Qt::Key_Tab, {}, "Tab"},       {Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"},
    {Qt::Key_Return, {}, "Enter"},  {Qt::Key_Escape, {}, "Esc"},
};

// Which dates a box's value keeps: the schedule's and the settings' dates go through the schedule
// file, a parameter's through the value text a run reads.
enum class Kept { InTheSchedule, ByARun };

struct Window
{
    const char* name;
    const char* box;
    QDate shown;       // the date the box shows when the window opens
    Kept kept;         // where its value goes
    QStringList files; // what the window's save writes
    std::vector<Key> shortcuts;
    std::function<QWidget*()> open;     // the stores and files set, the window shown
    std::function<void(QWidget&)> save; // the window's save, by the mouse
};

class DateBoxTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        for (const char* name : {"Backup", "Remote", "Mail", "Reports"})
            QDir(folder()).mkdir(QLatin1String(name));
        writeText(QStringLiteral("Reports/Sales.rpt"), "report");
        copyData(QStringLiteral("ui_params/Params.rpt"), QStringLiteral("Reports/Params.rpt"));
        frmSchedule::setLinks({});
        CommonDialog::setAnswer({});
    }
    void TearDown() override
    {
        closeWindows();
        clearSchedule();
        DialogTest::TearDown();
    }

    static void closeWindows()
    {
        for (QWidget* w : QApplication::topLevelWidgets())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // No job and no parameter row.
    static void clearSchedule()
    {
        clsSchedule& s = qxShared::Schedule();
        QStringList ids;
        for (int row = 0; row < s.ParmCount(); ++row) {
            s.ParmLocate(row);
            ids << s.ParmReportID();
        }
        for (const QString& id : ids)
            s.ParmRemove(id);
        emptySchedule(s);
    }

    // A scheduled disk job of that report, due then.
    static QString addJob(const QString& file, const char* nextRun)
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        const QString id = s.ReportID();
        for (const auto& [field, value] : scheduledSalesDiskJob(file, QLatin1String(nextRun)))
            s.setRowField(s.Position(), field, value);
        return id;
    }

    static QWidget* shown(QWidget* w)
    {
        w->show();
        w->activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(w));
        return w;
    }

    std::vector<Window> windows()
    {
        const auto clickSave = [](QWidget& w) { UserInput::clickButton(w, "cmdSave"); };
        // Dynamic Dates, with a year start and a first period stored.
        const auto openDates = [] {
            clsSchedule& s = qxShared::Schedule();
            s.setYearStart(QxDate::fromParts(2026, 4, 1));
            s.setMonthLen(1);
            s.setPeriod1(QxDate::fromParts(2026, 4, 30));
            qxShared::SaveSchedule();
            return shown(&frmDates::openDialog());
        };
        // Set Schedule Timer, with a start and a stop time stored.
        const auto openTimer = [] {
            qxShared::Schedule().setStartTime(QStringLiteral("16-Dec-2026 08:30"));
            qxShared::Schedule().setStopTime(QStringLiteral("18-Dec-2026 18:00"));
            qxShared::SaveSchedule();
            return shown(&frmSetTimer::showWindow());
        };
        const Key altA{Qt::Key_A, Qt::AltModifier, "Alt+A"};
        const Key altS{Qt::Key_S, Qt::AltModifier, "Alt+S"};
        const Key altF{Qt::Key_F, Qt::AltModifier, "Alt+F"};
        const QStringList schedule{QStringLiteral("Quilvex.XML")};
        return {
            {"job editor",
             "dtDay",
             QDate(2026, 12, 16),
             Kept::InTheSchedule,
             schedule,
             {altA, altS, altF},
             [this] {
                 const QString id = addJob(pathOf(QStringLiteral("Reports/Sales.rpt")), "16-Dec-2026 09:00");
                 qxShared::SaveSchedule();
                 return shown(&frmSchedule::open(id));
             },
             clickSave},
            {"Parameters",
             "dtpPlist",
             QDate(2026, 12, 16),
             Kept::ByARun,
             schedule,
             {altS},
             [this] {
                 const QString id = addJob(pathOf(QStringLiteral("Reports/Params.rpt")), "16-Dec-2026 09:00");
                 qxShared::Schedule().ParmUpdate(id, QStringLiteral("From"), QStringLiteral("10"),
                                                 QStringLiteral("Date(2026,12,16)"), QString());
                 qxShared::SaveSchedule();
                 frmPList& w = frmPList::openJob(id);
                 shown(&w);
                 UserInput::clickCell(child<QTableWidget>(w, "fgPList"), 2, 0); // From, a date
                 return &w;
             },
             clickSave},
            {"Output Settings",
             "DTPicker1",
             QDate(2026, 12, 14),
             Kept::InTheSchedule,
             {},
             {altS},
             [] { return shown(&frmSettings::showWindow()); },
             clickSave},
            {"Backup",
             "dtNext",
             QDate(2026, 12, 20),
             Kept::InTheSchedule,
             schedule,
             {altS},
             [] {
                 qxShared::Schedule().setBackupFrequency(QStringLiteral("Weekly"));
                 qxShared::Schedule().setBackupDate(QxDate::fromParts(2026, 12, 20, 22, 0));
                 qxShared::SaveSchedule();
                 return shown(&frmBackup::showWindow());
             },
             clickSave},
            {"Log File",
             "dtDelete",
             QDate(2026, 12, 20),
             Kept::InTheSchedule,
             {QStringLiteral("QuilvexLog.XML")},
             {altS},
             [] {
                 qxShared::Log().setDtDeleteLog(QxDate::fromParts(2026, 12, 20));
                 qxShared::Log().Save();
                 return shown(&frmLogSetting::showWindow());
             },
             clickSave},
            {"Set Schedule Timer (start)",
             "dtStart",
             QDate(2026, 12, 16),
             Kept::InTheSchedule,
             schedule,
             {altS},
             openTimer,
             clickSave},
            {"Set Schedule Timer (stop)",
             "dtStop",
             QDate(2026, 12, 18),
             Kept::InTheSchedule,
             schedule,
             {altS},
             openTimer,
             clickSave},
            {"Advance",
             "dtAdv",
             QDate(2026, 12, 14),
             Kept::InTheSchedule,
             schedule,
             {{Qt::Key_P, Qt::AltModifier, "Alt+P"}},
             [this] {
                 addJob(pathOf(QStringLiteral("Reports/Sales.rpt")), "20-Dec-2026 09:00");
                 qxShared::SaveSchedule();
                 return shown(&frmAdv::showWindow());
             },
             [this](QWidget& w) {
                 m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
                 UserInput::clickButton(w, "cmdProcess");
             }},
            {"Dynamic Dates (year start)",
             "dtpYear",
             QDate(2026, 4, 1),
             Kept::InTheSchedule,
             schedule,
             {altA, altS},
             openDates,
             clickSave},
            {"Dynamic Dates (first period)",
             "dtpPeriod1",
             QDate(2026, 4, 30),
             Kept::InTheSchedule,
             schedule,
             {altA, altS},
             openDates,
             clickSave},
            {"holiday list",
             "dtList",
             QDate(2026, 12, 16),
             Kept::InTheSchedule,
             {QStringLiteral("Holiday.lst")},
             {altF},
             [this] {
                 writeText(QStringLiteral("Holiday.lst"), "16-Dec-2026\r\n");
                 QString name = QStringLiteral("Holiday.lst");
                 frmList& w = frmList::openListFile(name, QStringLiteral("Date"), nullptr);
                 shown(&w);
                 UserInput::clickCell(child<QTableWidget>(w, "fgList"), 0, 0);
                 return &w;
             },
             [](QWidget& w) { UserInput::trigger(w, "mnuSave"); }},
        };
    }

    // The window opened afresh on its stores, its box shown.
    QDateEdit* openFresh(const Window& window)
    {
        closeWindows();
        clearSchedule();
        QWidget* w = window.open();
        auto* box = w->findChild<QDateEdit*>(QLatin1String(window.box));
        EXPECT_NE(box, nullptr) << window.box;
        if (box) {
            EXPECT_TRUE(box->isVisible()) << window.box;
            EXPECT_EQ(box->date(), window.shown);
        }
        return box;
    }

    // A click into the box's text, then the keys of the text.
    static void typeInto(QDateEdit* box, const QString& text)
    {
        auto* line = box->findChild<QLineEdit*>();
        QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
        ASSERT_TRUE(box->hasFocus());
        UserInput::typeText(text);
    }

    std::map<QString, QByteArray> bytesOf(const QStringList& files) const
    {
        std::map<QString, QByteArray> bytes;
        for (const QString& file : files)
            bytes[file] = QFile::exists(pathOf(file)) ? readFile(file) : QByteArray("<none>");
        return bytes;
    }

    static QString shownText(const QDate& date) { return DateText::format(QxDate::fromQDate(date)); }
};

// The first and last dates of each box are the ones its value keeps: the day before the first is
// read back as no date, the first and last as themselves.
TEST_F(DateBoxTest, EveryDateBoxTakesTheDatesItsValueKeeps)
{
    const ParameterValueText::DateContext context{qxNow(), 0, nullptr};
    QStringList boxes;
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.name);
        QDateEdit* box = openFresh(window);
        ASSERT_NE(box, nullptr);
        boxes << window.box;
        EXPECT_NE(qobject_cast<DateBox*>(box), nullptr) << "takes no typed date";
        const QDate first = box->minimumDate();
        const QDate last = box->maximumDate();
        if (window.kept == Kept::ByARun) {
            const auto read = [&](const QDate& date) {
                const auto run = ParameterValueText::runValues(ParameterValueText::fixedDate(date),
                                                               ParameterValueText::kDate, context);
                return run.values.isEmpty() ? QDate() : run.values.first().date.date();
            };
            EXPECT_EQ(read(first), first);
            EXPECT_EQ(read(last), last);
            EXPECT_EQ(read(first.addDays(-1)), QDate()) << "a run gives the day before the first";
        } else {
            // Through the schedule file as the program writes and reads it back.
            clsSchedule& s = qxShared::Schedule();
            const auto read = [&](const QDate& date) {
                s.setYearStart(QxDate::fromQDate(date));
                qxShared::SaveSchedule();
                s.setYearStart(QxDate::fromParts(2000, 1, 1));
                s.Load(pathOf(QStringLiteral("Quilvex.XML")));
                return s.YearStart().date();
            };
            EXPECT_EQ(read(first), first);
            EXPECT_EQ(read(last), last);
            EXPECT_NE(read(first.addDays(-1)), first.addDays(-1))
                << "the schedule keeps the day before the first";
        }
    }
    // Every date box of the program is in the table.
    QStringList all;
    for (const Window& window : windows()) {
        closeWindows();
        clearSchedule();
        for (const QDateEdit* box : window.open()->findChildren<QDateEdit*>())
            if (!all.contains(box->objectName()))
                all << box->objectName();
    }
    all.sort();
    boxes.sort();
    EXPECT_EQ(all, boxes);
}

// A typed year the box cannot hold is refused with the box's range named, and the date shown
// before stays; the range's own ends are taken.
TEST_F(DateBoxTest, ATypedDateOutsideTheRangeIsRefusedWithTheRangeNamed)
{
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.name);
        QDateEdit* box = openFresh(window);
        ASSERT_NE(box, nullptr);
        takeMessages();
        const QString range =
            shownText(box->minimumDate()) + QStringLiteral(" to ") + shownText(box->maximumDate());
        for (const QString& typed : {QStringLiteral("10-Mar-1066"), QStringLiteral("15-Mar-0026"),
                                     shownText(box->minimumDate().addDays(-1)),
                                     QStringLiteral("01-Jan-10000"), QStringLiteral("31-Dec-99999")}) {
            SCOPED_TRACE(typed.toStdString());
            typeInto(box, typed);
            UserInput::pressKey(Qt::Key_Tab);
            EXPECT_EQ(takeMessages(), QStringList{QStringLiteral("Date: \"%1\" is outside the dates this box "
                                                                 "takes, %2. The date stays %3.")
                                                      .arg(typed, range, shownText(window.shown))});
            EXPECT_EQ(box->date(), window.shown);
        }
        for (const QDate& end : {box->minimumDate(), box->maximumDate()}) {
            box = openFresh(window);
            ASSERT_NE(box, nullptr);
            takeMessages(); // the question a window with changes asks on closing
            UserInput::typeDate(box, end);
            const QStringList shown = takeMessages();
            EXPECT_TRUE(shown.isEmpty()) << shown.join(u'\n').toStdString();
        }
    }
}

// After a refused text the key that ended the typing does nothing more: no step of the date, no
// default button, no shortcut. The window's save afterwards writes the date shown before.
TEST_F(DateBoxTest, ARefusedDateStaysWhateverKeyEndsTheTyping)
{
    for (const Window& window : windows()) {
        std::vector<Key> keys(std::begin(kEndingKeys), std::end(kEndingKeys));
        keys.insert(keys.end(), window.shortcuts.begin(), window.shortcuts.end());
        for (const Key& key : keys) {
            SCOPED_TRACE(std::string(window.name) + ", " + key.name);
            QDateEdit* box = openFresh(window);
            ASSERT_NE(box, nullptr);
            const std::map<QString, QByteArray> before = bytesOf(window.files);
            takeMessages();
            typeInto(box, QStringLiteral("31-Feb-2028"));
            UserInput::pressKey(key.key, key.modifiers);
            EXPECT_EQ(takeMessages(),
                      QStringList{QStringLiteral("Date: \"31-Feb-2028\" is not a date. The date "
                                                 "stays %1.")
                                      .arg(shownText(window.shown))});
            EXPECT_EQ(box->date(), window.shown);
            EXPECT_EQ(box->text(), shownText(window.shown));
            EXPECT_TRUE(box->hasFocus()) << "the key moved the focus on";
            EXPECT_TRUE(box->window()->isVisible()) << "the key closed the window";
            EXPECT_EQ(bytesOf(window.files), before) << "the key saved";
            window.save(*box->window());
            takeMessages();
            EXPECT_EQ(bytesOf(window.files), before);
        }
    }
}

// Tab and Shift+Tab leave a date box in one press; Left and Right, and the separator typed, move
// between its day, month and year, which the arrow keys then step.
TEST_F(DateBoxTest, TabLeavesTheBoxAndTheArrowsStepThePartTheCaretIsIn)
{
    for (const Window& window : windows()) {
        SCOPED_TRACE(window.name);
        QDateEdit* box = openFresh(window);
        ASSERT_NE(box, nullptr);
        auto* line = box->findChild<QLineEdit*>();
        for (const Key& key :
             {Key{Qt::Key_Tab, {}, "Tab"}, Key{Qt::Key_Backtab, Qt::ShiftModifier, "Shift+Tab"}}) {
            SCOPED_TRACE(key.name);
            QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
            ASSERT_TRUE(box->hasFocus());
            UserInput::pressKey(Qt::Key_Home);
            UserInput::pressKey(key.key, key.modifiers);
            EXPECT_FALSE(box->hasFocus()) << "the key stayed in the box";
            EXPECT_EQ(box->date(), window.shown);
        }
        EXPECT_TRUE(takeMessages().isEmpty());
    }

    // Home, Right past the day, Down: the month steps; Left back to the day, and the separator
    // typed on moves to the month, then to the year.
    const Window job = windows().front();
    QDateEdit* box = openFresh(job);
    ASSERT_NE(box, nullptr);
    auto* line = box->findChild<QLineEdit*>();
    QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    UserInput::pressKey(Qt::Key_Home);
    for (int i = 0; i < 3; ++i)
        UserInput::pressKey(Qt::Key_Right);
    UserInput::pressKey(Qt::Key_Down);
    EXPECT_EQ(box->date(), QDate(2026, 11, 16));
    for (int i = 0; i < 3; ++i)
        UserInput::pressKey(Qt::Key_Left);
    UserInput::pressKey(Qt::Key_Down);
    EXPECT_EQ(box->date(), QDate(2026, 11, 15));
    UserInput::typeText(QStringLiteral("-"));
    UserInput::pressKey(Qt::Key_Down);
    EXPECT_EQ(box->date(), QDate(2026, 10, 15));
    UserInput::typeText(QStringLiteral("-"));
    UserInput::pressKey(Qt::Key_Down);
    EXPECT_EQ(box->date(), QDate(2025, 10, 15));
    EXPECT_TRUE(takeMessages().isEmpty());
}

// Home, Tab, Down in Next Run: Tab has left the box, and Down changes no part of the date.
TEST_F(DateBoxTest, HomeTabDownInNextRunKeepsTheDate)
{
    const QString id = addJob(pathOf(QStringLiteral("Reports/Sales.rpt")), "14-Dec-2027 09:00");
    qxShared::SaveSchedule();
    frmSchedule& w = frmSchedule::open(id);
    shown(&w);
    auto* box = child<QDateEdit>(w, "dtDay");
    auto* line = box->findChild<QLineEdit*>();
    QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
    UserInput::pressKey(Qt::Key_Home);
    UserInput::pressKey(Qt::Key_Tab);
    UserInput::pressKey(Qt::Key_Down);
    EXPECT_EQ(box->date(), QDate(2027, 12, 14));
    UserInput::clickButton(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<NextRun>14-Dec-2027 "))
        << readFile(QStringLiteral("Quilvex.XML")).toStdString();
}

} // namespace
