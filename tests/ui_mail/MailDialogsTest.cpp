/*
 * Tests three dialogs: frmSMTP for the SMTP settings, frmSendMail for the help message and
 * frmDomain for the domain shortcuts. Before each test the fixture points the configuration home
 * at the test folder and seeds the shared clsSchedule with known SMTP values and empty domains.
 * Shown messages are collected in m_messages and compared as title|text strings. A refusal must
 * leave the schedule unchanged and Quilvex.XML unwritten; a Save must store the values and close
 * the dialog. Dialogs that close themselves are held in QPointer, and the tests flush
 * DeferredDelete events before checking whether the dialog was deleted.
 */
#include "Controls.h"
#include "TestSupport.h"

#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/GridEditing.h"
#include "ui/main/frmDomain.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSendMail.h"
#include "UserInput.h"

#include <QApplication>
#include <QCheckBox>
#include <QFile>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>

#include <functional>

namespace {

// Fixture shared by all tests in this file. It layers a redirected configuration home over
// ProgramFolderTest's folder.
class MailDialogsTest : public ProgramFolderTest
{
protected:
    // The base SetUp runs first so that folder() exists before the configuration home is pointed
    // at it. The seeded settings are then stored in that redirected home.
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_configHome.set(folder());
        storeSettings();
    }
    // Seeds the values the tests compare against: server mail.example.com, port 2525, delay 3 and
    // authentication "Yes". It also empties each of the kDomainCount domains. The refusal test
    // calls it again per case to undo the changes its previous case made.
    void storeSettings()
    {
        clsSchedule& s = qxShared::Schedule();
        s.setSSMTPServer(QStringLiteral("mail.example.com"));
        s.setSSMTPFrom(QStringLiteral("scheduler@example.com"));
        s.setTestMessageTo(QStringLiteral("admin@example.com"));
        s.setSSMTPMessage(QStringLiteral("Standard"));
        s.setSMTPDelay(3);
        s.setSMTPPort(2525);
        s.setSMTPAuthentication(QStringLiteral("Yes"));
        s.setSMTPUser(QStringLiteral("user"));
        s.setSMTPPassword(QStringLiteral("pw"));
        for (int n = 0; n < clsSchedule::kDomainCount; ++n)
            s.SaveDomain(n, QString());
    }
    // Undoes SetUp in reverse order: the configuration home is restored before the base fixture
    // tears down the folder.
    void TearDown() override
    {
        m_configHome.restore();
        ProgramFolderTest::TearDown();
    }

    // Flattens each shown message into one string joined with "|", such as "SMTP Settings|Please
    // enter a server name".
    QStringList shownTexts() const { return ::shownTexts(m_messages, u"|"); }
    ConfigHome m_configHome;
};

} // namespace

