/*
 * Tests the find-and-replace dialog against the shared schedule. Each case fills the schedule with
 * four known jobs, picks a field, types the find and replace texts, sets case sensitivity and
 * presses Replace. It then checks the messages shown, the changed column, whether the schedule
 * file was written and whether the main window's grid was refilled. The fixture installs a
 * headless main window as the shared main window so the dialog's refresh calls can be read back,
 * and clears that pointer in TearDown before the member window is destroyed.
 */
#include "ScheduledJobs.h"
#include "DialogFixture.h"

#include "HeadlessMainWindow.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/main/frmFind.h"

#include <QCheckBox>
#include <QComboBox>

namespace {

class FindReplaceTest : public DialogTest
{
protected:
    void SetUp() override
    {
        DialogTest::SetUp();
        // The dialog reaches the main window through the shared store, so the headless window must
        // be installed before any dialog is made and before jobs are added.
        qxShared::setMainWindow(&m_window);
        makeJobs();
    }

    void makeJobs()
    {
        // Clearing the schedule and deleting the saved file gives every case the same four jobs,
        // and lets a later check on the file's existence show whether this case saved.
        emptySchedule(qxShared::Schedule());
        QFile::remove(pathOf(QStringLiteral("Quilvex.XML")));
        // The four jobs vary the spelling "Reports", "REPORTS" and "reports" (twice in job 3) so
        // case handling and first-match-only replacing can be seen, and job 4 matches none of the
        // find texts.
        addJob("C:\\Reports\\Sales.rpt", "D", "boss@example.com;Reports@example.com", "Laser reports");
        addJob("C:\\REPORTS\\Stock.rpt", "E", "stock@example.com", "Laser");
        addJob("/data/reports/reports.rpt", "P", "", "Office Laser");
        addJob("C:\\Other\\Plan.rpt", "M", "plan@example.com", "");
    }
    void TearDown() override
    {
        qxShared::setMainWindow(nullptr);
        DialogTest::TearDown();
    }

    void addJob(const char* file, const char* dest, const char* email, const char* printer)
    {
        clsSchedule& s = qxShared::Schedule();
        s.AddNew();
        s.setFile(QString::fromLatin1(file));
        // AddNew makes the new job current, so these setters all land on the job just added.
        currentJob(s).setDest(QString::fromLatin1(dest));
        currentJob(s).setEmail(QString::fromLatin1(email));
        currentJob(s).setPrinter(QString::fromLatin1(printer));
    }

    // Collects one field of every job in row order, so it can be compared directly with a case's
    // expected column.
    static QStringList column(clsSchedule::JobField field)
    {
        QStringList texts;
        const clsSchedule& s = qxShared::Schedule();
        for (int row = 0; row < s.Count(); ++row)
            texts << s.rowField(row, field);
        return texts;
    }

