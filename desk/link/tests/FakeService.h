#pragma once

#include "link/ForwardingService.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QList>
#include <QThread>

#include <functional>

namespace desk::testing_support {

// A forwarding service in memory: records the frames sent and, when told to,
// delivers an answer at once from inside BroadcastData (as a service may).
class FakeService final : public ForwardingService {
public:
    bool StartService(Delivery deliver) override
    {
        m_deliver = std::move(deliver);
        return true;
    }
    bool BroadcastData(QByteArrayView frame) override
    {
        sent.append(frame.toByteArray());
        if (answer && m_deliver) {
            const QByteArray reply = answer(frame.toByteArray());
            if (!reply.isEmpty())
                m_deliver(reply);
        }
        return succeed;
    }
    void StopService() override { m_deliver = nullptr; }
    void deliver(const QByteArray& datagram)
    {
        if (m_deliver)
            m_deliver(datagram);
    }

    QList<QByteArray> sent;
    bool succeed = true;
    std::function<QByteArray(const QByteArray& frame)> answer;

private:
    Delivery m_deliver;
};

// Runs the event loop until `done` holds or `ms` pass; returns `done()`.
inline bool waitUntil(const std::function<bool()>& done, int ms = 3000)
{
    QDeadlineTimer deadline(ms);
    while (!done() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        QThread::msleep(1);
    }
    return done();
}

} // namespace desk::testing_support
