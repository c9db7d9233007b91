// The multi-run editor driven through its controls.
#include "ScheduledJobs.h"
#include "Controls.h"
#include "UserInput.h"
#include "MultiRunTestSupport.h"
#include "Unprivileged.h"

#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/GridEditing.h"
#include "ui/WindowBase.h"
#include "ui/editors/frmMulti.h"
#include "UserInput.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QFile>
#include <QHeaderView>
#include <QHelpEvent>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionComboBox>
#include <QTableWidget>
#include <QTest>
#include <QToolTip>

namespace {

using namespace MultiRunRules;

// Fixture helpers that reach the editor's widgets by object name and drive them by clicks and
// keys, so each test goes through the paths a user takes. Message boxes are answered by
// m_messages.answer, and the boxes asked are read back from m_messages.shown in the order they
// came, with their title, text and buttons.
class MultiRunEditorTest : public MultiRunTest
{
protected:
    // The grid is looked up by its object name on every call, so a helper never holds a pointer
    // past the window it came from.
    QTableWidget* grid(frmMulti& w) { return child<QTableWidget>(w, "fgMulti"); }
    // Reads the header item's text; the tests use it to see the first column's name follow the
    // chosen parameter, as "Value" for a report parameter and "Map" for {$TableMap}.
    QString heading(frmMulti& w, int column) { return grid(w)->horizontalHeaderItem(column)->text(); }
    // Each cell of the row typed after a click on it, the kind and format picked by keys from the
    // list the click opens, then a click back on the row's value, which stores the last one.
    void setRow(frmMulti& w, int row, const GridRow& cells)
    {
        // The loop stops at cells.size(), so a shorter list, such as the single text of a comment
        // row, touches only its first cells.
        for (int c = 0; c < cells.size(); ++c) {
            // An empty entry leaves its cell untouched, so the cell keeps what the new row took
            // from the output and format boxes above the grid; the third row of the save test
            // relies on this.
            if (cells[c].isEmpty())
                continue;
            // The output and format cells open the drop-down picker cmbMulti instead of a text
            // editor, so their text has to be chosen in that list; typing would not reach the
            // cell.
            if (c == kOutput || c == kFormat) {
                UserInput::clickCell(grid(w), row, c);
                UserInput::pickByKeys(child<QComboBox>(w, "cmbMulti"), cells[c]);
            } else {
                typeCell(w, row, c, cells[c]);
            }
        }
        UserInput::clickCell(grid(w), row, kValue);
    }
    // A click on the cell, then the text typed into the editor its first key opens.
    void typeCell(frmMulti& w, int row, int column, const QString& text)
    {
        // typeText takes no target widget, so the keys go to whatever holds focus; the window is
        // activated and awaited first so that focus is inside this editor.
        w.activateWindow();
        // A failed ASSERT inside this void helper returns from the helper only, and the calling
        // test goes on with the next step.
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
        UserInput::clickCell(grid(w), row, column);
        UserInput::typeText(text);
    }
    void click(frmMulti& w, int row, int column) { UserInput::clickCell(grid(w), row, column); }
    // The editor on the job as the user sees it, deleted when it closes.
    QPointer<frmMulti> openShown(const QString& id)
    {
        // Made on the heap and deleted on close, so a test can close it through its own buttons or
        // Esc and then see the QPointer turn null once the deferred delete has run.
        QPointer<frmMulti> w = new frmMulti;
        w->setAttribute(Qt::WA_DeleteOnClose);
        // The rows are loaded before the window is first shown, so its first layout already sizes
        // itself to the loaded cells.
        w->LoadForm(id);
        w->show();
        // Made active so that keys sent without a target reach it; the tests that type still wait
        // for activation before their first key.
        QApplication::setActiveWindow(w);
        return w;
    }
    // A mouse click on the grid's cell.
    void clickCell(QTableWidget* table, int row, int column)
    {
        QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                          table->visualRect(table->model()->index(row, column)).center());
    }
    // Only key presses are sent, with no key code and the character as the event's text, so only a
    // widget that reads the text reacts; it is used on the sub-grid and its editor.
    void type(QWidget* target, const QString& text)
    {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(target, &press);
        }
    }
    void answerAll(MessageService::Answer answer)
    {
        // The answer is captured by value, and every box gets it until the next answerAll or a new
        // m_messages.answer.
        m_messages.answer = [answer](const MessageService::Box&) { return answer; };
    }
    QStringList messageTexts() const { return shownTexts(m_messages); }
};

