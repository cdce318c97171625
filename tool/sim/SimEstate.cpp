#include "SimEstate.h"

#include <QNetworkDatagram>
#include <QThread>
#include <QUdpSocket>

namespace brindle {

SimEstate::SimEstate(QObject* parent)
    : QObject(parent)
{
}

SimEstate::~SimEstate() = default;

bool SimEstate::add(const ConverterSetup& setup, QString* error)
{
    auto* converter = new SimConverter(setup, this);
    converter->setLogSink(m_logSink);
    if (!converter->start(error)) {
        delete converter;
        return false;
    }
    m_converters.append(converter);
    return true;
}

void SimEstate::setLogSink(std::function<void(const QString&)> sink)
{
    m_logSink = std::move(sink);
    for (SimConverter* c : std::as_const(m_converters))
        c->setLogSink(m_logSink);
}

bool SimEstate::listenForDiscovery(const QHostAddress& address, quint16 port, QString* error)
{
    m_discovery = new QUdpSocket(this);
    if (!m_discovery->bind(address, port, QUdpSocket::ShareAddress | QUdpSocket::ReuseAddressHint)) {
        if (error)
            *error = QStringLiteral("discovery listener %1:%2: %3")
                         .arg(address.toString())
                         .arg(port)
                         .arg(m_discovery->errorString());
        return false;
    }
    connect(m_discovery, &QUdpSocket::readyRead, this, &SimEstate::onDiscoveryDatagrams);
    return true;
}

quint16 SimEstate::discoveryPort() const
{
    return m_discovery ? m_discovery->localPort() : 0;
}

void SimEstate::onDiscoveryDatagrams()
{
    while (m_discovery->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_discovery->receiveDatagram();
        const QByteArray data = d.data();
        // Every converter on the network takes a broadcast: discovery, and the
        // global factory reset.
        for (SimConverter* c : std::as_const(m_converters))
            c->takeDatagram(data, d.senderAddress(), quint16(d.senderPort()));
    }
}

SimThread::SimThread()
    : m_thread(new QThread)
    , m_estate(new SimEstate)
{
    m_thread->setObjectName(QStringLiteral("convsim"));
    m_estate->moveToThread(m_thread);
    m_thread->start();
}

SimThread::~SimThread()
{
    QMetaObject::invokeMethod(
        m_estate, [this] { delete m_estate; }, Qt::BlockingQueuedConnection);
    m_thread->quit();
    m_thread->wait();
    delete m_thread;
}

bool SimThread::run(const std::function<bool(SimEstate&)>& setUp)
{
    bool ok = false;
    QMetaObject::invokeMethod(
        m_estate, [&] { ok = setUp(*m_estate); }, Qt::BlockingQueuedConnection);
    return ok;
}

bool SimThread::add(const QList<ConverterSetup>& setups, QString* error)
{
    return run([&](SimEstate& estate) {
        for (const ConverterSetup& s : setups) {
            if (!estate.add(s, error))
                return false;
        }
        return true;
    });
}

} // namespace brindle
