// The parameter editor driven through its controls.
#include "ScheduledJobs.h"
#include "Controls.h"
#include "UserInput.h"
#include "ParamsTestSupport.h"

#include "engine/RunContext.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/WindowSupport.h"
#include "ui/main/frmPList.h"
#include "UserInput.h"

#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <QTest>
#include <QToolButton>

namespace {

// Rows of Params.rpt.
enum Row { kRegion, kMinAmount, kFrom, kStamp, kFlag, kOpening };

// Fixture that drives frmPList through its controls. Most tests add a job for Params.rpt, whose
// six parameters fill the grid in the order of Row.
class ParameterEditorTest : public ParamsTest
{
protected:
    // Selects a grid row by clicking its first cell, so the window sees the same row change a user
    // makes: the row left and the row chosen.
    void select(frmPList& w, int row) { UserInput::clickCell(child<QTableWidget>(w, "fgPList"), row, 0); }
    QString text(frmPList& w, const char* name) { return child<QLabel>(w, name)->text(); }
    // Visibility is checked relative to the window, so the result holds whether or not the window
    // itself is on screen.
    bool shown(frmPList& w, const char* name) { return child(w, name)->isVisibleTo(&w); }
    // Picks an entry of the dynamic-date list by typing its text. Index 0 is the blank entry that
    // brings the picker back.
    void chooseKeyword(frmPList& w, int index)
    {
        QComboBox* list = child<QComboBox>(w, "cmbDynDate");
        UserInput::pickByKeys(list, list->itemText(index));
    }
    QString params() const { return QStringLiteral("Reports/Params.rpt"); }
    // The parameter names the grid lists.
    QStringList column(frmPList& w)
    {
        // Reads column 0 of every grid row, top to bottom.
        QTableWidget* grid = child<QTableWidget>(w, "fgPList");
        QStringList names;
        for (int row = 0; row < grid->rowCount(); ++row)
            names << grid->item(row, 0)->text();
        return names;
    }
};

TEST_F(ParameterEditorTest, ListsTheReportsParametersWithTheirStoredValues)
{
    const QString id = addJob(params(), QStringLiteral("Every kind"));
    store(id, QStringLiteral("Region"), QStringLiteral("North|South"));
    clsSchedule& schedule = qxShared::Schedule();
    // A second row of the same name, as a schedule file holding two such containers loads.
    writeText(QStringLiteral("second-row.xml"),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<Schedule>\r\n<Report_Parameters>\r\n"
              "<Parameter>\r\n<ParameterReportID>" +
                  id.toUtf8() +
                  "</ParameterReportID>\r\n<ParameterName>Region</ParameterName>\r\n"
                  "<ParameterValue>ignored</ParameterValue>\r\n</Parameter>\r\n</Report_Parameters>\r\n"
                  "</Schedule>\r\n");
    // Loading this file adds a second Region row holding "ignored". The grid still shows North at
    // 1 of 2, and Save writes North|South, so the added row replaces neither the shown value nor
    // the stored one.
    schedule.Load(pathOf(QStringLiteral("second-row.xml")));
    // A stored parameter that the report does not have is not listed, yet it survives Save.
    store(id, QStringLiteral("Retired"), QStringLiteral("kept"));
    frmPList w;
    w.LoadTables(id);
    QTableWidget* grid = child<QTableWidget>(w, "fgPList");
    // Six rows, one per parameter of Params.rpt and none for Retired. If the count differs, the
    // status text is printed.
    ASSERT_EQ(grid->rowCount(), 6) << text(w, "lStatus").toStdString();
    EXPECT_EQ(grid->item(kStamp, 0)->text(), "Stamp");
    // The three run labels hold the job's kind, its title and its id.
    EXPECT_EQ(text(w, "lRun_0"), "Report");
    EXPECT_EQ(text(w, "lRun_1"), "Every kind");
    EXPECT_EQ(text(w, "lRun_2"), id);
    // Row 0 is selected: a text list at its first value.
    EXPECT_EQ(child<QLineEdit>(w, "txtPList")->text(), "North");
    EXPECT_EQ(text(w, "lPos"), "1 of 2");
    // The selected row is painted cyan (0,255,255) and turns white again once another row is
    // chosen.
    EXPECT_EQ(grid->item(kRegion, 0)->background().color(), QColor(0, 255, 255));

    select(w, kOpening);
    // Opening has type 11, which the window only reports in the frame text. The text box and the
    // position label are hidden.
    EXPECT_EQ(text(w, "txtFrame"), "Can't currently process a parameter with a type of 11");
    EXPECT_FALSE(shown(w, "txtPList"));
    EXPECT_FALSE(shown(w, "lPos"));
    EXPECT_EQ(grid->item(kRegion, 0)->background().color(), QColor(255, 255, 255));

    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("Retired")), "kept");
    // A parameter without a stored row gets none: the run keeps the report's default.
    EXPECT_EQ(storedValue(id, QStringLiteral("Opening")), "<none>");
    EXPECT_EQ(storedValue(id, QStringLiteral("Region")), "North|South");
    // Neither the store nor the written file gets a row for Opening.
    EXPECT_FALSE(readFile(QStringLiteral("Quilvex.XML")).contains("<ParameterName>Opening</ParameterName>"));
}