// Loads a definition whose lines all set {?To}, then a second file through the browse button,
// checking the rows, the derived boxes, the parameter list and the column names.
TEST_F(MultiRunEditorTest, LoadReadsTheRowsAndDerivesTheHeader)
{
    writeText(QStringLiteral("Runs/Two-mr.txt"),
              "\"{?To}\",\"31-Jan-2024\",\"E\",\"Acrobat File\",\"a@x.test\",\"Sub\"\r\n"
              "\"{?To}\",\"29-Feb-2024\",\"E\",\"Acrobat File\",\"b@x.test\",\"\"\r\n"
              "\"{?To}\",\"a,b\",\"E\",\"Acrobat File\",\"b@x.test\",\"\"\r\n"
              "//\r\n");
    // The job's path differs from the written file in case and separator; the label below shows it
    // as stored, while the rows still load, so the file is found from this spelling.
    const QString id = addJob(QStringLiteral("Reports/TwoParams.rpt"), QStringLiteral("runs\\TWO-MR.txt"));
    frmMulti w;
    w.LoadForm(id);
    EXPECT_EQ(child<QLabel>(w, "lRun_1")->text(), "A job");
    EXPECT_EQ(child<QLabel>(w, "lRun_4")->text(), "runs\\TWO-MR.txt");
    // The list holds *ALL* and the report's parameters; the current entry, {?To}, comes from the
    // file's lines, not from the list's first entry.
    EXPECT_EQ(w.parameterItems(), (QStringList{"*ALL*", "{?From}", "{?To}"}));
    EXPECT_EQ(child<QComboBox>(w, "cmbParameter")->currentText(), "{?To}");
    ASSERT_EQ(w.rows().size(), 2); // the line with a comma and the empty comment are dropped
    // The kind letter E in the file is shown as "EMail" in the row, and the boxes above the grid
    // take the first row's kind and format.
    EXPECT_EQ(w.rows()[0], (GridRow{"31-Jan-2024", "EMail", "Acrobat File", "a@x.test", "Sub"}));
    EXPECT_EQ(child<QComboBox>(w, "cmbOutput")->currentText(), "EMail");
    EXPECT_EQ(child<QComboBox>(w, "cmbFormat")->currentText(), "Acrobat File");
    EXPECT_EQ(heading(w, 0), "Value");
    EXPECT_EQ(heading(w, 4), "Msg Subject");

    // Another file through the browse button: a comment makes both lists "Custom".
    writeText(QStringLiteral("Runs/Other.txt"),
              "//Monthly\r\n"
              "\"{$TableMap}\",\"sales=sales_2024\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
    // The file dialog is answered here instead of shown; the check holds the filter text exactly,
    // trailing blank included.
    CommonDialog::setAnswer([this](const CommonDialog::Request& request) {
        EXPECT_EQ(request.filter, "Multirun File (*.txt)|*.txt|All Files|*.* ");
        return pathOf(QStringLiteral("Runs/Other.txt"));
    });
    UserInput::clickButton(w, "cmdBrowse");
    // The answer is cleared so that no later dialog in this or another test gets this file.
    CommonDialog::setAnswer(nullptr);
    ASSERT_EQ(w.rows().size(), 2);
    // A line starting with // becomes a comment row: its text goes into the value cell, the kind
    // and format stay empty and the last cell reads "Comment".
    EXPECT_EQ(w.rows()[0], (GridRow{"Monthly", "", "", "", "Comment"}));
    EXPECT_EQ(child<QComboBox>(w, "cmbOutput")->currentText(), "Custom");
    EXPECT_EQ(child<QComboBox>(w, "cmbFormat")->currentText(), "Custom");
    // {$TableMap} is not one of the report's parameters, so it is added after them; being the
    // parameter the file sets, it also becomes current and renames the first column.
    EXPECT_EQ(w.parameterItems(), (QStringList{"*ALL*", "{?From}", "{?To}", "{$TableMap}"}));
    EXPECT_EQ(child<QComboBox>(w, "cmbParameter")->currentText(), "{$TableMap}");
    EXPECT_EQ(heading(w, 0), "Map");
    // Neither load raised a box, so the dropped line with a comma is left out without a word.
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

// A file naming a parameter the report no longer has still loads and saves that name unchanged.
TEST_F(MultiRunEditorTest, AParameterTheReportLostIsKeptAndWrittenBack)
{
    writeText(QStringLiteral("Reports/OneParam-mr.txt"),
              "\"{?Gone}\",\"1\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
    // No path is given to the job, so the editor takes the report's name with an -mr suffix and a
    // .txt extension, as the label shows below.
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"));
    frmMulti w;
    w.LoadForm(id);
    EXPECT_EQ(child<QLabel>(w, "lRun_4")->text(), "Reports/OneParam-mr.txt"); // the default name
    // The report's own parameter comes first and the lost one after it; no *ALL* appears for this
    // one-parameter report.
    EXPECT_EQ(w.parameterItems(), (QStringList{"{?Region}", "{?Gone}"}));
    // Saving without an edit writes the line back byte for byte, the unknown parameter included.
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(readFile(QStringLiteral("Reports/OneParam-mr.txt")),
              "\"{?Gone}\",\"1\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
}

TEST_F(MultiRunEditorTest, HandWrittenFilesSurviveASaveWithoutAnEdit)
{
    // Each case is a file written by hand; mixed marks a file whose lines set different
    // parameters, which also gets an edit below.
    struct Case
    {
        const char* name;
        QByteArray file;
        bool mixed;
    };
    const Case cases[] = {
        {"indented line and a blank after the last quote",
         "  \"{?Region}\",\"North\",\"D\",\"CSV File\",\"a.csv\",\"\" \r\n", false},
        {"unquoted line, blank line, lone //", "{?Region},South,P,,Printer1,2\n\n//\r\n", false},
        {"lines with different parameters",
         "\"{?Region}\",\"North\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n"
         "\"{?Gone}\",\"1\",\"D\",\"CSV File\",\"b.csv\",\"\"\r\n",
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The same file name serves each case, and each case adds a fresh job, so no case sees a
        // window or row from the one before.
        writeText(QStringLiteral("Reports/OneParam-mr.txt"), c.file);
        const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"));
        // Boxes from an earlier case are dropped so that the emptiness check below covers this
        // case alone.
        m_messages.shown.clear();
        {
            // The scope destroys the window before the file is read back, so whatever the window
            // writes on close has already happened.
            frmMulti w;
            w.LoadForm(id);
            UserInput::clickButton(w, "cmdSave");
        }
        // Spacing, missing quotes, blank lines and a lone // all come back unchanged when nothing
        // was edited.
        EXPECT_EQ(readFile(QStringLiteral("Reports/OneParam-mr.txt")), c.file);
        EXPECT_TRUE(m_messages.shown.isEmpty());
        if (!c.mixed)
            continue;
        // An edit of a file whose lines set different parameters asks first; No saves nothing.
        m_messages.answer = [](const MessageService::Box&) { return MessageService::AnswerNo; };
        // A second window reads the file again, since the first one is gone with its scope.
        frmMulti w;
        w.LoadForm(id);
        // A new row counts as an edit, so this save no longer writes the file back as it was read.
        UserInput::clickButton(w, "cmdNewValue");
        UserInput::clickButton(w, "cmdSave");
        ASSERT_FALSE(m_messages.shown.isEmpty());
        EXPECT_TRUE(m_messages.shown[0].text.startsWith("The lines of Reports/OneParam-mr.txt set different"))
            << qPrintable(m_messages.shown[0].text);
        // After No the file still has its hand-written bytes, mixed parameters included.
        EXPECT_EQ(readFile(QStringLiteral("Reports/OneParam-mr.txt")), c.file);
    }
}

// Builds three rows through the controls, saves through a warning, and checks the file, the job's
// stored path and the reopened rows.
TEST_F(MultiRunEditorTest, SaveChecksWritesTheFileAndStoresItsPathInItsOwnJob)
{
    // A second job, added first, lets the test make another job current before the save.
    const QString other = addJob(QStringLiteral("Reports/OneParam.rpt"));
    const QString id = addJob(QStringLiteral("Reports/TwoParams.rpt"), QStringLiteral("Runs/two.txt"));
    QDir(folder()).mkpath(QStringLiteral("Runs"));
    // openJob hands back a reference it owns; alive turns null if the window is deleted, so the
    // test can see the Cancel keep it.
    frmMulti& w = frmMulti::openJob(id);
    QPointer<frmMulti> alive(&w);
    QComboBox* parameter = child<QComboBox>(w, "cmbParameter");
    // The parameter chosen here is the one every written line names, as the expected file shows.
    UserInput::pickByKeys(parameter, QStringLiteral("{?From}"));
    UserInput::clickButton(w, "cmdNewValue");
    // The second row is a comment, added between the two value rows.
    UserInput::trigger(w, "mnuNewComment");
    // A new row takes the kind and format chosen above the grid.
    UserInput::pickByKeys(child<QComboBox>(w, "cmbOutput"), QStringLiteral("Both (Disk and EMail)"));
    UserInput::pickByKeys(child<QComboBox>(w, "cmbFormat"), QStringLiteral("CSV File"));
    UserInput::clickButton(w, "cmdNewValue");
    // The subject holds quotes; the file below writes them as they are inside the outer quotes,
    // with no doubling.
    setRow(w, 0, {"Today", "EMail", "Acrobat File", "", "Daily \"sales\""});
    // A comment row takes one text, which becomes its value and is written after a // prefix.
    setRow(w, 1, {"Runs for the accounts"});
    // The empty kind and format keep "Both (Disk and EMail)" and "CSV File", which the first new
    // value row did not take because setRow overrode them.
    setRow(w, 2, {"Month.End.TY", "", "", "Out/b.csv", "boss@x.test"});
    ASSERT_EQ(w.rows()[2],
              (GridRow{"Month.End.TY", "Both (Disk and EMail)", "CSV File", "Out/b.csv", "boss@x.test"}));

    // A warning answered Cancel writes nothing.
    answerAll(MessageService::AnswerCancel);
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(messageTexts(), (QStringList{"Warning - empty value or destination"}));
    EXPECT_EQ(m_messages.shown[0].title, "Missing value on line 1");
    // Cancel stopped the save before the folder got any file.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Runs/two.txt"))));
    // The window still exists after Cancel, so the same window can be saved again.
    ASSERT_TRUE(alive);

    // OK goes on; the job is found by its id wherever the current job is.
    answerAll(MessageService::AnswerOk);
    // Another job becomes current just before the save, so the path has to be stored by id.
    qxShared::Schedule().Find(other);
    UserInput::clickButton(w, "cmdSave");
    // Kinds are written as single letters, E for mail and B for both, and every value line names
    // the parameter chosen above the grid.
    EXPECT_EQ(readFile(QStringLiteral("Runs/two.txt")),
              "\"{?From}\",\"Today\",\"E\",\"Acrobat File\",\"\",\"Daily \"sales\"\"\r\n"
              "//Runs for the accounts\r\n"
              "\"{?From}\",\"Month.End.TY\",\"B\",\"CSV File\",\"Out/b.csv\",\"boss@x.test\"\r\n");
    // A save that goes through hides the window.
    EXPECT_FALSE(w.isVisible());
    clsSchedule& schedule = qxShared::Schedule();
    schedule.Find(id);
    // The job's Prompt holds the definition path; the other job, checked next, stays without one.
    EXPECT_EQ(currentJob(schedule).Prompt(), "Runs/two.txt");
    schedule.Find(other);
    EXPECT_EQ(currentJob(schedule).Prompt(), "");
    // The path also reaches the schedule's XML file, in its ReportPrompt element.
    EXPECT_TRUE(
        readFile(QStringLiteral("Quilvex.XML")).contains("<ReportPrompt>Runs/two.txt</ReportPrompt>"));
    // The window's layout is written to its own file alongside.
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("MultiForm.XML"))));

    // Reopened, the rows are as written.
    frmMulti again;
    again.LoadForm(id);
    EXPECT_EQ(again.rows().size(), 3);
    // The kind read back from the letter B is "Both", not the full label of the box above the
    // grid.
    EXPECT_EQ(again.rows()[2][kOutput], "Both");
}

// A mail line to a list file is saved without a warning, as a job's address box takes it.
TEST_F(MultiRunEditorTest, AMailLineToAListFileIsSavedAsJobsTakeIt)
{
    // Rows whose destination or subject names a list file in angle brackets are saved without any
    // warning.
    const QString id = addJob(QStringLiteral("Reports/TwoParams.rpt"), QStringLiteral("Runs/two.txt"));
    QDir(folder()).mkpath(QStringLiteral("Runs"));
    QPointer<frmMulti> shown = openShown(id);
    frmMulti& w = *shown;
    UserInput::pickByKeys(child<QComboBox>(w, "cmbParameter"), QStringLiteral("{?From}"));
    UserInput::clickButton(w, "cmdNewValue");
    setRow(w, 0, {"North", "EMail", "Acrobat File", "<team.lst>", "Sales"});
    // The second row takes Both from the box, so it has a disk destination and a mail address
    // list.
    UserInput::pickByKeys(child<QComboBox>(w, "cmbOutput"), QStringLiteral("Both (Disk and EMail)"));
    UserInput::clickButton(w, "cmdNewValue");
    setRow(w, 1, {"South", "", "Acrobat File", "Out/s.csv", "boss@x.test;<team.lst>"});
    // Cancel stops any warning, so the file being written below shows that no box was raised.
    answerAll(MessageService::AnswerCancel);
    UserInput::clickButton(w, "cmdSave");
    EXPECT_EQ(messageTexts(), QStringList{});
    EXPECT_EQ(readFile(QStringLiteral("Runs/two.txt")),
              "\"{?From}\",\"North\",\"E\",\"Acrobat File\",\"<team.lst>\",\"Sales\"\r\n"
              "\"{?From}\",\"South\",\"B\",\"Acrobat File\",\"Out/s.csv\",\"boss@x.test;<team.lst>\"\r\n");
}

TEST_F(MultiRunEditorTest, SaveIsRefusedWhenItWouldLoseOrBreakSomething)
{
    // Each case sets one cause for a refused save: a deleted job, a report file that is not there,
    // a comma in the value or a path into folders that do not exist.
    struct Case
    {
        const char* name;
        const char* report;
        const char* value;
        bool removeJob;
        bool unwritable;
    };
    const Case cases[] = {
        {"the job is gone", "Reports/OneParam.rpt", "North", true, false},
        {"the report is missing", "Reports/Missing.rpt", "North", false, false},
        {"a comma in a value", "Reports/OneParam.rpt", "North,South", false, false},
        {"the file cannot be written", "Reports/OneParam.rpt", "North", false, true},
    };
    // The file every case starts from; a refused save must leave it as written.
    const QByteArray original = "\"{?Region}\",\"East\",\"D\",\"CSV File\",\"e.csv\",\"\"\r\n";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.shown.clear();
        // Rewritten each case so every case starts from the same bytes.
        writeText(QStringLiteral("runs.txt"), original);
        // The unwritable case points its job at folders that were never made, while runs.txt still
        // holds the original.
        const QString path =
            c.unwritable ? QStringLiteral("No/Such/Folder/runs.txt") : QStringLiteral("runs.txt");
        const QString id = addJob(QString::fromLatin1(c.report), path);
        frmMulti w;
        w.LoadForm(id);
        w.show();
        // The new row takes Disk File and CSV File from the boxes above the grid, as the assert
        // below shows.
        UserInput::pickByKeys(child<QComboBox>(w, "cmbOutput"), QStringLiteral("Disk File"));
        UserInput::pickByKeys(child<QComboBox>(w, "cmbFormat"), QStringLiteral("CSV File"));
        UserInput::clickButton(w, "cmdNewValue");
        // The new row is the last one, after the row the file gave.
        const int last = grid(w)->rowCount() - 1;
        typeCell(w, last, kValue, QString::fromLatin1(c.value));
        typeCell(w, last, kDestination, QStringLiteral("n.csv"));
        // A click on the subject cell ends the destination edit, so the typed text is in the row.
        UserInput::clickCell(grid(w), last, kExtra);
        ASSERT_EQ(w.rows()[last],
                  (GridRow{QString::fromLatin1(c.value), "Disk File", "CSV File", "n.csv", ""}));
        if (c.removeJob)
            qxShared::Schedule().Delete(id);
        UserInput::trigger(w, "mnuSave");
        // Each refusal is said with exactly one box.
        EXPECT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(readFile(QStringLiteral("runs.txt")), original);
        // No refusal writes the schedule's XML file either.
        EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Quilvex.XML"))));
        // A deleted job cannot be found again, so only the other cases check the stored path.
        if (!c.removeJob) {
            qxShared::Schedule().Find(id);
            // The job keeps the path it was added with.
            EXPECT_EQ(currentJob(qxShared::Schedule()).Prompt(), path);
        }
    }
}

TEST_F(MultiRunEditorTest, RowCommands)
{
    // Row commands on an empty grid, then on rows made with different boxes: new, copy, sort, a
    // format for all rows, and delete.
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"));
    frmMulti w;
    w.LoadForm(id);
    w.show();
    // Copy, delete and sort each refuse on an empty grid with their own text and title, as the
    // checks below show.
    UserInput::trigger(w, "mnuCopyValue");
    UserInput::trigger(w, "mnuDelValue");
    UserInput::trigger(w, "mnuSortValue");
    EXPECT_EQ(messageTexts(), (QStringList{"No value to copy", "No Values to Delete", "No rows to sort"}));
    EXPECT_EQ(m_messages.shown[0].title, "Copy Schedule Item");
    EXPECT_EQ(m_messages.shown[1].title, "Delete Multirun Item");
    EXPECT_EQ(m_messages.shown[2].title, "Sort Schedule");

    QComboBox* output = child<QComboBox>(w, "cmbOutput");
    QComboBox* format = child<QComboBox>(w, "cmbFormat");
    UserInput::pickByKeys(output, QStringLiteral("Both (Disk and EMail)"));
    // The first new row takes Both and the default format.
    UserInput::trigger(w, "mnuNewValue");
    UserInput::pickByKeys(output, QStringLiteral("Custom"));
    UserInput::pickByKeys(format, QStringLiteral("Custom"));
    // With both boxes on Custom, the new row takes EMail and "Crystal Report" instead.
    UserInput::trigger(w, "mnuNewValue");
    // A new comment goes at the end, and the current row moves to it.
    UserInput::trigger(w, "mnuNewComment");
    EXPECT_EQ(w.rows()[0], (GridRow{"", "Both (Disk and EMail)", "Crystal Report", "", ""}));
    EXPECT_EQ(w.rows()[1], (GridRow{"", "EMail", "Crystal Report", "", ""}));
    EXPECT_EQ(w.rows()[2], (GridRow{"", "", "", "", "Comment"}));
    EXPECT_EQ(grid(w)->currentRow(), 2);

    typeCell(w, 0, kValue, QStringLiteral("b"));
    typeCell(w, 1, kValue, QStringLiteral("a"));
    // The click ends the edit of row 1 and makes row 0 current, so copy works on row 0.
    UserInput::clickCell(grid(w), 0, kDestination);
    UserInput::trigger(w, "mnuCopyValue");
    ASSERT_EQ(w.rows().size(), 4);
    // The copy is appended at the end, not next to its source, and becomes the current row.
    EXPECT_EQ(w.rows()[3], w.rows()[0]);
    EXPECT_EQ(grid(w)->currentRow(), 3);

    UserInput::trigger(w, "mnuSortDest"); // by the kind column, not the destination
    // Ascending order of the kind text puts the comment row, with its empty kind, first.
    EXPECT_EQ(w.rows()[0][kOutput], "");
    EXPECT_EQ(w.rows()[1][kOutput], "Both (Disk and EMail)");
    EXPECT_EQ(w.rows()[3][kOutput], "EMail");

    // A format picked above the grid rewrites the format of every row, the comment row included.
    UserInput::pickByKeys(format, QStringLiteral("CSV File"));
    for (const GridRow& row : w.rows())
        EXPECT_EQ(row[kFormat], "CSV File");

    // After the sort row 0 is the comment, so deleting it leaves the Both row first.
    UserInput::clickCell(grid(w), 0, kDestination);
    UserInput::trigger(w, "mnuDelValue");
    EXPECT_EQ(w.rows().size(), 3);
    EXPECT_EQ(w.rows()[0][kOutput], "Both (Disk and EMail)");
}

// After New Value, by its button or its menu entry, the value cell shown as current takes the keys.
TEST_F(MultiRunEditorTest, TheNewValueCellTakesWhatIsTyped)
{
    // A new value row makes its value cell current, so keys typed without a click land there.
    const QString id = addJob(QStringLiteral("Reports/TwoParams.rpt"), QStringLiteral("Runs/one.txt"));
    QDir(folder()).mkpath(QStringLiteral("Runs"));
    QPointer<frmMulti> shown = openShown(id);
    frmMulti& w = *shown;
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    UserInput::pickByKeys(child<QComboBox>(w, "cmbParameter"), QStringLiteral("{?From}"));
    UserInput::clickButton(w, "cmdNewValue");
    // The keys go straight into the new row's value cell without any click first.
    UserInput::typeText(QStringLiteral("North"));
    UserInput::trigger(w, "mnuNewValue");
    // The menu entry does the same as the button: the second row's value takes these keys.
    UserInput::typeText(QStringLiteral("South"));
    answerAll(MessageService::AnswerOk);
    UserInput::clickButton(w, "cmdSave");
    // Both rows have the default kind E and format "Crystal Report", since the boxes were left
    // untouched.
    EXPECT_EQ(readFile(QStringLiteral("Runs/one.txt")),
              "\"{?From}\",\"North\",\"E\",\"Crystal Report\",\"\",\"\"\r\n"
              "\"{?From}\",\"South\",\"E\",\"Crystal Report\",\"\",\"\"\r\n");
}

TEST_F(MultiRunEditorTest, PickersWriteIntoTheirCell)
{
    // The rows cover a disk, a both, a printer row with a list file destination and a comment.
    writeText(QStringLiteral("Runs/r.txt"),
              "\"{?Region}\",\"1\",\"D\",\"Excel Worksheet\",\"report.xls\",\"\"\r\n"
              "\"{?Region}\",\"2\",\"B\",\"CSV File\",\"b.csv\",\"x@y\"\r\n"
              "\"{?Region}\",\"3\",\"P\",\"\",\"<printers.lst>\",\"2\"\r\n"
              "//note\r\n");
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"), QStringLiteral("Runs/r.txt"));
    frmMulti w;
    w.LoadForm(id);
    w.show();
    // One picker serves every cell that opens a drop-down, moved over the clicked cell.
    QComboBox* picker = child<QComboBox>(w, "cmbMulti");

    click(w, 0, kFormat);
    EXPECT_TRUE(picker->isVisibleTo(&w));
    // The format list has fifteen entries, and the picker opens on the cell's own format.
    EXPECT_EQ(picker->count(), 15);
    EXPECT_EQ(picker->currentText(), "Excel Worksheet");
    const int acrobat = picker->findText(QStringLiteral("Acrobat File"));
    // Picking a format closes the picker and renames the destination's extension; report.xls
    // becomes report.pdf, placed in the definition file's folder.
    UserInput::pickByKeys(picker, picker->itemText(acrobat));
    EXPECT_FALSE(picker->isVisibleTo(&w));
    EXPECT_EQ(w.rows()[0][kFormat], "Acrobat File");
    EXPECT_EQ(w.rows()[0][kDestination], QStringLiteral("Runs/report.pdf"));

    click(w, 1, kOutput); // "Both" is none of the picker's items
    // The picker is editable, so text typed into it goes into the cell as it is.
    EXPECT_EQ(picker->currentText(), "EMail");
    UserInput::typeInto(picker, QStringLiteral("Bo"));
    EXPECT_EQ(w.rows()[1][kOutput], "Bo");

    click(w, 2, kDestination);
    // A printer row's destination list ends with the row's own list file, which is also current.
    EXPECT_EQ(picker->itemText(picker->count() - 1), "<printers.lst>");
    EXPECT_EQ(picker->currentText(), "<printers.lst>");

    click(w, 3, kFormat); // a comment row: back to its text, nothing opens
    EXPECT_EQ(grid(w)->currentColumn(), kValue);
    EXPECT_FALSE(picker->isVisibleTo(&w));

    // The destination browse of a disk row.
    CommonDialog::setAnswer([this](const CommonDialog::Request& request) {
        // The dialog for a disk row saves, with a filter taken from the row's format.
        EXPECT_EQ(request.mode, CommonDialog::Mode::Save);
        EXPECT_EQ(request.filter, "Acrobat File (*.pdf)|*.pdf|All Files (*.*)|*.*|");
        return pathOf(QStringLiteral("Runs/chosen.pdf"));
    });
    click(w, 0, kBrowse);
    CommonDialog::setAnswer(nullptr);
    // The dialog's answer is stored as returned, an absolute path here.
    EXPECT_EQ(w.rows()[0][kDestination], pathOf(QStringLiteral("Runs/chosen.pdf")));
}

// A format picked by keys moves a bare destination name beside the definition file, stored
// relative to the program folder as the definition file is, so the folder can move.
TEST_F(MultiRunEditorTest, APickedFormatKeepsTheDestinationRelative)
{
    writeText(QStringLiteral("Runs/r.txt"),
              "\"{?Region}\",\"1\",\"D\",\"Excel Worksheet\",\"report.xls\",\"\"\r\n");
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"), QStringLiteral("Runs/r.txt"));
    QPointer<frmMulti> w = openShown(id);
    // A real mouse click on the cell, so focus moves the way a user's click moves it.
    clickCell(grid(*w), 0, kFormat);
    // The click leaves focus in the picker, so the keys below go to the picker.
    auto* picker = qobject_cast<QComboBox*>(QApplication::focusWidget());
    ASSERT_NE(picker, nullptr);
    const int acrobat = picker->findText(QStringLiteral("Acrobat File"));
    // F4 opens the list from the keyboard.
    QTest::keyClick(picker, Qt::Key_F4);
    QAbstractItemView* list = picker->view();
    ASSERT_TRUE(list->isVisible());
    // The count bounds the steps so the loop ends even if the current row never reaches the entry;
    // each key moves one step toward it.
    for (int i = 0; i < picker->count() && list->currentIndex().row() != acrobat; ++i)
        QTest::keyClick(list, list->currentIndex().row() < acrobat ? Qt::Key_Down : Qt::Key_Up);
    // Return takes the entry, which renames and moves the destination as a click would.
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(w->rows()[0][kDestination], QStringLiteral("Runs/report.pdf"));

    answerAll(MessageService::AnswerOk);
    QTest::mouseClick(child<QPushButton>(*w, "cmdSave"), Qt::LeftButton);
    // The saved destination stays Runs/report.pdf, relative, not an absolute path.
    EXPECT_EQ(readFile(QStringLiteral("Runs/r.txt")),
              "\"{?Region}\",\"1\",\"D\",\"Acrobat File\",\"Runs/report.pdf\",\"\"\r\n");
}

TEST_F(MultiRunEditorTest, TableMapToggle)
{
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"));
    frmMulti w;
    w.LoadForm(id);
    w.show();
    // The toggle is a checkable action; it adds {$TableMap} before *ALL* and removes it again.
    QAction* toggle = w.findChild<QAction*>(QStringLiteral("mnuTableMap"));
    EXPECT_FALSE(toggle->isChecked());
    UserInput::trigger(w, "mnuTableMap");
    EXPECT_TRUE(toggle->isChecked());
    EXPECT_EQ(w.parameterItems(), (QStringList{"{?Region}", "{$TableMap}", "*ALL*"}));
    UserInput::trigger(w, "mnuTableMap");
    EXPECT_EQ(w.parameterItems(), (QStringList{"{?Region}", "*ALL*"}));
    // After the toggle is turned off, the current parameter goes back to the report's own.
    EXPECT_EQ(child<QComboBox>(w, "cmbParameter")->currentText(), "{?Region}");
}

TEST_F(MultiRunEditorTest, CombinedValuesInTheSubGrid)
{
    // Rows for *ALL* set values as parameter names followed by their values; the second row has no
    // names at all.
    writeText(QStringLiteral("Runs/all.txt"),
              "\"*ALL*\",\"{?From}01-Jan-2024\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n"
              "\"*ALL*\",\"plain\",\"D\",\"CSV File\",\"b.csv\",\"\"\r\n");
    const QString id = addJob(QStringLiteral("Reports/TwoParams.rpt"), QStringLiteral("Runs/all.txt"));
    frmMulti w;
    w.show();
    w.LoadForm(id);
    QTableWidget* list = child<QTableWidget>(w, "fgList");
    // The sub-grid stays hidden until a value cell of an *ALL* row is clicked.
    EXPECT_FALSE(list->isVisibleTo(&w));

    // Opening and moving about change nothing.
    click(w, 1, kValue);
    EXPECT_TRUE(list->isVisibleTo(&w));
    // A value with no parameter names opens the sub-grid with empty values.
    EXPECT_EQ(GridEditing::cellText(list, 0, 1), "");
    click(w, 1, kOutput);
    EXPECT_FALSE(list->isVisibleTo(&w));
    // Opening the sub-grid on "plain" and leaving it does not rewrite the cell.
    EXPECT_EQ(w.rows()[1][kValue], "plain");

    click(w, 0, kValue);
    // The combined value is split into one row per report parameter, with the name in column 0 and
    // its value in column 1.
    ASSERT_EQ(list->rowCount(), 2);
    EXPECT_EQ(GridEditing::cellText(list, 0, 0), "{?From}");
    EXPECT_EQ(GridEditing::cellText(list, 0, 1), "01-Jan-2024");
    EXPECT_EQ(GridEditing::cellText(list, 1, 0), "{?To}");
    UserInput::clickCell(list, 1, 1);
    list->setFocus();
    type(list, QStringLiteral("x")); // the first key opens the editor and writes through
    // Each edit writes through at once: the value is rebuilt as name then value per parameter, in
    // order.
    EXPECT_EQ(w.rows()[0][kValue], "{?From}01-Jan-2024{?To}x");
    // Later keys go to txtMEdit, the editor the first key opened, and append to the value.
    type(child<QLineEdit>(w, "txtMEdit"), QStringLiteral("y"));
    EXPECT_EQ(w.rows()[0][kValue], "{?From}01-Jan-2024{?To}xy");
    w.close();
}

// A damaged layout file asking for a window far larger than the screens is not taken, and the
// size the window really had is what is stored again.
TEST_F(MultiRunEditorTest, AStoredSizeLargerThanTheScreensIsIgnoredAndNotKept)
{
    // The stored width and height are far larger than any screen.
    writeText(QStringLiteral("MultiForm.XML"),
              "<?xml version=\"1.0\"?>\r\n<ViewerSettingsDoc>\r\n<ViewerSettings>\r\n"
              "<Viewer-Top>0</Viewer-Top>\r\n<Viewer-Left>0</Viewer-Left>\r\n"
              "<Viewer-Width>491505</Viewer-Width>\r\n<Viewer-Height>491505</Viewer-Height>\r\n"
              "</ViewerSettings>\r\n</ViewerSettingsDoc>\r\n");
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"));
    {
        frmMulti w;
        w.LoadForm(id);
        // The opened window has a size fitsSize accepts, not the stored one.
        EXPECT_TRUE(WindowPlace::fitsSize(w.size())) << w.width() << "x" << w.height();
        w.close();
    }
    const QByteArray layout = readFile(QStringLiteral("MultiForm.XML"));
    // Closing writes the window's real size, so the stored numbers are gone.
    EXPECT_FALSE(layout.contains("491505")) << layout.toStdString();
}

// Esc with a cell's drop-down open closes the drop-down, not the window; closing with rows not
// saved asks, and the layout is kept however the window closes.
TEST_F(MultiRunEditorTest, EscClosesOnlyThePickerAndClosingAsksAboutUnsavedRows)
{
    // Two rows, each written as the file holds them, to check the file is untouched after No.
    const QByteArray definition = "\"{?Region}\",\"1\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n"
                                  "\"{?Region}\",\"2\",\"D\",\"CSV File\",\"b.csv\",\"\"\r\n";
    writeText(QStringLiteral("Runs/r.txt"), definition);
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"), QStringLiteral("Runs/r.txt"));
    QPointer<frmMulti> w = openShown(id);
    QTableWidget* table = grid(*w);
    QComboBox* picker = child<QComboBox>(*w, "cmbMulti");

    // Nothing edited: Esc in the drop-down closes the drop-down only.
    clickCell(table, 0, kFormat);
    ASSERT_TRUE(picker->isVisible());
    // Esc goes to the open picker, which closes without closing the window.
    QTest::keyClick(picker, Qt::Key_Escape);
    EXPECT_FALSE(picker->isVisible());
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());
    EXPECT_TRUE(m_messages.shown.isEmpty());

    // A pick by keyboard, then Exit: the question; Cancel keeps the window.
    clickCell(table, 1, kFormat);
    ASSERT_TRUE(picker->isVisible());
    // A Down key in the open picker takes the next entry at once and closes the picker.
    QTest::keyClick(picker, Qt::Key_Down);
    EXPECT_NE(w->rows()[1][kFormat], "CSV File");
    EXPECT_FALSE(picker->isVisible()) << "a pick closes the drop-down";
    answerAll(MessageService::AnswerCancel);
    // Exit with a changed row asks with Yes, No and Cancel.
    QTest::mouseClick(child<QPushButton>(*w, "cmdExit"), Qt::LeftButton);
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("Do you wish to save changes?"));
    EXPECT_EQ(m_messages.shown[0].buttons, MessageService::YesNoCancel);
    ASSERT_TRUE(w);
    EXPECT_TRUE(w->isVisible());

    // No: the window closes, the file is as it was, the layout is kept.
    answerAll(MessageService::AnswerNo);
    // No closes the window without saving.
    QTest::mouseClick(child<QPushButton>(*w, "cmdExit"), Qt::LeftButton);
    // The window deletes itself later; running the deferred deletes lets the QPointer turn null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(w);
    EXPECT_EQ(readFile(QStringLiteral("Runs/r.txt")), definition);
    // The layout file is written even though the rows were not saved.
    EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("MultiForm.XML"))));
}

