// Every window of the program, opened as a user opens it: the Tab order each follows, and the
// place and size each opens at on the screens users have.
#include "CommandsFixture.h"
#include "Controls.h"
#include "Unprivileged.h"

#include "store/clsConnect.h"
#include "ui/editors/frmAlert10.h"
#include "ui/editors/frmCrystal.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFont>
#include <QFontMetrics>
#include <QPointer>
#include <QScreen>
#include <QStyle>
#include <QTemporaryFile>
#include <QTest>

#include <algorithm>
#include <functional>

namespace {

using namespace Qt::StringLiterals;

QWidget* shownWindow(const QString& name)
{
    for (QWidget* w : QApplication::topLevelWidgets())
        if (w->isVisible() && w->objectName() == name)
            return w;
    return nullptr;
}

// The controls the focus reaches, by object name: from where it stands, one Tab after another,
// until it comes back there. A control is named once however many Tabs it takes; a control Tab
// never leaves ends the walk there.
QStringList tabCycle(QWidget* window)
{
    window->activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(window)) << window->objectName().toStdString();
    QWidget* first = QApplication::focusWidget();
    if (!first || first->window() != window)
        return {u"(no focus)"_s};
    QStringList names{first->objectName()};
    QWidget* previous = first;
    for (int press = 0; press < 60; ++press) {
        UserInput::pressKey(Qt::Key_Tab);
        QWidget* now = QApplication::focusWidget();
        if (now == first && previous != first)
            return names;
        const QString name = now ? now->objectName() : u"(none)"_s;
        if (name != names.last())
            names << name;
        previous = now;
    }
    // Tab never left the first control: the window's only one, or one that keeps the keyboard
    // (which the window's row then misses its other controls for).
    return names.size() == 1 ? names : names << u"(Tab stays here)"_s;
}

// The cycle read from the control named first.
QStringList from(const QStringList& cycle, const QString& first)
{
    const qsizetype at = cycle.indexOf(first);
    return at < 0 ? cycle : cycle.mid(at) + cycle.mid(0, at);
}

// A control Tab stops at: shown, enabled, taking Tab, and no proxy of another (a combo box's or
// date box's text is its box's).
bool takesTab(const QWidget* w, const QWidget* window)
{
    return w->isVisibleTo(window) && w->isEnabled() && (w->focusPolicy() & Qt::TabFocus) && !w->focusProxy();
}

bool holdsStops(const QWidget* w, const QWidget* window)
{
    if (!w->isVisibleTo(window))
        return false;
    if (takesTab(w, window))
        return true;
    for (const QWidget* child : w->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && holdsStops(child, window))
            return true;
    return false;
}

