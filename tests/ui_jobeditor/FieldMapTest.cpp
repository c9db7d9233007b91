// Loading a job into the editor and saving it again: what each field becomes, the edits a user
// makes, and the saves the editor refuses.
#include "JobEditorFixture.h"
#include "UserInput.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QRadioButton>
#include <QDialog>
#include <QTimer>
#include <QApplication>
#include <QMenu>
#include <QAbstractItemView>
#include <QScreen>
#include <QTabWidget>
#include <QTest>

namespace {

using S = clsSchedule;

// One round-trip case: name labels the failures through SCOPED_TRACE, stored is merged over the
// base job by withBase, and changed gives the expected value of each field the cycle rewrites; any
// field not in changed must come back exactly as stored.
struct RoundTrip
{
    const char* name;
    std::map<int, QString> stored;
    std::map<int, QString> changed; // fields that a load and save rewrite; the rest stay
};

// Builds a complete job field map: a weekly, scheduled, disk-file job whose kFile is the given
// report, with each override replacing a base value or adding a field the base lacks. An override
// of "" stores an empty string rather than removing the field, so a case can blank an option, e.g.
// {kOutputFormat, ""}.
std::map<int, QString> withBase(const std::map<int, QString>& overrides, const QString& report)
{
    std::map<int, QString> fields = {
        {S::kName, "Sales"},
        {S::kFile, report},
        {S::kSchedule, "Y"},
        {S::kNextRun, "14-Dec-2026 10:30"},
        {S::kFrequency, "Week(s)"},
        {S::kFreqTimes, "2"},
        {S::kDest, "D"},
        {S::kLocation, "Output/sales.pdf"},
        {S::kOutputFormat, "Acrobat File"},
        {S::kNoRecords, "No report is sent"},
        {S::kEMailAttach, "Attached"},
        {S::kHTMLPages, "Separate Pages"},
        {S::kDateStamp, "N"},
        {S::kEmail, "keep@example.com"},
        {S::kPrinter, "<printers.lst>"},
        {S::kPrinterCopies, "2"},
        {S::kGroup, "group kept"},
        {S::kSelFormula, "{x} = 1"},
        {S::kLastRun, "13-Dec-2026 10:30"},
        {S::kCustomCalendarFile, "cal.lst"},
    };
    // std::map operator[] inserts or replaces, so the overrides always win over the base values.
    for (const auto& [field, value] : overrides)
        fields[field] = value;
    return fields;
}

} // namespace

