#include "ScheduledJobs.h"
#include "Controls.h"
#include "UserInput.h"
#include "platform/Printers.h"
#include "platform/ProgramFolder.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/CommonDialog.h"
#include "ui/WindowSupport.h"
#include "ui/editors/frmList.h"

#include "TestSupport.h"
#include "Unprivileged.h"
#include "UserInput.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QAction>
#include <QClipboard>
#include <QCalendarWidget>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateTimeEdit>
#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLineEdit>
#include <QProcess>
#include <QScreen>
#include <QTableWidget>
#include <QTest>

#include <unistd.h>

#include <functional>

#include <cups/cups.h>

namespace {

class ListEditorTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        emptySchedule(qxShared::Schedule());
        CommonDialog::setAnswer([this](const CommonDialog::Request& request) {
            requests.append(request);
            return answers.isEmpty() ? QString() : answers.takeFirst();
        });
    }

    void TearDown() override
    {
        if (frmList* w = SingleWindow<frmList>::current())
            w->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        CommonDialog::setAnswer({});
        ProgramFolderTest::TearDown();
    }

    frmList& window() { return frmList::showWindow(); }
    // The list file the editor's caption names, empty when it names none.
    QString shownFile()
    {
        const QString title = window().windowTitle();
        const QString prefix = QStringLiteral("List File Editor - ");
        return title.startsWith(prefix) ? title.mid(prefix.size()) : QString();
    }
    void trigger(const char* name) { UserInput::trigger(window(), name); }
    void click(int row) { UserInput::clickCell(tableOf(window()), row, 0); }
    QString cell(int row) const { return tableOf(frmList::showWindow())->item(row, 0)->text(); }
    // A double-click on the row's cell: the text box opens over it with the cell's text.
    QLineEdit* openTextBox(int row)
    {
        QTableWidget* grid = tableOf(window());
        const QPoint at = grid->visualItemRect(grid->item(row, 0)).center();
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
        QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        return child<QLineEdit>("txtEdit");
    }
    template <class T> T* child(const char* name) { return ::child<T>(window(), QLatin1String(name)); }

    // Typed key by key; also letters that have no key of their own on a US keyboard.
    static void type(QWidget* widget, const QString& text)
    {
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }

    QList<CommonDialog::Request> requests;
    QStringList answers; // what the next dialogs answer; none left: Cancel
};