TEST_F(ParameterEditorTest, ValueListThroughTheWindow)
{
    const QString id = addJob(params());
    store(id, QStringLiteral("Region"), QStringLiteral("A|B|C"));
    frmPList w;
    w.LoadTables(id);
    QLineEdit* box = child<QLineEdit>(w, "txtPList");
    // lDel removes the shown value A, leaving B as the first of two.
    UserInput::clickButton(w, "lDel");
    EXPECT_EQ(box->text(), "B");
    EXPECT_EQ(text(w, "lPos"), "1 of 2");
    // Typing replaces B with B2 in place, and the up button moves on to C.
    UserInput::typeInto(box, QStringLiteral("B2"));
    UserInput::clickButton(w, "udMultiUp");
    EXPECT_EQ(box->text(), "C");
    EXPECT_EQ(text(w, "lPos"), "2 of 2");
    // lPlus appends an empty third value and moves to it.
    UserInput::clickButton(w, "lPlus");
    EXPECT_EQ(box->text(), "");
    EXPECT_EQ(text(w, "lPos"), "3 of 3");
    UserInput::clickButton(w, "udMultiDown");
    EXPECT_EQ(box->text(), "C");
    UserInput::clickButton(w, "cmdSave");
    // The empty third value is kept, which gives the trailing separator in "B2|C|".
    EXPECT_EQ(storedValue(id, QStringLiteral("Region")), "B2|C|");
}

TEST_F(ParameterEditorTest, BooleanRowsShowWhatTheRunUsesAndChangeOnlyWhenClicked)
{
    struct Case
    {
        const char* stored;
        bool showsTrue;
    };
    // Only the exact texts "True" and "Yes" show as true. Lower-case "true", "False" and the empty
    // text show as false.
    const Case cases[] = {{"", false}, {"True", true}, {"Yes", true}, {"true", false}, {"False", false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stored);
        const QString id = addJob(params());
        store(id, QStringLiteral("Flag"), QString::fromLatin1(c.stored), 9);
        frmPList w;
        w.LoadTables(id);
        select(w, kFlag);
        EXPECT_TRUE(shown(w, "OptPList_0"));
        EXPECT_EQ(child<QRadioButton>(w, "OptPList_0")->isChecked(), c.showsTrue);
        EXPECT_EQ(child<QRadioButton>(w, "OptPList_1")->isChecked(), !c.showsTrue);
        select(w, kFrom);
        UserInput::clickButton(w, "cmdSave");
        // Leaving the row without clicking an option writes the stored text back unchanged, so
        // "Yes" does not become "True" and "" does not become "False".
        EXPECT_EQ(storedValue(id, QStringLiteral("Flag")), QString::fromLatin1(c.stored));
    }

    const QString id = addJob(params());
    frmPList w;
    w.LoadTables(id);
    select(w, kFlag);
    // Clicking the true option on a job with no Flag row stores "True".
    UserInput::clickButton(w, "OptPList_0");
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("Flag")), "True");
}

