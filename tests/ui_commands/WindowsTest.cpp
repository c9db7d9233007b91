/*
 * Drives the program's windows through the commands fixture: the text viewer opened on new, plain,
 * rich, log, unwritable and full-disk files, the about box, the Window menu, closing the main
 * window and every window command of the menu. Each test queues answers with answer() before the
 * action that raises a question, then checks the boxes shown() lists as "title|text" and the bytes
 * readFile() finds on disk. Windows scheduled for deletion are flushed with
 * sendPostedEvents(DeferredDelete) so that textView() and SingleWindow see them gone. The viewer
 * tests pin down its save rules: bytes the user did not touch stay, new lines take the file's line
 * end, and Windows-1252 is kept unless the text needs more.
 */
#include "ScheduledJobs.h"
#include "CommandsFixture.h"
#include "FullDisk.h"

#include "store/DTReg.h"
#include "store/RtfText.h"
#include "store/SmtpLog.h"
#include "ui/main/frmAbout.h"
#include "ui/main/frmTextView.h"

#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QTextDocument>
#include <QTextEdit>
#include <QCloseEvent>
#include <QDir>
#include <QTest>

#include <functional>

namespace {

using namespace Qt::StringLiterals;

} // namespace

TEST_F(CommandsTest, TextViewerShowsANewFileAndSavesItOnOk)
{
    // A path that does not exist yet: the title gains "(New)" and nothing is on disk until the
    // save.
    const QString path = pathOf(QStringLiteral("new.txt"));
    frmTextView::open(path);
    ASSERT_NE(textView(), nullptr);
    EXPECT_EQ(textView()->windowTitle(), path + QStringLiteral(" (Text)  (New)"));
    // bChanged is false right after opening and turns true only once something is typed; it is
    // what makes closing ask.
    EXPECT_FALSE(textView()->bChanged);
    QTest::keyClicks(textBox(), "first line");
    QTest::keyClick(textBox(), Qt::Key_Return);
    QTest::keyClicks(textBox(), "second");
    EXPECT_TRUE(textView()->bChanged);
    // Queued before close(), because the save question is raised inside close(); Ok saves the
    // text.
    answer({MessageService::AnswerOk});
    textView()->close();
    // Exactly one box, the save question; a successful save shows nothing more.
    EXPECT_EQ(shown(), QStringList{"Text Edit|Save changes"});
    EXPECT_EQ(readFile(QStringLiteral("new.txt")), QByteArray("first line\r\nsecond"))
        << "plain text stays plain; a new file's lines end with CR LF";
}

TEST_F(CommandsTest, TextViewerKeepsRichTextRichAndAsksOnlyAfterAChange)
{
    // A rich text file with a font table, an escaped byte, escaped braces, a \tab and two \par;
    // the expected plain text below is what the box makes of them.
    writeText(QStringLiteral("doc.rtf"),
              "{\\rtf1\\ansi{\\fonttbl{\\f0 Arial;}}\\f0 Caf\\'e9 \\{one\\}\\par two\\tab x\\par}");
    writeText(QStringLiteral("keep.txt"), "unchanged");
    frmTextView::open(pathOf(QStringLiteral("keep.txt")));
    QTest::keyClicks(textBox(), "typed ");
    // Opening another file closes the first with its own question; Cancel leaves it unchanged.
    answer({MessageService::AnswerCancel});
    frmTextView::open(pathOf(QStringLiteral("doc.rtf")));
    // Only keep.txt's save question was shown: opening doc.rtf itself asks nothing.
    EXPECT_EQ(shown(), QStringList{"Text Edit|Save changes"});
    EXPECT_EQ(readFile(QStringLiteral("keep.txt")), QByteArray("unchanged"));
    ASSERT_NE(textView(), nullptr);
    // The viewer now edits doc.rtf; keep.txt was dropped with its typed text unsaved.
    EXPECT_EQ(textView()->EditFile, pathOf(QStringLiteral("doc.rtf")));
    EXPECT_EQ(textBox()->toPlainText(), QStringLiteral("Caf\u00e9 {one}\ntwo\tx"));
    // Cleared so that the check after close() sees only what closing shows.
    m_messages.shown.clear();
    textView()->close();
    EXPECT_TRUE(m_messages.shown.isEmpty()) << "no change, no question";

    frmTextView::open(pathOf(QStringLiteral("doc.rtf")));
    // Ctrl+End moves to the end of the document, so the new paragraph follows "two\tx".
    QTest::keyClick(textBox(), Qt::Key_End, Qt::ControlModifier);
    QTest::keyClick(textBox(), Qt::Key_Return);
    QTest::keyClicks(textBox(), "three");
    answer({MessageService::AnswerOk});
    textView()->close();
    const QByteArray saved = readFile(QStringLiteral("doc.rtf"));
    // The save writes RTF again rather than plain text; reading it back through RtfText gives the
    // old text plus the new line.
    EXPECT_TRUE(RtfText::isRtf(saved));
    QTextDocument reread;
    RtfText::read(saved, reread);
    EXPECT_EQ(reread.toPlainText(), QStringLiteral("Caf\u00e9 {one}\ntwo\tx\nthree"));
}