// Every list command sequence, and which file each Save writes: the window's file is the last
// one loaded or saved, New and a failed load forget it, so Save never writes an unrelated list.
TEST_F(ListEditorTest, SaveWritesTheFileLastLoadedOrSaved)
{
    struct Case
    {
        const char* name;
        QStringList steps;    // "load X", "new", "line X", "save", "saveas", "answer X"
        int dialogs;          // file dialogs shown
        QStringList expected; // file=content pairs after the steps ("a.lst" starts as "a\r\n")
    };
    const Case cases[] = {
        {"save after load", {"load a.lst", "line x", "save"}, 0, {"a.lst=a\r\nx\r\n"}},
        {"save with no file asks", {"line x", "answer c.lst", "save"}, 1, {"a.lst=a\r\n", "c.lst=x\r\n"}},
        {"cancelled save writes nothing", {"line x", "save"}, 1, {"a.lst=a\r\n", "c.lst="}},
        {"new forgets the loaded file",
         {"load a.lst", "new", "line y", "answer c.lst", "save"},
         1,
         {"a.lst=a\r\n", "c.lst=y\r\n"}},
        {"save as makes the new file current",
         {"load a.lst", "answer b.lst", "saveas", "line z", "save"},
         1,
         {"a.lst=a\r\n", "b.lst=a\r\nz\r\n"}},
        {"missing file forgets the loaded one",
         {"load a.lst", "load missing.lst", "line w", "answer c.lst", "save"},
         1,
         {"a.lst=a\r\n", "c.lst=w\r\n"}},
        {"relative other-case name", {"load Lists\\A.LST", "line v", "save"}, 0, {"lists/a.lst=a\r\nv\r\n"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(QStringLiteral("a.lst"), "a\r\n");
        writeText(QStringLiteral("lists/a.lst"), "a\r\n");
        QFile::remove(pathOf(QStringLiteral("b.lst")));
        QFile::remove(pathOf(QStringLiteral("c.lst")));
        requests.clear();
        window().NewList();
        for (const QString& step : c.steps) {
            const QString arg = step.section(u' ', 1);
            if (step.startsWith(u"load")) {
                QString name = arg;
                window().LoadFile(name);
            } else if (step == u"new") {
                trigger("mnuNewFile");
            } else if (step.startsWith(u"line")) {
                trigger("mnuNewLine");
                UserInput::typeInto(openTextBox(tableOf(window())->rowCount() - 1), arg);
            } else if (step == u"save") {
                trigger("mnuSave");
            } else if (step == u"saveas") {
                trigger("mnuSaveAs");
            } else if (step.startsWith(u"answer")) {
                answers.append(pathOf(arg));
            }
        }
        EXPECT_EQ(requests.size(), c.dialogs);
        for (const CommonDialog::Request& request : requests) {
            EXPECT_EQ(request.filter, frmList::kFilter);
            EXPECT_EQ(request.initDir, folder());
        }
        for (const QString& pair : c.expected)
            EXPECT_EQ(readFile(pair.section(u'=', 0, 0)), pair.section(u'=', 1).toUtf8())
                << pair.toStdString();
        answers.clear();
    }
}

// A list window saves only to the file it loaded or was saved as, and its caption names that file:
// a window that shows no file asks for a name, whatever an earlier window saved.
TEST_F(ListEditorTest, AWindowWithNoFileAsksRatherThanWritingTheListSavedBefore)
{
    const QString caption = QStringLiteral("List File Editor");
    const QByteArray team("ann@example.test\r\n");
    struct Case
    {
        const char* name;
        bool closeFirst;                    // File > Exit after the team list was saved
        std::function<frmList&()> openNext; // how the next list window is opened
    };
    const Case cases[] = {
        {"holiday list after exit", true,
         []() -> frmList& {
             QString none;
             return frmList::openListFile(none, QStringLiteral("Date"));
         }},
        {"holiday list while open", false,
         []() -> frmList& {
             QString none;
             return frmList::openListFile(none, QStringLiteral("Date"));
         }},
        {"edit list with the pick cancelled", true, []() -> frmList& { return frmList::openPickedList(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QFile::remove(pathOf(QStringLiteral("team.lst")));
        QFile::remove(pathOf(QStringLiteral("hols.lst")));
        frmList::openNewList();
        trigger("mnuNewLine");
        openTextBox(0);
        UserInput::typeText(QStringLiteral("ann@example.test"));
        answers.append(pathOf(QStringLiteral("team.lst")));
        trigger("mnuSaveAs");
        ASSERT_EQ(readFile(QStringLiteral("team.lst")), team);
        EXPECT_EQ(window().windowTitle(),
                  caption + QStringLiteral(" - ") + pathOf(QStringLiteral("team.lst")));
        if (c.closeFirst) {
            trigger("mnuExit");
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            ASSERT_EQ(SingleWindow<frmList>::current(), nullptr);
        }

        frmList& next = c.openNext();
        requests.clear();
        EXPECT_EQ(next.windowTitle(), caption);
        EXPECT_TRUE(next.rows().isEmpty());
        trigger("mnuNewLine");
        openTextBox(tableOf(next)->rowCount() - 1);
        UserInput::typeText(QStringLiteral("16-Dec-2026"));
        answers.append(pathOf(QStringLiteral("hols.lst")));
        trigger("mnuSave");
        EXPECT_EQ(requests.size(), 1); // Save asked for a name
        EXPECT_EQ(readFile(QStringLiteral("team.lst")), team);
        EXPECT_EQ(readFile(QStringLiteral("hols.lst")), QByteArray("16-Dec-2026\r\n"));
        EXPECT_EQ(next.windowTitle(), caption + QStringLiteral(" - ") + pathOf(QStringLiteral("hols.lst")));
        next.close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        answers.clear();
    }
}

TEST_F(ListEditorTest, LoadsAndSavesTheListFormat)
{
    writeText(QStringLiteral("holiday.lst"), "\"quoted@example.com\"\r\n\r\nplain\n\"\r\n");
    QString name = QStringLiteral("HOLIDAY.lst");
    frmList& w = frmList::openListFile(name, QStringLiteral("Date"));
    EXPECT_EQ(name, pathOf(QStringLiteral("holiday.lst")));
    EXPECT_EQ(w.mode(), QStringLiteral("Date"));
    EXPECT_EQ(w.rows(), QStringList({"quoted@example.com", "", "plain", "\""}));
    trigger("mnuSave");
    // The quotes go; every line keeps its own line end.
    EXPECT_EQ(readFile(QStringLiteral("holiday.lst")), QByteArray("quoted@example.com\r\n\r\nplain\n\"\r\n"));
    EXPECT_TRUE(m_messages.shown.isEmpty());

    // A list that cannot be written is reported; the window keeps its rows and its file.
    QDir(folder()).mkdir(QStringLiteral("locked.lst"));
    answers.append(pathOf(QStringLiteral("locked.lst")));
    trigger("mnuSaveAs");
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_TRUE(m_messages.shown[0].text.startsWith(QStringLiteral("Cannot save list file: ")));
    EXPECT_EQ(shownFile(), pathOf(QStringLiteral("holiday.lst")));
    EXPECT_EQ(w.rows().size(), 4);

    // Zero rows give an empty file.
    trigger("mnuNewFile");
    answers.append(pathOf(QStringLiteral("empty.lst")));
    trigger("mnuSave");
    EXPECT_TRUE(QFileInfo::exists(pathOf(QStringLiteral("empty.lst"))));
    EXPECT_EQ(readFile(QStringLiteral("empty.lst")), QByteArray());
}

// A list that exists but cannot be read is reported and leaves no current file, so a later Save
// asks for a name rather than writing over the last list loaded. Root reads every file, so the
// case runs in a child process as an unprivileged user.
TEST_F(ListEditorTest, AnUnreadableListIsReportedAndLeavesNoFileToOverwrite)
{
    const QString childFolder = qEnvironmentVariable("QX_UNREADABLE_LIST_FOLDER");
    if (!childFolder.isEmpty()) {
        ProgramFolder::setPath(childFolder);
        QString other = QStringLiteral("other.lst");
        window().LoadFile(other);
        ASSERT_EQ(shownFile(), childFolder + QStringLiteral("/other.lst"));
        QString secret = QStringLiteral("secret.lst");
        window().LoadFile(secret);
        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("Cannot read list file: ") + childFolder +
                                                QStringLiteral("/secret.lst\r\n") + childFolder +
                                                QStringLiteral("/secret.lst: Permission denied"));
        EXPECT_TRUE(window().rows().isEmpty());
        EXPECT_TRUE(shownFile().isEmpty());
        trigger("mnuNewLine");
        trigger("mnuSave"); // asks for a name; cancelled
        EXPECT_EQ(requests.size(), 1);
        return;
    }
    writeText(QStringLiteral("other.lst"), "kept\r\n");
    writeText(QStringLiteral("secret.lst"), "hidden\r\n");
    QFile(pathOf(QStringLiteral("secret.lst"))).setPermissions(QFile::ReadOwner | QFile::WriteOwner);
    // Readable by the child; a list others could write would not be read at all.
    QFile(pathOf(QStringLiteral("other.lst")))
        .setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadOther);
    QFile(folder()).setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner | QFile::ReadOther |
                                   QFile::ExeOther);
    runInChild({{QStringLiteral("QX_UNREADABLE_LIST_FOLDER"), folder()}});
    EXPECT_EQ(readFile(QStringLiteral("other.lst")), QByteArray("kept\r\n"));
    EXPECT_EQ(readFile(QStringLiteral("secret.lst")), QByteArray("hidden\r\n"));
}

// A name typed into the save dialog without an extension is saved with the list extension, so
// a reference such as <recipients.lst> finds it; a name with one keeps it.
TEST_F(ListEditorTest, ANameTypedWithoutAnExtensionGetsTheListExtension)
{
    CommonDialog::setAnswer({}); // the real dialog
    struct Case
    {
        const char* typed;
        const char* written;
    };
    const Case cases[] = {{"recipients", "recipients.lst"}, {"team.txt", "team.txt"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.typed);
        frmList& w = window();
        w.NewList();
        w.activateWindow();
        QApplication::setActiveWindow(&w);
        trigger("mnuNewLine");
        openTextBox(0);
        UserInput::typeText(QStringLiteral("a@example.test"));
        {
            UserInput::FileDialogAnswer answer(QString::fromLatin1(c.typed));
            trigger("mnuSaveAs");
        }
        EXPECT_EQ(shownFile(), pathOf(QString::fromLatin1(c.written)));
        EXPECT_EQ(readFile(QString::fromLatin1(c.written)), QByteArray("a@example.test\r\n"));
    }
    EXPECT_FALSE(QFile::exists(pathOf(QStringLiteral("recipients"))));
}

TEST_F(ListEditorTest, LineCommandsInsertAndDeleteAtTheCurrentRow)
{
    writeText(QStringLiteral("three.lst"), "1\r\n2\r\n3\r\n");
    QString name = QStringLiteral("three.lst");
    frmList& w = frmList::openListFile(name, QStringLiteral("Std"));
    click(0);
    trigger("mnuInsertLine");
    EXPECT_EQ(w.rows(), QStringList({"", "1", "2", "3"}));
    click(3);
    trigger("mnuDelLine");
    EXPECT_EQ(w.rows(), QStringList({"", "1", "2"}));
    // A text box open over a row is committed into that row before rows move.
    click(1);
    QTest::keyClick(tableOf(w), Qt::Key_A);
    ASSERT_TRUE(child<QLineEdit>("txtEdit")->isVisible());
    trigger("mnuInsertLine");
    EXPECT_FALSE(child<QLineEdit>("txtEdit")->isVisible());
    EXPECT_EQ(w.rows(), QStringList({"", "", "a", "2"}));
    trigger("mnuNewLine");
    EXPECT_EQ(w.rows(), QStringList({"", "", "a", "2", ""}));
    EXPECT_EQ(tableOf(w)->currentRow(), 4);
}

// Typed entries land each in a row of its own: typing into a new list's empty grid starts a row,
// Return ends the entry and the next typing goes to the next row (a new one after the last).
TEST_F(ListEditorTest, TypedEntriesLandInRowsOfTheirOwn)
{
    frmList& w = frmList::openNewList();
    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::mouseClick(tableOf(w)->viewport(), Qt::LeftButton, {}, tableOf(w)->viewport()->rect().center());
    UserInput::typeText(QStringLiteral("ann.x"));
    UserInput::pressKey(Qt::Key_Return);
    UserInput::typeText(QStringLiteral("bob.y"));
    UserInput::pressKey(Qt::Key_Return);
    answers << QStringLiteral("c.lst");
    trigger("mnuSave");
    EXPECT_EQ(readFile(QStringLiteral("c.lst")), "ann.x\r\nbob.y\r\n");

    // Return in a row above the last goes on to the row below, which the next key opens.
    click(0);
    UserInput::pressKey(Qt::Key_Return); // opens the entry with its text
    UserInput::typeText(QStringLiteral("1"));
    UserInput::pressKey(Qt::Key_Return);
    UserInput::typeText(QStringLiteral("cy"));
    UserInput::pressKey(Qt::Key_Return);
    UserInput::typeText(QStringLiteral("d"));
    trigger("mnuSave");
    EXPECT_EQ(readFile(QStringLiteral("c.lst")), "ann.x1\r\ncy\r\nd\r\n");
}

// A click shows the pickers but changes nothing; only a value the user picks is written, into
// the row the pickers were opened over.
TEST_F(ListEditorTest, DateAndDateTimeModesWriteOnlyPickedValues)
{
    writeText(QStringLiteral("cal.lst"), "monday 09:00\r\n05-Mar-2006\r\n05-Mar-2006 07:05\r\n");
    QString name = QStringLiteral("cal.lst");
    frmList& w = frmList::openListFile(name, QStringLiteral("Date"));
    auto* picker = child<QDateEdit>("dtList");
    auto* hours = child<QComboBox>("cmbHours");
    auto* minutes = child<QComboBox>("cmbMins");
    ASSERT_EQ(hours->count(), 24);
    ASSERT_EQ(minutes->count(), 60);

    click(0);
    EXPECT_TRUE(picker->isVisible());
    EXPECT_FALSE(hours->isVisible());
    EXPECT_EQ(picker->date(), QDate(2026, 12, 14)); // today, the cell is no date
    EXPECT_EQ(cell(0), QStringLiteral("monday 09:00"));
    click(1);
    EXPECT_EQ(picker->date(), QDate(2006, 3, 5));
    UserInput::typeDate(picker, QDate(2006, 3, 7));
    EXPECT_EQ(cell(1), QStringLiteral("07-Mar-2006"));
    EXPECT_EQ(cell(0), QStringLiteral("monday 09:00"));

    trigger("mnuDateTime");
    EXPECT_FALSE(picker->isVisible());
    struct Case
    {
        int row;
        QDate date;
        int hour;
        int minute;
    };
    const Case cases[] = {
        {0, QDate(2026, 12, 14), 0, 0}, {1, QDate(2006, 3, 7), 0, 0}, {2, QDate(2006, 3, 5), 7, 5}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.row);
        const QString before = cell(c.row);
        click(c.row);
        EXPECT_TRUE(hours->isVisible());
        EXPECT_EQ(picker->date(), c.date);
        EXPECT_EQ(hours->currentIndex(), c.hour);
        EXPECT_EQ(minutes->currentIndex(), c.minute);
        EXPECT_EQ(cell(c.row), before);
    }
    click(1);
    UserInput::pickByKeys(hours, hours->itemText(5));
    EXPECT_EQ(cell(1), QStringLiteral("07-Mar-2006 05:00"));
    UserInput::pickByKeys(minutes, minutes->itemText(30));
    EXPECT_EQ(cell(1), QStringLiteral("07-Mar-2006 05:30"));
    // Rows that move close the pickers, so a later pick never lands on a shifted row.
    trigger("mnuInsertLine");
    EXPECT_FALSE(picker->isVisible());
    // No key reaches a hidden picker: its date is set in code, to show that a change arriving
    // there now writes into no row.
    picker->setDate(QDate(2030, 1, 1));
    EXPECT_EQ(w.rows(), QStringList({"monday 09:00", "", "07-Mar-2006 05:30", "05-Mar-2006 07:05"}));
}

// Today picked in the calendar is a pick, though the picker already showed today; the second
// click of a double-click lands on the picker and opens the text box, as in every other mode.
TEST_F(ListEditorTest, PickingTodayWritesItAndADoubleClickOpensTheTextBox)
{
    writeText(QStringLiteral("days.lst"), "\r\nmonday 09:00\r\n");
    QString name = QStringLiteral("days.lst");
    frmList& w = frmList::openListFile(name, QStringLiteral("Date"));
    w.show();
    QTableWidget* grid = tableOf(w);
    const auto cellCentre = [grid](int row) {
        return grid->visualRect(grid->model()->index(row, 0)).center();
    };
    auto* picker = child<QDateTimeEdit>("dtList");

    QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(0));
    ASSERT_TRUE(picker->isVisible());
    ASSERT_EQ(picker->date(), QDate(2026, 12, 14));
    EXPECT_EQ(cell(0), QString());
    QTest::mouseClick(picker, Qt::LeftButton, {},
                      QPoint(picker->width() - 4, picker->height() / 2)); // its arrow
    QCalendarWidget* calendar = picker->calendarWidget();
    ASSERT_TRUE(calendar->isVisible());
    QTest::keyClick(calendar->findChild<QAbstractItemView*>(), Qt::Key_Return);
    EXPECT_EQ(cell(0), QStringLiteral("14-Dec-2026"));

    for (const char* mode : {"mnuDateList", "mnuDateTime"}) {
        SCOPED_TRACE(mode);
        if (QLatin1String(mode) == QLatin1String("mnuDateTime"))
            trigger(mode);
        QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, cellCentre(1));
        ASSERT_TRUE(picker->isVisible());
        QTest::mouseDClick(picker, Qt::LeftButton, {}, QPoint(picker->width() / 4, picker->height() / 2));
        auto* box = child<QLineEdit>("txtEdit");
        EXPECT_TRUE(box->isVisible());
        EXPECT_FALSE(picker->isVisible());
        EXPECT_EQ(box->text(), QStringLiteral("monday 09:00"));
        QTest::keyClick(box, Qt::Key_Escape);
        EXPECT_EQ(cell(1), QStringLiteral("monday 09:00"));
    }
}

