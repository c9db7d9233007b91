/*
 * Serializes sends through a hold count and a first-in, first-out queue shared by every caller. A
 * send runs at once only when nothing is held or queued. When the last Hold ends, it posts
 * runNextWaiting to the event loop, which runs one queued send per turn.
 */
#include "mail/MailGate.h"

#include <QCoreApplication>
#include <QTimer>

#include <deque>

namespace {

int g_holds = 0;
std::deque<std::function<void()>> g_waiting;

void runNextWaiting()
{
    if (g_holds > 0 || g_waiting.empty())
        return;
    std::function<void()> send = std::move(g_waiting.front());
    g_waiting.pop_front();
    send();
    // A send that ran may have been followed by others meanwhile; the rest wait their turn.
    if (!g_waiting.empty() && g_holds == 0)
        QTimer::singleShot(0, QCoreApplication::instance(), runNextWaiting);
}

} // namespace

bool MailGate::busy()
{
    return g_holds > 0;
}

bool MailGate::runWhenFree(std::function<void()> send)
{
    // Checking the queue as well keeps the order: a new send never overtakes one already waiting.
    if (!busy() && g_waiting.empty()) {
        send();
        return true;
    }
    g_waiting.push_back(std::move(send));
    return false;
}

MailGate::Hold::Hold()
{
    ++g_holds;
}

MailGate::Hold::~Hold()
{
    if (--g_holds == 0 && !g_waiting.empty() && QCoreApplication::instance())
        QTimer::singleShot(0, QCoreApplication::instance(), runNextWaiting);
}
