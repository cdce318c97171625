#pragma once

#include "link/ForwardingService.h"

#include <QByteArray>
#include <QList>
#include <QStringList>

#include <functional>

namespace desk::testkit {

// One list of what a test's collaborators did, in order: the station's own
// steps, the calls into the forwarding service and whatever else a test adds.
struct CallLog {
    QStringList calls;
    QList<QByteArray> frames;
};

// A forwarding service in memory: records the frames sent, can fail sends,
// delivers datagrams the test hands it and, when told to, answers at once
// from inside BroadcastData (as a service may). Given a call log, it also
// writes its start, stop and send calls there.
class FakeService final : public ForwardingService {
public:
    FakeService() = default;
    explicit FakeService(CallLog& log)
        : m_log(&log)
    {
    }
    bool StartService(Delivery deliver) override;
    bool BroadcastData(QByteArrayView frame) override;
    void StopService() override;
    void deliver(const QByteArray& datagram) const;

    QList<QByteArray> sent;
    // False: the network takes no frame (a cable pulled, the service gone).
    bool succeed = true;
    std::function<QByteArray(const QByteArray& frame)> answer;

private:
    CallLog* m_log = nullptr;
    Delivery m_deliver;
};

} // namespace desk::testkit