// Each case adds a job, opens it in the editor, presses Apply without editing, then compares every
// field index from 0 to kJobFieldCount - 1. The one-letter frequencies D, W and M are expected
// back as Day(s), Week(s) and Month(s). The lower-case w and the empty frequency are kept as
// stored.
TEST_F(JobEditorTest, LoadThenSaveKeepsEveryFieldOrRewritesItAsTheEditorShowsIt)
{
    const QString report = salesReport();
    // The multi-run case stores an empty kPrompt and expects this path after the save; the reread
    // below checks that it also reached the file.
    const QString proposedDefinition = folder() + QStringLiteral("/Reports/Sales-mr.txt");
    const RoundTrip cases[] = {
        {"disk file, every notice field",
         {{S::kNotifyTo, "ops@example.com"},
          {S::kNotifyMsg, "Done\r\nAll fine"},
          {S::kErrorTo, "ops@example.com;boss@example.com"},
          {S::kErrorMsg, "Failed"},
          {S::kRetainData, "Yes"},
          {S::kHTMLPages, "One Page"},
          {S::kReportDescription, "Line one\r\nLine two"}},
         {}},
        {"e-mail in the body, one-letter frequency",
         {{S::kDest, "E"},
          {S::kEmail, "a@example.com;<team.lst>"},
          {S::kRptToCC, "cc@example.com"},
          {S::kRptToBCC, "bcc@example.com"},
          {S::kRptFrom, "me@example.com"},
          {S::kRptSubject, "Sales {?Region}"},
          {S::kRptMessage, "Hello\r\nThere"},
          {S::kMailAttach, "/tmp/a.txt;/tmp/b.txt"},
          {S::kEMailAttach, "In Body"},
          {S::kDateStamp, "Y"},
          {S::kOutputFormat, "HTML Document"},
          {S::kFrequency, "D"},
          {S::kSchedule, "N"},
          {S::kNextRun, ""},
          {S::kNoRecords, "Notify recipient"}},
         {{S::kFrequency, "Day(s)"}}},
        {"printer list reference, empty options kept",
         {{S::kDest, "P"},
          {S::kPrinterCopies, "3"},
          {S::kPrinterOrient, "Landscape"},
          {S::kOutputFormat, ""},
          {S::kNoRecords, ""},
          {S::kFrequency, "W"},
          {S::kEMailAttach, ""},
          {S::kHTMLPages, ""},
          {S::kDateStamp, ""},
          {S::kRetainData, "No"}},
         {{S::kFrequency, "Week(s)"}}},
        {"printer not installed here, unknown orientation",
         {{S::kDest, "P"},
          {S::kPrinter, "Office Laser 9"},
          {S::kPrinterCopies, ""},
          {S::kPrinterOrient, "Sideways"},
          {S::kFrequency, "M"}},
         {{S::kFrequency, "Month(s)"}}},
        {"multi-run with the proposed definition file",
         {{S::kDest, "M"},
          {S::kPrompt, ""},
          {S::kMailAttach, "x.pdf"},
          {S::kMultiRunLineSuccessTo, "ops@example.com"},
          {S::kMultiRunLineSuccessMsg, "ok"},
          {S::kMultiRunLineErrorTo, "a@example.com;b@example.com"},
          {S::kMultiRunLineErrorMsg, "bad\r\nreally"},
          {S::kDateStamp, "Y"}},
         {{S::kPrompt, proposedDefinition}}},
        {"collection with no title",
         {{S::kFile, "COLLECTION"}, {S::kName, ""}, {S::kSchedule, "C"}, {S::kNextRun, ""}},
         {{S::kName, "Report Collection"}}},
        {"frequency the list does not know", {{S::kFrequency, "w"}}, {}},
        {"empty frequency", {{S::kFrequency, ""}, {S::kFreqTimes, ""}}, {}},
        // Shown as "Disk File", kept until the user picks a destination.
        {"destination code the list does not know", {{S::kDest, "X"}}, {}},
    };
    // Every case adds its own job, so the field checks of one case never see another case's job.
    for (const RoundTrip& c : cases) {
        SCOPED_TRACE(c.name);
        const std::map<int, QString> stored = withBase(c.stored, report);
        const QString id = addJob(stored);
        frmSchedule& w = frmSchedule::open(id);
        click(w, "cmdApply");
        // Apply must pass without a single message; the streamed text lists any that were shown,
        // to explain a failure.
        EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
        for (int f = 0; f < S::kJobFieldCount; ++f) {
            // A field that withBase did not set is expected as an empty QString after the save,
            // not as some default.
            QString expected = stored.count(f) ? stored.at(f) : QString();
            if (c.changed.count(f))
                expected = c.changed.at(f);
            // kReportID is not in the stored map; it must hold the id that addJob handed back.
            if (f == S::kReportID)
                expected = id;
            EXPECT_EQ(field(id, f), expected) << "field " << f;
        }
        // The editor is closed before the next case opens its own job, so each case starts with no
        // editor open.
        w.close();
    }
    // The saved file holds what the store holds.
    clsSchedule reread;
    reread.Load(pathOf(QStringLiteral("Quilvex.XML")));
    // The lookups by "5" and "1" assume addJob numbered the cases from 1 in order, which makes
    // them the multi-run case and the first case.
    reread.Find(QStringLiteral("5"));
    EXPECT_EQ(currentJob(reread).Prompt(), proposedDefinition);
    reread.Find(QStringLiteral("1"));
    EXPECT_EQ(currentJob(reread).ErrorTo(), QStringLiteral("ops@example.com;boss@example.com"));
}

// The schedule's current job is moved to another job before any edit, so the save must find its
// own job by id. The checks of other at the end prove that nothing was written into the current
// job.
TEST_F(JobEditorTest, EditsAreWrittenIntoTheEditorsOwnJob)
{
    const QString id = addJob(withBase({{S::kSchedule, "N"}, {S::kNextRun, ""}}, salesReport()));
    const QString other = addJob(withBase({{S::kName, "Other"}}, salesReport()));
    frmSchedule& w = frmSchedule::open(id);
    // A tick or a run moves the schedule's current job meanwhile.
    schedule().Find(other);

    // The base was stored unscheduled ("N" with no next run); optRun(1) schedules it, and
    // kSchedule is expected as "Y".
    click(w, "optRun(1)");
    UserInput::typeInto(child(w, "dtDay"), QStringLiteral("20-Dec-2026"));
    // Tab moves the focus off the date box before the time is picked.
    QTest::keyClick(child(w, "dtDay"), Qt::Key_Tab);
    // Day, hour 7 and minute 5 combine into "20-Dec-2026 07:05", with the hour and the minute
    // padded to two digits.
    pick(w, "cmbHour", QStringLiteral("7"));
    pick(w, "cmbMin", QStringLiteral("5"));
    // A new format also rewrites the output file's extension: the stored Output/sales.pdf is
    // expected as Output/sales.xls.
    pick(w, "cmbFormat", QStringLiteral("Excel Worksheet"));
    pick(w, "cmbWhen", QStringLiteral("Business Day"));
    UserInput::typeInto(child(w, "txtEvery"), QStringLiteral("3"));
    UserInput::typeInto(child(w, "txtReportName"), QStringLiteral("Renamed"));
    UserInput::typeInto(child(w, "txtDesc"), QStringLiteral("first"));
    // Return inside the description and then the appended "second" are expected stored as
    // "first\r\nsecond", so the line break is saved as CR LF.
    QTest::keyClick(child(w, "txtDesc"), Qt::Key_Return);
    UserInput::typeCharacters(child(w, "txtDesc"), QStringLiteral("second"));
    // chkRetain sits on the Options tab, which is opened first. The base stores no kRetainData,
    // and one click is expected to store "Yes".
    UserInput::clickTab(child<QTabWidget>(w, "tbOutput"), QStringLiteral("Options"));
    click(w, "chkRetain");
    click(w, "cmdSave");

    EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
    EXPECT_EQ(field(id, S::kSchedule), QStringLiteral("Y"));
    EXPECT_EQ(field(id, S::kNextRun), QStringLiteral("20-Dec-2026 07:05"));
    EXPECT_EQ(field(id, S::kLocation), QStringLiteral("Output/sales.xls"));
    EXPECT_EQ(field(id, S::kOutputFormat), QStringLiteral("Excel Worksheet"));
    EXPECT_EQ(field(id, S::kFrequency), QStringLiteral("Business Day"));
    EXPECT_EQ(field(id, S::kFreqTimes), QStringLiteral("3"));
    EXPECT_EQ(field(id, S::kName), QStringLiteral("Renamed"));
    EXPECT_EQ(field(id, S::kReportDescription), QStringLiteral("first\r\nsecond"));
    EXPECT_EQ(field(id, S::kRetainData), QStringLiteral("Yes"));
    EXPECT_EQ(field(other, S::kName), QStringLiteral("Other"));
    EXPECT_EQ(field(other, S::kNextRun), QStringLiteral("14-Dec-2026 10:30"));
    EXPECT_FALSE(w.isVisible()); // Save closes the window
}

