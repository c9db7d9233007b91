// The dynamic dates dialog against the fixed clock: Monday 14 December 2026.
#include "Controls.h"
#include "ParamsTestSupport.h"

#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/main/frmDates.h"
#include "UserInput.h"

#include <QComboBox>
#include <QDateEdit>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

namespace {

// Fixture for the dates dialog. It reads the preview column row by row and reaches the shared
// schedule that the dialog fills on opening and writes on Apply and Save.
class DynamicDatesTest : public ParamsTest
{
protected:
    // Collects one text per preview row, in row order, from the labels named lDate_0, lDate_1 and
    // so on. A row without such a label gives "<picker>", so the list keeps one entry per row and
    // its positions match previewRows().
    QStringList previewTexts(frmDates& w)
    {
        QStringList texts;
        for (int i = 0; i < frmDates::previewRows().size(); ++i) {
            QLabel* label = w.findChild<QLabel*>(QStringLiteral("lDate_%1").arg(i));
            texts << (label ? label->text() : QStringLiteral("<picker>"));
        }
        return texts;
    }
    clsSchedule& schedule() { return qxShared::Schedule(); }
};

TEST_F(DynamicDatesTest, OpeningPreviewsEveryKeywordAndChangesNothing)
{
    // A stored week start of 0 matches no entry of the day list. Entry index i is stored as i+1:
    // Monday, index 1, becomes 2 in later tests. So the list shows its first entry, Sunday, while
    // the stored 0 stays.
    schedule().setWeekStart(0);
    frmDates w;
    EXPECT_EQ(child<QLabel>(w, "lToday")->text(), "Today is 14-Dec-2026");
    EXPECT_EQ(child<QComboBox>(w, "cmbThisWeek")->currentText(), "Sunday");
    EXPECT_EQ(child<QComboBox>(w, "cmbMonthLen")->currentText(), "Full Month");
    EXPECT_EQ(child<QDateEdit>(w, "dtpYear")->date(), QDate(2026, 1, 1));
    // With Sunday as week start, the week around Monday 14-Dec-2026 runs from 13-Dec to 19-Dec.
    // The month rows give 01-Dec to 31-Dec, and the month before gives 01-Nov to 30-Nov.
    EXPECT_EQ(previewTexts(w), (QStringList{"14-Dec-2026", "13-Dec-2026", "19-Dec-2026", "01-Dec-2026",
                                            "31-Dec-2026", "01-Nov-2026", "30-Nov-2026", "<picker>",
                                            "31-Jan-2026", "31-Dec-2026", "01-Jan-2025", "31-Dec-2025"}));
    // The period picker stays hidden while the month length shows Full Month.
    EXPECT_FALSE(child(w, "dtpPeriod1")->isVisibleTo(&w));
    // What the dialog shows for a value it cannot show is no change: the keywords of every job
    // keep working from the stored values, through Apply and Exit too.
    UserInput::clickButton(w, "cmdAccept");
    UserInput::clickButton(w, "cmdExit");
    EXPECT_EQ(schedule().WeekStart(), 0);
    // Apply does not copy the year start the dialog shows (01-Jan-2026), or any period date, into
    // the store. Both keep a year no later than 1900.
    EXPECT_LE(schedule().YearStart().year(), 1900);
    EXPECT_LE(schedule().Period1().year(), 1900);
    // Neither Apply nor Exit writes the schedule file.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
}

TEST_F(DynamicDatesTest, StoredValuesOutsideTheListsStayUntilChanged)
{
    // 9 and 5 both lie outside their lists, so the combos show their first entries. Save still
    // writes the stored numbers back, as the file check below shows.
    schedule().setWeekStart(9);
    schedule().setMonthLen(5);
    frmDates w;
    EXPECT_EQ(child<QComboBox>(w, "cmbThisWeek")->currentText(), "Sunday");
    EXPECT_EQ(child<QComboBox>(w, "cmbMonthLen")->currentText(), "Full Month");
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(schedule().WeekStart(), 9);
    EXPECT_EQ(schedule().MonthLen(), 5);
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<Week-Start>9</Week-Start>"));

    QComboBox* week = child<QComboBox>(w, "cmbThisWeek");
    // Picking Monday (index 1) replaces only the week start, storing 2. The month length the user
    // did not touch stays 5.
    UserInput::pickByKeys(week, week->itemText(1));
    UserInput::clickButton(w, "cmdAccept");
    EXPECT_EQ(schedule().WeekStart(), 2);
    EXPECT_EQ(schedule().MonthLen(), 5);
}

TEST_F(DynamicDatesTest, ApplyWorksFromTheAdjustedDay)
{
    frmDates w;
    // An adjustment of one day moves the previews' today to Tuesday 15-Dec, while the label keeps
    // the clock's day. With Monday as week start, that week runs from 14-Dec to 20-Dec.
    UserInput::typeInto(child(w, "txtDate"), QStringLiteral("1"));
    UserInput::pickByKeys(child<QComboBox>(w, "cmbThisWeek"),
                          child<QComboBox>(w, "cmbThisWeek")->itemText(1)); // Monday
    UserInput::clickButton(w, "cmdAccept");
    EXPECT_EQ(schedule().AdjToday(), 1);
    EXPECT_EQ(schedule().WeekStart(), 2);
    EXPECT_EQ(child<QLabel>(w, "lToday")->text(), "Today is 14-Dec-2026");
    const QStringList texts = previewTexts(w);
    EXPECT_EQ(texts[0], "15-Dec-2026");
    EXPECT_EQ(texts[1], "14-Dec-2026");
    EXPECT_EQ(texts[2], "20-Dec-2026");
}

TEST_F(DynamicDatesTest, PeriodOneFollowsTheMonthLength)
{
    schedule().setYearStart(QxDate::fromParts(2026, 4, 1));
    frmDates w;
    QLabel* periodEnd = child<QLabel>(w, "lDate_8");
    // With the year starting on 01-Apr-2026 and Full Month shown, period one ends on the last day
    // of April.
    EXPECT_EQ(periodEnd->text(), "30-Apr-2026");
    UserInput::clickButton(w, "cmdAccept");
    EXPECT_LE(schedule().Period1().year(), 1900); // nothing changed, nothing copied

    // Choosing a length previews it; Apply copies it.
    QComboBox* length = child<QComboBox>(w, "cmbMonthLen");
    UserInput::pickByKeys(length, length->itemText(1));
    // Picking a length only previews it. The store keeps 0 until Apply, and the period-end label
    // gives way to a picker preset to the same 30-Apr-2026.
    EXPECT_EQ(schedule().MonthLen(), 0);
    EXPECT_TRUE(child(w, "dtpPeriod1")->isVisibleTo(&w));
    EXPECT_FALSE(periodEnd->isVisibleTo(&w));
    EXPECT_EQ(child<QDateEdit>(w, "dtpPeriod1")->date(), QDate(2026, 4, 30));
    UserInput::clickButton(w, "cmdAccept");
    EXPECT_EQ(schedule().MonthLen(), 1);
    EXPECT_EQ(schedule().Period1(), QxDate::fromParts(2026, 4, 30));
}

TEST_F(DynamicDatesTest, TypedTextsThatAreNoEntryAreRefused)
{
    // Both combos are editable. A typed text that matches no entry makes Apply and Save each
    // refuse with a message, two in all. Nothing is stored, not even the today adjustment of 5
    // typed with it.
    for (const char* name : {"cmbThisWeek", "cmbMonthLen"}) {
        SCOPED_TRACE(name);
        schedule().setAdjToday(0);
        schedule().setWeekStart(3);
        schedule().setMonthLen(2);
        m_messages.shown.clear();
        frmDates w;
        UserInput::typeInto(child(w, "txtDate"), QStringLiteral("5"));
        child<QComboBox>(w, QString::fromLatin1(name))->setEditText(QStringLiteral("Someday"));
        UserInput::clickButton(w, "cmdAccept");
        UserInput::clickButton(w, "cmdSave");
        EXPECT_EQ(m_messages.shown.size(), 2);
        EXPECT_EQ(schedule().AdjToday(), 0);
        EXPECT_EQ(schedule().WeekStart(), 3);
        EXPECT_EQ(schedule().MonthLen(), 2);
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
    }
}

// The today adjustment is a whole number of days that fits: anything else is refused by Apply
// and Save alike, with nothing stored, rather than cut, clamped or read as 0.
TEST_F(DynamicDatesTest, ATodayAdjustmentThatIsNoWholeNumberOfDaysIsRefused)
{
    // The bounds are those of a signed 16-bit count, so 99999 and -32769 overflow them. "abc",
    // "1.5", "2e1" and the empty text are not whole numbers. Each is typed with real key events
    // after Ctrl+A and Delete clear the box.
    for (const char* typed : {"99999", "-32769", "abc", "1.5", "2e1", ""}) {
        SCOPED_TRACE(typed);
        schedule().setAdjToday(4);
        schedule().setWeekStart(3);
        m_messages.shown.clear();
        frmDates w;
        w.show();
        QLineEdit* box = child<QLineEdit>(w, QStringLiteral("txtDate"));
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClicks(box, QString::fromLatin1(typed));
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("cmdAccept")), Qt::LeftButton);
        QTest::mouseClick(child<QPushButton>(w, QStringLiteral("cmdSave")), Qt::LeftButton);
        ASSERT_EQ(m_messages.shown.size(), 2);
        for (const MessageService::Box& box : m_messages.shown)
            EXPECT_EQ(
                box.text,
                QStringLiteral("The today adjustment must be a whole number of days from -32768 to 32767"));
        EXPECT_EQ(schedule().AdjToday(), 4);
        EXPECT_EQ(schedule().WeekStart(), 3);
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
    }
}

TEST_F(DynamicDatesTest, SaveWritesTheScheduleFileAndStaysOpen)
{
    frmDates& w = frmDates::openDialog();
    UserInput::typeInto(child(w, "txtDate"), QStringLiteral("-2"));
    // Entry index 6 is stored as 7, following the index-plus-one rule, and the adjustment is
    // written as -2.
    UserInput::pickByKeys(child<QComboBox>(w, "cmbThisWeek"),
                          child<QComboBox>(w, "cmbThisWeek")->itemText(6));
    UserInput::clickButton(w, "cmdSave");
    // Save leaves the dialog open, unlike Exit, so the test closes it itself.
    EXPECT_TRUE(w.isVisible());
    const QByteArray file = readFile(QStringLiteral("Quilvex.XML"));
    EXPECT_TRUE(file.contains("<Today-Adjust>-2</Today-Adjust>")) << file.constData();
    EXPECT_TRUE(file.contains("<Week-Start>7</Week-Start>"));
    EXPECT_FALSE(file.contains("<Year-Start>")); // never set, never chosen
    w.close();
}

} // namespace
