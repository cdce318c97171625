#include "UdpForwarder.h"

#include "shell/LogFile.h"

#include <QMutexLocker>
#include <QThread>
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

// The socket's side of the service. It lives in the receiving thread: every
// call on it runs there, so the socket is touched by one thread only.
class UdpReceiver final : public QObject {
public:
    explicit UdpReceiver(UdpForwarder& owner)
        : m_owner(owner)
    {
    }

    bool open(const UdpForwarderConfig& config, QString* error, quint16* port, int* granted)
    {
        m_socket = new QUdpSocket(this);
        if (!m_socket->bind(config.bindAddress, config.localPort)) {
            *error = m_socket->errorString();
            delete m_socket;
            m_socket = nullptr;
            return false;
        }
        if (config.receiveBufferBytes > 0)
            m_socket->setSocketOption(QAbstractSocket::ReceiveBufferSizeSocketOption, config.receiveBufferBytes);
        *granted = m_socket->socketOption(QAbstractSocket::ReceiveBufferSizeSocketOption).toInt();
        *port = m_socket->localPort();
        connect(m_socket, &QUdpSocket::readyRead, this, &UdpReceiver::readPending);
        return true;
    }

    void close()
    {
        delete m_socket;
        m_socket = nullptr;
    }

    bool send(const QByteArray& bytes, const QHostAddress& address, quint16 port, QString* error)
    {
        if (!m_socket)
            return false;
        // A refusal left over from an earlier datagram to a closed port may be
        // reported by this write; one more try sends it.
        bool sent = m_socket->writeDatagram(bytes, address, port) == bytes.size();
        if (!sent)
            sent = m_socket->writeDatagram(bytes, address, port) == bytes.size();
        if (!sent)
            *error = m_socket->errorString();
        return sent;
    }

private:
    void readPending()
    {
        // A bounded run, so that a send asked for meanwhile is not held up by
        // an endless flood; the rest is read on the next turn.
        constexpr int kRun = 1024;
        for (int i = 0; i < kRun; ++i) {
            if (!m_socket || !m_socket->hasPendingDatagrams())
                return;
            const qint64 size = m_socket->readDatagram(m_buffer.data(), m_buffer.size());
            if (size < 0)
                continue; // an error report (a refusal from a closed port), no datagram
            m_owner.enqueue(QByteArray(m_buffer.constData(), static_cast<qsizetype>(size)));
        }
        if (m_socket && m_socket->hasPendingDatagrams())
            QMetaObject::invokeMethod(this, &UdpReceiver::readPending, Qt::QueuedConnection);
    }

    UdpForwarder& m_owner;
    QUdpSocket* m_socket = nullptr;
    // The largest datagram UDP carries.
    QByteArray m_buffer = QByteArray(65536, Qt::Uninitialized);
};

UdpForwarder::UdpForwarder(UdpForwarderConfig config, ConverterRoutes* routes, QObject* parent)
    : QObject(parent)
    , m_config(std::move(config))
    , m_routes(routes)
{
}

UdpForwarder::~UdpForwarder()
{
    StopService();
}

bool UdpForwarder::StartService(Delivery deliver)
{
    StopService();
    m_deliver = std::move(deliver);
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("UdpReceiver"));
    m_receiver = new UdpReceiver(*this);
    m_receiver->moveToThread(m_thread);
    m_thread->start();
    bool opened = false;
    QString error;
    quint16 port = 0;
    int granted = 0;
    UdpReceiver* receiver = m_receiver;
    const UdpForwarderConfig config = m_config;
    QMetaObject::invokeMethod(
        receiver, [&] { opened = receiver->open(config, &error, &port, &granted); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        m_error = error;
        StopService();
        return false;
    }
    m_boundPort = port;
    m_granted = granted;
    m_error.clear();
    if (m_debugLog)
        m_debugLog->Write(QStringLiteral("UDP receive buffer: asked %1 bytes, granted %2 bytes")
                              .arg(m_config.receiveBufferBytes)
                              .arg(granted));
    return true;
}