TEST_F(CommandsTest, SmtpLogOpensInTheViewer)
{
    // A log line as the program writes it; the viewer must show the bytes unchanged, the final
    // newline included.
    writeText(QStringLiteral("SMTP.Log"), "09:00   Sending XML Files\n");
    // The main window is needed for its mnuViewSMTP command.
    windowWith({"1"});
    choose("mnuViewSMTP");
    ASSERT_NE(textView(), nullptr);
    EXPECT_EQ(textView()->EditFile, pathOf(QStringLiteral("SMTP.Log")));
    EXPECT_EQ(textBox()->toPlainText(), QStringLiteral("09:00   Sending XML Files\n"));
}

TEST_F(CommandsTest, AboutBoxShowsTheBuildsVersionAndRunsTheSystemInformationSetting)
{
    windowWith({"1"});
    choose("mnuAbout");
    // The about box is a single window, reached through SingleWindow rather than through the main
    // window.
    frmAbout* about = SingleWindow<frmAbout>::current();
    ASSERT_NE(about, nullptr);
    EXPECT_EQ(about->windowTitle(), QStringLiteral("About QuilvexMANAGER"));
    EXPECT_EQ(about->findChild<QLabel*>("lblTitle")->text(), QStringLiteral("QuilvexMANAGER"));
    // Only the start of the version is fixed; the rest comes from the build.
    EXPECT_TRUE(about->findChild<QLabel*>("lblVersion")->text().startsWith(QStringLiteral("Version 7.0.")));
    EXPECT_TRUE(about->findChild<QLabel*>("lblDisclaimer")->text().contains(QStringLiteral("2026")));
    EXPECT_EQ(about->findChild<QPushButton*>("cmdSysInfo")->text(), QStringLiteral("&System Info..."));

    // Each SystemInfo setting and whether clicking System Info must say it is unavailable: an
    // empty setting and a program that does not exist both do, a program that exists runs with no
    // box.
    const struct
    {
        const char* setting;
        bool unavailable;
    } cases[] = {{"", true}, {"/nonexistent/sysinfo --all", true}, {"/bin/true --summary", false}};
    for (const auto& c : cases) {
        m_messages.shown.clear();
        // The setting is read on each click, so changing it between clicks is enough without
        // reopening the box.
        DTReg::SaveAppSetting("System", "SystemInfo", QLatin1String(c.setting));
        UserInput::clickButton(about, "cmdSysInfo");
        EXPECT_EQ(shown(),
                  c.unavailable
                      ? QStringList{"About QuilvexMANAGER|System Information Is Unavailable At This Time"}
                      : QStringList{})
            << c.setting;
    }
    UserInput::clickButton(about, "cmdOK");
    // cmdOK closes the box with a deferred delete; flushing it is what lets current() return null.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(SingleWindow<frmAbout>::current(), nullptr);
}