    HeadlessMainWindow m_window;
};

TEST_F(FindReplaceTest, CountsAsksAndReplacesTheFirstMatchInEachJob)
{
    struct Case
    {
        const char* name;
        const char* choice;
        const char* find;
        const char* replace;
        bool caseSensitive;
        int count;
        clsSchedule::JobField field;
        QStringList after;
    };
    // Trace of the first case: "reports" without case matches jobs 1 to 3. In job 3 only the first
    // "reports" becomes "Data", giving "/data/Data/reports.rpt". Job 4 has no match, so the count
    // is 3.
    const Case cases[] = {
        {"file, any case",
         "File/Folder",
         "reports",
         "Data",
         false,
         3,
         clsSchedule::kFile,
         {"C:\\Data\\Sales.rpt", "C:\\Data\\Stock.rpt", "/data/Data/reports.rpt", "C:\\Other\\Plan.rpt"}},
        {"file, case sensitive",
         "File/Folder",
         "Reports",
         "Data",
         true,
         1,
         clsSchedule::kFile,
         {"C:\\Data\\Sales.rpt", "C:\\REPORTS\\Stock.rpt", "/data/reports/reports.rpt",
          "C:\\Other\\Plan.rpt"}},
        {"mail address",
         "EMail Address",
         "REPORTS@",
         "out@",
         false,
         1,
         clsSchedule::kEmail,
         {"boss@example.com;out@example.com", "stock@example.com", "", "plan@example.com"}},
        {"printer",
         "Printer",
         "laser",
         "Inkjet",
         false,
         3,
         clsSchedule::kPrinter,
         {"Inkjet reports", "Inkjet", "Office Inkjet", ""}},
        {"destination", "Destination", "d", "E", false, 1, clsSchedule::kDest, {"E", "E", "P", "M"}},
        {"nothing found",
         "Printer",
         "Plotter",
         "Laser",
         false,
         0,
         clsSchedule::kPrinter,
         {"Laser reports", "Laser", "Office Laser", ""}},
        {"empty find text",
         "File/Folder",
         "",
         "x",
         false,
         0,
         clsSchedule::kFile,
         {"C:\\Reports\\Sales.rpt", "C:\\REPORTS\\Stock.rpt", "/data/reports/reports.rpt",
          "C:\\Other\\Plan.rpt"}},
        {"unknown field",
         "Group",
         "Laser",
         "x",
         false,
         0,
         clsSchedule::kPrinter,
         {"Laser reports", "Laser", "Office Laser", ""}},
    };
    // The last two cases still expect both messages, with a count of 0, and expect no save and no
    // grid refill.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Rebuilt for every case because the previous case changed the jobs and may have written
        // the schedule file.
        makeJobs();
        // Only calls made after this mark belong to this case, because the window's call list is
        // kept across cases.
        const qsizetype callsBefore = m_window.calls().size();
        frmFind w;
        EXPECT_EQ(text(w, "cmbOptions"), QStringLiteral("Destination"));
        type(w, "cmbOptions", QString::fromLatin1(c.choice));
        type(w, "txtFind", QString::fromLatin1(c.find));
        type(w, "txtReplace", QString::fromLatin1(c.replace));
        // A click toggles the box, so it is clicked only when its state differs from the one the
        // case wants.
        if (child<QCheckBox>(w, "chkCase")->isChecked() != c.caseSensitive)
            click(w, "chkCase");
        ASSERT_EQ(child<QCheckBox>(w, "chkCase")->isChecked(), c.caseSensitive);
        // Yes confirms the change, so a case with matches goes on to replace and report how many
        // changed.
        m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerYes; };
        click(w, "cmdReplace");
        EXPECT_EQ(takeMessages(),
                  (QStringList{
                      QStringLiteral("Find/Replace schedule: You have asked to modify %1 schedule items\r\n"
                                     "Please confirm you wish to apply this change to the schedule?")
                          .arg(c.count),
                      QStringLiteral("Changes made: This changed %1 schedule items").arg(c.count)}));
        EXPECT_EQ(column(c.field), c.after);
        // Saved, and the main window's grid refilled, only when a job changed.
        EXPECT_EQ(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))), c.count > 0);
        EXPECT_EQ(m_window.calls().mid(callsBefore).contains(QStringLiteral("ViewTable")), c.count > 0);
    }
}

// Answering No to the confirmation leaves the jobs and the schedule file untouched.
TEST_F(FindReplaceTest, NoChangesNothingAndShowsNothingMore)
{
    frmFind w;
    type(w, "cmbOptions", QStringLiteral("File/Folder"));
    type(w, "txtFind", QStringLiteral("Reports"));
    type(w, "txtReplace", QStringLiteral("Data"));
    m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
    click(w, "cmdReplace");
    // Only the confirmation is shown; the "Changes made" message never follows a refusal.
    EXPECT_EQ(takeMessages().size(), 1);
    EXPECT_EQ(column(clsSchedule::kFile)[0], QStringLiteral("C:\\Reports\\Sales.rpt"));
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
}

// Each replacement is refused: "X" is not a code, "e" is lower case, "" is empty and "DE" has two
// letters. The check runs before any count, so only the refusal message appears and no
// confirmation is asked. The field stays at its default, Destination.
TEST_F(FindReplaceTest, ADestinationTakesOnlyItsFourCodes)
{
    for (const char* replacement : {"X", "e", "", "DE"}) {
        SCOPED_TRACE(replacement);
        frmFind w;
        type(w, "txtFind", QStringLiteral("D"));
        type(w, "txtReplace", QString::fromLatin1(replacement));
        click(w, "cmdReplace");
        EXPECT_EQ(takeMessages(),
                  QStringList{"Find/Replace schedule: A Destination can only be replaced with D, E, P or M"});
        EXPECT_EQ(column(clsSchedule::kDest), (QStringList{"D", "E", "P", "M"}));
    }
}

TEST_F(FindReplaceTest, NothingIsReplacedWhileAJobRuns)
{
    // Marks job "2" as running, which makes the dialog refuse the whole replace.
    qxShared::Schedule().setCurrentlyProcessing(QStringLiteral("2"));
    frmFind w;
    type(w, "cmbOptions", QStringLiteral("Printer"));
    type(w, "txtFind", QStringLiteral("Laser"));
    type(w, "txtReplace", QStringLiteral("Inkjet"));
    click(w, "cmdReplace");
    const QStringList messages = takeMessages();
    ASSERT_EQ(messages.size(), 1);
    EXPECT_TRUE(messages[0].startsWith(QStringLiteral("Find/Replace schedule: A job is running")));
    // Job 2's printer, a match for "Laser", is still unchanged.
    EXPECT_EQ(column(clsSchedule::kPrinter)[1], QStringLiteral("Laser"));
    // The schedule is shared between tests, so the running mark is cleared here and cannot leak
    // into later tests.
    qxShared::Schedule().setCurrentlyProcessing(QString());
}

} // namespace