TEST_F(MailDialogsTest, SmtpSettingsLoadShowsTheStoredValues)
{
    // A stored "yes" differs from "Yes" only in case, which checks that the box needs an exact
    // match; clicking the box then enables the secure group.
    qxShared::Schedule().setSMTPAuthentication(QStringLiteral("yes"));
    auto* dialog = new frmSMTP;
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("SMTP Server Settings"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtServer")->text(), QStringLiteral("mail.example.com"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtPort")->text(), QStringLiteral("2525"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtDelay")->text(), QStringLiteral("3"));
    EXPECT_EQ(child<QLineEdit>(dialog, "txtPassword")->echoMode(), QLineEdit::Password);
    EXPECT_FALSE(child<QCheckBox>(dialog, "chkSecure")->isChecked()) << "only an exact Yes ticks the box";
    EXPECT_FALSE(child<QGroupBox>(dialog, "frSecure")->isEnabled());
    UserInput::clickButton(dialog, "chkSecure");
    EXPECT_TRUE(child<QGroupBox>(dialog, "frSecure")->isEnabled());
    delete dialog;
}

TEST_F(MailDialogsTest, SmtpSettingsChecksStoreNothing)
{
    struct Case
    {
        const char* name;
        const char* box;
        QString text;
        bool test;
        QString message;
    };
    // Each case empties or overwrites one box, then clicks Test or Save as the case says. The port
    // must be 1 to 65535 and the delay 0 to 32767, so 0, 65536, "25a", 40000 and -1 are all
    // refused.
    const Case cases[] = {
        {"no server", "txtServer", "", false, "SMTP Settings|Please enter a server name"},
        {"no sender", "txtFrom", "", false, "SMTP Settings|Please enter your email address"},
        {"no test address", "txtTestTo", "", true,
         "SMTP Settings|Please enter a destination address for the test message"},
        {"port zero", "txtPort", "0", false,
         "SMTP Settings|Please enter the port as a whole number from 1 to 65535"},
        {"port too large", "txtPort", "65536", false,
         "SMTP Settings|Please enter the port as a whole number from 1 to 65535"},
        {"port not a number", "txtPort", "25a", true,
         "SMTP Settings|Please enter the port as a whole number from 1 to 65535"},
        {"delay too large", "txtDelay", "40000", false,
         "SMTP Settings|Please enter the delay as a whole number of seconds from 0 to 32767"},
        {"negative delay", "txtDelay", "-1", false,
         "SMTP Settings|Please enter the delay as a whole number of seconds from 0 to 32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.shown.clear();
        // A QPointer, so that ASSERT_TRUE(dialog) can tell whether the dialog deleted itself.
        QPointer<frmSMTP> dialog = new frmSMTP;
        dialog->show();
        QApplication::setActiveWindow(dialog);
        // A changed server is typed first, so that storing anything would show up as sSMTPServer
        // no longer being mail.example.com.
        UserInput::typeInto(child(dialog, "txtServer"), QStringLiteral("changed.example.com"));
        UserInput::typeInto(child(dialog, c.box), c.text);
        UserInput::clickButton(*dialog, c.test ? "cmdTest" : "cmdSave");
        EXPECT_EQ(shownTexts(), QStringList{c.message});
        ASSERT_TRUE(dialog) << "the dialog stays open";
        // After a refusal, focus must be in the box that caused it.
        EXPECT_TRUE(child<QLineEdit>(dialog, c.box)->hasFocus());
        EXPECT_EQ(qxShared::Schedule().sSMTPServer(), QStringLiteral("mail.example.com"));
        // A missing Quilvex.XML shows that no schedule file was written.
        EXPECT_FALSE(QFile::exists(pathOf("Quilvex.XML")));
        delete dialog;
    }
}

// A port or delay typed as a fraction or with an exponent is refused, not rounded: the user
// learns that a whole number is needed, and nothing is stored.
TEST_F(MailDialogsTest, SmtpNumbersMustBeWholeNumbers)
{
    struct Case
    {
        const char* box;
        const char* typed;
        const char* message;
    };
    const Case cases[] = {
        {"txtPort", "25.4", "SMTP Settings|Please enter the port as a whole number from 1 to 65535"},
        {"txtPort", "2.5e1", "SMTP Settings|Please enter the port as a whole number from 1 to 65535"},
        {"txtDelay", "2.5",
         "SMTP Settings|Please enter the delay as a whole number of seconds from 0 to 32767"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.box) + " " + c.typed);
        m_messages.shown.clear();
        frmSMTP dialog;
        dialog.show();
        QLineEdit* box = child<QLineEdit>(&dialog, c.box);
        // Clicking, pressing Ctrl+A and typing with real key events replaces the box's whole text,
        // such as "2525" with "25.4".
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::mouseClick(child<QPushButton>(&dialog, "cmdSave"), Qt::LeftButton);
        EXPECT_EQ(shownTexts(), QStringList{QString::fromLatin1(c.message)});
        EXPECT_TRUE(dialog.isVisible());
        // The seeded port 2525 and delay 3 must be unchanged after each refusal.
        EXPECT_EQ(qxShared::Schedule().SMTPPort(), 2525);
        EXPECT_EQ(qxShared::Schedule().SMTPDelay(), 3);
        EXPECT_FALSE(QFile::exists(pathOf("Quilvex.XML")));
    }
}

TEST_F(MailDialogsTest, SmtpSettingsSaveStoresAndWritesTheScheduleFile)
{
    QPointer<frmSMTP> dialog = new frmSMTP;
    UserInput::typeInto(child(dialog, "txtServer"), QStringLiteral("smtp.example.org"));
    // A delay of "soon" is not a number and still does not block the Save, unlike the fractions
    // refused above.
    UserInput::typeInto(child(dialog, "txtDelay"), QStringLiteral("soon"));
    UserInput::typeInto(child(dialog, "txtPort"), QStringLiteral("587"));
    // The seeded "Yes" ticks chkSecure; unticking it is what makes the stored authentication "No".
    if (child<QCheckBox>(dialog, "chkSecure")->isChecked())
        UserInput::clickButton(dialog, "chkSecure");
    UserInput::clickButton(dialog, "cmdSave");
    // Flushing deferred deletes lets a dialog that closed with deleteLater actually be deleted
    // before the QPointer is checked.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(m_messages.shown.isEmpty());
    EXPECT_FALSE(dialog) << "Save closes the dialog";
    const clsSchedule& s = qxShared::Schedule();
    EXPECT_EQ(s.sSMTPServer(), QStringLiteral("smtp.example.org"));
    EXPECT_EQ(s.SMTPDelay(), 3) << "a delay that is no number keeps the stored one";
    EXPECT_EQ(s.SMTPPort(), 587);
    EXPECT_EQ(s.SMTPAuthentication(), QStringLiteral("No"));
    const QByteArray file = readFile("Quilvex.XML");
    EXPECT_TRUE(file.contains("smtp.example.org"));
    EXPECT_FALSE(file.contains(">pw<")) << "the password is not stored in the clear";
}

// Values no save would accept as typed (an empty server, port 0, an authentication other than
// "Yes") are kept, and block nothing, while the user changes another box.
TEST_F(MailDialogsTest, SmtpSettingsSaveChecksAndStoresOnlyWhatTheUserChanged)
{
    clsSchedule& s = qxShared::Schedule();
    // Empty server, port 0 and lowercase "yes" would each fail if typed, but only txtFrom is
    // changed here. The Save is therefore expected to succeed, store the new sender and keep the
    // other three as they were.
    s.setSSMTPServer(QString());
    s.setSMTPPort(0);
    s.setSMTPAuthentication(QStringLiteral("yes"));
    QPointer<frmSMTP> dialog = new frmSMTP;
    dialog->show();
    QLineEdit* from = child<QLineEdit>(dialog, "txtFrom");
    QTest::mouseClick(from, Qt::LeftButton);
    QTest::keyClick(from, Qt::Key_A, Qt::ControlModifier);
    QTest::keyClicks(from, QStringLiteral("reports@example.org"));
    QTest::mouseClick(child<QPushButton>(dialog, "cmdSave"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // On failure, the unexpected messages are printed to help diagnose it.
    EXPECT_TRUE(m_messages.shown.isEmpty()) << shownTexts().join(u'\n').toStdString();
    EXPECT_FALSE(dialog);
    EXPECT_EQ(s.sSMTPFrom(), QStringLiteral("reports@example.org"));
    EXPECT_EQ(s.sSMTPServer(), QString());
    EXPECT_EQ(s.SMTPPort(), 0);
    EXPECT_EQ(s.SMTPAuthentication(), QStringLiteral("yes"));
}

// Once a server is named, Save checks every box a send needs, typed or as stored: the first
// start's settings (nothing stored) with only a server typed, or stored values no send can use
// while the user changes another box, are refused and nothing is stored.
TEST_F(MailDialogsTest, SmtpSettingsSaveRefusesAServerItCannotSendThrough)
{
    struct Case
    {
        const char* name;
        // Alters the seeded settings before the dialog opens, producing the stored state under
        // test.
        std::function<void(clsSchedule&)> stored;
        const char* box; // typed into by keys
        const char* typed;
        const char* message;
        const char* focus;
    };
    // Case 1 clears everything and types only a server, so the sender is asked for next. Cases 2
    // and 3 change only txtMessage, yet a stored empty sender or a stored port of 0 is still
    // refused, with focus moved to that box.
    const Case cases[] = {
        {"first start: a server and nothing else",
         [](clsSchedule& s) {
             s.setSSMTPServer(QString());
             s.setSSMTPFrom(QString());
             s.setTestMessageTo(QString());
             s.setSSMTPMessage(QString());
         },
         "txtServer", "mail.example.org", "SMTP Settings|Please enter your email address", "txtFrom"},
        {"a stored server without a sender", [](clsSchedule& s) { s.setSSMTPFrom(QString()); }, "txtMessage",
         "Nightly", "SMTP Settings|Please enter your email address", "txtFrom"},
        {"a stored port no send can use", [](clsSchedule& s) { s.setSMTPPort(0); }, "txtMessage", "Nightly",
         "SMTP Settings|Please enter the port as a whole number from 1 to 65535", "txtPort"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Resets the schedule to the seeded values, because the previous case's lambda changed the
        // shared store.
        storeSettings();
        clsSchedule& s = qxShared::Schedule();
        c.stored(s);
        // Captured after c.stored, so that the checks below compare against the state this case
        // set up.
        const QString server = s.sSMTPServer();
        const QString message = s.sSMTPMessage();
        m_messages.shown.clear();
        QPointer<frmSMTP> dialog = new frmSMTP;
        dialog->show();
        QApplication::setActiveWindow(dialog);
        QLineEdit* box = child<QLineEdit>(dialog, c.box);
        QTest::mouseClick(box, Qt::LeftButton);
        QTest::keyClick(box, Qt::Key_A, Qt::ControlModifier);
        QTest::keyClicks(box, QString::fromLatin1(c.typed));
        QTest::mouseClick(child<QPushButton>(dialog, "cmdSave"), Qt::LeftButton);
        EXPECT_EQ(shownTexts(), QStringList{QString::fromLatin1(c.message)});
        ASSERT_TRUE(dialog) << "the dialog stays open";
        EXPECT_TRUE(child<QLineEdit>(dialog, c.focus)->hasFocus());
        EXPECT_EQ(s.sSMTPServer(), server) << "a refusal stores nothing";
        EXPECT_EQ(s.sSMTPMessage(), message);
        EXPECT_FALSE(QFile::exists(pathOf("Quilvex.XML")));
        delete dialog;
    }
}

TEST_F(MailDialogsTest, SmtpSettingsExitStoresNothing)
{
    QPointer<frmSMTP> dialog = new frmSMTP;
    dialog->show();
    UserInput::typeInto(child(dialog, "txtServer"), QStringLiteral("other"));
    // Exit discards the typed server "other" and deletes the dialog.
    QTest::mouseClick(child<QPushButton>(dialog, "cmdExit"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(qxShared::Schedule().sSMTPServer(), QStringLiteral("mail.example.com"));
}

TEST_F(MailDialogsTest, HelpMessageChecks)
{
    struct Case
    {
        const char* name;
        QString text;
        QString mailbox;
        QString message;
        bool closes;
    };
    // Empty text gives "No Message to send" and the dialog closes. An empty support mailbox gives
    // the explanatory message and the dialog stays open.
    const Case cases[] = {
        {"empty text", "", "help@example.com", "Send Help message|No Message to send", true},
        {"no support mailbox", "Please help", "",
         "Send Help message|No support mailbox address is set (setting SupportMailbox in section SMTP), so "
         "nothing can be sent.",
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.shown.clear();
        // The mailbox setting is written before the dialog is built, because the dialog decides
        // whether to show lblSupport as it opens.
        DTReg::SaveAppSetting(QStringLiteral("SMTP"), QStringLiteral("SupportMailbox"), c.mailbox);
        QPointer<frmSendMail> dialog = new frmSendMail;
        // lblSupport is expected to be visible exactly when no mailbox is set.
        EXPECT_EQ(child<QLabel>(dialog, "lblSupport")->isVisibleTo(dialog), c.mailbox.isEmpty());
        UserInput::typeInto(child(dialog, "txtSend"), c.text);
        UserInput::clickButton(dialog, "cmdSend");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_EQ(shownTexts(), QStringList{c.message});
        EXPECT_EQ(dialog.isNull(), c.closes);
        delete dialog;
    }
}

namespace {

// Sends a single KeyPress without a release, like Window::key in the grid tests.
void press(QWidget* target, int key, const QString& text = QString())
{
    QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier, text);
    QApplication::sendEvent(target, &event);
}

} // namespace

TEST_F(MailDialogsTest, DomainShortcutsShowTheStoredDomains)
{
    // Only domain 3 is stored, so column 1 should be empty on every other row.
    qxShared::Schedule().SaveDomain(3, QStringLiteral("corp.example.com"));
    auto* dialog = new frmDomain;
    QTableWidget* grid = child<QTableWidget>(dialog, "fgDomain");
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Domain Shortcuts"));
    EXPECT_EQ(grid->horizontalHeaderItem(0)->text(), QStringLiteral("Shortcut"));
    EXPECT_EQ(grid->horizontalHeaderItem(1)->text(), QStringLiteral("Domain"));
    // There are ten shortcut rows, "@0" to "@9" in column 0, with the stored domains in column 1.
    ASSERT_EQ(grid->rowCount(), 10);
    for (int n = 0; n < 10; ++n) {
        EXPECT_EQ(GridEditing::cellText(grid, n, 0), QStringLiteral("@%1").arg(n));
        EXPECT_EQ(GridEditing::cellText(grid, n, 1), n == 3 ? QStringLiteral("corp.example.com") : QString());
    }
    // The cell editor stays hidden until an edit opens.
    EXPECT_TRUE(child<QLineEdit>(dialog, "txtEdit")->isHidden());
    delete dialog;
}

TEST_F(MailDialogsTest, DomainShortcutsSaveTakesTheOpenEditAndOtherCells)
{
    // The sequence covers three edits. Row 1 is committed by a click, and row 2 is emptied from
    // "old.example.com". Row 5 is still open in the editor when Save is clicked, and Save is
    // expected to take its text as well.
    qxShared::Schedule().SaveDomain(2, QStringLiteral("old.example.com"));
    QPointer<frmDomain> dialog = new frmDomain;
    dialog->show();
    QApplication::setActiveWindow(dialog);
    QTableWidget* grid = tableOf(dialog);
    QLineEdit* editor = child<QLineEdit>(dialog, "txtEdit");
    grid->setFocus();

    UserInput::clickCell(grid, 1, 1);
    press(grid, Qt::Key_E, QStringLiteral("e"));
    UserInput::typeInto(editor, QStringLiteral("example.com"));
    UserInput::clickCell(grid, 4, 1); // clicking another cell stores the text in the edited one
    EXPECT_EQ(GridEditing::cellText(grid, 1, 1), QStringLiteral("example.com"));

    UserInput::doubleClickCell(grid, 2, 1);
    EXPECT_EQ(editor->text(), QStringLiteral("old.example.com"));
    UserInput::typeInto(editor, QString()); // an emptied domain is stored empty

    // This click also commits the emptied row 2 edit.
    UserInput::clickCell(grid, 5, 1);
    press(grid, Qt::Key_S, QStringLiteral("s"));
    UserInput::typeInto(editor, QStringLiteral("still.open.example.com"));
    UserInput::clickButton(dialog, "cmdSave");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);

    const clsSchedule& s = qxShared::Schedule();
    EXPECT_EQ(s.Domain(1), QStringLiteral("example.com"));
    EXPECT_EQ(s.Domain(2), QString());
    EXPECT_EQ(s.Domain(5), QStringLiteral("still.open.example.com"));
    // Save writes the schedule file containing the edit that was still open.
    EXPECT_TRUE(readFile("Quilvex.XML").contains("still.open.example.com"));
}

TEST_F(MailDialogsTest, DomainShortcutsExitKeepsTheStore)
{
    qxShared::Schedule().SaveDomain(0, QStringLiteral("keep.example.com"));
    QPointer<frmDomain> dialog = new frmDomain;
    dialog->show();
    QApplication::setActiveWindow(dialog);
    UserInput::clickCell(tableOf(dialog), 0, 1);
    QTest::keyClick(tableOf(dialog), Qt::Key_X); // opens the cell's editor with the key
    UserInput::clickCell(tableOf(dialog), 1, 1); // and another cell stores it
    // The grid shows the edit, but Exit must keep the stored "keep.example.com" and write no file.
    ASSERT_EQ(GridEditing::cellText(tableOf(dialog), 0, 1), QStringLiteral("x"));
    QTest::mouseClick(child<QPushButton>(dialog, "cmdExit"), Qt::LeftButton);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(qxShared::Schedule().Domain(0), QStringLiteral("keep.example.com"));
    EXPECT_FALSE(QFile::exists(pathOf("Quilvex.XML")));
}

// Tab leaves the grid, also from an open cell editor (whose text goes into its cell), for Save
// and Exit; Esc closes the dialog while the grid has the focus, storing nothing.
TEST_F(MailDialogsTest, DomainShortcutsTabLeavesTheGridAndEscClosesIt)
{
    QPointer<frmDomain> dialog = new frmDomain;
    dialog->show();
    // The dialog is made the active window first, since typeText and pressKey below are given no
    // target widget.
    dialog->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(dialog));
    QTableWidget* grid = tableOf(dialog);
    UserInput::clickCell(grid, 1, 1);
    // Typing into the clicked cell opens its editor. Tab then commits "corp.example.com", hides
    // the editor and moves focus to cmdSave.
    UserInput::typeText(QStringLiteral("corp.example.com"));
    UserInput::pressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(dialog, "cmdSave"));
    EXPECT_EQ(GridEditing::cellText(grid, 1, 1), QStringLiteral("corp.example.com"));
    EXPECT_TRUE(child<QLineEdit>(dialog, "txtEdit")->isHidden());

    UserInput::clickCell(grid, 2, 1);
    // Tab with no open edit also goes to cmdSave and leaves the current row at 2.
    UserInput::pressKey(Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), child<QPushButton>(dialog, "cmdSave")) << "Tab moves no cell";
    EXPECT_EQ(grid->currentRow(), 2);

    // Clicking the grid gives it the focus back, so Escape reaches the dialog from the grid.
    UserInput::clickCell(grid, 2, 1);
    ASSERT_EQ(QApplication::focusWidget(), grid);
    UserInput::pressKey(Qt::Key_Escape);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // Either a deleted or a hidden dialog counts as closed. Domain 1 must stay empty, because the
    // committed grid edit was never saved.
    EXPECT_TRUE(!dialog || !dialog->isVisible());
    EXPECT_EQ(qxShared::Schedule().Domain(1), QString());
    EXPECT_FALSE(QFile::exists(pathOf("Quilvex.XML")));
    // data() is null if the dialog was deleted, and still points to the dialog if Escape only hid
    // it.
    delete dialog.data();
}

// A test message from a refused sender says which rule refused it.
TEST_F(MailDialogsTest, SmtpTestMessageSaysWhyTheSenderIsRefused)
{
    auto* dialog = new frmSMTP;
    dialog->show();
    // The sender's domain "localhost" has no dot, and the message must name that rule and quote
    // the address.
    UserInput::typeInto(child(dialog, "txtServer"), QStringLiteral("127.0.0.1"));
    UserInput::typeInto(child(dialog, "txtFrom"), QStringLiteral("qx@localhost"));
    UserInput::clickButton(dialog, "cmdTest");
    // Messages are joined with line breaks, and a contains() check then looks for the rule's
    // wording in any of them.
    const QString said = shownTexts().join(u'\n');
    EXPECT_TRUE(said.contains(QStringLiteral(
        "Missing or Invalid Sender E-mail Address: \"qx@localhost\": the domain \"localhost\" has no dot")))
        << said.toStdString();
    delete dialog;
}