// The hour and minute lists open within the screen, however many entries they hold.
TEST_F(ListEditorTest, TheTimeListsOpenWithinTheScreen)
{
    writeText(QStringLiteral("times.lst"), "05-Mar-2006 07:05\r\n");
    QString name = QStringLiteral("times.lst");
    frmList& w = frmList::openListFile(name, QStringLiteral("DateTime"));
    w.show();
    QApplication::setActiveWindow(&w);
    click(0);
    for (const char* name : {"cmbHours", "cmbMins"}) {
        SCOPED_TRACE(name);
        auto* list = child<QComboBox>(name);
        ASSERT_TRUE(list->isVisible());
        UserInput::checkListOpensWithinTheScreen(list);
    }
    EXPECT_EQ(cell(0), QStringLiteral("05-Mar-2006 07:05"));
}

// The list's own file dialogs carry their own titles, whatever another window set last.
TEST_F(ListEditorTest, ItsFileDialogsHaveTheirOwnTitles)
{
    CommonDialog::shared().DialogTitle = QStringLiteral("Insert Item into Schedule");
    trigger("mnuSaveAs");
    trigger("mnuOpen");
    ASSERT_EQ(requests.size(), 2);
    EXPECT_EQ(requests[0].mode, CommonDialog::Mode::Save);
    EXPECT_EQ(requests[0].title, QStringLiteral("Save List File"));
    EXPECT_EQ(requests[1].mode, CommonDialog::Mode::Open);
    EXPECT_EQ(requests[1].title, QStringLiteral("Open List File"));
}

