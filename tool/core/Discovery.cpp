#include "Discovery.h"

#include <QMutexLocker>
#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

namespace brindle {

Discovery::Discovery(Endpoints endpoints, QHostAddress bindAddress, QObject* parent)
    : QObject(parent)
    , m_endpoints(std::move(endpoints))
    , m_bindAddress(std::move(bindAddress))
{
}

Discovery::~Discovery()
{
    if (!m_thread)
        return;
    m_thread->quit();
    m_thread->wait();
    delete m_socket;
    delete m_worker;
    delete m_thread;
}

void Discovery::start()
{
    if (m_thread)
        return;
    m_thread = new QThread;
    m_thread->setObjectName(QStringLiteral("discovery receiver"));
    m_worker = new QObject;
    m_worker->moveToThread(m_thread);
    m_thread->start();
    QMetaObject::invokeMethod(m_worker, [this] {
        m_socket = new QUdpSocket;
        // Qt enables broadcast on IPv4 UDP sockets; the request leaves from
        // this socket so that the replies come back to it.
        if (!m_socket->bind(m_bindAddress, m_bindPort)) {
            const QString where = m_bindPort ? QStringLiteral("%1:%2").arg(m_bindAddress.toString()).arg(m_bindPort)
                                             : QStringLiteral("%1 的任意端口").arg(m_bindAddress.toString());
            emit openFailed(QStringLiteral("无法打开设备发现端口 %1：%2。在线设备列表将不会更新")
                                .arg(where, m_socket->errorString()));
            return;
        }
        QObject::connect(m_socket, &QUdpSocket::readyRead, m_socket, [this] {
            while (m_socket->hasPendingDatagrams()) {
                const QNetworkDatagram datagram = m_socket->receiveDatagram(DiscoveryReplyMax);
                const QByteArray data = datagram.data();
                if (data.isEmpty())
                    continue;
                if (const std::optional<DEVINFO> info = ParseDiscoveryReply(data))
                    gather(*info);
            }
        });
        m_port.store(m_socket->localPort());
        m_open.store(true);
        emit opened();
    });
}

void Discovery::gather(const DEVINFO& info)
{
    QMutexLocker lock(&m_lock);
    m_gathered.append(info);
}

QList<DEVINFO> Discovery::gathered() const
{
    QMutexLocker lock(&m_lock);
    return m_gathered;
}

ListChanges Discovery::tick(const QList<DEVINFO>& rows)
{
    if (!isOpen())
        return {};
    ListChanges changes;
    {
        QMutexLocker lock(&m_lock);
        changes = Reconcile(rows, m_gathered);
        m_gathered.clear();
    }
    sendRequest();
    return changes;
}

void Discovery::sendRequest()
{
    QMetaObject::invokeMethod(m_worker, [this] {
        if (m_socket)
            m_socket->writeDatagram(DiscoveryRequest(), m_endpoints.broadcast, m_endpoints.commandPort);
    });
}

} // namespace brindle