// Esc on the grid itself is the window's Esc: with nothing open it closes the window, asking
// first when rows were edited; inside a cell's editor it does nothing.
TEST_F(MultiRunEditorTest, EscOnTheGridClosesTheWindowAskingAboutUnsavedRows)
{
    const QByteArray definition = "\"{?Region}\",\"1\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n"
                                  "\"{?Region}\",\"2\",\"D\",\"CSV File\",\"b.csv\",\"\"\r\n";
    // Each case says whether a cell is edited, the answer to the question, and whether the window
    // closes and the file is saved.
    struct Case
    {
        const char* name;
        bool edit;
        MessageService::Answer answer;
        bool closes;
        bool saved;
    };
    const Case cases[] = {
        {"nothing edited", false, MessageService::AnswerCancel, true, false},
        {"edited, Cancel", true, MessageService::AnswerCancel, false, false},
        {"edited, No", true, MessageService::AnswerNo, true, false},
        {"edited, Yes", true, MessageService::AnswerYes, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(QStringLiteral("Runs/r.txt"), definition);
        // The layout file is removed first, so its existence later shows this case's close or stay
        // wrote it.
        QFile::remove(pathOf(QStringLiteral("MultiForm.XML")));
        const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"), QStringLiteral("Runs/r.txt"));
        QPointer<frmMulti> w = openShown(id);
        QTableWidget* table = grid(*w);
        m_messages.shown.clear();
        clickCell(table, 0, kDestination);
        if (c.edit) {
            // A key on the grid opens txtEdit with that character, so the next keys complete
            // "new.csv".
            QTest::keyClick(table, Qt::Key_N);
            QLineEdit* editor = child<QLineEdit>(*w, "txtEdit");
            ASSERT_TRUE(editor->isVisible());
            QTest::keyClicks(editor, QStringLiteral("ew.csv"));
            QTest::keyClick(editor, Qt::Key_Escape);
            ASSERT_TRUE(w);
            EXPECT_TRUE(w->isVisible());
            // Esc inside txtEdit leaves the editor open and keeps what was typed.
            EXPECT_TRUE(editor->isVisible()) << "Esc in the cell's editor neither closes nor cancels";
            // A click on another cell ends the edit, storing the text in the row.
            clickCell(table, 1, kDestination);
            EXPECT_EQ(w->rows()[0][kDestination], "new.csv");
        }
        answerAll(c.answer);
        // Esc on the grid itself asks about saving only when a row was edited.
        QTest::keyClick(table, Qt::Key_Escape);
        EXPECT_EQ(messageTexts(),
                  c.edit ? QStringList{QStringLiteral("Do you wish to save changes?")} : QStringList{});
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Only Cancel keeps the window; the others close it.
        EXPECT_EQ(w.isNull(), c.closes);
        const QByteArray written = readFile(QStringLiteral("Runs/r.txt"));
        if (c.saved)
            EXPECT_TRUE(written.contains("\"new.csv\"")) << written.toStdString();
        else
            EXPECT_EQ(written, definition);
        // The layout file is written in every case, kept window included.
        EXPECT_TRUE(QFile::exists(pathOf(QStringLiteral("MultiForm.XML"))));
        if (w) {
            // A window kept by Cancel is closed with No, so nothing is saved and the next case
            // opens a new one.
            answerAll(MessageService::AnswerNo);
            w->close();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
}

// The browse column holds nothing the file keeps: a key typed there opens no text box, so no
// typing is kept where no save writes it, and the rows stay as they were.
TEST_F(MultiRunEditorTest, TheBrowseColumnTakesNoTyping)
{
    const QByteArray definition = "\"{?Region}\",\"1\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n";
    writeText(QStringLiteral("Runs/r.txt"), definition);
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"), QStringLiteral("Runs/r.txt"));
    QPointer<frmMulti> w = openShown(id);
    QTableWidget* table = grid(*w);
    clickCell(table, 0, kValue);
    // Home then Shift+End moves to the last column, the browse column.
    UserInput::pressKey(Qt::Key_Home);
    UserInput::pressKey(Qt::Key_End, Qt::ShiftModifier);
    ASSERT_EQ(table->currentColumn(), int(kBrowse));
    UserInput::typeText(QStringLiteral("South"));
    // Typing there opens no text box.
    EXPECT_FALSE(child<QLineEdit>(*w, "txtEdit")->isVisible());
    EXPECT_EQ(GridEditing::cellText(table, 0, kBrowse), QString());
    m_messages.shown.clear();
    // Save with nothing edited shows no box and closes the window.
    QTest::mouseClick(child<QPushButton>(*w, "cmdSave"), Qt::LeftButton);
    EXPECT_EQ(messageTexts(), QStringList());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(w.isNull());
    // The file keeps its bytes after the save.
    EXPECT_EQ(readFile(QStringLiteral("Runs/r.txt")), definition);
}

// Esc on the combined-values sub-grid puts it away and leaves the window open.
TEST_F(MultiRunEditorTest, EscOnTheSubGridPutsItAway)
{
    writeText(QStringLiteral("Runs/all.txt"),
              "\"*ALL*\",\"{?From}01-Jan-2024\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
    const QString id = addJob(QStringLiteral("Reports/TwoParams.rpt"), QStringLiteral("Runs/all.txt"));
    frmMulti w;
    w.LoadForm(id);
    w.show();
    QApplication::setActiveWindow(&w);
    QTableWidget* table = grid(w);
    QTableWidget* list = child<QTableWidget>(w, "fgList");
    clickCell(table, 0, kValue);
    ASSERT_TRUE(list->isVisible());
    // Esc goes to the sub-grid, which hides without closing the window.
    QTest::keyClick(list, Qt::Key_Escape);
    EXPECT_FALSE(list->isVisible());
    EXPECT_TRUE(w.isVisible());
    EXPECT_FALSE(child<QLineEdit>(w, "txtMEdit")->isVisible());
    // Esc in the sub-grid leaves the combined value as it was, and no editor stays open.
    EXPECT_EQ(w.rows()[0][kValue], "{?From}01-Jan-2024");
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

// At the first start every heading and value shows whole: the columns grow to them, and a
// comment's text runs across the empty cells of its row.
TEST_F(MultiRunEditorTest, AtTheFirstStartHeadingsAndValuesShowWhole)
{
    writeText(QStringLiteral("Runs/r.txt"),
              "//Each region to its own destination, checked every morning\r\n"
              "\"{?Region}\",\"North\",\"D\",\"Tab Separated Values\",\"Output/North.tsv\",\"\"\r\n"
              "\"{?Region}\",\"South\",\"E\",\"Acrobat File\",\"south@example.test\","
              "\"South orders for the regional manager\"\r\n");
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"), QStringLiteral("Runs/r.txt"));
    frmMulti w;
    w.LoadForm(id);
    w.show();
    QApplication::setActiveWindow(&w);
    QTableWidget* table = grid(w);
    // A cell fits when its shown width is at least the width its content asks for.
    const auto fits = [table](int row, int column) {
        const QModelIndex index = table->model()->index(row, column);
        return table->visualRect(index).width() >= table->sizeHintForIndex(index).width();
    };
    // Each written column is at least as wide as its heading.
    for (int c = 0; c < kWrittenColumns; ++c) {
        EXPECT_GE(table->columnWidth(c), table->horizontalHeader()->sectionSizeHint(c))
            << heading(w, c).toStdString();
        // Rows start at 1 because row 0 is the comment, checked on its own below.
        for (int r = 1; r < table->rowCount(); ++r)
            EXPECT_TRUE(fits(r, c)) << r << "," << c;
    }
    // The comment's cell spans kExtra columns, so its long text runs over the row's empty cells.
    EXPECT_EQ(table->columnSpan(0, kValue), int(kExtra));
    EXPECT_TRUE(fits(0, kValue));
    EXPECT_TRUE(fits(0, kExtra));

    // A new comment spans its row; a subject typed into it makes it a value row again.
    UserInput::trigger(w, "mnuNewComment");
    const int added = table->rowCount() - 1;
    EXPECT_EQ(table->columnSpan(added, kValue), int(kExtra));
    table->setFocus();
    // Right from the spanned cell moves straight to kExtra, the span counting as one column.
    QTest::keyClick(table, Qt::Key_Right);
    ASSERT_EQ(table->currentColumn(), int(kExtra));
    QTest::keyClick(table, Qt::Key_X);
    // A click elsewhere stores the typed x in the subject.
    clickCell(table, 1, kDestination);
    EXPECT_EQ(w.rows()[added][kExtra], "x");
    // A subject makes the row a value row, so its span goes back to one column.
    EXPECT_EQ(table->columnSpan(added, kValue), 1);
    w.close();
}

// At the first start the output and format boxes show each of their entries whole, and their
// lists open with every entry whole: the boxes above the grid and the pickers a click on an
// "Output to" or "Format" cell opens, however narrow the cell.
TEST_F(MultiRunEditorTest, AtTheFirstStartTheOutputAndFormatBoxesShowTheirEntriesWhole)
{
    writeText(QStringLiteral("Runs/r.txt"), "\"{?Region}\",\"North\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"), QStringLiteral("Runs/r.txt"));
    QPointer<frmMulti> w = openShown(id);
    QCoreApplication::processEvents();
    // Each entry shown in the box and in its open list: the box is as wide as the style needs
    // for the entry's text beside the arrow, and each line of the list is as wide as its text.
    const auto expectWhole = [](QComboBox* box, const QString& name) {
        // The style's option is taken from the box, so the width checked is what the box needs for
        // an entry's text beside its arrow.
        QStyleOptionComboBox option;
        option.initFrom(box);
        option.editable = box->isEditable();
        const QFontMetrics metrics = box->fontMetrics();
        for (int i = 0; i < box->count(); ++i) {
            const QSize whole = box->style()->sizeFromContents(
                QStyle::CT_ComboBox, &option,
                QSize(metrics.horizontalAdvance(box->itemText(i)), metrics.height()), box);
            EXPECT_GE(box->width(), whole.width())
                << name.toStdString() << ": " << box->itemText(i).toStdString();
        }
        // A click near the right edge, on the arrow, opens the list.
        QTest::mouseClick(box, Qt::LeftButton, {}, QPoint(box->width() - 5, box->height() / 2));
        QAbstractItemView* list = box->view();
        ASSERT_TRUE(QTest::qWaitFor([list] { return list->isVisible(); })) << name.toStdString();
        for (int i = 0; i < box->count(); ++i) {
            const QModelIndex index = list->model()->index(i, 0);
            const int shown = list->visualRect(index).width();
            EXPECT_GE(shown, list->sizeHintForIndex(index).width())
                << name.toStdString() << ": " << box->itemText(i).toStdString();
            // A line must be wider than its text, not only as wide as its size hint.
            EXPECT_GT(shown, list->fontMetrics().horizontalAdvance(box->itemText(i))) << name.toStdString();
        }
        // Esc closes only the list, so the loop can go on to the next box.
        QTest::keyClick(list, Qt::Key_Escape);
        EXPECT_TRUE(QTest::qWaitFor([list] { return !list->isVisible(); })) << name.toStdString();
    };
    for (const char* name : {"cmbOutput", "cmbFormat"})
        expectWhole(child<QComboBox>(*w, name), QString::fromLatin1(name));

    QTableWidget* table = grid(*w);
    auto* picker = child<QComboBox>(*w, "cmbMulti");
    // The grid's picker is opened on each of the two columns and checked like the boxes above.
    for (const int column : {int(kOutput), int(kFormat)}) {
        clickCell(table, 0, column);
        ASSERT_TRUE(picker->isVisible()) << column;
        expectWhole(picker, heading(*w, column));
    }
    EXPECT_TRUE(w->isVisible()); // Esc put only the lists away

    // An entry the cell is too narrow for shows whole as the cell's tooltip.
    const QString both = QStringLiteral("Both (Disk/EMail)");
    clickCell(table, 0, kOutput);
    UserInput::pickByKeys(picker, both);
    ASSERT_EQ(w->rows()[0][kOutput], both);
    // The text must be cut for the tooltip check to mean anything.
    ASSERT_LT(table->columnWidth(kOutput), table->fontMetrics().horizontalAdvance(both)) << "the text is cut";
    // A ToolTip help event at the cell's center, as the style sends it when the mouse rests there.
    const auto restOn = [table](int column) {
        const QPoint at = table->visualRect(table->model()->index(0, column)).center();
        QHelpEvent rest(QEvent::ToolTip, at, table->viewport()->mapToGlobal(at));
        QApplication::sendEvent(table->viewport(), &rest);
    };
    restOn(kOutput);
    EXPECT_TRUE(QToolTip::isVisible());
    EXPECT_EQ(QToolTip::text(), both);
    // North fits its cell, so resting on it hides the tooltip.
    restOn(kValue); // "North" shows whole
    EXPECT_TRUE(QTest::qWaitFor([] { return !QToolTip::isVisible(); }));
    w->close();
}

// A click anywhere on the grid, its empty part too, puts the combined-values sub-grid away, so
// it never covers the rows below it.
TEST_F(MultiRunEditorTest, AClickOnTheGridHidesTheSubGrid)
{
    writeText(QStringLiteral("Runs/all.txt"),
              "\"*ALL*\",\"{?From}01-Jan-2024\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
    const QString id = addJob(QStringLiteral("Reports/TwoParams.rpt"), QStringLiteral("Runs/all.txt"));
    frmMulti w;
    w.LoadForm(id);
    w.show();
    QTableWidget* table = grid(w);
    QTableWidget* list = child<QTableWidget>(w, "fgList");
    clickCell(table, 0, kValue);
    ASSERT_TRUE(list->isVisible());
    // The click goes to the empty part of the viewport near its lower right corner, below the only
    // row.
    QTest::mouseClick(table->viewport(), Qt::LeftButton, {},
                      QPoint(table->viewport()->width() - 5, table->viewport()->height() - 5));
    EXPECT_FALSE(list->isVisible());
    // Hiding keeps the combined value as it was.
    EXPECT_EQ(w.rows()[0][kValue], "{?From}01-Jan-2024");
}

// Keys typed once the sub-grid opened go into it, never into the main grid's editor under it,
// and a click on another cell of the main grid keeps what was typed; Save writes it. The
// sub-grid shows every parameter's name whole.
TEST_F(MultiRunEditorTest, KeysTypedIntoTheSubGridStayInTheCombinedValue)
{
    writeText(QStringLiteral("Runs/all.txt"),
              "\"*ALL*\",\"{?From}01-Jan-2024\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n"
              "\"*ALL*\",\"{?From}02-Jan-2024\",\"D\",\"CSV File\",\"b.csv\",\"\"\r\n");
    const QString id = addJob(QStringLiteral("Reports/TwoParams.rpt"), QStringLiteral("Runs/all.txt"));
    QPointer<frmMulti> w = openShown(id);
    QTableWidget* table = grid(*w);
    QTableWidget* list = child<QTableWidget>(*w, "fgList");

    clickCell(table, 0, kValue);
    ASSERT_TRUE(list->isVisible());
    // Each parameter name lies whole inside the sub-grid's viewport and is as wide as its text.
    for (int r = 0; r < list->rowCount(); ++r) {
        const QRect name = list->visualRect(list->model()->index(r, 0));
        EXPECT_TRUE(list->viewport()->rect().contains(name)) << r; // whole, not scrolled off
        EXPECT_GE(name.width(), list->fontMetrics().horizontalAdvance(GridEditing::cellText(list, r, 0)));
    }
    // The first keys replace the first parameter's value: 01-Jan-2024 becomes abc, and {?To},
    // which had no value, stays empty.
    UserInput::typeText(QStringLiteral("abc"));
    EXPECT_EQ(w->rows()[0][kValue], "{?From}abc{?To}");
    clickCell(list, 1, 1);
    // Keys in the second row fill {?To}'s value.
    UserInput::typeText(QStringLiteral("X1"));
    EXPECT_EQ(w->rows()[0][kValue], "{?From}abc{?To}X1");

    // Clicking a main grid cell hides the sub-grid and keeps both edits in row 0; row 1 is
    // untouched.
    clickCell(table, 1, kExtra);
    EXPECT_FALSE(list->isVisible());
    EXPECT_EQ(w->rows()[0][kValue], "{?From}abc{?To}X1");
    EXPECT_EQ(w->rows()[1][kValue], "{?From}02-Jan-2024");

    answerAll(MessageService::AnswerOk);
    QTest::mouseClick(child<QPushButton>(*w, "cmdSave"), Qt::LeftButton);
    // The save either closes or hides the window; any box it raised is printed if it stays.
    EXPECT_TRUE(w.isNull() || !w->isVisible()) << messageTexts().join(u'\n').toStdString();
    EXPECT_EQ(readFile(QStringLiteral("Runs/all.txt")),
              "\"*ALL*\",\"{?From}abc{?To}X1\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n"
              "\"*ALL*\",\"{?From}02-Jan-2024\",\"D\",\"CSV File\",\"b.csv\",\"\"\r\n");
}

// At the first start the sub-grid of a report with four parameters shows all four rows and each
// name from its first character, on whichever row of the grid it opens, also the last.
TEST_F(MultiRunEditorTest, TheSubGridShowsEveryParameterWholeOnEveryRow)
{
    // A report file with four parameters, so the sub-grid needs four rows.
    writeText(QStringLiteral("Reports/FourParams.rpt"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<QuilvexReport version=\"2\">\n"
              "  <Title>Four parameters</Title>\n"
              "  <Parameter name=\"Region\" type=\"12\" multiple=\"No\" prompt=\"Region\"/>\n"
              "  <Parameter name=\"Warehouse\" type=\"12\" multiple=\"No\" prompt=\"Warehouse\"/>\n"
              "  <Parameter name=\"From\" type=\"10\" multiple=\"No\" prompt=\"First day\"/>\n"
              "  <Parameter name=\"To\" type=\"10\" multiple=\"No\" prompt=\"Last day\"/>\n"
              "</QuilvexReport>\n");
    QByteArray definition;
    // One *ALL* line per region, giving four rows, each with a Region value and its own csv file.
    for (const char* region : {"North", "East", "South", "West"})
        definition += QByteArray("\"*ALL*\",\"{?Region}") + region + "\",\"D\",\"CSV File\",\"" + region +
                      ".csv\",\"\"\r\n";
    writeText(QStringLiteral("Runs/all.txt"), definition);
    const QString id = addJob(QStringLiteral("Reports/FourParams.rpt"), QStringLiteral("Runs/all.txt"));
    QPointer<frmMulti> w = openShown(id);
    QCoreApplication::processEvents();
    QTableWidget* table = grid(*w);
    QTableWidget* list = child<QTableWidget>(*w, "fgList");
    ASSERT_EQ(table->rowCount(), 4);
    // The sub-grid is opened on every row, the last too, and must lie inside the window.
    for (int row = 0; row < table->rowCount(); ++row) {
        clickCell(table, row, kValue);
        ASSERT_TRUE(list->isVisible()) << row;
        ASSERT_EQ(list->rowCount(), 4);
        EXPECT_TRUE(w->rect().contains(list->geometry())) << row;
        for (int r = 0; r < list->rowCount(); ++r) {
            const QRect name = list->visualRect(list->model()->index(r, 0));
            // Each name starts at its first character inside the viewport and is as wide as its
            // text.
            EXPECT_TRUE(list->viewport()->rect().contains(name)) << row << ": " << r;
            EXPECT_GE(name.width(), list->fontMetrics().horizontalAdvance(GridEditing::cellText(list, r, 0)))
                << row << ": " << r;
        }
    }
    w->close();
}

// A definition file that cannot be written: Save says so once, with the system's reason, and
// the window stays with the rows; the layout file that cannot be written either adds nothing.
TEST_F(MultiRunEditorTest, ADefinitionThatCannotBeWrittenIsSaidOnceWithItsReason)
{
    // The test runs twice: this branch runs in the child that runInChild starts with
    // QX_READONLY_HOME set, below.
    const QString readOnlyHome = qEnvironmentVariable("QX_READONLY_HOME");
    if (!readOnlyHome.isEmpty()) {
        // The program folder becomes the folder the parent made read-only for others.
        ProgramFolder::setPath(readOnlyHome);
        const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"), QStringLiteral("Runs/r.txt"));
        QPointer<frmMulti> w = openShown(id);
        clickCell(grid(*w), 0, kValue);
        UserInput::typeText(QStringLiteral("9"));
        clickCell(grid(*w), 0, kExtra);
        answerAll(MessageService::AnswerOk);
        QTest::mouseClick(child<QPushButton>(*w, "cmdSave"), Qt::LeftButton);
        // A single box, with title and the path, followed by the system's reason.
        ASSERT_EQ(m_messages.shown.size(), 1) << messageTexts().join(u'\n').toStdString();
        EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Not Saved"));
        const QString start = QStringLiteral("The multi-run file Runs/r.txt could not be written: ");
        EXPECT_TRUE(m_messages.shown[0].text.startsWith(start)) << m_messages.shown[0].text.toStdString();
        // Text after the fixed start shows a reason was given.
        EXPECT_GT(m_messages.shown[0].text.size(), start.size());
        ASSERT_FALSE(w.isNull());
        EXPECT_TRUE(w->isVisible());
        // The window stays with the typed value, so the edit is not lost.
        EXPECT_EQ(w->rows()[0][kValue], "9");
        answerAll(MessageService::AnswerNo);
        w->close();
        // The child stops here, leaving the permissions and the check to the parent.
        return;
    }
    writeText(QStringLiteral("Runs/r.txt"), "\"{?Region}\",\"1\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
    // The owner keeps its rights; others may read and enter but not write.
    const auto readOnly =
        QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther | QFile::ExeOther;
    // The report files and the definition stay readable to others, so the child can still load
    // them.
    for (const QFileInfo& report : QDir(pathOf(QStringLiteral("Reports"))).entryInfoList(QDir::Files))
        QFile(report.filePath()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile(pathOf(QStringLiteral("Runs/r.txt")))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile(folder()).setPermissions(readOnly);
    QFile(pathOf(QStringLiteral("Runs"))).setPermissions(readOnly);
    // The child sees the variable and takes the branch above.
    runInChild({{QStringLiteral("QX_READONLY_HOME"), folder()}});
    // The file the child failed to write still has its bytes.
    EXPECT_EQ(readFile(QStringLiteral("Runs/r.txt")),
              "\"{?Region}\",\"1\",\"D\",\"CSV File\",\"a.csv\",\"\"\r\n");
}

TEST_F(MultiRunEditorTest, LayoutIsKeptInItsOwnFile)
{
    const QString id = addJob(QStringLiteral("Reports/OneParam.rpt"));
    {
        frmMulti w;
        w.LoadForm(id);
        // The third column's default width is 2100 / 15, that is 140.
        EXPECT_EQ(grid(w)->columnWidth(2), 2100 / 15);
        grid(w)->setColumnWidth(2, 200);
        w.close();
    }
    // 200 times the 15 used in the default above is 3000, the text looked for in the layout file.
    EXPECT_TRUE(readFile(QStringLiteral("MultiForm.XML")).contains("3000"));
    // No other form's layout file is made.
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("Form.XML"))));
    frmMulti again;
    again.LoadForm(id);
    // Reopened, the column has the width set before the close.
    EXPECT_EQ(grid(again)->columnWidth(2), 200);
}

} // namespace