// The stored next run must survive an Apply unless the user changed the when. Otherwise a value
// that advanced underneath would be overwritten with the one the editor loaded.
TEST_F(JobEditorTest, TheNextRunIsRewrittenOnlyWhenTheUserChangedTheWhen)
{
    const QString id = addJob(withBase({}, salesReport()));
    frmSchedule& w = frmSchedule::open(id);
    // A run advances the job while the editor is open.
    schedule().Find(id);
    schedule().setNextRun(QStringLiteral("21-Dec-2026 10:30"));
    click(w, "cmdApply");
    // The when was not touched, so the advanced value stays rather than the 14-Dec the editor
    // showed.
    EXPECT_EQ(field(id, S::kNextRun), QStringLiteral("21-Dec-2026 10:30"));

    // Switching to unscheduled stores "N" and clears the next run to an empty QString.
    click(w, "optRun(0)");
    click(w, "cmdApply");
    EXPECT_EQ(field(id, S::kSchedule), QStringLiteral("N"));
    EXPECT_EQ(field(id, S::kNextRun), QString());

    // Shown afresh and back to scheduled: today and the current time come up; saved, the job is
    // due at once.
    frmSchedule::open(id);
    click(w, "optRun(1)");
    click(w, "cmdApply");
    // The base next run was 10:30 on the 14th; 09:00 that day shows that the saved value comes
    // from the day and time the editor put up when shown again, not from the stored next run.
    EXPECT_EQ(field(id, S::kNextRun), QStringLiteral("14-Dec-2026 09:00"));
}

TEST_F(JobEditorTest, TheOutputMenuSwitchesTheDestinationThatIsSaved)
{
    const QString id = addJob(withBase({{S::kDest, "E"}, {S::kEmail, "a@example.com"}}, salesReport()));
    frmSchedule& w = frmSchedule::open(id);
    // The menu command must also move the destination combo box, checked at once, before the Apply
    // that saves it.
    trigger(w, "mnuOutDisk");
    EXPECT_EQ(child<QComboBox>(w, "cmbDest")->currentText(), QStringLiteral("Disk File"));
    UserInput::typeInto(child(w, "txtOutput"), QStringLiteral("Output/now.pdf"));
    // The mail address is typed after the switch to disk, so it belongs to a destination that is
    // not saved and must not reach kEmail.
    UserInput::typeInto(child(w, "txtMail"), QStringLiteral("changed@example.com"));
    click(w, "cmdApply");
    EXPECT_EQ(field(id, S::kDest), QStringLiteral("D"));
    EXPECT_EQ(field(id, S::kLocation), QStringLiteral("Output/now.pdf"));
    // The e-mail fields of the former destination stay as stored.
    EXPECT_EQ(field(id, S::kEmail), QStringLiteral("a@example.com"));
}