TEST_F(ListEditorTest, PrinterModeOffersTheMachinesPrinters)
{
    // No print server: the message, and no mode checked.
    cupsSetServer("127.0.0.1:1");
    Printers::refresh();
    QString name;
    frmList& w = frmList::showWindow();
    trigger("mnuPrinterList");
    cupsSetServer(nullptr);
    Printers::refresh();
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].title, QStringLiteral("Load Printers"));
    EXPECT_EQ(m_messages.shown[0].text, QStringLiteral("No Printers configured"));
    EXPECT_EQ(m_messages.shown[0].icon, MessageService::Critical);
    EXPECT_EQ(w.mode(), QString());

    const QString printer = testEnv("QX_TEST_PRINTER");
    ASSERT_FALSE(printer.isEmpty()) << "the test print server is not running (scripts/services.sh)";
    writeText(QStringLiteral("printers.lst"), "\r\nnot-a-printer\r\n");
    name = QStringLiteral("printers.lst");
    w.LoadFile(name);
    trigger("mnuPrinterList");
    EXPECT_EQ(w.mode(), QStringLiteral("Printer"));
    auto* combo = child<QComboBox>("cmbPrinter");
    const int index = combo->findText(printer);
    ASSERT_GE(index, 0);
    // An empty cell selects the first printer; a cell naming none keeps the selection.
    click(0);
    EXPECT_TRUE(combo->isVisible());
    EXPECT_EQ(combo->currentIndex(), 0);
    UserInput::pickByKeys(combo, printer);
    EXPECT_EQ(cell(0), printer);
    click(1);
    EXPECT_EQ(combo->currentIndex(), index);
    EXPECT_EQ(cell(1), QStringLiteral("not-a-printer"));
}

} // namespace