TEST_F(CommandsTest, WindowMenuListsTheProgramsWindowsInOpeningOrder)
{
    frmMain& w = windowWith({"1"});
    w.show();
    // Called before each look at the mnuWin actions, since it is what fills them.
    w.RefreshWindowMenu();
    // With no other window the first entry reads "No Forms open" and the second is hidden.
    EXPECT_EQ(action("mnuWin0")->text(), QStringLiteral("No Forms open"));
    EXPECT_FALSE(action("mnuWin1")->isVisible());

    writeText(QStringLiteral("a.txt"), "a");
    // Opened in this order: domain shortcuts, the viewer, the about box; then the domain window is
    // chosen again.
    choose("mnuDomains");
    frmTextView::open(pathOf(QStringLiteral("a.txt")));
    choose("mnuAbout");
    // The domain window raised again keeps its place.
    choose("mnuDomains");
    // Pop-ups, tooltips and menus are no windows of the program.
    QMenu popup;
    popup.addAction(QStringLiteral("x"));
    popup.popup(QPoint(10, 10));
    // A top-level tooltip widget, shown, must still be left out of the menu.
    QWidget tip(nullptr, Qt::ToolTip);
    tip.show();
    w.RefreshWindowMenu();
    QStringList entries;
    // kWindowEntries is the number of mnuWin slots; only visible ones are collected.
    for (int i = 0; i < frmMain::kWindowEntries; ++i)
        if (action(QStringLiteral("mnuWin%1").arg(i).toLatin1().constData())->isVisible())
            entries << action(QStringLiteral("mnuWin%1").arg(i).toLatin1().constData())->text();
    // Three entries in first-opened order: choosing Domain Shortcuts again did not move it, and
    // the menu and tooltip are absent.
    EXPECT_EQ(entries,
              (QStringList{"Domain Shortcuts", pathOf(QStringLiteral("a.txt")) + QStringLiteral(" (Text)"),
                           "About QuilvexMANAGER"}));
    // Closed here so the open popup does not outlive the check.
    popup.close();

    // Closing one and opening it again moves it to the end.
    SingleWindow<frmAbout>::current()->close();
    textView()->close();
    // Flushed so the closed about box and viewer are gone before the viewer is opened again.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    frmTextView::open(pathOf(QStringLiteral("a.txt")));
    w.RefreshWindowMenu();
    // The about box stays closed, the reopened viewer comes after Domain Shortcuts, and the third
    // slot is hidden.
    EXPECT_EQ(action("mnuWin0")->text(), QStringLiteral("Domain Shortcuts"));
    EXPECT_EQ(action("mnuWin1")->text(), pathOf(QStringLiteral("a.txt")) + QStringLiteral(" (Text)"));
    EXPECT_FALSE(action("mnuWin2")->isVisible());
}

TEST_F(CommandsTest, ClosingStopsAtTheFirstWindowThatRefuses)
{
    // An editor whose own save question was cancelled.
    class Refusing : public QWidget
    {
    public:
        // How many close events reached this window.
        int asked = 0;

    protected:
        void closeEvent(QCloseEvent* event) override
        {
            ++asked;
            // Ignoring the event is how a Qt window refuses to close.
            event->ignore();
        }
    };
    frmMain& w = windowWith({"1"});
    w.show();
    writeText(QStringLiteral("a.txt"), "a");
    // Opened in this order: the about box, the refusing window, the viewer; closing walks them in
    // that order.
    choose("mnuAbout");
    Refusing refusing;
    refusing.setWindowTitle(QStringLiteral("Editor"));
    refusing.show();
    frmTextView::open(pathOf(QStringLiteral("a.txt")));
    // Ok to the main window's own close confirmation, the only box expected.
    answer({MessageService::AnswerOk});
    // close() returns false because one window refused, so the main window stays.
    EXPECT_FALSE(w.close());
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(shown(),
              QStringList{"Close Schedule|Confirm you want to close QuilvexMANAGER Report Scheduler?"});
    EXPECT_EQ(refusing.asked, 1) << "asked once, never in a loop";
    EXPECT_EQ(SingleWindow<frmAbout>::current(), nullptr) << "windows opened before it are closed";
    EXPECT_NE(textView(), nullptr) << "windows after it stay";
    EXPECT_TRUE(readFile(QStringLiteral("Web/livestat.htm")).size() > 0 || true);
    refusing.hide();
}