TEST_F(ParameterEditorTest, SaveWithoutAnEditStoresNoRowForAParameterWithoutOne)
{
    // A row with an empty value would replace the report's own default at the next run.
    const QString id = addJob(params());
    store(id, QStringLiteral("MinAmount"), QStringLiteral("100"), 7);
    frmPList w;
    w.LoadTables(id);
    // Visiting each row without an edit must create no row for the five parameters that have none.
    // Only MinAmount, stored beforehand, keeps its row.
    for (int row : {kRegion, kMinAmount, kFrom, kStamp, kFlag, kOpening})
        select(w, row);
    UserInput::clickButton(w, "cmdSave");
    for (const char* name : {"Region", "From", "Stamp", "Flag", "Opening"})
        EXPECT_EQ(storedValue(id, QString::fromLatin1(name)), "<none>") << name;
    EXPECT_EQ(storedValue(id, QStringLiteral("MinAmount")), "100");

    frmPList edit;
    edit.LoadTables(id);
    select(edit, kRegion);
    // insert() edits the box as typing does. Only the edited Region gains a row, and From still
    // has none.
    child<QLineEdit>(edit, "txtPList")->insert(QStringLiteral("East"));
    UserInput::clickButton(edit, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("Region")), "East");
    EXPECT_EQ(storedValue(id, QStringLiteral("From")), "<none>");
}

TEST_F(ParameterEditorTest, DateValuesAreRewrittenOnlyWhenChanged)
{
    const QString id = addJob(params());
    // From is stored empty, and Stamp holds the keyword Today with an adjustment of -3.
    store(id, QStringLiteral("From"), QString(), 10);
    store(id, QStringLiteral("Stamp"), QStringLiteral("Today-3"), 16);
    frmPList w;
    w.LoadTables(id);
    w.show();

    // An empty date shows the run day and stays empty when the row is left.
    select(w, kFrom);
    EXPECT_TRUE(shown(w, "dtpPlist"));
    EXPECT_FALSE(shown(w, "txtAdjDate"));
    // The empty From shows the clock's day, 14-Dec-2026. Leaving and coming back keeps it empty,
    // and the frame text marks it.
    EXPECT_EQ(child<QDateEdit>(w, "dtpPlist")->date(), QDate(2026, 12, 14));
    select(w, kStamp);
    select(w, kFrom);
    EXPECT_EQ(text(w, "txtFrame"), "Empty: a run uses the day it runs");
    select(w, kStamp);

    // A keyword with its adjustment, kept through a visit.
    EXPECT_EQ(child<QComboBox>(w, "cmbDynDate")->currentText(), "Today");
    EXPECT_EQ(child<QLineEdit>(w, "txtAdjDate")->text(), "-3");
    EXPECT_FALSE(shown(w, "cmbHour"));
    // A keyword hides the picker and the hour combo, and the adjustment box carries its offset.
    EXPECT_FALSE(shown(w, "dtpPlist"));
    select(w, kFlag);

    // A picked date and time, then a keyword with an adjustment.
    select(w, kStamp);
    EXPECT_EQ(child<QComboBox>(w, "cmbDynDate")->currentText(), "Today");
    EXPECT_EQ(child<QLineEdit>(w, "txtAdjDate")->text(), "-3");
    // The blank entry brings back the picker and both time combos.
    chooseKeyword(w, 0);
    EXPECT_TRUE(shown(w, "dtpPlist"));
    EXPECT_TRUE(shown(w, "cmbMin"));
    UserInput::typeDate(child<QDateEdit>(w, "dtpPlist"), QDate(2026, 3, 5));
    // Hour entry 9 reads "9", so the hours start at 0. Minute entry 5 is stored below as 5.
    UserInput::pickByKeys(child<QComboBox>(w, "cmbHour"), child<QComboBox>(w, "cmbHour")->itemText(9));
    UserInput::pickByKeys(child<QComboBox>(w, "cmbMin"), child<QComboBox>(w, "cmbMin")->itemText(5));
    select(w, kFrom);
    // Choosing a keyword resets the adjustment to 0 before 12 is typed. The pair is then stored as
    // Month.End.TY+12.
    chooseKeyword(w, 5); // Month.End.TY
    EXPECT_EQ(child<QLineEdit>(w, "txtAdjDate")->text(), "0");
    UserInput::typeInto(child(w, "txtAdjDate"), QStringLiteral("12"));
    select(w, kStamp);
    // Coming back to Stamp shows the picked date and hour, so the window kept them when the row
    // was left.
    EXPECT_EQ(child<QDateEdit>(w, "dtpPlist")->date(), QDate(2026, 3, 5));
    EXPECT_EQ(child<QComboBox>(w, "cmbHour")->currentText(), "9");

    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("From")), "Month.End.TY+12");
    // Both rows were changed, so both are rewritten: one as keyword plus signed offset, the other
    // as DateTime with 0 seconds.
    EXPECT_EQ(storedValue(id, QStringLiteral("Stamp")), "DateTime(2026,03,05,9,5,0)");
}

