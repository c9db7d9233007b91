#include "ScheduledJobs.h"
#include "TestSupport.h"

#include "core/QxError.h"
#include "engine/JobDispatch.h"
#include "store/SharedStores.h"
#include "store/clsSchedule.h"
#include "ui/ManagerApplication.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QPushButton>
#include <QTimer>

#include <stdexcept>

namespace {

class CommandGuardTest : public ProgramFolderTest
{
protected:
    // A press of the button, an event through the application object as a click is.
    static void press(QPushButton& button)
    {
        QKeyEvent press(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QKeyEvent release(QEvent::KeyRelease, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
        QCoreApplication::sendEvent(&button, &press);
        QCoreApplication::sendEvent(&button, &release);
    }
};

// A clock that fails once when armed, with something that is no standard exception.
class FailingClock : public FixedClock
{
public:
    using FixedClock::FixedClock;
    QxDate now() const override
    {
        if (armed) {
            armed = false;
            throw 42;
        }
        return FixedClock::now();
    }
    mutable bool armed = false;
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
        press(button);

        ASSERT_EQ(m_messages.shown.size(), 1);
        EXPECT_TRUE(m_messages.shown[0].text.contains(QLatin1String(c.reason)))
            << m_messages.shown[0].text.toStdString();
        EXPECT_TRUE(readFile(QStringLiteral("QuilvexLog.XML")).contains(QByteArray(c.reason)));

        const int before = ticks;
        waitUntil([&] { return ticks >= before + 2; }, 5000);
        EXPECT_GE(ticks, before + 2) << "the timer still fires";
    }
}

// A Run Now whose run fails past the run's own handler leaves no job in progress: the guard
// shows the failure, and the next run of the job is not refused as one still running.
TEST_F(CommandGuardTest, ARunThatThrowsLeavesNoJobInProgress)
{
    clsSchedule& schedule = qxShared::Schedule();
    emptySchedule(schedule);
    schedule.AddNew();
    const QString id = schedule.ReportID();
    schedule.setName(QStringLiteral("Nightly"));
    schedule.setFile(QStringLiteral("Programs/none.sh"));
    FailingClock clock(m_clock.now());
    Clock::setInstance(&clock);
    QPushButton runNow(QStringLiteral("Run Now"));
    QObject::connect(&runNow, &QPushButton::clicked, [&id] { basQuilvex7::RunScheduleItem(id); });

    clock.armed = true;
    press(runNow);
    EXPECT_FALSE(clock.armed) << "the run read the clock";
    ASSERT_EQ(m_messages.shown.size(), 1);
    EXPECT_TRUE(m_messages.shown[0].text.contains(QLatin1String("unknown error")));
    EXPECT_TRUE(schedule.CurrentlyProcessing().isEmpty());
    EXPECT_TRUE(schedule.CurrentlyProcessingName().isEmpty());
    EXPECT_FALSE(basQuilvex7::JobRunActive());

    press(runNow);
    EXPECT_TRUE(readFile(QStringLiteral("QuilvexLog.XML")).contains("Cannot find file Programs/none.sh"));
    EXPECT_TRUE(schedule.CurrentlyProcessing().isEmpty());
    Clock::setInstance(&m_clock);
    emptySchedule(schedule);
}

} // namespace