// Each refused save must leave the store and the file untouched, show exactly one critical "Not
// Saved" box with the reason, and keep the window open with the edits. Cases with an empty message
// must save instead.
TEST_F(JobEditorTest, RefusedSavesChangeNothingAndSayWhy)
{
    struct Refusal
    {
        const char* name;
        std::map<int, QString> stored;
        std::function<void(JobEditorTest&, frmSchedule&)> edit;
        // A message containing %1 has the job's id filled in before the comparison.
        QString message; // empty: the save goes ahead
    };
    // Makes an edit that types text into the named box; the captured pointers are string literals,
    // so they outlive every call.
    const auto typed = [](const char* box, const char* text) {
        return [box, text](JobEditorTest&, frmSchedule& w) {
            UserInput::typeInto(child(w, box), QLatin1String(text));
        };
    };
    // The report file is written under an upper-case name so the e-mail case uses an existing
    // report with a .RPT extension. Its refusal shows that the address rule still applies to it.
    const QString upperReport = folder() + QStringLiteral("/Reports/SALES.RPT");
    writeText(QStringLiteral("Reports/SALES.RPT"), "report");
    // The blank-output rule refuses a report but not the cmd.xml command file. The repeat count is
    // checked only for a repeating frequency, and copies only for a printer job.
    const Refusal cases[] = {
        {"report to disk with no output file", {}, typed("txtOutput", ""), "Disk file destination is blank"},
        {"report by e-mail with no address, upper-case extension",
         {{S::kDest, "E"}, {S::kFile, upperReport}},
         typed("txtMail", ""),
         "Email Address is blank"},
        {"command file to disk with no output file",
         {{S::kFile, folder() + QStringLiteral("/cmd.xml")}},
         typed("txtOutput", ""),
         ""},
        {"repeat count zero",
         {},
         typed("txtEvery", "0"),
         "Then every must be a whole number from 1 to 32767"},
        {"repeat count not a number",
         {},
         typed("txtEvery", "abc"),
         "Then every must be a whole number from 1 to 32767"},
        {"repeat count too large",
         {},
         typed("txtEvery", "40000"),
         "Then every must be a whole number from 1 to 32767"},
        {"repeat count of a job that runs once", {{S::kFrequency, "Once"}}, typed("txtEvery", "abc"), ""},
        // A stored count the user did not touch is kept and blocks nothing, until the user picks a
        // frequency that repeats.
        {"stored repeat count not a number, untouched",
         {{S::kFreqTimes, "abc"}},
         [](JobEditorTest&, frmSchedule&) {},
         ""},
        {"stored repeat count not a number, a repeating frequency picked",
         {{S::kFreqTimes, "abc"}, {S::kFrequency, "Once"}},
         [](JobEditorTest& t, frmSchedule& w) {
             // From "Once", one step down the when list reaches a repeating frequency, which
             // brings the stored "abc" count under the rule; the test argument is unused.
             QTest::keyClick(child<QComboBox>(w, "cmbWhen"), Qt::Key_Down);
         },
         "Then every must be a whole number from 1 to 32767"},
        {"copies too many for a printer job",
         {{S::kDest, "P"}},
         typed("txtPRCopies", "40000"),
         "Copies must be a whole number from 1 to 32767"},
        {"copies with a word after the number",
         {{S::kDest, "P"}},
         typed("txtPRCopies", "3 copies"),
         "Copies must be a whole number from 1 to 32767"},
        {"copies of a disk job are not looked at", {}, typed("txtPRCopies", "40000"), ""},
        {"job removed while the editor was open",
         {},
         [](JobEditorTest&, frmSchedule& w) { schedule().Delete(shownJob(w)); },
         "Schedule item %1 no longer exists"},
    };
    for (const Refusal& c : cases) {
        SCOPED_TRACE(c.name);
        const QString id = addJob(withBase(c.stored, salesReport()));
        // The schedule file is overwritten with a marker, so a refused save shows up as the file
        // still reading "before", and a save that goes ahead must replace it.
        writeText(QStringLiteral("Quilvex.XML"), "before");
        frmSchedule& w = frmSchedule::open(id);
        // The name is edited in every case: a save that goes ahead must store "Edited", and a
        // refused one must not store even that.
        UserInput::typeInto(child(w, "txtReportName"), QStringLiteral("Edited"));
        c.edit(*this, w);
        // Messages raised while editing are dropped, so only what the save shows is counted.
        m_messages.shown.clear();
        click(w, "cmdSave");
        if (c.message.isEmpty()) {
            EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
            EXPECT_EQ(field(id, S::kName), QStringLiteral("Edited"));
            EXPECT_NE(readFile(QStringLiteral("Quilvex.XML")), QByteArray("before"));
            continue;
        }
        // ASSERT stops the case here, since the indexing below needs one message.
        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Not Saved"));
        EXPECT_EQ(m_messages.shown[0].text, c.message.contains(u'%') ? c.message.arg(id) : c.message);
        EXPECT_EQ(m_messages.shown[0].icon, MessageService::Critical);
        EXPECT_TRUE(w.isVisible()); // the window stays open with the edits
        EXPECT_EQ(child<QLineEdit>(w, "txtReportName")->text(), QStringLiteral("Edited"));
        EXPECT_EQ(readFile(QStringLiteral("Quilvex.XML")), QByteArray("before"));
        // Guarded by Confirm, so the case that deletes the job does not read a field of a job that
        // no longer exists.
        if (schedule().Confirm(id)) {
            EXPECT_EQ(field(id, S::kName), QStringLiteral("Sales")); // nothing written, not even the name
        }
    }
}

