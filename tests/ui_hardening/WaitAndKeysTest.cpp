#include "ScriptedSmtpPeer.h"
#include "TestSupport.h"
#include "Controls.h"
#include "UserInput.h"

#include "store/DTReg.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/GridEditing.h"
#include "ui/main/frmSMTP.h"
#include "ui/main/frmSendMail.h"

#include <QApplication>
#include <QFile>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>
#include <QVBoxLayout>

#include <functional>

namespace {

// An SMTP peer in this process that answers slowly: the reply to the end of the message comes
// only after a pause, long enough for the test to close the window that is waiting for it.
class SlowSmtpPeer : public ScriptedSmtpPeer
{
public:
    std::function<void()> onMessageEnd; // called when the client has sent the whole message

    SlowSmtpPeer() : ScriptedSmtpPeer("220 slow\r\n")
    {
        script = [this](ScriptedSmtpPeer&, const QByteArray& line) -> QByteArray {
            const QByteArray command = line.trimmed();
            if (command == "DATA")
                return "354 go ahead\r\n";
            if (command == "QUIT")
                return "221 bye\r\n";
            if (line != ".\r\n")
                return "250 OK\r\n";
            if (onMessageEnd)
                onMessageEnd();
            QTimer::singleShot(kReplyPauseMs, this, [this] { write("250 queued\r\n"); });
            return {};
        };
    }

private:
    static constexpr int kReplyPauseMs = 700;
};

class WaitingWindowTest : public ProgramFolderTest
{
protected:
    void SetUp() override
    {
        ProgramFolderTest::SetUp();
        m_configHome.set(folder());
        clsSchedule& s = qxShared::Schedule();
        s.setSSMTPServer(QStringLiteral("127.0.0.1"));
        s.setSMTPPort(m_peer.port());
        s.setSSMTPFrom(QStringLiteral("scheduler@example.com"));
        s.setTestMessageTo(QStringLiteral("stored@example.com"));
        s.setSMTPDelay(0);
        s.setSMTPAuthentication(QStringLiteral("No"));
        DTReg::SaveAppSetting(QStringLiteral("SMTP"), QStringLiteral("SupportMailbox"),
                              QStringLiteral("support@example.com"));
    }
    void TearDown() override
    {
        m_configHome.restore();
        qxShared::Schedule().setSSMTPServer(QString());
        ProgramFolderTest::TearDown();
    }
    QStringList shownTexts() const { return ::shownTexts(m_messages); }

    SlowSmtpPeer m_peer;
    ConfigHome m_configHome;
};

// Exit (or the close box) pressed while the help message is on the wire: the dialog goes, the
// send ends, and its outcome is still logged and shown.
TEST_F(WaitingWindowTest, TheHelpDialogClosedWhileItsMessageIsSent)
{
    struct Case
    {
        const char* name;
        std::function<void(frmSendMail*)> closeIt;
    };
    const Case cases[] = {
        {"Exit", [](frmSendMail* d) { UserInput::clickButton(d, "cmdExit"); }},
        {"close box", [](frmSendMail* d) { d->close(); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.shown.clear();
        QFile::remove(pathOf("SMTP.Log"));
        QPointer<frmSendMail> dialog = new frmSendMail;
        dialog->setAttribute(Qt::WA_DeleteOnClose);
        dialog->show();
        UserInput::typeInto(child(dialog, "txtSend"), QStringLiteral("Help me"));
        m_peer.onMessageEnd = [&dialog, &c] {
            if (dialog)
                c.closeIt(dialog);
            // The deletion a close asks for happens inside the wait.
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        };
        UserInput::clickButton(dialog, "cmdSend");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_FALSE(dialog);
        EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Message Sent")});
        EXPECT_TRUE(readFile("SMTP.Log").contains("Message sent to support@example.com"));
    }
}

// The SMTP settings dialog closed while its test message waits for the server.
TEST_F(WaitingWindowTest, TheSettingsDialogClosedWhileItsTestMessageIsSent)
{
    QPointer<frmSMTP> dialog = new frmSMTP;
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->show();
    UserInput::typeInto(child(dialog, "txtServer"), QStringLiteral("127.0.0.1"));
    UserInput::typeInto(child(dialog, "txtPort"), QString::number(m_peer.port()));
    m_peer.onMessageEnd = [&dialog] {
        if (dialog)
            UserInput::clickButton(dialog, "cmdExit");
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    };
    UserInput::clickButton(dialog, "cmdTest");
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_FALSE(dialog);
    EXPECT_EQ(shownTexts(), QStringList{QStringLiteral("Message Sent")});
}

// Control codes 0 to 32 are key presses of their own: each opens the editor with the cell's text.
TEST(GridKeysTest, ControlCodesOpenTheEditorWithTheCellsText)
{
    struct Case
    {
        const char* name;
        int key;
        Qt::KeyboardModifiers modifiers;
        QString text;
    };
    const Case cases[] = {
        {"Ctrl+A", Qt::Key_A, Qt::ControlModifier, QStringLiteral("\x01")},
        {"Ctrl+Z", Qt::Key_Z, Qt::ControlModifier, QStringLiteral("\x1a")},
        {"Esc", Qt::Key_Escape, Qt::NoModifier, QStringLiteral("\x1b")},
        {"code 0", Qt::Key_At, Qt::ControlModifier, QString(QChar(0))},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QWidget window;
        auto* layout = new QVBoxLayout(&window);
        auto* grid = new QTableWidget(2, 2, &window);
        auto* editor = new QLineEdit(&window);
        layout->addWidget(grid);
        grid->setItem(0, 0, new QTableWidgetItem(QStringLiteral("cell")));
        GridEditing editing(grid, editor, GridEditing::Options{}, &window);
        window.show();
        grid->setFocus();
        UserInput::clickCell(grid, 0, 0);
        QKeyEvent press(QEvent::KeyPress, c.key, c.modifiers, c.text);
        QApplication::sendEvent(grid, &press);
        ASSERT_TRUE(editing.isEditing());
        EXPECT_EQ(editor->text(), QStringLiteral("cell"));
    }
}

} // namespace
