// Every date box of every window takes the dates its value can hold, and refuses a typed date
// outside them with the range named, keeping the date it showed.
#include "DialogFixture.h"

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

#include <QDateEdit>
#include <QLineEdit>
#include <QTest>

#include <functional>
#include <memory>

namespace {

class DateBoxRangesTest : public DialogTest
{
};

// One row per window: its name, a factory that builds it, the names its date boxes must have in
// the order findChildren returns them, and the first date they take.
struct Window
{
    const char* name;
    std::function<std::unique_ptr<QWidget>()> make;
    QStringList boxes; // every date box of the window
    QDate first;       // the range they take
};

// Builds any window type behind one signature, so windows of different classes fit one table.
template <class W> std::unique_ptr<QWidget> make()
{
    return std::make_unique<W>();
}

const QDate kScheduleFirst(1901, 1, 1);
// Parameters take earlier dates than the other windows; every window shares the one last date.
const QDate kParameterFirst(1501, 1, 1);
const QDate kLast(9999, 12, 31);

TEST_F(DateBoxRangesTest, EveryDateBoxTakesTheDatesItsValueCanHold)
{
    const Window windows[] = {
        {"job editor", make<frmSchedule>, {"dtDay"}, kScheduleFirst},
        {"Parameters", make<frmPList>, {"dtpPlist"}, kParameterFirst},
        {"Dynamic Dates", make<frmDates>, {"dtpYear", "dtpPeriod1"}, kScheduleFirst},
        {"Output Settings", make<frmSettings>, {"DTPicker1"}, kScheduleFirst},
        {"Backup", make<frmBackup>, {"dtNext"}, kScheduleFirst},
        {"Advance Schedule", make<frmAdv>, {"dtAdv"}, kScheduleFirst},
        {"Log Settings", make<frmLogSetting>, {"dtDelete"}, kScheduleFirst},
        {"Set Timer", make<frmSetTimer>, {"dtStart", "dtStop"}, kScheduleFirst},
        {"list editor", make<frmList>, {"dtList"}, kScheduleFirst},
    };
    for (const Window& window : windows) {
        SCOPED_TRACE(window.name);
        const std::unique_ptr<QWidget> w = window.make();
        QStringList found;
        // Every QDateEdit in the window is checked, so one not listed in the row makes the name
        // comparison below fail.
        for (const QDateEdit* box : w->findChildren<QDateEdit*>()) {
            SCOPED_TRACE(box->objectName().toStdString());
            found << box->objectName();
            // Only a DateBox takes a typed date; a plain QDateEdit would fail here.
            EXPECT_NE(qobject_cast<const DateBox*>(box), nullptr) << "takes no typed date";
            EXPECT_EQ(box->minimumDate(), window.first);
            EXPECT_EQ(box->maximumDate(), kLast);
        }
        // QStringList compares in order, so the names must also come in the listed order.
        EXPECT_EQ(found, window.boxes);
    }
}

// Typed as a user types, Output Settings' print date and Dynamic Dates' year start: the year is
// refused whole, the date shown before stays, and the range's own ends are taken.
TEST_F(DateBoxRangesTest, AYearOutsideTheRangeIsRefusedWithTheRangeNamed)
{
    struct Case
    {
        const char* window;
        std::function<std::unique_ptr<QWidget>()> make;
        const char* box;
    };
    const Case cases[] = {{"Output Settings", make<frmSettings>, "DTPicker1"},
                          {"Dynamic Dates", make<frmDates>, "dtpYear"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.window);
        const std::unique_ptr<QWidget> w = c.make();
        w->show();
        w->activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(w.get()));
        auto* box = child<QDateEdit>(*w, c.box);
        const QDate before = box->date();
        const QString shown = box->text();
        auto* line = box->findChild<QLineEdit*>();
        // Three dates before the first one the box takes, the last of them one day short of it.
        // Each must give the one message naming the range and the date shown before.
        for (const char* typed : {"10-Mar-1066", "15-Mar-0026", "31-Dec-1900"}) {
            SCOPED_TRACE(typed);
            // Clicking the field's centre puts the caret in the text before typing.
            QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
            UserInput::typeText(QString::fromLatin1(typed));
            // Tab leaves the box, which is when the typed date is checked.
            UserInput::pressKey(Qt::Key_Tab);
            EXPECT_EQ(takeMessages(),
                      QStringList{QStringLiteral("Date: \"%1\" is outside the dates this box "
                                                 "takes, 01-Jan-1901 to 31-Dec-9999. The date "
                                                 "stays %2.")
                                      .arg(QLatin1String(typed), shown)});
            EXPECT_EQ(box->date(), before);
        }
        // The two ends of the range are taken without a message.
        for (const QDate& end : {QDate(1901, 1, 1), QDate(9999, 12, 31)}) {
            UserInput::typeDate(box, end);
            EXPECT_TRUE(takeMessages().isEmpty());
        }
    }
}

} // namespace