// A date typed into the date box in the program's date form is taken, wherever in the box the
// click put the caret. A text that is no date, or a day the month does not have, is refused with
// a message naming it, and the date stays as it was; keys that move the caret first edit the
// shown date in place.
TEST_F(ParameterEditorTest, ADateTypedIntoTheDateBoxIsTakenOrRefused)
{
    const QString id = addJob(params());
    store(id, QStringLiteral("From"), QString(), 10); // empty: the run day shows
    frmPList w;
    w.LoadTables(id);
    w.show();
    // Makes the window active so that key presses reach the focused date box.
    QApplication::setActiveWindow(&w);
    QTableWidget* grid = child<QTableWidget>(w, "fgPList");
    auto* box = child<QDateEdit>(w, "dtpPlist");
    QLineEdit* text = box->findChild<QLineEdit*>();
    // Clicks one digit's width plus 3 pixels into the text, inside the day digits, so every case
    // starts with the caret in the day.
    const auto clickDay = [&] {
        QTest::mouseClick(
            text, Qt::LeftButton, {},
            QPoint(text->fontMetrics().horizontalAdvance(QStringLiteral("1")) + 3, text->height() / 2));
    };
    struct Case
    {
        QList<Qt::Key> keys; // pressed after the click, before the text
        const char* typed;
        QDate shown;
        const char* refused; // the text the message names; nullptr: the date is taken
    };
    // The cases run in order, and a refused case keeps the date the previous one left. 2026-04-30
    // shows that the ISO form is taken too. End then Backspace drops the last year digit of
    // 29-Feb-2028, so "4" gives the leap day 29-Feb-2024, while "5" gives 29-Feb-2025, which is
    // refused. Home and two Deletes drop "29", so "15" gives 15-Feb-2024.
    const Case cases[] = {
        {{}, "01-Feb-2026", QDate(2026, 2, 1), nullptr},
        {{}, "7-mar-2025", QDate(2025, 3, 7), nullptr},
        {{}, "30-Feb-2027", QDate(2025, 3, 7), "30-Feb-2027"},
        {{}, "31-Feb-2026", QDate(2025, 3, 7), "31-Feb-2026"},
        {{}, "29-Feb-2027", QDate(2025, 3, 7), "29-Feb-2027"},
        {{}, "2027-02-30", QDate(2025, 3, 7), "2027-02-30"},
        {{}, "tomorrow", QDate(2025, 3, 7), "tomorrow"},
        {{}, "2026-04-30", QDate(2026, 4, 30), nullptr},
        {{}, "29-Feb-2028", QDate(2028, 2, 29), nullptr},
        {{Qt::Key_End, Qt::Key_Backspace}, "4", QDate(2024, 2, 29), nullptr},
        {{Qt::Key_End, Qt::Key_Backspace}, "5", QDate(2024, 2, 29), "29-Feb-2025"},
        {{Qt::Key_Home, Qt::Key_Delete, Qt::Key_Delete}, "15", QDate(2024, 2, 15), nullptr},
    };
    UserInput::clickCell(grid, kFrom, 0);
    ASSERT_TRUE(box->isVisible());
    for (const Case& c : cases) {
        const QString typed = QString::fromLatin1(c.typed);
        SCOPED_TRACE(typed.toStdString());
        m_messages.shown.clear();
        clickDay();
        for (Qt::Key key : c.keys)
            UserInput::pressKey(key);
        UserInput::typeText(typed);
        // Tab leaves the box, and that is when the typed text is checked.
        UserInput::pressKey(Qt::Key_Tab);
        EXPECT_EQ(box->date(), c.shown);
        // The text is redrawn as dd-MMM-yyyy after every case, ISO entries and refusals included.
        EXPECT_EQ(text->text(), c.shown.toString(QStringLiteral("dd-MMM-yyyy")));
        EXPECT_EQ(m_messages.shown.size(), c.refused ? 1 : 0);
        if (c.refused && !m_messages.shown.isEmpty()) {
            EXPECT_TRUE(
                m_messages.shown[0].text.contains(QStringLiteral("\"%1\"").arg(QLatin1String(c.refused))))
                << m_messages.shown[0].text.toStdString();
        }
    }

    // A refused date is not stored: the row keeps the date the box showed.
    clickDay();
    UserInput::typeText(QStringLiteral("30-Feb-2027"));
    m_messages.shown.clear();
    // Leaving the row with a refused text in the box also brings one message, and the row keeps
    // 15-Feb-2024.
    UserInput::clickCell(grid, kStamp, 0);
    EXPECT_EQ(m_messages.shown.size(), 1);
    UserInput::clickCell(grid, kFrom, 0);
    EXPECT_EQ(box->date(), QDate(2024, 2, 15));
    clickDay();
    UserInput::typeText(QStringLiteral("01-Feb-2026"));
    UserInput::clickCell(grid, kStamp, 0);
    QTest::mouseClick(child<QPushButton>(w, "cmdSave"), Qt::LeftButton);
    EXPECT_EQ(storedValue(id, QStringLiteral("From")), "Date(2026,02,01)");
}

