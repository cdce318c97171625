#include "UdpForwarder.h"

#include <QNetworkDatagram>
#include <QUdpSocket>

namespace desk {

namespace {

bool usable(const QHostAddress& address)
{
    if (address.isNull() || address == QHostAddress(QHostAddress::Any)
        || address == QHostAddress(QHostAddress::AnyIPv6))
        return false;
    bool isV4 = false;
    const quint32 v4 = address.toIPv4Address(&isV4);
    return !(isV4 && v4 == 0);
}

void appendDistinct(QList<QHostAddress>& list, const QHostAddress& address)
{
    if (usable(address) && !list.contains(address))
        list.append(address);
}

} // namespace

QHostAddress AddressFromOctets(quint32 a, quint32 b, quint32 c, quint32 d)
{
    if (a > 255 || b > 255 || c > 255 || d > 255)
        return {};
    return QHostAddress(a << 24 | b << 16 | c << 8 | d);
}

QList<QHostAddress> ResolveDestinations(QByteArrayView frame, ConverterRoutes* routes, const QHostAddress& fallback)
{
    QList<QHostAddress> destinations;
    if (routes && frame.size() > 4) {
        const auto building = static_cast<quint8>(frame[3]);
        const auto unit = static_cast<quint8>(frame[4]);
        if (!(building == 0xFF && unit == 0xFF)) {
            const std::optional<QHostAddress> converter = routes->converterFor(building, unit);
            if (converter && usable(*converter))
                return { *converter };
        }
    }
    if (routes) {
        for (const QHostAddress& address : routes->allConverters())
            appendDistinct(destinations, address);
    }
    if (destinations.isEmpty())
        appendDistinct(destinations, fallback);
    return destinations;
}

UdpForwarder::UdpForwarder(UdpForwarderConfig config, ConverterRoutes* routes, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_routes(routes)
{
}

UdpForwarder::~UdpForwarder() = default;

bool UdpForwarder::StartService(Delivery deliver)
{
    StopService();
    m_deliver = std::move(deliver);
    m_socket = new QUdpSocket(this);
    if (!m_socket->bind(m_config.bindAddress, m_config.localPort)) {
        m_error = m_socket->errorString();
        delete m_socket;
        m_socket = nullptr;
        return false;
    }
    connect(m_socket, &QUdpSocket::readyRead, this, &UdpForwarder::readPending);
    m_error.clear();
    return true;
}

bool UdpForwarder::BroadcastData(QByteArrayView frame)
{
    m_lastDestinations.clear();
    if (!m_socket) {
        m_error = QStringLiteral("service not started");
        return false;
    }
    m_lastDestinations = ResolveDestinations(frame, m_routes, m_config.converterIp);
    if (m_lastDestinations.isEmpty()) {
        m_error = QStringLiteral("no converter address");
        return false;
    }
    const QByteArray bytes = frame.toByteArray();
    bool reached = false;
    for (const QHostAddress& address : std::as_const(m_lastDestinations)) {
        // A refusal left over from an earlier datagram to a closed port may be
        // reported by this write; one more try sends it.
        bool sent = m_socket->writeDatagram(bytes, address, m_config.remotePort) == bytes.size();
        if (!sent)
            sent = m_socket->writeDatagram(bytes, address, m_config.remotePort) == bytes.size();
        if (!sent)
            m_error = m_socket->errorString();
        reached = reached || sent;
    }
    return reached;
}

void UdpForwarder::StopService()
{
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->close();
        m_socket->deleteLater();
        m_socket = nullptr;
    }
    m_deliver = nullptr;
}

bool UdpForwarder::isRunning() const
{
    return m_socket != nullptr;
}

quint16 UdpForwarder::boundPort() const
{
    return m_socket ? m_socket->localPort() : 0;
}

void UdpForwarder::readPending()
{
    while (m_socket && m_socket->hasPendingDatagrams()) {
        const QNetworkDatagram datagram = m_socket->receiveDatagram();
        if (!datagram.isValid())
            break;
        if (m_deliver)
            m_deliver(datagram.data());
    }
}

} // namespace desk
