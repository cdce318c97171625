/*
 * Polls a condition while still delivering Qt events, so timers and windows go on working during
 * the wait.
 */
#include "EventLoop.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QThread>

namespace desk::testkit {

bool waitUntil(const std::function<bool()>& done, int ms)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    // Asked once more, so success in the last round still counts.
    return done();
}

} // namespace desk::testkit