bool UdpForwarder::BroadcastData(QByteArrayView frame)
{
    m_lastDestinations.clear();
    if (!m_receiver) {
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
    UdpReceiver* receiver = m_receiver;
    for (const QHostAddress& address : std::as_const(m_lastDestinations)) {
        bool sent = false;
        QString error;
        const quint16 port = m_config.remotePort;
        QMetaObject::invokeMethod(
            receiver, [&] { sent = receiver->send(bytes, address, port, &error); }, Qt::BlockingQueuedConnection);
        if (!sent)
            m_error = error;
        reached = reached || sent;
    }
    return reached;
}

void UdpForwarder::StopService()
{
    if (m_receiver) {
        UdpReceiver* receiver = m_receiver;
        QMetaObject::invokeMethod(
            receiver, [receiver] { receiver->close(); }, Qt::BlockingQueuedConnection);
    }
    if (m_thread) {
        m_thread->quit();
        m_thread->wait();
    }
    delete m_receiver;
    m_receiver = nullptr;
    delete m_thread;
    m_thread = nullptr;
    m_boundPort = 0;
    m_granted = 0;
    {
        const QMutexLocker lock(&m_queueLock);
        m_queue.clear();
        m_queuedBytes = 0;
    }
    m_deliver = nullptr;
}

PortChange UdpForwarder::ChangePorts(quint16 localPort, quint16 remotePort, QString* error)
{
    if (!m_receiver) {
        m_config.localPort = localPort;
        m_config.remotePort = remotePort;
        return PortChange::RestartNeeded;
    }
    if (localPort == m_boundPort) {
        m_config.localPort = localPort;
        m_config.remotePort = remotePort;
        return PortChange::Applied;
    }
    UdpForwarderConfig config = m_config;
    config.localPort = localPort;
    config.remotePort = remotePort;
    auto* thread = new QThread;
    thread->setObjectName(QStringLiteral("UdpReceiver"));
    auto* receiver = new UdpReceiver(*this);
    receiver->moveToThread(thread);
    thread->start();
    bool opened = false;
    QString why;
    quint16 port = 0;
    int granted = 0;
    QMetaObject::invokeMethod(
        receiver, [&] { opened = receiver->open(config, &why, &port, &granted); }, Qt::BlockingQueuedConnection);
    if (!opened) {
        thread->quit();
        thread->wait();
        delete receiver;
        delete thread;
        if (error)
            *error = why;
        return PortChange::Failed;
    }
    UdpReceiver* old = m_receiver;
    QThread* oldThread = m_thread;
    QMetaObject::invokeMethod(
        old, [old] { old->close(); }, Qt::BlockingQueuedConnection);
    oldThread->quit();
    oldThread->wait();
    delete old;
    delete oldThread;
    m_receiver = receiver;
    m_thread = thread;
    m_config = config;
    m_boundPort = port;
    m_granted = granted;
    m_error.clear();
    return PortChange::Applied;
}

bool UdpForwarder::isRunning() const
{
    return m_receiver != nullptr;
}

quint16 UdpForwarder::boundPort() const
{
    return m_boundPort;
}

int UdpForwarder::queuedDatagrams() const
{
    const QMutexLocker lock(&m_queueLock);
    return static_cast<int>(m_queue.size());
}

void UdpForwarder::enqueue(QByteArray datagram)
{
    {
        const QMutexLocker lock(&m_queueLock);
        if (datagram.size() > kKeptDatagramBytes && m_queuedBytes > kQueueByteBudget)
            datagram.truncate(kKeptDatagramBytes);
        m_queuedBytes += datagram.size();
        m_queue.append(std::move(datagram));
    }
    // One wake-up per run of datagrams: the starting thread takes the whole
    // queue when its turn comes.
    if (!m_deliveryPosted.exchange(true))
        QMetaObject::invokeMethod(this, &UdpForwarder::deliverQueued, Qt::QueuedConnection);
}

void UdpForwarder::deliverQueued()
{
    m_deliveryPosted = false;
    QList<QByteArray> taken;
    {
        const QMutexLocker lock(&m_queueLock);
        taken.swap(m_queue);
        m_queuedBytes = 0;
    }
    for (const QByteArray& datagram : std::as_const(taken)) {
        if (!m_deliver)
            return;
        m_deliver(datagram);
    }
}

} // namespace desk