namespace {

using namespace Qt::StringLiterals;

// Lists carried over from the Windows program or written on Linux keep every byte the user did
// not change: loaded, saved untouched, then typed into and saved again as a user does.
TEST_F(ListEditorTest, SavingKeepsTheFilesEncodingAndLineEnds)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        QString firstRow;
        QByteArray typed; // after typing an accented letter at the end of the second row
    };
    const Case cases[] = {
        {"windows-1252, cr lf", "M\xfcller@x.de\r\nb@x.de\r\n", u"M\u00fcller@x.de"_s,
         "M\xfcller@x.de\r\nb@x.de\xe9\r\n"},
        {"utf-8 with a mark, lf",
         "\xef\xbb\xbf"
         "M\xc3\xbcller@x.de\nb@x.de\n",
         u"M\u00fcller@x.de"_s,
         "\xef\xbb\xbf"
         "M\xc3\xbcller@x.de\nb@x.de\xc3\xa9\n"},
        {"utf-8, mixed line ends, none at the end", "M\xc3\xbcller\r\nb@x.de\nc", u"M\u00fcller"_s,
         "M\xc3\xbcller\r\nb@x.de\xc3\xa9\nc"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(QStringLiteral("l.lst"), c.file);
        QString name = QStringLiteral("l.lst");
        frmList& w = frmList::openListFile(name, QStringLiteral("Std"));
        EXPECT_EQ(w.rows().value(0), c.firstRow);
        trigger("mnuSave");
        EXPECT_EQ(readFile(QStringLiteral("l.lst")), c.file);

        QLineEdit* box = openTextBox(1);
        ASSERT_TRUE(box->isVisible());
        QTest::keyClick(box, Qt::Key_End);
        type(box, u"\u00e9"_s);
        trigger("mnuSave");
        EXPECT_EQ(readFile(QStringLiteral("l.lst")), c.typed);
        w.close();
    }
    EXPECT_TRUE(m_messages.shown.isEmpty());
}

