/*
 * Serves time through a swappable process-wide pointer that falls back to the system clock when
 * cleared.
 */
#include "core/Clock.h"

#include <QDateTime>

namespace {
Clock g_systemClock;
Clock* g_clock = &g_systemClock;
} // namespace

QxDate Clock::now() const
{
    return QxDate::fromQDateTime(QDateTime::currentDateTime());
}

Clock& Clock::instance()
{
    return *g_clock;
}

void Clock::setInstance(Clock* clock)
{
    g_clock = clock ? clock : &g_systemClock;
}
