// Dates typed into the Parameters and Dynamic Dates windows: a year the box cannot hold is
// refused, never stored as another date.
#include "Controls.h"
#include "ParamsTestSupport.h"
#include "UserInput.h"

#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/main/frmDates.h"
#include "ui/main/frmPList.h"

#include <QComboBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QTableWidget>
#include <QTest>

namespace {

class TypedDatesTest : public ParamsTest
{
protected:
    // A click into the box's text, the keys, then Tab.
    static void typeInto(QDateEdit* box, const QString& text)
    {
        auto* line = box->findChild<QLineEdit*>();
        QTest::mouseClick(line, Qt::LeftButton, {}, line->rect().center());
        UserInput::typeText(text);
        UserInput::pressKey(Qt::Key_Tab);
    }
    QStringList takeMessages()
    {
        const QStringList texts = shownTexts(m_messages, u": ");
        m_messages.shown.clear();
        return texts;
    }
};

// A parameter date takes older years than a next run (a run gives a report any date after 1500),
// and refuses the rest with its own range named; the stored value is the one typed or none.
TEST_F(TypedDatesTest, AParameterDateTakesTheYearsARunGivesAReport)
{
    const QString id = addJob(QStringLiteral("Reports/Params.rpt"));
    frmPList w;
    w.LoadTables(id);
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    UserInput::clickCell(child<QTableWidget>(w, "fgPList"), 2, 0); // From, a date
    QComboBox* keywords = child<QComboBox>(w, "cmbDynDate");
    UserInput::pickByKeys(keywords, keywords->itemText(0)); // a fixed date
    auto* box = child<QDateEdit>(w, "dtpPlist");
    for (const char* typed : {"10-Mar-1066", "15-Mar-0026", "31-Dec-1500"}) {
        SCOPED_TRACE(typed);
        typeInto(box, QString::fromLatin1(typed));
        EXPECT_EQ(takeMessages(),
                  QStringList{QStringLiteral("Date: \"%1\" is outside the dates this box takes, "
                                             "01-Jan-1501 to 31-Dec-9999. The date stays "
                                             "14-Dec-2026.")
                                  .arg(QLatin1String(typed))});
        EXPECT_EQ(box->date(), QDate(2026, 12, 14));
    }
    typeInto(box, QStringLiteral("10-Mar-1600"));
    EXPECT_TRUE(takeMessages().isEmpty());
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("From")), "Date(1600,03,10)");
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML"))
                    .contains("<ParameterValue>Date(1600,03,10)</ParameterValue>"));
}

// A year start typed with a year the box cannot hold keeps the stored year start through Save.
TEST_F(TypedDatesTest, ARefusedYearStartKeepsTheStoredOne)
{
    qxShared::Schedule().setYearStart(QxDate::fromParts(2026, 4, 1));
    frmDates w;
    w.show();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* box = child<QDateEdit>(w, "dtpYear");
    typeInto(box, QStringLiteral("15-Mar-0026"));
    EXPECT_EQ(takeMessages(), QStringList{"Date: \"15-Mar-0026\" is outside the dates this box takes, "
                                          "01-Jan-1901 to 31-Dec-9999. The date stays 01-Apr-2026."});
    EXPECT_EQ(box->date(), QDate(2026, 4, 1));
    UserInput::clickButton(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_TRUE(
        readFile(QStringLiteral("Quilvex.XML")).contains("<Year-Start>01-Apr-2026 00:00</Year-Start>"))
        << readFile(QStringLiteral("Quilvex.XML")).toStdString();
}

} // namespace
