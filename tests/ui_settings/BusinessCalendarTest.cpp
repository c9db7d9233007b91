/*
 * Checks the business calendar dialog, frmBusinessCal, against the shared schedule store. Opening
 * it must show the stored values, Save must check each edited box before anything is stored, and
 * what Save writes must reach the schedule file, the list editor and the scheduler's next-run
 * step. Each test seeds the store through store, or relies on the default calendar SetUp puts in.
 * It then builds a dialog, types and clicks through the fixture's helpers, and reads back the
 * store, the messages gathered by takeMessages and the written file. The file-chooser answer and
 * the holiday editor hook are static, so each is reset before the next test can see it.
 */
#include "DialogFixture.h"

#include "engine/Heartbeat.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/WindowSupport.h"
#include "ui/editors/frmList.h"
#include "ui/main/frmBusinessCal.h"

#include "UserInput.h"

#include <QAbstractButton>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QTemporaryDir>

namespace {

// Adds a known default calendar and a helper that writes every business-calendar field at once.
class BusinessCalendarTest : public DialogTest
{
protected:
    // The defaults are relied on by tests that never call store. Refused saves must leave the week
    // at Monday-Friday, and Edit Hols and Save must see holiday.lst.
    void SetUp() override
    {
        DialogTest::SetUp();
        store(QStringLiteral("Monday-Friday"), QStringLiteral("Last Day"), 9, 0, 17, 30, 30,
              QStringLiteral("holiday.lst"));
    }
    void TearDown() override
    {
        // setAnswer is static; an answer left here would answer the next test's file dialog.
        CommonDialog::setAnswer({});
        DialogTest::TearDown();
    }

    // Writes all eight calendar fields in one call, narrowing the numbers to int16_t. Callers can
    // pass hours like 25 or -1 that no dialog would save, to see how opening and saving treat
    // them.
    static void store(const QString& week, const QString& month, int startHr, int startMin, int endHr,
                      int endMin, int interval, const QString& holidays)
    {
        clsSchedule& s = qxShared::Schedule();
        s.setBusinessWeek(week);
        s.setBusinessMonth(month);
        s.setBusinessStartHr(int16_t(startHr));
        s.setBusinessStartMin(int16_t(startMin));
        s.setBusinessEndHr(int16_t(endHr));
        s.setBusinessEndMin(int16_t(endMin));
        s.setBusinessSchedule(int16_t(interval));
        s.setHolList(holidays);
    }