// Going from a keyword to the blank entry shows today in the picker, not the date another row
// left there, so leaving the row stores today.
TEST_F(ParameterEditorTest, TheBlankKeywordShowsToday)
{
    const QString id = addJob(params());
    // The fixed From date is shown first, so the picker holds 15-Jan-2020 when Stamp is chosen.
    store(id, QStringLiteral("From"), QStringLiteral("Date(2020,01,15)"), 10);
    store(id, QStringLiteral("Stamp"), QStringLiteral("Week.Start.TY"), 16);
    frmPList w;
    w.LoadTables(id);
    w.show();
    QTableWidget* grid = child<QTableWidget>(w, "fgPList");
    // Clicks the centre of the row's first cell within the viewport, a real mouse path rather than
    // selection by code.
    const auto clickRow = [grid](int row) {
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {},
                          grid->visualRect(grid->model()->index(row, 0)).center());
    };
    clickRow(kFrom);
    EXPECT_EQ(child<QDateEdit>(w, "dtpPlist")->date(), QDate(2020, 1, 15));
    clickRow(kStamp);
    ASSERT_EQ(child<QComboBox>(w, "cmbDynDate")->currentText(), "Week.Start.TY");
    QComboBox* keywords = child<QComboBox>(w, "cmbDynDate");
    keywords->setFocus();
    // Home moves the keyword list to its first, blank entry.
    QTest::keyClick(keywords, Qt::Key_Home);
    ASSERT_EQ(keywords->currentIndex(), 0);
    EXPECT_TRUE(shown(w, "dtpPlist"));
    // The picker shows the clock's day, 14-Dec-2026, not the 15-Jan-2020 left by From.
    EXPECT_EQ(child<QDateEdit>(w, "dtpPlist")->date(), QDate(2026, 12, 14));
    clickRow(kFlag);
    QTest::mouseClick(child<QPushButton>(w, "cmdSave"), Qt::LeftButton);
    // Only the date part is checked, because the time follows whatever the hour and minute combos
    // hold.
    EXPECT_TRUE(storedValue(id, QStringLiteral("Stamp")).startsWith(QStringLiteral("DateTime(2026,12,14,")))
        << qPrintable(storedValue(id, QStringLiteral("Stamp")));
    EXPECT_EQ(storedValue(id, QStringLiteral("From")), "Date(2020,01,15)");
}

TEST_F(ParameterEditorTest, NumberIsSaved)
{
    const QString id = addJob(params());
    store(id, QStringLiteral("MinAmount"), QStringLiteral("100"), 7);
    frmPList w;
    w.LoadTables(id);
    select(w, kMinAmount);
    QLineEdit* box = child<QLineEdit>(w, "txtPList");
    EXPECT_EQ(box->text(), "100");
    // A number takes a single value, so the position label is hidden.
    EXPECT_FALSE(shown(w, "lPos"));
    UserInput::typeInto(box, QStringLiteral("250"));
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("MinAmount")), "250");
}

TEST_F(ParameterEditorTest, MultiRunControlledRowKeepsItsValue)
{
    const QString id = addJob(params());
    // A Multi-Run file whose one row names {?MinAmount}. The job's prompt names the file in other
    // letter case.
    writeText(QStringLiteral("Params-mr.txt"),
              "\"{?MinAmount}\",\"5\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
    currentJob(qxShared::Schedule()).setPrompt(QStringLiteral("params-MR.TXT")); // any letter case
    store(id, QStringLiteral("MinAmount"), QStringLiteral("100"), 7);
    frmPList w;
    w.LoadTables(id);
    select(w, kMinAmount);
    // A row the file controls is shown as such and has no editor, and Save keeps its stored 100.
    EXPECT_EQ(text(w, "txtFrame"), "Controlled by Multi-Run");
    EXPECT_FALSE(shown(w, "txtPList"));
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("MinAmount")), "100");
}