// The copies box takes a whole number and nothing else, as every box that asks for a count: a
// text that only starts with one is refused with nothing stored, never cut to its number.
TEST_F(JobEditorTest, TypedCopiesMustBeAWholeNumber)
{
    struct Typed
    {
        // Typed into the copies box in place of the shown "2"; a non-empty stored value is the
        // exact text expected in kPrinterCopies.
        const char* text;
        const char* stored; // empty: refused
    };
    // Traced: "3abc" is refused rather than cut to 3. "2.5e1" is refused though it names 25. "0",
    // "-2" and "40000" fall outside 1 to 32767, while "32767" is kept. " 7 " is stored as "7", so
    // surrounding spaces are trimmed.
    const Typed cases[] = {
        {"3abc", ""},  {"2.5", ""}, {"2.5e1", ""}, {"", ""},     {"0", ""},
        {"40000", ""}, {"-2", ""},  {"12", "12"},  {" 7 ", "7"}, {"32767", "32767"},
    };
    const QString refusal = QStringLiteral("Copies must be a whole number from 1 to 32767");
    for (const Typed& c : cases) {
        SCOPED_TRACE(c.text);
        const QString id = addJob(withBase({{S::kDest, "P"}, {S::kPrinterCopies, "2"}}, salesReport()));
        writeText(QStringLiteral("Quilvex.XML"), "before");
        frmSchedule& w = frmSchedule::open(id);
        QLineEdit* copies = child<QLineEdit>(w, "txtPRCopies");
        ASSERT_EQ(copies->text(), QStringLiteral("2"));
        // Select-all then Delete clears the shown "2", so the box holds exactly c.text; for "" it
        // is left empty.
        copies->setFocus();
        QTest::keyClick(copies, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(copies, Qt::Key_Delete);
        QTest::keyClicks(copies, QLatin1String(c.text));
        m_messages.shown.clear();
        QTest::mouseClick(child<QPushButton>(w, "cmdSave"), Qt::LeftButton);
        // The first character is tested: a non-empty stored text means the save must go ahead.
        if (*c.stored) {
            EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
            EXPECT_EQ(field(id, S::kPrinterCopies), QLatin1String(c.stored));
            continue;
        }
        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Not Saved"));
        EXPECT_EQ(m_messages.shown[0].text, refusal);
        // The refused save leaves the previous count of 2 in the store and the marker in the file.
        EXPECT_EQ(field(id, S::kPrinterCopies), QStringLiteral("2"));
        EXPECT_EQ(readFile(QStringLiteral("Quilvex.XML")), QByteArray("before"));
        EXPECT_TRUE(w.isVisible());
        // Only a refused save leaves the window open, so only that path closes it before the next
        // case.
        w.close();
        m_messages.shown.clear();
    }
    // A box left as it was shown never stands in the way: a stored count the rule would refuse
    // shows as the count the run uses.
    const QString id = addJob(withBase({{S::kDest, "P"}, {S::kPrinterCopies, "0"}}, salesReport()));
    frmSchedule& w = frmSchedule::open(id);
    m_messages.shown.clear();
    QTest::mouseClick(child<QPushButton>(w, "cmdSave"), Qt::LeftButton);
    EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
}

// A refused save keeps the editor on its job: neither navigation nor Run Now gets past it until
// the reason is gone.
TEST_F(JobEditorTest, ARefusedSaveStopsNavigationAndRunNow)
{
    const QString first = addJob(withBase({}, salesReport()));
    const QString second = addJob(withBase({{S::kName, "Second"}}, salesReport()));
    // The sort index fixes the navigation order to first then second.
    schedule().LoadSortIndexArray(first + u'|' + second);
    frmSchedule& w = frmSchedule::open(first);
    // A blank output file makes every save of this disk job refused, and Next must save before it
    // moves.
    child<QLineEdit>(w, "txtOutput")->clear();
    click(w, "cmdScheduleNext");
    EXPECT_EQ(shownJob(w), first);
    // Yes answers any Yes/No question and Ok answers any other box.
    m_messages.answer = [](const MessageService::Box& box) {
        return box.buttons == MessageService::YesNo ? MessageService::AnswerYes : MessageService::AnswerOk;
    };
    trigger(w, "mnuRunNow");
    EXPECT_EQ(m_messages.shown.size(), 3); // the refusal, the question, the refusal
    // kLastRun still holds the base value, so Run Now did not run the job.
    EXPECT_TRUE(field(first, S::kLastRun) == QStringLiteral("13-Dec-2026 10:30")); // not run

    UserInput::typeInto(child(w, "txtOutput"), QStringLiteral("Output/a.pdf"));
    click(w, "cmdScheduleNext");
    EXPECT_EQ(shownJob(w), second);
    EXPECT_EQ(child<QLineEdit>(w, "txtReportName")->text(), QStringLiteral("Second"));
    // Next on the last job in the order saves it and keeps it shown.
    click(w, "cmdScheduleNext"); // the last job: saved and shown again
    EXPECT_EQ(shownJob(w), second);
    click(w, "cmdScheduleFirst");
    EXPECT_EQ(shownJob(w), first);
    EXPECT_EQ(w.windowTitle(), QStringLiteral("Edit schedule for Item ") + first);
}

// "&Run" and the "&Report" menu share Alt+R: the Run command asks first, No by default, so a
// user reaching for the menu never runs the job.
TEST_F(JobEditorTest, TheRunCommandAsksBeforeItRuns)
{
    const QString id = addJob(withBase({}, salesReport()));
    frmSchedule& w = frmSchedule::open(id);
    w.show();
    QApplication::setActiveWindow(&w);
    QTest::keyClick(&w, Qt::Key_R, Qt::AltModifier);
    // Escape goes to whatever holds the focus, closing a menu if Alt+R opened one.
    QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &w, Qt::Key_Escape);
    EXPECT_EQ(field(id, S::kLastRun), QStringLiteral("13-Dec-2026 10:30"));
    // The loop also passes when no box was shown; any box that was shown must be the run
    // confirmation.
    for (const MessageService::Box& box : m_messages.shown)
        EXPECT_EQ(box.text, QStringLiteral("Confirm you want to run Schedule Item ") + id);

    m_messages.shown.clear();
    trigger(w, "mnuRunNow");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Run Now"));
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("Confirm you want to run Schedule Item ") + id);
    EXPECT_EQ(m_messages.shown[0].buttons, MessageService::YesNo);
    // No is the default answer, so pressing Enter on this box does not run the job.
    EXPECT_EQ(m_messages.shown[0].defaultAnswer, MessageService::AnswerNo);
    EXPECT_EQ(field(id, S::kLastRun), QStringLiteral("13-Dec-2026 10:30"));
    EXPECT_EQ(w.findChild<QAction*>(QStringLiteral("mnuRunNow"))->text(), QStringLiteral("&Run"));
    EXPECT_EQ(w.findChild<QMenu*>(QStringLiteral("mnuReport"))->title(), QStringLiteral("&Report"));
}