    // Reads the holiday file the dialog shows, so checks compare what the user sees and not what
    // is stored.
    static QString holidayLabel(frmBusinessCal& w) { return w.holidayFile(); }
};

TEST_F(BusinessCalendarTest, LoadSelectsTheStoredValues)
{
    // One row per stored calendar: the values stored, then the text each box must show and how
    // many entries the month and interval boxes hold.
    struct Case
    {
        const char* name;
        const char* week;
        const char* month;
        int startHr, startMin, endHr, endMin, interval;
        const char* weekShown;
        const char* monthShown;
        int monthEntries;
        const char* startHrShown;
        const char* startMinShown;
        const char* endHrShown;
        const char* endMinShown;
        const char* intervalShown;
        int intervalEntries;
    };
    // The month box normally has 2 entries; a stored number such as 3 adds a third. An interval of
    // 7 is not in the list, so it is added (18 entries), while 0 and 361 show 60 with the usual
    // 17. Start hour 25 shows 8, end hour -1 shows 17, end minute 99 shows 0. Unmatched month
    // texts, "last day" in lower case included, show First Day, and an empty week shows
    // Monday-Friday.
    const Case cases[] = {
        {"list values", "Monday-Saturday", "Last Day", 7, 15, 18, 45, 120, "Monday-Saturday", "Last Day", 2,
         "7", "15", "18", "45", "120", 17},
        {"numeric month, interval of 360", "Monday-Friday", "3", 9, 0, 17, 30, 360, "Monday-Friday", "3", 3,
         "9", "0", "17", "30", "360", 17},
        // A week or minute the lists do not offer is shown as stored; values no save would
        // take show the usual entries.
        {"unknown texts", "Sunday-Thursday", "Whenever", 25, 10, -1, 99, 7, "Sunday-Thursday", "First Day", 2,
         "8", "10", "17", "0", "7", 18},
        {"interval out of range", "", "last day", 0, 0, 23, 0, 0, "Monday-Friday", "First Day", 2, "0", "0",
         "23", "0", "60", 17},
        {"interval above the list", "Monday-Friday", "First Day", 8, 0, 17, 0, 361, "Monday-Friday",
         "First Day", 2, "8", "0", "17", "0", "60", 17},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Every case stores the same full path, so the label check below shows a full path kept
        // unchanged on opening.
        store(QString::fromLatin1(c.week), QString::fromLatin1(c.month), c.startHr, c.startMin, c.endHr,
              c.endMin, c.interval, QStringLiteral("C:\\Data\\hols.lst"));
        frmBusinessCal w;
        EXPECT_EQ(text(w, "cmbBWeek"), QString::fromLatin1(c.weekShown));
        EXPECT_EQ(text(w, "cmbBMonth"), QString::fromLatin1(c.monthShown));
        EXPECT_EQ(child<QComboBox>(w, "cmbBMonth")->count(), c.monthEntries);
        EXPECT_EQ(text(w, "cmbStartHr"), QString::fromLatin1(c.startHrShown));
        EXPECT_EQ(text(w, "cmbStartMin"), QString::fromLatin1(c.startMinShown));
        EXPECT_EQ(text(w, "cmbEndHr"), QString::fromLatin1(c.endHrShown));
        EXPECT_EQ(text(w, "cmbEndMin"), QString::fromLatin1(c.endMinShown));
        EXPECT_EQ(text(w, "cmbFreq"), QString::fromLatin1(c.intervalShown));
        EXPECT_EQ(child<QComboBox>(w, "cmbFreq")->count(), c.intervalEntries);
        // The hour list keeps its 24 entries whatever was stored.
        EXPECT_EQ(child<QComboBox>(w, "cmbStartHr")->count(), 24);
        EXPECT_EQ(holidayLabel(w), QStringLiteral("C:\\Data\\hols.lst"));
        // Opening changes nothing, not even an interval the list does not offer.
        EXPECT_EQ(qxShared::Schedule().BusinessSchedule(), c.interval);
        w.close();
    }
}

TEST_F(BusinessCalendarTest, SaveKeepsStoredValuesTheBoxesCannotShow)
{
    // The calendar has been using these; saving an unrelated field must not replace them.
    store(QString(), QStringLiteral("Whenever"), 25, 10, -1, 99, 400, QStringLiteral("hols.lst"));
    // None of these values can be shown by the boxes, so the dialog opens on its usual entries.
    // Save must still write back only what the user changed.
    frmBusinessCal w;
    type(w, "cmbBWeek", QStringLiteral("Monday-Saturday"));
    click(w, "cmdSave");
    // No message is raised, although 400 lies outside the 1 to 360 a typed interval must keep:
    // boxes the user did not touch are not checked.
    EXPECT_TRUE(takeMessages().isEmpty());
    const clsSchedule& s = qxShared::Schedule();
    EXPECT_EQ(s.BusinessWeek(), QStringLiteral("Monday-Saturday"));
    EXPECT_EQ(s.BusinessMonth(), QStringLiteral("Whenever"));
    EXPECT_EQ(s.BusinessStartHr(), 25);
    EXPECT_EQ(s.BusinessStartMin(), 10);
    EXPECT_EQ(s.BusinessEndHr(), -1);
    EXPECT_EQ(s.BusinessEndMin(), 99);
    EXPECT_EQ(s.BusinessSchedule(), 400);
    EXPECT_EQ(s.HolList(), QStringLiteral("hols.lst"));

    // A second dialog opens on the same odd values; changing only the interval stores 45 and
    // leaves start hour 25 as it was.
    frmBusinessCal again;
    type(again, "cmbFreq", QStringLiteral("45"));
    click(again, "cmdSave");
    EXPECT_EQ(s.BusinessSchedule(), 45);
    EXPECT_EQ(s.BusinessStartHr(), 25);
}

TEST_F(BusinessCalendarTest, SaveStoresTheValuesAndTheyOpenAgainAsSaved)
{
    frmBusinessCal w;
    type(w, "cmbBWeek", QStringLiteral("Monday-Saturday"));
    // The spaces around 5 are trimmed: the store receives "5".
    type(w, "cmbBMonth", QStringLiteral(" 5 "));
    type(w, "cmbStartHr", QStringLiteral("7"));
    type(w, "cmbStartMin", QStringLiteral("20"));
    type(w, "cmbEndHr", QStringLiteral("19"));
    type(w, "cmbEndMin", QStringLiteral("45"));
    type(w, "cmbFreq", QStringLiteral("360"));
    click(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    const clsSchedule& s = qxShared::Schedule();
    EXPECT_EQ(s.BusinessWeek(), QStringLiteral("Monday-Saturday"));
    EXPECT_EQ(s.BusinessMonth(), QStringLiteral("5"));
    EXPECT_EQ(s.BusinessStartHr(), 7);
    EXPECT_EQ(s.BusinessStartMin(), 20);
    EXPECT_EQ(s.BusinessEndHr(), 19);
    EXPECT_EQ(s.BusinessEndMin(), 45);
    EXPECT_EQ(s.BusinessSchedule(), 360);
    // The holiday list was not touched, so the SetUp default is kept.
    EXPECT_EQ(s.HolList(), QStringLiteral("holiday.lst"));
    const QString file = QString::fromUtf8(readFile(QStringLiteral("Quilvex.XML")));
    EXPECT_FALSE(file.isEmpty());

    // Read back from the file, the interval of 360 survives reopening.
    qxShared::Schedule().setBusinessSchedule(0);
    qxShared::Schedule().Load(pathOf(QStringLiteral("Quilvex.XML")));
    frmBusinessCal again;
    EXPECT_EQ(text(again, "cmbFreq"), QStringLiteral("360"));
    EXPECT_EQ(text(again, "cmbBMonth"), QStringLiteral("5"));
    EXPECT_EQ(text(again, "cmbStartMin"), QStringLiteral("20"));
}

TEST_F(BusinessCalendarTest, ValuesOutOfTheirRangeAreRefusedBeforeAnythingIsStored)
{
    struct Case
    {
        const char* box;
        const char* value;
        const char* message;
    };
    // Each row makes one box bad and leaves the rest valid. The month must be a list entry or a
    // positive whole number, hours 0 to 23, minutes 0 to 59, the interval 1 to 360. Empty text
    // counts as bad, as do decimals, signs and trailing letters.
    const Case cases[] = {
        {"cmbBMonth", "Every Day", "Business Month must be"},
        {"cmbBMonth", "0", "Business Month must be"},
        {"cmbBMonth", "2.5", "Business Month must be"},
        {"cmbBMonth", "-3", "Business Month must be"},
        {"cmbBMonth", "", "Business Month must be"},
        {"cmbStartHr", "24", "The start hour must be a whole number from 0 to 23"},
        {"cmbStartHr", "8am", "The start hour must be a whole number from 0 to 23"},
        {"cmbStartMin", "60", "The start minute must be a whole number from 0 to 59"},
        {"cmbEndHr", "-1", "The end hour must be a whole number from 0 to 23"},
        {"cmbEndMin", "", "The end minute must be a whole number from 0 to 59"},
        {"cmbFreq", "0", "The business hour schedule must be a whole number from 1 to 360"},
        {"cmbFreq", "361", "The business hour schedule must be a whole number from 1 to 360"},
        {"cmbFreq", "99999", "The business hour schedule must be a whole number from 1 to 360"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.value);
        frmBusinessCal w;
        // A valid week change goes in with the bad value, so an unchanged week below shows nothing
        // was stored.
        type(w, "cmbBWeek", QStringLiteral("Monday-Saturday"));
        type(w, c.box, QString::fromLatin1(c.value));
        click(w, "cmdSave");
        const QStringList messages = takeMessages();
        // One bad box per row, so exactly one message, prefixed with the dialog's title.
        ASSERT_EQ(messages.size(), 1);
        EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Business Calendar: ") + QLatin1String(c.message)))
            << qPrintable(messages[0]);
        EXPECT_EQ(qxShared::Schedule().BusinessWeek(), QStringLiteral("Monday-Friday"));
        // No schedule file exists after a refused Save, so nothing was written either.
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
    }
}

// A week typed as text must be one of the list's entries: any other text would make every day a
// business day. A stored week the list does not know is kept while the user leaves it.
TEST_F(BusinessCalendarTest, ATypedWeekThatIsNoEntryIsRefused)
{
    // The match is exact: a different case, an abbreviation and a week not in the list are each
    // refused.
    for (const char* typed : {"monday-friday", "Mon-Fri", "Monday-Sunday"}) {
        SCOPED_TRACE(typed);
        frmBusinessCal w;
        w.show();
        type(w, "cmbBWeek", QString::fromLatin1(typed));
        click(w, "cmdSave");
        EXPECT_EQ(takeMessages(),
                  QStringList{"Business Calendar: Business Week must be Monday-Friday or Monday-Saturday"});
        // A refused Save leaves the dialog open with the typed text.
        EXPECT_TRUE(w.isVisible());
        EXPECT_EQ(qxShared::Schedule().BusinessWeek(), QStringLiteral("Monday-Friday"));
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
    }

    // A week the list lacks, stored and left untouched, passes Save while another field changes.
    store(QStringLiteral("Tuesday-Friday"), QStringLiteral("Last Day"), 9, 0, 17, 30, 30,
          QStringLiteral("holiday.lst"));
    frmBusinessCal w;
    w.show();
    type(w, "cmbStartHr", QStringLiteral("8"));
    click(w, "cmdSave");
    EXPECT_TRUE(takeMessages().isEmpty());
    EXPECT_EQ(qxShared::Schedule().BusinessWeek(), QStringLiteral("Tuesday-Friday"));
    EXPECT_EQ(qxShared::Schedule().BusinessStartHr(), 8);
}

// A list chosen in the program folder is kept by name, one anywhere else by its full path.
TEST_F(BusinessCalendarTest, TheHolidayFileKeepsItsFolderWhenOutsideTheProgramFolder)
{
    QTemporaryDir elsewhere;
    const QString outside = elsewhere.path() + QStringLiteral("/Office/Holidays 2027.lst");
    const QString inside = pathOf(QStringLiteral("Bank.lst"));
    // pathOf names a file in the fixture folder, which these expectations treat as the program
    // folder. The other path lies in a temporary folder and has a subfolder and a space in its
    // name.
    for (const QString& chosen : {outside, inside}) {
        SCOPED_TRACE(chosen.toStdString());
        CommonDialog::Request request;
        // The stub records the request so its mode, filter and starting folder can be checked, and
        // returns the chosen path as the user's pick.
        CommonDialog::setAnswer([&](const CommonDialog::Request& r) {
            request = r;
            return chosen;
        });
        frmBusinessCal w;
        QTest::mouseClick(child(w, "lBrowse"), Qt::LeftButton);
        EXPECT_EQ(request.mode, CommonDialog::Mode::Open);
        EXPECT_EQ(request.filter, QStringLiteral("List File|*.lst"));
        EXPECT_EQ(request.initDir, ProgramFolder::path());
        const QString expected = chosen == inside ? QStringLiteral("Bank.lst") : outside;
        EXPECT_EQ(w.holidayFile(), expected);
        // Save stores the label's text, name or full path alike.
        click(w, "cmdSave");
        EXPECT_EQ(qxShared::Schedule().HolList(), expected);
    }
    // Cancelling leaves the label as it was.
    CommonDialog::setAnswer([](const CommonDialog::Request&) { return QString(); });
    // The previous loop pass saved Bank.lst, so the dialog opens on it; the stub's empty answer
    // then stands for Cancel.
    frmBusinessCal w;
    QTest::mouseClick(child(w, "lBrowse"), Qt::LeftButton);
    EXPECT_EQ(w.holidayFile(), QStringLiteral("Bank.lst"));
}

// The "..." that chooses the holiday list comes after the interval when tabbing on, and Space
// chooses it as a click does; Save keeps the list chosen.
TEST_F(BusinessCalendarTest, TheHolidayListChooserIsReachedAndChosenByKeys)
{
    // Counts chooser calls so the test can show Space opens the dialog exactly once.
    int dialogs = 0;
    CommonDialog::setAnswer([&](const CommonDialog::Request&) {
        ++dialogs;
        return pathOf(QStringLiteral("Bank.lst"));
    });
    frmBusinessCal w;
    w.show();
    w.activateWindow();
    // Keys go to the focus widget only in an active window; without this wait, Tab and Space could
    // go nowhere.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    auto* interval = child<QComboBox>(w, "cmbFreq");
    // Clicking the interval's edit field puts focus there, so the next Tab moves to the chooser.
    QTest::mouseClick(interval->lineEdit(), Qt::LeftButton);
    UserInput::pressKey(Qt::Key_Tab);
    QWidget* chooser = QApplication::focusWidget();
    ASSERT_NE(chooser, nullptr);
    EXPECT_EQ(chooser->objectName(), QStringLiteral("lBrowse"));
    EXPECT_EQ(child<QAbstractButton>(w, "lBrowse")->text(), QStringLiteral("..."));
    UserInput::pressKey(Qt::Key_Space);
    EXPECT_EQ(dialogs, 1);
    EXPECT_EQ(w.holidayFile(), QStringLiteral("Bank.lst"));
    // Alt+S presses Save through its mnemonic; a successful Save hides the dialog, which the wait
    // polls for.
    UserInput::pressKey(Qt::Key_S, Qt::AltModifier);
    EXPECT_TRUE(QTest::qWaitFor([&w] { return !w.isVisible(); }));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<Holiday-List>Bank.lst</Holiday-List>"))
        << readFile(QStringLiteral("Quilvex.XML")).toStdString();
}

TEST_F(BusinessCalendarTest, EditHolidaysWaitsForTheListEditor)
{
    {
        frmBusinessCal w;
        EXPECT_FALSE(child<QPushButton>(w, "cmdEdit")->isEnabled());
    }
    QString opened;
    // The hook receives the holiday file the dialog shows; here it only records it.
    frmBusinessCal::setHolidayEditor(
        [&](const QString& file, frmBusinessCal::HolidaySaved) { opened = file; });
    frmBusinessCal w;
    ASSERT_TRUE(child<QPushButton>(w, "cmdEdit")->isEnabled());
    click(w, "cmdEdit");
    EXPECT_EQ(opened, QStringLiteral("holiday.lst"));
    // The hook is static; clearing it keeps later tests from opening an editor.
    frmBusinessCal::setHolidayEditor({});
}

// A holiday list typed through "Edit Hols" and saved under a name of its own is shown and, with
// the dialog's Save, is the calendar's list; saving the list shown changes nothing.
TEST_F(BusinessCalendarTest, AHolidayListSavedFromEditHolsBecomesTheCalendarsList)
{
    struct Case
    {
        const char* name;
        QString stored;
        QByteArray existing; // holiday.lst, when there is one
        QString answer;      // the name given when Save asks for one
        QString expected;
    };
    // With no list stored, the name given at Save is inside the program folder and is kept as a
    // bare name. A stored list whose file does not exist yet is saved into the Lists subfolder,
    // and that is kept as a full path. An existing list matching the stored name keeps its stored
    // spelling, with an empty answer.
    const Case cases[] = {
        {"no list", QString(), {}, pathOf(QStringLiteral("bank.lst")), QStringLiteral("bank.lst")},
        {"a list not there yet",
         QStringLiteral("holiday.lst"),
         {},
         pathOf(QStringLiteral("Lists/bank.lst")),
         pathOf(QStringLiteral("Lists/bank.lst"))},
        {"the list shown", QStringLiteral("HOLIDAY.lst"), "25-Dec-2026\r\n", QString(),
         QStringLiteral("HOLIDAY.lst")},
    };
    // The real hook opens the list editor, frmList, on the dialog's holiday file.
    frmBusinessCal::setHolidayEditor(&frmBusinessCal::openInListEditor);
    // Lists must exist, or the second case's file could not be written there.
    QDir(folder()).mkpath(QStringLiteral("Lists"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Removed each pass so that only the case with existing text has a holiday.lst on disk.
        QFile::remove(pathOf(QStringLiteral("holiday.lst")));
        if (!c.existing.isEmpty())
            writeText(QStringLiteral("holiday.lst"), c.existing);
        store(QStringLiteral("Monday-Friday"), QStringLiteral("Last Day"), 9, 0, 17, 30, 30, c.stored);
        CommonDialog::setAnswer([&c](const CommonDialog::Request&) { return c.answer; });
        frmBusinessCal w;
        w.show();
        click(w, "cmdEdit");
        // Edit Hols opened the list editor; SingleWindow gives the one open instance.
        frmList* list = SingleWindow<frmList>::current();
        ASSERT_NE(list, nullptr);
        // Saving from the list editor must update the calendar dialog's label before the dialog's
        // own Save.
        UserInput::trigger(*list, "mnuSave");
        EXPECT_EQ(holidayLabel(w), c.expected);
        click(w, "cmdSave");
        EXPECT_EQ(qxShared::Schedule().HolList(), c.expected);
        EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML"))
                        .contains("<Holiday-List>" + c.expected.toUtf8() + "</Holiday-List>"));
        // The editor is closed so the next case's Edit Hols opens it on that case's list.
        list->close();
    }
    frmBusinessCal::setHolidayEditor({});
}

// What the dialog saves is what the scheduler's next business-day step uses: the week, and a
// holiday list outside the program folder.
TEST_F(BusinessCalendarTest, TheSavedCalendarMovesTheNextBusinessDayRun)
{
    QTemporaryDir elsewhere;
    // The holiday list lies outside the program folder, so the calendar must use it by its full
    // path.
    const QString holidays = elsewhere.path() + QStringLiteral("/hols.lst");
    {
        QFile f(holidays);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        // Two holidays, the first on the Monday after the Friday the job runs.
        f.write("21-Dec-2026\r\n25-Dec-2026\r\n");
    }
    clsSchedule& s = qxShared::Schedule();
    // A new job, run every business day once a day; its id is kept to find it again after each
    // step.
    s.AddNew();
    const QString id = s.ReportID();
    s.setName(QStringLiteral("Daily figures"));
    s.setFile(pathOf(QStringLiteral("Reports/Daily.rpt")));
    s.setSchedule(QStringLiteral("Y"));
    s.setFrequency(QStringLiteral("Business Day"));
    s.setFreqTimes(QStringLiteral("1"));

    struct Case
    {
        const char* week;
        bool withHolidays;
        const char* next;
    };
    // From a Friday run: a Monday-Friday week moves to Monday, Monday-Saturday to Saturday, and a
    // listed Monday pushes the run to Tuesday. The next run keeps the business start hour of
    // 09:00.
    const Case cases[] = {
        {"Monday-Friday", false, "21-Dec-2026 09:00"},
        {"Monday-Saturday", false, "19-Dec-2026 09:00"},
        {"Monday-Friday", true, "22-Dec-2026 09:00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.week) + (c.withHolidays ? " with holidays" : ""));
        CommonDialog::setAnswer([&](const CommonDialog::Request&) { return holidays; });
        frmBusinessCal w;
        type(w, "cmbBWeek", QString::fromLatin1(c.week));
        if (c.withHolidays)
            QTest::mouseClick(child(w, "lBrowse"), Qt::LeftButton);
        else
            w.findChildren<QLabel*>(QStringLiteral("lBCal"))[frmBusinessCal::kFileNameLabel]->setText(
                QStringLiteral("none.lst"));
        click(w, "cmdSave");
        ASSERT_TRUE(takeMessages().isEmpty());

        // Friday 18 December 2026, 09:00: the job is due and the scheduler picks it.
        setNow(2026, 12, 18, 9, 0);
        // Makes the job current before setting its due time; the next run is read only after the
        // scheduler's step.
        s.Find(id);
        s.setNextRun(QStringLiteral("18-Dec-2026 09:00"));
        // The job is due at the set time, so the scheduler returns it and moves its next run.
        EXPECT_EQ(basQuilvex7::GetNextDueReport(), id);
        // Found again so NextRun is read from this job and not from whatever record the scheduler
        // left current.
        s.Find(id);
        EXPECT_EQ(s.NextRun(), QString::fromLatin1(c.next));
    }
}

} // namespace
