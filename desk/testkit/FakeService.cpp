/*
 * Stands in for the network: sends are recorded, and replies reach the station through the
 * callback given to StartService.
 */
#include "FakeService.h"

namespace desk::testkit {

bool FakeService::StartService(Delivery deliver)
{
    if (m_log)
        m_log->calls << QStringLiteral("StartService");
    m_deliver = std::move(deliver);
    return true;
}

bool FakeService::BroadcastData(QByteArrayView frame)
{
    const QByteArray bytes = frame.toByteArray();
    if (m_log) {
        m_log->calls << QStringLiteral("BroadcastData");
        m_log->frames << bytes;
    }
    sent.append(bytes);
    // The reply is delivered before BroadcastData returns, and even when succeed is false.
    if (answer && m_deliver) {
        const QByteArray reply = answer(bytes);
        if (!reply.isEmpty())
            m_deliver(reply);
    }
    return succeed;
}

void FakeService::StopService()
{
    if (m_log)
        m_log->calls << QStringLiteral("StopService");
    // From here on datagrams are dropped silently until the next StartService.
    m_deliver = nullptr;
}

void FakeService::deliver(const QByteArray& datagram) const
{
    if (m_deliver)
        m_deliver(datagram);
}

} // namespace desk::testkit