// While another job, "99", is being processed, Run Now shows a wait message and runs nothing.
TEST_F(JobEditorTest, RunNowWaitsForARunningJob)
{
    const QString id = addJob(withBase({}, salesReport()));
    frmSchedule& w = frmSchedule::open(id);
    schedule().setCurrentlyProcessing(QStringLiteral("99"));
    click(w, "cmdNow");
    // The processing mark is cleared right after the click, so it affects only that one command.
    schedule().setCurrentlyProcessing(QString());
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Run Now"));
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("Please wait until report has finished processing"));
    EXPECT_EQ(field(id, S::kLastRun), QStringLiteral("13-Dec-2026 10:30"));
}

// Opening a second job while the first is being edited asks about the first job, and the answer
// decides only whether the first is saved. Either way, the second job is shown afterwards.
TEST_F(JobEditorTest, OpeningAnotherJobAsksToSaveTheFirstIntoTheFirst)
{
    const QString first = addJob(withBase({}, salesReport()));
    const QString second = addJob(withBase({{S::kName, "Second"}}, salesReport()));
    for (const bool yes : {true, false}) {
        SCOPED_TRACE(yes ? "Yes" : "No");
        frmSchedule& w = frmSchedule::open(first);
        UserInput::typeInto(child(w, "txtReportName"),
                            yes ? QStringLiteral("Saved") : QStringLiteral("Lost"));
        // Cleared after the reopen and the typing, so only the question raised by opening second
        // is counted.
        m_messages.shown.clear();
        m_messages.answer = [yes](const MessageService::Box&) {
            return yes ? MessageService::AnswerYes : MessageService::AnswerNo;
        };
        frmSchedule::open(second);
        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Edit Schedule"));
        // The question names the title as typed, so the No pass names "Lost" although the store
        // keeps "Saved".
        EXPECT_EQ(
            m_messages.shown[0].text,
            QStringLiteral("You are currently editing schedule item %1\nReport Title=%2\nDo you wish to save "
                           "changes?")
                .arg(first, yes ? QStringLiteral("Saved") : QStringLiteral("Lost")));
        // "Saved" in both passes: the Yes pass wrote it, and the No pass dropped "Lost".
        EXPECT_EQ(field(first, S::kName), QStringLiteral("Saved"));
        EXPECT_EQ(field(second, S::kName), QStringLiteral("Second"));
        EXPECT_EQ(shownJob(w), second);
        EXPECT_EQ(child<QLineEdit>(w, "txtReportName")->text(), QStringLiteral("Second"));
        // The answer callback is reset so that later boxes in the fixture get no scripted answer.
        m_messages.answer = nullptr;
    }
}