TEST_F(ListEditorTest, ACharacterWindows1252CannotHoldSavesAsUtf8AndSaysSo)
{
    writeText(QStringLiteral("l.lst"), "M\xfcller@x.de\r\n");
    QString name = QStringLiteral("l.lst");
    frmList::openListFile(name, QStringLiteral("Std"));
    QLineEdit* box = openTextBox(0);
    QTest::keyClick(box, Qt::Key_Home);
    type(box, u"\u0141"_s);
    trigger("mnuSave");
    EXPECT_EQ(readFile(QStringLiteral("l.lst")), QByteArray("\xef\xbb\xbf\xc5\x81M\xc3\xbcller@x.de\r\n"));
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(m_messages.shown[0].text,
              QStringLiteral("The list holds characters that Windows-1252 cannot hold, so ") +
                  pathOf(QStringLiteral("l.lst")) + QStringLiteral(" was saved as UTF-8."));
    // From then on the file is UTF-8 with its mark, and says nothing more.
    trigger("mnuSave");
    EXPECT_EQ(m_messages.shown.size(), 1);
    EXPECT_EQ(readFile(QStringLiteral("l.lst")), QByteArray("\xef\xbb\xbf\xc5\x81M\xc3\xbcller@x.de\r\n"));
}

// An entry is one line: a pasted text holding a line break is refused whole, so the file never
// reads back with more rows than were saved.
TEST_F(ListEditorTest, APastedLineBreakIsRefused)
{
    writeText(QStringLiteral("l.lst"), "a@x.de\r\nb@x.de\r\n");
    QString name = QStringLiteral("l.lst");
    frmList& w = frmList::openListFile(name, QStringLiteral("Std"));
    for (const char* pasted : {"x@x.de\ny@x.de", "x@x.de\r\n", "x\ry"}) {
        SCOPED_TRACE(pasted);
        QGuiApplication::clipboard()->setText(QString::fromLatin1(pasted));
        QLineEdit* box = openTextBox(0);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_V, Qt::ControlModifier);
        EXPECT_EQ(box->text(), QStringLiteral("a@x.de"));
    }
    // A paste without one goes in.
    QGuiApplication::clipboard()->setText(QStringLiteral(";c@x.de"));
    QTest::keyClick(child<QLineEdit>("txtEdit"), Qt::Key_V, Qt::ControlModifier);
    trigger("mnuSave");
    EXPECT_EQ(w.rows(), QStringList({"a@x.de;c@x.de", "b@x.de"}));
    EXPECT_EQ(readFile(QStringLiteral("l.lst")), QByteArray("a@x.de;c@x.de\r\nb@x.de\r\n"));
}

} // namespace

// A key with Alt types nothing into the open cell: Alt+O, which no menu has, leaves the entry as
// typed around it.
TEST_F(ListEditorTest, AKeyWithAltTypesNothingIntoTheOpenCell)
{
    writeText(QStringLiteral("a.lst"), "alpha\r\nbeta\r\n");
    QString name = QStringLiteral("a.lst");
    frmList& w = frmList::openListFile(name, QStringLiteral("Std"));
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QLineEdit* box = openTextBox(0);
    ASSERT_TRUE(box->hasFocus());
    UserInput::pressKey(Qt::Key_End);
    UserInput::typeText(QStringLiteral("x"));
    UserInput::pressKey(Qt::Key_O, Qt::AltModifier);
    UserInput::typeText(QStringLiteral("y"));
    trigger("mnuSave");
    EXPECT_EQ(readFile(QStringLiteral("a.lst")), QByteArray("alphaxy\r\nbeta\r\n"));
}
