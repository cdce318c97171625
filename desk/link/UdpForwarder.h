#pragma once

#include "ConverterRoutes.h"
#include "ForwardingService.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

class QUdpSocket;

namespace desk {

struct UdpForwarderConfig {
    // The station listens here (0: any free port, see boundPort()).
    quint16 localPort = 0;
    // Every converter listens here.
    quint16 remotePort = 0;
    // Destination when no door host names a converter; null or 0.0.0.0 is
    // no address.
    QHostAddress converterIp;
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
};

// An IPv4 address from four octets as the settings record keeps them (one
// 32-bit integer each); null when an octet is above 255.
QHostAddress AddressFromOctets(quint32 a, quint32 b, quint32 c, quint32 d);

// The destinations of one outer frame:
// - bytes 3 and 4 name a door host whose converter is known: that converter;
// - 0xFF 0xFF (every door host), an unknown host, or a frame too short to
//   name one: every distinct converter address of the routes, in order;
// - no converter at all: `fallback`.
// Null and 0.0.0.0 addresses are never destinations. `routes` may be null.
QList<QHostAddress> ResolveDestinations(QByteArrayView frame, ConverterRoutes* routes, const QHostAddress& fallback);

// The forwarding service over UDP: listens on localPort of bindAddress and
// sends each frame from that socket to remotePort of its destinations.
class UdpForwarder final : public QObject, public ForwardingService {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(UdpForwarder)

public:
    UdpForwarder(UdpForwarderConfig config, ConverterRoutes* routes, QObject* parent = nullptr);
    ~UdpForwarder() override;

    // Takes effect at the next StartService.
    void setConfig(const UdpForwarderConfig& config) { m_config = config; }
    const UdpForwarderConfig& config() const { return m_config; }
    void setRoutes(ConverterRoutes* routes) { m_routes = routes; }

    bool StartService(Delivery deliver) override;
    bool BroadcastData(QByteArrayView frame) override;
    void StopService() override;

    bool isRunning() const;
    // The port actually bound (the chosen one when localPort is 0).
    quint16 boundPort() const;
    // Why the last start or send failed.
    QString errorText() const { return m_error; }
    // The destinations of the last BroadcastData.
    const QList<QHostAddress>& lastDestinations() const { return m_lastDestinations; }

private:
    void readPending();

    UdpForwarderConfig m_config;
    ConverterRoutes* m_routes;
    QUdpSocket* m_socket = nullptr;
    Delivery m_deliver;
    QString m_error;
    QList<QHostAddress> m_lastDestinations;
};

} // namespace desk