// Returning to the editor from another window reloads nothing if the job did not change. If it
// changed, the stored job shows at once when nothing was typed since the last save. If there was
// typing, the user is asked once per change.
TEST_F(JobEditorTest, ComingBackFromAnotherWindowReloadsTheJobOnlyWhenItChangedUnderneath)
{
    const QString id = addJob(withBase({{S::kReportDescription, "stored"}}, salesReport()));
    QWidget other;
    other.setWindowTitle(QStringLiteral("main"));
    other.show();
    frmSchedule& w = frmSchedule::open(id);
    // Polls up to 50 times for 20 ms each, about one second, and reports whether the window really
    // got the focus.
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        for (int i = 0; i < 50 && QGuiApplication::focusWindow() != window.windowHandle(); ++i)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        return QGuiApplication::focusWindow() == window.windowHandle();
    };
    ASSERT_TRUE(activate(w));
    auto* desc = child<QPlainTextEdit>(w, "txtDesc");

    // The editor's own file dialog (modal, as the real one is) coming back reloads nothing.
    UserInput::typeInto(desc, QStringLiteral("typed"));
    bool dialogHadFocus = false;
    CommonDialog::setAnswer([&](const CommonDialog::Request&) {
        // Kept after it closes, so the focus comes back from a window that still exists.
        auto* dialog = new QDialog(&w);
        // A zero-delay timer runs inside exec's own event loop, so the dialog is already up when
        // it is activated and rejected.
        QTimer::singleShot(0, dialog, [&] {
            dialogHadFocus = activate(*dialog);
            dialog->reject();
        });
        dialog->exec();
        // The scripted file dialog answers with an empty QString.
        return QString();
    });
    click(w, "cmdBrowse");
    EXPECT_TRUE(dialogHadFocus);
    ASSERT_TRUE(activate(w));
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("typed"));

    // Nothing changed underneath: what was typed stays.
    ASSERT_TRUE(activate(other));
    ASSERT_TRUE(activate(w));
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("typed"));
    EXPECT_TRUE(m_messages.shown.isEmpty());

    // Changed underneath with nothing typed since the last save: the stored job shows.
    QTest::mouseClick(child<QPushButton>(w, "cmdApply"), Qt::LeftButton);
    // Changes the description of the last stored row, the job added above, while the other window
    // is active; reactivating the editor triggers the check.
    const auto changeUnderneath = [&](const char* description) {
        ASSERT_TRUE(activate(other));
        schedule().setRowField(schedule().Count() - 1, S::kReportDescription,
                               QString::fromLatin1(description));
        ASSERT_TRUE(activate(w));
    };
    changeUnderneath("elsewhere");
    EXPECT_EQ(desc->toPlainText(), QStringLiteral("elsewhere"));
    EXPECT_TRUE(m_messages.shown.isEmpty());

    // Changed underneath while the user typed: asked once; No keeps the typing and shows the
    // stored job in the boxes not typed into, Yes loads.
    for (const bool load : {false, true}) {
        SCOPED_TRACE(load ? "Yes" : "No");
        m_messages.shown.clear();
        m_messages.answer = [load](const MessageService::Box&) {
            return load ? MessageService::AnswerYes : MessageService::AnswerNo;
        };
        // Appending "Sub" to the title makes the editor hold typing that is newer than the last
        // save.
        QTest::mouseClick(child<QLineEdit>(w, "txtReportName"), Qt::LeftButton);
        UserInput::pressKey(Qt::Key_End);
        UserInput::typeText(QStringLiteral("Sub"));
        // A different description in each pass makes each pass a new change underneath.
        changeUnderneath(load ? "second" : "first");
        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(m_messages.shown[0].text,
                  QStringLiteral("Schedule item %1 was changed in another window while you edited it here.\n"
                                 "Load the stored item? Your changes in this window are then lost.")
                      .arg(id));
        // On No, the description was not typed into, so it shows the stored "first" while the
        // title keeps "Sub". On Yes, everything reloads, showing "second" and a title without
        // "Sub".
        EXPECT_EQ(desc->toPlainText(), load ? QStringLiteral("second") : QStringLiteral("first"));
        EXPECT_EQ(child<QLineEdit>(w, "txtReportName")->text().endsWith(QStringLiteral("Sub")), !load);
        ASSERT_TRUE(activate(other));
        ASSERT_TRUE(activate(w));
        // A second switch away and back with no new change must ask nothing more.
        EXPECT_EQ(m_messages.shown.size(), 1); // one question for one change
    }
    m_messages.answer = nullptr;
}

// Told to keep the typing over a change made in another window, a save writes what was typed and
// leaves every field the user did not touch as the other window stored it.
TEST_F(JobEditorTest, ASaveAfterKeepingTheTypingKeepsTheOtherWindowsChanges)
{
    writeText(QStringLiteral("Reports/OrdersByRegion.rpt"), "report");
    const QString id = addJob(withBase({}, QStringLiteral("Reports/OrdersByRegion.rpt")));
    QWidget other;
    other.show();
    frmSchedule& w = frmSchedule::open(id);
    const auto activate = [](QWidget& window) {
        window.activateWindow();
        // qWaitFor polls with its default timeout instead of a fixed loop count.
        return QTest::qWaitFor([&window] { return QGuiApplication::focusWindow() == window.windowHandle(); });
    };
    ASSERT_TRUE(activate(w));
    QTest::mouseClick(child<QLineEdit>(w, "txtReportName"), Qt::LeftButton);
    UserInput::pressKey(Qt::Key_End);
    UserInput::typeText(QStringLiteral(" East"));

    ASSERT_TRUE(activate(other));
    const int row = schedule().Count() - 1;
    // "./" gives a different text for the same report file; after the save it must be kept as the
    // other window stored it, not normalised.
    schedule().setRowField(row, S::kFile, QStringLiteral("Reports/./OrdersByRegion.rpt"));
    schedule().setRowField(row, S::kLocation, QStringLiteral("Output/elsewhere.pdf"));
    // No is answered only for this activation, then the answer is reset.
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    ASSERT_TRUE(activate(w));
    m_messages.answer = nullptr;
    ASSERT_EQ(m_messages.shown.size(), 1) << messages().join(u'\n').toStdString();
    EXPECT_TRUE(m_messages.shown[0].text.contains(QStringLiteral("was changed in another window")));

    QTest::mouseClick(child<QPushButton>(w, "cmdApply"), Qt::LeftButton);
    // Base name "Sales" plus the typed " East".
    EXPECT_EQ(field(id, S::kName), QStringLiteral("Sales East"));
    EXPECT_EQ(field(id, S::kFile), QStringLiteral("Reports/./OrdersByRegion.rpt"));
    EXPECT_EQ(field(id, S::kLocation), QStringLiteral("Output/elsewhere.pdf"));
    EXPECT_EQ(field(id, S::kFrequency), QStringLiteral("Week(s)"));
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("Reports/./OrdersByRegion.rpt"));
}

