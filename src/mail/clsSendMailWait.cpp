#include "mail/clsSendMail.h"

#include "mail/clsSendMailImpl.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>

// The client's waits: each pumps events until a flag is set, the time is up, or the session ends
// or fails, so the program goes on while a mail is on the wire.

using namespace SendMailDetail;

namespace {
const QString kMsgConnectionClosed =
    QStringLiteral("Connection closed: The SMTP Host closed the connection before it answered the request");

constexpr int kPollSleepMs = 10;
constexpr qint64 kPacingThreshold = 4096;
} // namespace

namespace SendMailDetail {
void pump()
{
    QCoreApplication::processEvents();
}
} // namespace SendMailDetail

bool clsSendMail::Impl::paceSending()
{
    while (bytesRemaining > kPacingThreshold) {
        qint64 seen = bytesRemaining;
        QElapsedTimer timer;
        timer.start();
        while (bytesRemaining == seen && seen >= kPacingThreshold) {
            if (timer.elapsed() >= qint64(messageTimeout) * 1000) {
                raiseTimeout();
                return false;
            }
            if (abort)
                return false;
            pump();
            if (bytesRemaining == seen)
                QThread::msleep(kPollSleepMs);
        }
    }
    return !abort;
}

bool clsSendMail::Impl::wait(const bool& flag, int seconds, bool raiseOnTimeout)
{
    if (seconds < 1)
        return false;
    QElapsedTimer timer;
    timer.start();
    const qint64 limitMs = qint64(seconds) * 1000;
    // A server that drops an open session (before its greeting, during DATA, or instead of a
    // reply) will not answer: the wait ends at once and says so, rather than running into the
    // timeout. A session counts as open once its connection was made, even when the drop came
    // before this wait began.
    const bool watchClose = (socket.isConnected() || opened) && !inPop3 && !closing;
    while (!flag) {
        if (timer.elapsed() >= limitMs) {
            if (raiseOnTimeout)
                raiseTimeout();
            return false;
        }
        if (abort)
            return false;
        pump();
        if (!flag && watchClose && !closing && owns() && !socket.isConnected()) {
            pump(); // a reply that came just before the close is still delivered
            if (flag)
                break;
            addError(kMsgConnectionClosed);
            raiseErrors();
            return false;
        }
        if (!flag)
            QThread::msleep(kPollSleepMs);
    }
    return true;
}