TEST_F(ParameterEditorTest, AReportWithoutParametersKeepsItsStoredRows)
{
    // A report swapped for a moment, or a wrong file picked, must not cost the stored values.
    const QString id = addJob(QStringLiteral("Reports/NoParams.rpt"));
    store(id, QStringLiteral("Old"), QStringLiteral("x"));
    frmPList w;
    w.LoadTables(id);
    // Loading a report without parameters keeps the stored rows and writes no schedule file under
    // either letter case.
    EXPECT_EQ(storedValue(id, QStringLiteral("Old")), "x");
    EXPECT_EQ(text(w, "lStatus"), "No parameters used in report");
    EXPECT_EQ(text(w, "txtFrame"), "");
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))) ||
                 QFile::exists(pathOf(QStringLiteral("Quilvex.xml"))));
    EXPECT_EQ(child<QTableWidget>(w, "fgPList")->rowCount(), 0);
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(storedValue(id, QStringLiteral("Old")), "x");
}

TEST_F(ParameterEditorTest, JobsThatListNothing)
{
    struct Case
    {
        const char* file;
        const char* status;
        const char* frame;
    };
    // An empty path and a missing report both end with the frame text, while a non-report file is
    // treated as an application. None of the three raises a message box.
    const Case cases[] = {
        {"", "", "Cannot process paramater"},
        {"Reports/Missing.rpt", "", "Cannot process paramater"},
        {"Tools/run.sh", "Applications do not have parameters", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        const QString id = addJob(QString::fromLatin1(c.file));
        frmPList w;
        w.LoadTables(id);
        EXPECT_EQ(child<QTableWidget>(w, "fgPList")->rowCount(), 0);
        EXPECT_EQ(text(w, "lStatus"), QString::fromLatin1(c.status));
        EXPECT_EQ(text(w, "txtFrame"), QString::fromLatin1(c.frame));
    }
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

TEST_F(ParameterEditorTest, CollectionListsTheUnionOfItsMembers)
{
    const QString a = addJob(QStringLiteral("Reports/MemberA.rpt"));
    // The collection also holds a member path written with backslashes and other letter case, and
    // a member whose report is missing.
    const QString b = addJob(QStringLiteral("reports\\MEMBERB.rpt"));
    const QString gone = addJob(QStringLiteral("Reports/Missing.rpt"));
    const QString collection = addJob(QStringLiteral("COLLECTION"), QStringLiteral("Both"));
    clsSchedule& schedule = qxShared::Schedule();
    for (const QString& member : {a, gone, b}) {
        schedule.NewCollectionItem();
        schedule.setCollectionID(collection);
        schedule.setCollectionItem(member);
    }
    store(collection, QStringLiteral("Flag"), QStringLiteral("Yes"), 9);
    store(a, QStringLiteral("Region"), QStringLiteral("member's own"));

    // The window asks before listing a collection, and answering No leaves the grid empty.
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    {
        frmPList w;
        w.LoadTables(collection);
        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(m_messages.shown[0].title, "Collection Parameters");
        EXPECT_EQ(child<QTableWidget>(w, "fgPList")->rowCount(), 0);
    }

    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    frmPList w;
    w.LoadTables(collection);
    // The union lists each name once, in this order.
    EXPECT_EQ(column(w), QStringList({"Region", "From", "Flag"}));
    // The collection has no Region of its own: the member's value is not shown as the collection's.
    EXPECT_NE(child<QLineEdit>(w, "txtPList")->text(), "member's own");
    EXPECT_EQ(text(w, "lRun_1"), "Both");
    schedule.Find(a); // a tick moves the current job
    UserInput::clickButton(w, "cmdSave");
    // Save writes to the collection, not to the job made current. It stores no Region for the
    // collection because none was edited, and the member's row and the collection's Flag stay.
    EXPECT_EQ(storedValue(collection, QStringLiteral("Region")), "<none>");
    EXPECT_EQ(storedValue(a, QStringLiteral("Region")), "member's own");
    EXPECT_EQ(storedValue(collection, QStringLiteral("Flag")), "Yes");
}

TEST_F(ParameterEditorTest, CollectionWithoutParametersClosesWithAMessage)
{
    const QString member = addJob(QStringLiteral("Reports/NoParams.rpt"));
    const QString collection = addJob(QStringLiteral("COLLECTION"));
    clsSchedule& schedule = qxShared::Schedule();
    schedule.NewCollectionItem();
    schedule.setCollectionID(collection);
    schedule.setCollectionItem(member);
    // Yes answers the collection question. The second message then says there is nothing to edit.
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
    frmPList& w = frmPList::openJob(collection);
    QPointer<frmPList> guard(&w);
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_EQ(m_messages.shown[1].title, "Parameters");
    EXPECT_EQ(m_messages.shown[1].text, "The reports in this collection do not have parameters");
    EXPECT_FALSE(w.isVisible());
    // The window is hidden and queued for deletion. Flushing deferred deletes lets the QPointer
    // confirm it is gone.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(guard.isNull());
}

TEST_F(ParameterEditorTest, SaveFindsTheJobByItsIdAndRefusesWhenItIsGone)
{
    const QString other = addJob(params());
    const QString id = addJob(params());
    frmPList w;
    w.LoadTables(id);
    select(w, kMinAmount);
    UserInput::typeInto(child(w, "txtPList"), QStringLiteral("7"));
    qxShared::Schedule().Find(other); // the current job moved meanwhile
    UserInput::clickButton(w, "cmdSave");
    // Save looks the job up by the id it loaded, so the value goes there and not to the current
    // job.
    EXPECT_EQ(storedValue(id, QStringLiteral("MinAmount")), "7");
    EXPECT_EQ(storedValue(other, QStringLiteral("MinAmount")), "<none>");

    frmPList again;
    again.LoadTables(id);
    qxShared::Schedule().Delete(id);
    qxShared::Schedule().ParmRemove(id);
    // With the job and its rows gone, Save refuses with a message and stores nothing.
    UserInput::clickButton(again, "cmdSave");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, "Parameters");
    EXPECT_EQ(storedValue(id, QStringLiteral("MinAmount")), "<none>");
}

TEST_F(ParameterEditorTest, ARunInProgressKeepsItsReport)
{
    const QString id = addJob(params());
    RunContext run;
    Report& report = run.openReport(ProgramFolder::file(params()));
    frmPList w;
    w.LoadTables(id);
    EXPECT_EQ(child<QTableWidget>(w, "fgPList")->rowCount(), 6);
    // Loading the window reads the parameters while the shared report and application pointers
    // keep pointing at those of the run.
    EXPECT_EQ(qxShared::CrystalReport(), &report);
    EXPECT_EQ(qxShared::CrystalApp(), &run.application());
}

TEST_F(ParameterEditorTest, ExitStoresNothing)
{
    const QString id = addJob(params());
    store(id, QStringLiteral("MinAmount"), QStringLiteral("1"), 7);
    frmPList w;
    w.LoadTables(id);
    select(w, kMinAmount);
    UserInput::typeInto(child(w, "txtPList"), QStringLiteral("2"));
    // Leaving the row keeps the typed 2 in the window only. Exit asks, and the answer No drops it.
    select(w, kFrom);
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    UserInput::clickButton(w, "cmdExit");
    EXPECT_EQ(m_messages.shown.size(), 1); // asked, and told not to save
    EXPECT_EQ(storedValue(id, QStringLiteral("MinAmount")), "1");
}

// A typed value is never dropped without a question: opening the window again, for its own job or
// another, and Exit ask whether to save it into the window's job.
TEST_F(ParameterEditorTest, ATypedValueIsLeftOnlyAfterAQuestion)
{
    enum Leave { OpenAgain, OpenOther, Exit, Esc };
    struct Case
    {
        const char* name;
        Leave leave;
        bool save; // the answer
        const char* stored;
    };
    const Case cases[] = {
        {"opened again for its job, saved", OpenAgain, true, "2"},
        {"opened for another job, not saved", OpenOther, false, "1"},
        {"left with Exit, saved", Exit, true, "2"},
        {"left with Esc, saved", Esc, true, "2"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from an empty schedule, with freshly made ids.
        clearSchedule();
        const QString id = addJob(params(), QStringLiteral("Orders"));
        const QString other = addJob(params(), QStringLiteral("Other"));
        store(id, QStringLiteral("MinAmount"), QStringLiteral("1"), 7);
        frmPList& w = frmPList::openJob(id);
        UserInput::clickCell(child<QTableWidget>(w, "fgPList"), kMinAmount, 0);
        UserInput::typeInto(child<QLineEdit>(w, "txtPList"), QStringLiteral("2"));
        m_messages.shown.clear();
        // The case decides the answer to the save question.
        m_messages.answer = [&c](const MessageService::Box&) {
            return c.save ? MessageService::AnswerYes : MessageService::AnswerNo;
        };
        if (c.leave == Exit)
            QTest::mouseClick(child<QPushButton>(w, "cmdExit"), Qt::LeftButton);
        else if (c.leave == Esc)
            QTest::keyClick(child<QLineEdit>(w, "txtPList"), Qt::Key_Escape);
        else
            frmPList::openJob(c.leave == OpenOther ? other : id);
        // Cleared so that later boxes get no scripted answer from this case.
        m_messages.answer = nullptr;
        ASSERT_EQ(m_messages.shown.size(), 1);
        // The question names the window's job and title, even when the window is opened for
        // another job.
        EXPECT_EQ(m_messages.shown[0].text,
                  QStringLiteral("You are currently editing the parameters of schedule item %1\n"
                                 "Report Title=Orders\nDo you wish to save changes?")
                      .arg(id));
        EXPECT_EQ(storedValue(id, QStringLiteral("MinAmount")), QLatin1String(c.stored));
        // Only the two reopening cases leave a visible window, and it shows the job that was asked
        // for.
        if (frmPList* open = SingleWindow<frmPList>::current(); open && open->isVisible()) {
            EXPECT_TRUE(c.leave == OpenAgain || c.leave == OpenOther);
            EXPECT_EQ(text(*open, "lRun_2"), c.leave == OpenOther ? other : id);
            open->close();
        }
        // Pending deletes are flushed so that no window carries over into the next case.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }
}

} // namespace

// With the parameter table all but full, Save stores none of the window's values (a job never
// gets part of them), says why, and the program goes on.
TEST_F(ParameterEditorTest, SaveWithTheParameterTableFullStoresNothingAndSaysSo)
{
    const QString id = addJob(params());
    const QString other = addJob(params(), QStringLiteral("Other"));
    clsSchedule& schedule = qxShared::Schedule();
    // Every row taken (rows freed earlier first): the one value the user changes has no room.
    const QString spare = addJob(params(), QStringLiteral("Spare"));
    // The names P0, P1 and so on are distinct, so each update adds a row instead of replacing one,
    // until the count is two below the limit. The spare job then takes the last two.
    for (int n = 0; schedule.ParmCount() < clsSchedule::kMaxParameters - 2; ++n)
        schedule.ParmUpdate(other, QStringLiteral("P%1").arg(n), QStringLiteral("12"), QStringLiteral("v"),
                            QString());
    for (const char* name : {"S1", "S2"})
        schedule.ParmUpdate(spare, QLatin1String(name), QStringLiteral("12"), QStringLiteral("v"), QString());
    ASSERT_EQ(schedule.ParmCount(), clsSchedule::kMaxParameters);
    const int rowsBefore = schedule.ParmCount();
    const QString schedulePath = ProgramFolder::file(QStringLiteral("Quilvex.XML"));
    // Removing the file first lets the final check tell whether Save wrote one.
    QFile::remove(schedulePath);

    frmPList w;
    w.LoadTables(id);
    select(w, kMinAmount);
    QLineEdit* value = child<QLineEdit>(w, "txtPList");
    // Select-all then typing replaces whatever the box shows with 250, the one change that needs a
    // new row.
    value->selectAll();
    QTest::keyClicks(value, QStringLiteral("250"));
    m_messages.shown.clear();
    UserInput::clickButton(w, "cmdSave");

    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_TRUE(m_messages.shown[0].text.contains(QStringLiteral("were not saved")))
        << m_messages.shown[0].text.toStdString();
    // The row count is unchanged, and no value of the window's job was stored, neither the edited
    // MinAmount nor any other.
    EXPECT_EQ(schedule.ParmCount(), rowsBefore);
    EXPECT_EQ(storedValue(id, QStringLiteral("MinAmount")), "<none>");
    EXPECT_EQ(storedValue(id, QStringLiteral("Region")), "<none>");
    EXPECT_FALSE(QFile::exists(schedulePath)) << "nothing saved";
}