// The schedule file cannot be written: Save says so once, naming the file, and the editor stays
// open with the edits; the next Save that can write writes them and closes it.
TEST_F(JobEditorTest, ASaveThatCannotWriteTheFileSaysSoAndKeepsTheEditor)
{
    const QString id = addJob(withBase({}, salesReport()));
    // A directory under the schedule file's name makes the file impossible to write.
    QDir(folder()).mkdir(QStringLiteral("Quilvex.XML"));
    frmSchedule& w = frmSchedule::open(id);
    UserInput::typeInto(child(w, "txtReportName"), QStringLiteral("Edited"));
    click(w, "cmdSave");

    ASSERT_EQ(m_messages.shown.size(), 1) << messages().join(u'\n').toStdString();
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Not Saved"));
    // Only the start of the text is checked, so any reason the message appends after the path is
    // not compared.
    EXPECT_TRUE(m_messages.shown[0].text.startsWith(QStringLiteral("Cannot save ") + pathOf("Quilvex.XML")))
        << m_messages.shown[0].text.toStdString();
    EXPECT_TRUE(w.isVisible());
    EXPECT_EQ(child<QLineEdit>(w, "txtReportName")->text(), QStringLiteral("Edited"));

    // With the directory removed, the same edits must save, close the window and reach the file.
    QDir(folder()).rmdir(QStringLiteral("Quilvex.XML"));
    m_messages.shown.clear();
    click(w, "cmdSave");
    EXPECT_TRUE(m_messages.shown.isEmpty()) << messages().join(u'\n').toStdString();
    EXPECT_FALSE(w.isVisible());
    EXPECT_TRUE(readFile(QStringLiteral("Quilvex.XML")).contains("<ReportName>Edited</ReportName>"));
}

// The hour and minute lists open within the screen, however many entries they hold.
TEST_F(JobEditorTest, TheTimeListsOpenWithinTheScreen)
{
    // "Y" is already the base value; it is set here so the scheduled-time lists apply whatever the
    // base holds.
    const QString id = addJob(withBase({{S::kSchedule, "Y"}}, salesReport()));
    frmSchedule& w = frmSchedule::open(id);
    w.show();
    QApplication::setActiveWindow(&w);
    for (const char* name : {"cmbHour", "cmbMin"}) {
        SCOPED_TRACE(name);
        UserInput::checkListOpensWithinTheScreen(child<QComboBox>(w, name));
    }
}

// A day typed into Next Run that its month does not have is refused with a message naming it:
// the date shown and the stored next run stay as they were.
TEST_F(JobEditorTest, AnImpossibleNextRunDayIsRefused)
{
    const QString id = addJob(withBase({{S::kNextRun, "03-Mar-2031 06:15"}}, salesReport()));
    frmSchedule& w = frmSchedule::open(id);
    w.show();
    QApplication::setActiveWindow(&w);
    auto* day = child<QDateEdit>(w, "dtDay");
    QLineEdit* text = day->findChild<QLineEdit*>();
    // A click 4 pixels from the left edge lands on the day section, so the typed text begins with
    // the day.
    QTest::mouseClick(text, Qt::LeftButton, {}, QPoint(4, text->height() / 2)); // on the day
    // The 30th of February does not exist, so the date must be refused.
    UserInput::typeText(QStringLiteral("30-Feb-2031"));
    UserInput::pressKey(Qt::Key_Tab);
    // The date and the shown text both stay at the stored 03-Mar-2031.
    EXPECT_EQ(day->date(), QDate(2031, 3, 3));
    EXPECT_EQ(text->text(), QStringLiteral("03-Mar-2031"));
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_TRUE(m_messages.shown[0].text.contains(QStringLiteral("\"30-Feb-2031\"")))
        << m_messages.shown[0].text.toStdString();
    // The save that follows keeps the whole stored next run, the 06:15 time included.
    click(w, "cmdSave");
    EXPECT_EQ(field(id, S::kNextRun), QStringLiteral("03-Mar-2031 06:15"));
}
