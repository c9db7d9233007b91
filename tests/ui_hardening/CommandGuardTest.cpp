#include "TestSupport.h"

#include "core/QxError.h"
#include "ui/ManagerApplication.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace {

class CommandGuardTest : public ProgramFolderTest
{
};

// An exception that a window command lets out reaches the application object: it is shown and
// recorded, and the event loop with the scheduler's timer goes on.
TEST_F(CommandGuardTest, AnExceptionFromAWindowCommandIsShownRecordedAndTheProgramGoesOn)
{
    ASSERT_NE(dynamic_cast<ManagerApplication*>(QCoreApplication::instance()), nullptr)
        << "the tests run in the program's own application object";
    struct Case
    {
        const char* name;
        std::function<void()> command;
        const char* reason;
    };
    const Case cases[] = {
        {"store limit", [] { throw QxError::outOfRange(); }, "Subscript out of range"},
        {"standard exception", [] { throw std::runtime_error("broken"); }, "broken"},
        {"anything else", [] { throw 42; }, "unknown error"},
    };
    int ticks = 0;
    QTimer heartbeat; // stands for the main window's timer
    QObject::connect(&heartbeat, &QTimer::timeout, [&ticks] { ++ticks; });
    heartbeat.start(5);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_messages.shown.clear();
        QPushButton button(QStringLiteral("Save"));
        QObject::connect(&button, &QPushButton::clicked, c.command);
        // A key press on the button is an event through the application object, as a click is.
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(&button, &press);
        QCoreApplication::sendEvent(&button, &release);

        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_TRUE(m_messages.shown[0].text.contains(QLatin1String(c.reason))) << m_messages.shown[0].text.toStdString();
        EXPECT_TRUE(readFile(QStringLiteral("QuilvexLog.XML")).contains(QByteArray(c.reason)));

        const int before = ticks;
        QElapsedTimer waited;
        waited.start();
        while (ticks < before + 2 && waited.elapsed() < 5000)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        EXPECT_GE(ticks, before + 2) << "the timer still fires";
    }
}

} // namespace