// The order the layout gives the controls of `group`: its parts in reading order, top to bottom
// and, within a row, left to right, each part whole before the next (a frame or a page is a part
// as one control is). Two parts share a row when they overlap by half the lower one's height.
void readingOrder(const QWidget* group, const QWidget* window, QStringList& names)
{
    QList<const QWidget*> parts;
    for (const QWidget* child : group->findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        if (!child->isWindow() && holdsStops(child, window))
            parts << child;
    std::stable_sort(parts.begin(), parts.end(), [](const QWidget* a, const QWidget* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    QList<const QWidget*> ordered;
    while (!parts.isEmpty()) {
        const QWidget* first = parts.takeFirst();
        QList<const QWidget*> row{first};
        for (auto it = parts.begin(); it != parts.end();) {
            if ((*it)->y() < first->y() + std::min(first->height(), (*it)->height()) / 2) {
                row << *it;
                it = parts.erase(it);
            } else {
                ++it;
            }
        }
        std::stable_sort(row.begin(), row.end(),
                         [](const QWidget* a, const QWidget* b) { return a->x() < b->x(); });
        ordered << row;
    }
    for (const QWidget* part : ordered) {
        if (takesTab(part, window))
            names << part->objectName();
        else
            readingOrder(part, window, names);
    }
}

QStringList layoutOrder(const QWidget* window)
{
    QStringList names;
    readingOrder(window, window, names);
    return names;
}

} // namespace

// Every window, opened by its command (or as its opener opens it) over one prepared program
// folder; the windows and dialogs it leaves open are closed after each.
class EveryWindowTest : public CommandsTest
{
protected:
    struct Row
    {
        const char* window;
        std::function<QWidget*()> open;
    };

    void prepare()
    {
        writeText(u"SMTP.Log"_s, "09:00 Sending\n");
        QDir(folder()).mkpath(u"Reports"_s);
        copyData(u"ui_params/Params.rpt"_s, u"Reports/Params.rpt"_s);
        copySample(u"Reports"_s);
        copySample(u"Data"_s);
        clsConnect& connect = qxShared::Connect();
        connect.AddNew();
        connect.setDLL(u"p2sodbc.dll"_s);
        connect.setServer(u"db"_s);
        connect.setDatabase(u"sales"_s);
        connect.AddNew(); // a second record: the record buttons Next and Last take input
        connect.setDLL(u"p2sodbc.dll"_s);
        connect.setServer(u"db2"_s);
        connect.setDatabase(u"stock"_s);
        clsSchedule& schedule = qxShared::Schedule();
        schedule.setSMTPAuthentication(u"Yes"_s); // the user and password boxes take input
        windowWith({"1", "2"});
        schedule.Find(u"1"_s);
        schedule.setFile(pathOf(u"Reports/Params.rpt"_s));
        // A stored date, so the date box shows below the dynamic-date list.
        schedule.ParmUpdate(u"1"_s, u"From"_s, u"10"_s, u"Date(2026,12,01)"_s, u"First day"_s);
        schedule.Find(u"2"_s);
        schedule.setFile(u"COLLECTION"_s); // a collection of job 1
        schedule.NewCollectionItem();
        schedule.setCollectionID(u"2"_s);
        schedule.setCollectionItem(u"1"_s);
        UserInput::clickCell(tableOf(m_window.get()), int(gridIds().indexOf(u"1"_s)), 1); // job 1 selected
    }

    // The windows, each as a user opens it, once prepare() ran.
    QList<Row> everyWindow()
    {
        const auto command = [this](const char* entry, const char* window) {
            return [this, entry, window]() -> QWidget* {
                choose(entry);
                return shownWindow(QLatin1String(window));
            };
        };
        return {
            {"frmMain", [this] { return static_cast<QWidget*>(m_window.get()); }},
            {"frmBackup", command("mnuBackup", "frmBackup")},
            {"frmBusinessCal", command("mnuBusCal", "frmBusinessCal")},
            {"frmConnect", command("mnuConnection", "frmConnect")},
            {"frmDomain", command("mnuDomains", "frmDomain")},
            {"frmDates", command("mnuDates", "frmDates")},
            {"frmFormat", command("mnuExportFormat", "frmFormat")},
            {"frmLogSetting", command("mnuLogSettings", "frmLogSetting")},
            {"frmSMTP", command("mnuSMTPSettings", "frmSMTP")},
            {"frmTableMap", command("mnuTableMapping", "frmTableMap")},
            // "Full Screen" is the checked size; "Preview Screen" leaves the printer list disabled.
            {"frmSettings", command("mnuPrinterSettings", "frmSettings")},
            // A Disk job scheduled to run: the checked "Scheduled to Run", the Disk page only.
            {"frmSchedule", command("mnuModifyReport", "frmSchedule")},
            // The date parameter "From": the dynamic-date list, then the date box below it.
            {"frmPList",
             [this] {
                 choose("mnuPList");
                 QWidget* w = shownWindow(u"frmPList"_s);
                 if (w) {
                     w->activateWindow();
                     EXPECT_TRUE(QTest::qWaitForWindowActive(w));
                     UserInput::clickCell(child<QTableWidget>(*w, u"fgPList"_s), 0, 0);
                     UserInput::pressKey(Qt::Key_Down);
                     UserInput::pressKey(Qt::Key_Down);
                 }
                 return w;
             }},
            {"frmMulti", command("mnuMultiRun", "frmMulti")},
            {"frmAdv", command("mnuAdvance", "frmAdv")},
            {"frmFind", command("mnuReplace", "frmFind")},
            {"frmLog", command("mnuViewLog", "frmLog")},
            // The text is the whole window: Tab is a character of it.
            {"frmTextView", command("mnuViewSMTP", "frmTextView")},
            {"frmPack", command("mnuNewPack", "frmPack")},
            // A collection with a member: Tab goes on from its grid.
            {"frmPack",
             [this] {
                 UserInput::clickCell(tableOf(m_window.get()), int(gridIds().indexOf(u"2"_s)), 1);
                 choose("mnuEditPack");
                 return shownWindow(u"frmPack"_s);
             }},
            {"frmPackList",
             [this] {
                 choose("mnuNewPack");
                 QWidget* pack = shownWindow(u"frmPack"_s);
                 if (pack)
                     UserInput::trigger(*pack, "mnuAddReport");
                 return shownWindow(u"frmPackList"_s);
             }},
            {"frmList", command("mnuNewList", "frmList")},
            {"frmSetTimer", command("mnuSetTimer", "frmSetTimer")},
            {"frmSendMail", command("mnuOnLineHelp", "frmSendMail")},
            {"frmAbout", command("mnuAbout", "frmAbout")},
            // On the first page: the first and previous page buttons are disabled.
            {"frmCrystal",
             [this] {
                 QPointer<frmCrystal> viewer = frmCrystal::open(pathOf(u"Reports/OrdersByRegion.rpt"_s));
                 // Its data read: Stop takes no input, the page buttons do.
                 auto* stop = viewer ? viewer->findChild<QWidget*>(u"cmdStop"_s) : nullptr;
                 EXPECT_TRUE(stop && QTest::qWaitFor([stop] { return !stop->isEnabled(); }));
                 return static_cast<QWidget*>(viewer.data());
             }},
        };
    }

    // Opens each window, hands it to check, then closes it and whatever it opened.
    void forEveryWindow(const std::function<void(QWidget&)>& check)
    {
        prepare();
        for (const Row& row : everyWindow()) {
            SCOPED_TRACE(row.window);
            QWidget* window = row.open();
            EXPECT_NE(window, nullptr);
            if (!window)
                continue;
            check(*window);
            if (window != m_window.get()) {
                answer({MessageService::AnswerCancel}); // a text changed by Tab is not saved
                window->close();
            }
            for (QWidget* w : QApplication::topLevelWidgets())
                if (w->isVisible() && w != m_window.get())
                    w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            m_messages.shown.clear();
        }
    }
};

// Tab follows each window's layout, top to bottom and left to right (side-by-side frames one
// after the other), reaches only what the window shows, the checked option of a group of options
// and never stays in a grid or a text box. The order expected is read from where the controls
// stand, the order walked from real Tab presses.
TEST_F(EveryWindowTest, TabFollowsTheLayoutOfEveryWindow)
{
    forEveryWindow([](QWidget& window) {
        const QStringList expected = layoutOrder(&window);
        ASSERT_FALSE(expected.isEmpty());
        EXPECT_EQ(from(tabCycle(&window), expected.first()), expected);
    });
}

// Every window opens within the screen's available area, its frame and title bar included, wide
// enough for its caption beside the title bar's buttons, with every button it shows inside it:
// on a 1280x1024 screen and on a 1024x768 one.
TEST_F(EveryWindowTest, EveryWindowOpensWithinTheScreen)
{
    if (!qEnvironmentVariableIsSet("QX_SCREEN_SIZE")) {
        for (const auto& [width, height] : {std::pair{1280, 1024}, std::pair{1024, 768}}) {
            SCOPED_TRACE(width);
            // The offscreen platform's screen of that size, its windows framed.
            QTemporaryFile config(QDir::tempPath() + u"/qx-screen-XXXXXX.json"_s);
            ASSERT_TRUE(config.open());
            config.write(QStringLiteral(R"({"windowFrameMargins": true, "screens": [{"name": "S", "x": 0,)"
                                        R"( "y": 0, "width": %1, "height": %2, "logicalDpi": 96}]})")
                             .arg(width)
                             .arg(height)
                             .toUtf8());
            config.close();
            config.setPermissions(config.permissions() | QFile::ReadOther | QFile::ReadGroup);
            runInChild({{u"QT_QPA_PLATFORM"_s, u"offscreen:configfile="_s + config.fileName()},
                        {u"QX_SCREEN_SIZE"_s, QString::number(width)}});
        }
        return;
    }
    const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(QString::number(area.width()), qEnvironmentVariable("QX_SCREEN_SIZE"));
    forEveryWindow([&area](QWidget& window) {
        EXPECT_TRUE(QTest::qWaitForWindowExposed(&window));
        const QRect frame = window.frameGeometry();
        EXPECT_TRUE(area.contains(frame))
            << "frame " << frame.x() << "," << frame.y() << " " << frame.width() << "x" << frame.height();
        // The caption whole in a bold title font, beside the title bar's icon and its minimise,
        // maximise and close buttons.
        QFont title = QApplication::font("QMdiSubWindowTitleBar");
        title.setBold(true);
        const int bar = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
        EXPECT_GE(window.width(), QFontMetrics(title).horizontalAdvance(window.windowTitle()) + 4 * bar)
            << window.windowTitle().toStdString();
        for (const QAbstractButton* button : window.findChildren<QAbstractButton*>()) {
            if (!button->isVisibleTo(&window) || button->objectName().isEmpty())
                continue;
            const QRect place(button->mapTo(&window, QPoint(0, 0)), button->size());
            EXPECT_TRUE(window.rect().contains(place)) << button->objectName().toStdString();
        }
    });
}
