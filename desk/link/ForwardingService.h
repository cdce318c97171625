#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QString>

#include <functional>

namespace desk {

// What a change of the service's ports came to.
enum class PortChange {
    Applied, // the service listens and sends on the new ports now
    RestartNeeded, // kept for the next start; the old ports stay in use until then
    Failed, // the new local port could not be bound; the old ports stay in use
};

// The forwarding service carries the station's frames to the IP converters
// and delivers the datagrams that come back. Delivery happens on the thread
// that started the service (the main thread), one call per datagram.
class ForwardingService {
public:
    using Delivery = std::function<void(const QByteArray& datagram)>;

    virtual ~ForwardingService() = default;

    // Starts listening; from then on every datagram received is handed to
    // `deliver`. False when the service could not start.
    virtual bool StartService(Delivery deliver) = 0;
    // Sends one outer frame; false when it reached no destination (the send
    // operation then warns the operator).
    virtual bool BroadcastData(QByteArrayView frame) = 0;
    // Stops listening; nothing is delivered afterwards.
    virtual void StopService() = 0;

    // Moves the service to new ports while it runs. A service that cannot
    // says RestartNeeded: the new ports apply at its next start.
    virtual PortChange ChangePorts(quint16 localPort, quint16 remotePort, QString* error)
    {
        Q_UNUSED(localPort)
        Q_UNUSED(remotePort)
        Q_UNUSED(error)
        return PortChange::RestartNeeded;
    }
};

// The station without a forwarding service: every send fails.
class NoForwarder final : public ForwardingService {
public:
    bool StartService(Delivery) override { return false; }
    bool BroadcastData(QByteArrayView) override { return false; }
    void StopService() override { }
};

} // namespace desk
