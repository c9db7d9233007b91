#pragma once

#include "core/QxDate.h"

// Every "now" and "today" of the program is read here, so tests can fix time.
class Clock
{
public:
    virtual ~Clock() = default;
    virtual QxDate now() const; // local wall-clock time, whole seconds

    static Clock& instance();
    // Test hook: replaces the process-wide clock (nullptr restores the system clock). Not owned.
    static void setInstance(Clock* clock);
};

// Test hook: a clock that stands still until moved, for tests and benchmarks to install with
// Clock::setInstance.
class FixedClock : public Clock
{
public:
    explicit FixedClock(const QxDate& now) : m_now(now) {}
    QxDate now() const override { return m_now; }
    // Test hook: sets the clock.
    void set(const QxDate& now) { m_now = now; }
    // Test hook: moves the clock on.
    void advanceSeconds(qint64 seconds) { m_now = m_now.addSeconds(seconds); }

private:
    QxDate m_now;
};

inline QxDate qxNow()
{
    return Clock::instance().now();
}
inline QxDate qxToday()
{
    return Clock::instance().now().dateOnly();
}