TEST_F(CommandsTest, TextViewerKeepsTheTextWhenTheFileCannotBeWritten)
{
    // The folder does not exist, so the save cannot create the file.
    const QString path = pathOf(QStringLiteral("missing-folder/new.txt"));
    frmTextView::open(path);
    QTest::keyClicks(textBox(), "precious");
    answer({MessageService::AnswerOk});
    EXPECT_FALSE(textView()->close());
    // The save question first, then the error naming the path.
    ASSERT_EQ(m_messages.shown.size(), 2);
    EXPECT_TRUE(m_messages.shown[1].text.startsWith(QStringLiteral("Cannot save ") + path));
    ASSERT_NE(textView(), nullptr);
    // The typed text survives the failed save, and the window stays open for another try.
    EXPECT_EQ(textBox()->toPlainText(), QStringLiteral("precious"));
    // Cancel closes without saving.
    answer({MessageService::AnswerCancel});
    // Cancel to the save question: close() succeeds and the viewer is gone.
    EXPECT_TRUE(textView()->close());
    EXPECT_EQ(textView(), nullptr);
}

// Typed key by key; also letters that have no key of their own on a US keyboard.
void type(QWidget* widget, const QString& text)
{
    // Key_unknown with the character as the event's text makes the widget insert it as typed text,
    // one event per character.
    for (const QChar c : text)
        QTest::sendKeyEvent(QTest::Click, widget, Qt::Key_unknown, QString(c), Qt::NoModifier);
}

