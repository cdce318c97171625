#pragma once

#include "ConverterRoutes.h"
#include "ForwardingService.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>

class QThread;

namespace desk {

class TssnRWLogFile;
class UdpReceiver;

// What the receive buffer is asked to hold: a burst of swipes from every door
// host at once is taken in while the window is busy. The system may grant
// less (desktops often cap it near 208 KiB); the receiving thread, not the
// buffer, is what keeps up.
inline constexpr int kRequestedReceiveBuffer = 4 * 1024 * 1024;
// Datagrams are queued whole while the queue holds less than this; past it,
// of a datagram longer than any frame (255 bytes) only its head is kept, so
// that a flood of large datagrams cannot fill memory while reports still get
// through.
inline constexpr qsizetype kQueueByteBudget = 64 * 1024 * 1024;
inline constexpr int kKeptDatagramBytes = 256;

struct UdpForwarderConfig {
    // The station listens here (0: any free port, see boundPort()).
    quint16 localPort = 0;
    // Every converter listens here.
    quint16 remotePort = 0;
    // Destination when no door host names a converter; null or 0.0.0.0 is
    // no address.
    QHostAddress converterIp;
    QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4);
    // Bytes asked of the socket's receive buffer; 0 keeps the system's.
    int receiveBufferBytes = kRequestedReceiveBuffer;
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
// sends each frame from that socket to remotePort of its destinations. A
// thread of its own reads the socket as fast as datagrams come and queues
// them; the thread that started the service is handed the queue, in arrival
// order, from its event loop. Neither the database nor the window can then
// hold the socket up until its buffer overflows.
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
    // The start writes the receive buffer granted here; may be null.
    void setDebugLog(const TssnRWLogFile* log) { m_debugLog = log; }

    bool StartService(Delivery deliver) override;
    bool BroadcastData(QByteArrayView frame) override;
    void StopService() override;
    // A new local port is bound on a receiver of its own before the old one
    // is let go, so a port that cannot be bound leaves the service as it
    // was (Failed, the reason in `error`). Datagrams already received are
    // still delivered. A service that is not running keeps the ports for its
    // next start (RestartNeeded).
    PortChange ChangePorts(quint16 localPort, quint16 remotePort, QString* error) override;

    bool isRunning() const;
    // The port actually bound (the chosen one when localPort is 0).
    quint16 boundPort() const;
    // Why the last start or send failed.
    QString errorText() const { return m_error; }
    // The destinations of the last BroadcastData.
    const QList<QHostAddress>& lastDestinations() const { return m_lastDestinations; }
    // The receive buffer the system granted at the last start (bytes as the
    // system reports them); 0 when not running.
    int grantedReceiveBuffer() const { return m_granted; }
    // Datagrams read by the receiving thread and not yet handed over.
    int queuedDatagrams() const;

private:
    friend class UdpReceiver;
    // Called by the receiving thread for every datagram it reads.
    void enqueue(QByteArray datagram);
    // On the starting thread: hands every queued datagram to the delivery.
    void deliverQueued();

    UdpForwarderConfig m_config;
    ConverterRoutes* m_routes;
    const TssnRWLogFile* m_debugLog = nullptr;
    QThread* m_thread = nullptr;
    UdpReceiver* m_receiver = nullptr;
    quint16 m_boundPort = 0;
    int m_granted = 0;
    mutable QMutex m_queueLock;
    QList<QByteArray> m_queue;
    qsizetype m_queuedBytes = 0;
    std::atomic<bool> m_deliveryPosted { false };
    Delivery m_deliver;
    QString m_error;
    QList<QHostAddress> m_lastDestinations;
};

} // namespace desk