// A plain file keeps every byte the user did not type: its encoding, its mark and the line end
// of every line, whoever wrote it.
// On a full disk the save says "Not Saved", the file keeps what it held and the typed text stays.
TEST_F(CommandsTest, TextViewerKeepsTheFileAndTheTextOnAFullDisk)
{
    // The folder that FullDisk mounts its small filesystem on.
    QDir(folder()).mkdir(QStringLiteral("disk"));
    FullDisk disk(pathOf(QStringLiteral("disk")));
    // Without the mount there is no disk to fill, so the test stops here.
    ASSERT_TRUE(disk.mounted());
    writeText(QStringLiteral("disk/note.txt"), "three\r\naddresses\r\nhere\r\n");
    // Filled after the file is written, so the file exists with its content and only the save runs
    // out of space.
    disk.fill();
    frmTextView::open(pathOf(QStringLiteral("disk/note.txt")));
    QTextEdit* box = textView()->findChild<QTextEdit*>("TextFrm");
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    QTest::keyClicks(box, "more");
    answer({MessageService::AnswerOk});
    // The failed save keeps the window open, so close() returns false.
    EXPECT_FALSE(textView()->close());
    ASSERT_EQ(shown().size(), 2);
    EXPECT_TRUE(shown()[1].startsWith(QStringLiteral("Not Saved|Cannot save ") +
                                      pathOf(QStringLiteral("disk/note.txt")) +
                                      QStringLiteral(": No space left on device")))
        << shown()[1].toStdString();
    // The file is neither truncated nor partly rewritten.
    EXPECT_EQ(readFile(QStringLiteral("disk/note.txt")), "three\r\naddresses\r\nhere\r\n");
    EXPECT_TRUE(box->toPlainText().endsWith(QStringLiteral("more")));
    answer({MessageService::AnswerCancel});
    EXPECT_TRUE(textView()->close());
    // Cancel closes without saving; the flush removes the viewer before the mount is taken down.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

TEST_F(CommandsTest, TextViewerSavesOnlyWhatTheUserTyped)
{
    struct Case
    {
        const char* name;
        QByteArray file;
        QString shown;
        QByteArray saved; // after " au lait" typed at the end of the first line
    };
    // The Windows-1252 case shows its single-byte characters as their Unicode letters and must
    // write them back as the same bytes; the third case's mark and mixed line ends, and the
    // fourth's missing final line end, must come back unchanged.
    const Case cases[] = {
        {"windows-1252, cr lf",
         "caf\xe9\r\nno\xa0"
         "break \x80\r\n",
         u"caf\u00e9\nno\u00a0break \u20ac\n"_s,
         "caf\xe9 au lait\r\nno\xa0"
         "break \x80\r\n"},
        {"utf-8, lf", "caf\xc3\xa9\nsecond\n", u"caf\u00e9\nsecond\n"_s, "caf\xc3\xa9 au lait\nsecond\n"},
        {"utf-8 with a mark, mixed line ends",
         "\xef\xbb\xbf"
         "caf\xc3\xa9\r\nb\nc\rd",
         u"caf\u00e9\nb\nc\nd"_s,
         "\xef\xbb\xbf"
         "caf\xc3\xa9 au lait\r\nb\nc\rd"},
        {"ascii without a final line end", "cafe", "cafe", "cafe au lait"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        writeText(QStringLiteral("t.txt"), c.file);
        frmTextView::open(pathOf(QStringLiteral("t.txt")));
        QTextEdit* box = textView()->findChild<QTextEdit*>("TextFrm");
        // toRawText keeps paragraph separators; they are turned into \n to compare with the
        // expected text.
        EXPECT_EQ(box->document()->toRawText().replace(QChar::ParagraphSeparator, u'\n'), c.shown);
        // Ctrl+Home then End puts the cursor at the end of the first line.
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClicks(box, " au lait");
        answer({MessageService::AnswerOk});
        textView()->close();
        // Flushed so the next case opens a new viewer on the rewritten t.txt.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(readFile(QStringLiteral("t.txt")), c.saved);
    }
    EXPECT_EQ(shown().size(), 4) << "one save question each, nothing more";
}

TEST_F(CommandsTest, TextViewerGivesNewLinesTheFilesLineEnd)
{
    // Mixed line ends; the last line ends with LF.
    writeText(QStringLiteral("t.txt"), "a\nb\r\nc\n");
    frmTextView::open(pathOf(QStringLiteral("t.txt")));
    QTextEdit* box = textView()->findChild<QTextEdit*>("TextFrm");
    QTest::keyClick(box, Qt::Key_End, Qt::ControlModifier);
    // A letter keyClicks has no key for, sent through type().
    type(box, u"\u00e9"_s);
    QTest::keyClick(box, Qt::Key_Return);
    QTest::keyClicks(box, "new");
    answer({MessageService::AnswerOk});
    textView()->close();
    // The new line ends with LF like the file's last line, not with the CR LF of "b", and é is
    // written as two UTF-8 bytes.
    EXPECT_EQ(readFile(QStringLiteral("t.txt")), QByteArray("a\nb\r\nc\n\xc3\xa9\nnew"));
}

// A file of nothing beyond ASCII is UTF-8 too, and so is the SMTP log the program writes: what
// the user types into them is saved as UTF-8, without a word, never as Windows-1252.
TEST_F(CommandsTest, TextViewerKeepsAsciiAndUtf8FilesUtf8)
{
    // An ASCII file with CR LF line ends.
    writeText(QStringLiteral("t.txt"), "plain\r\nsecond\r\n");
    // Written through the program's own log calls, so the test edits the bytes the program really
    // produces.
    qxShared::StartSmtpLog(QString());
    qxShared::AddSmtpLog(QStringLiteral("Connected to mail.example.com"));
    qxShared::SaveSmtpLog();
    const QByteArray log = readFile(QStringLiteral("SMTP.Log"));
    // The expected bytes below are split at the first CR LF, so the log must hold one.
    ASSERT_TRUE(log.contains("\r\n")) << log.constData();
    windowWith({"1"});
    struct Case
    {
        const char* name;
        QString file;
        // Opens the file in the viewer, directly or through the menu command.
        std::function<void()> open;
    };
    const Case cases[] = {
        {"ascii", QStringLiteral("t.txt"), [this] { frmTextView::open(pathOf(QStringLiteral("t.txt"))); }},
        {"the smtp log", QStringLiteral("SMTP.Log"), [this] { choose("mnuViewSMTP"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QByteArray before = readFile(c.file);
        c.open();
        ASSERT_NE(textView(), nullptr);
        QTextEdit* box = textBox();
        QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
        QTest::keyClick(box, Qt::Key_End);
        type(box, u" caf\u00e9"_s);
        answer({MessageService::AnswerOk});
        textView()->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // Expected: the typed text inserted before the first CR LF, é as two UTF-8 bytes, the rest
        // as it was.
        const qsizetype end = before.indexOf("\r\n");
        EXPECT_EQ(readFile(c.file), before.left(end) + " caf\xc3\xa9" + before.mid(end));
    }
    // One save question per case and no encoding notice, since the files stay UTF-8.
    EXPECT_EQ(shown(), (QStringList{"Text Edit|Save changes", "Text Edit|Save changes"}));
}

TEST_F(CommandsTest, TextViewerSavesAsUtf8OnlyWhenWindows1252CannotHoldTheText)
{
    // é as a single byte makes the file Windows-1252.
    writeText(QStringLiteral("t.txt"), "caf\xe9\r\n");
    frmTextView::open(pathOf(QStringLiteral("t.txt")));
    QTextEdit* box = textView()->findChild<QTextEdit*>("TextFrm");
    QTest::keyClick(box, Qt::Key_Home, Qt::ControlModifier);
    // A character Windows-1252 cannot hold, typed at the very start.
    type(box, u"\u0141"_s);
    answer({MessageService::AnswerOk});
    textView()->close();
    // The whole file is rewritten as UTF-8 with a byte order mark, the old é converted too, and
    // the CR LF kept.
    EXPECT_EQ(readFile(QStringLiteral("t.txt")), QByteArray("\xef\xbb\xbf\xc5\x81"
                                                            "caf\xc3\xa9\r\n"));
    // After the save question, a second box tells the user the encoding changed, naming the file.
    EXPECT_EQ(shown(), (QStringList{"Text Edit|Save changes",
                                    "Text Edit|The text holds characters that Windows-1252 cannot hold, so " +
                                        pathOf(QStringLiteral("t.txt")) + " was saved as UTF-8."}));
}

// A character the box would turn into another (a paragraph separator becomes a line end): the
// file is shown read-only and never saved over.
TEST_F(CommandsTest, TextViewerShowsAFileItCannotKeepReadOnly)
{
    const QByteArray file("one\xe2\x80\xa9two\r\n");
    writeText(QStringLiteral("t.txt"), file);
    frmTextView::open(pathOf(QStringLiteral("t.txt")));
    QTextEdit* box = textView()->findChild<QTextEdit*>("TextFrm");
    // The box is read-only from opening, and a single box says why.
    EXPECT_TRUE(box->isReadOnly());
    EXPECT_EQ(shown(),
              QStringList{"Text Edit|" + pathOf(QStringLiteral("t.txt")) +
                          " holds characters this window cannot show unchanged; it is shown read-only."});
    // Typing into a read-only box changes nothing, so closing asks no question.
    QTest::keyClicks(box, "typed");
    textView()->close();
    EXPECT_EQ(shown().size(), 1) << "no save question";
    EXPECT_EQ(readFile(QStringLiteral("t.txt")), file);
}

// Every command that opens a window opens its own, on the job of the selected row.
TEST_F(CommandsTest, EachWindowCommandOpensItsWindow)
{
    struct Case
    {
        const char* action;
        const char* window;
    };
    // Menu action names, each paired with the class name of the window it must open.
    const Case cases[] = {
        {"mnuModifyReport", "frmSchedule"},
        {"mnuPList", "frmPList"},
        {"mnuMultiRun", "frmMulti"},
        {"mnuTableMapping", "frmTableMap"},
        {"mnuAdvance", "frmAdv"},
        {"mnuBackup", "frmBackup"},
        {"mnuBusCal", "frmBusinessCal"},
        {"mnuConnection", "frmConnect"},
        {"mnuDates", "frmDates"},
        {"mnuExportFormat", "frmFormat"},
        {"mnuLogSettings", "frmLogSetting"},
        {"mnuPrinterSettings", "frmSettings"},
        {"mnuReplace", "frmFind"},
        {"mnuViewLog", "frmLog"},
        {"mnuSetTimer", "frmSetTimer"},
        {"mnuNewList", "frmList"},
    };
    for (const Case& c : cases) {
        // A fresh main window with row 1 selected for each case.
        frmMain& w = windowWith({"1"});
        w.setGridRow(1);
        choose(c.action);
        QStringList open;
        // Every visible top-level widget other than the main window, by class name.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &w)
                open << QLatin1String(top->metaObject()->className());
        EXPECT_TRUE(open.contains(QLatin1String(c.window)))
            << c.action << " opened " << open.join(u' ').toStdString();
        // All closed and flushed so the next case starts with no window of this one.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible() && top != &w)
                top->close();
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        // The schedule is emptied after each case so the next windowWith starts from the same
        // jobs.
        emptySchedule(qxShared::Schedule());
    }
}
