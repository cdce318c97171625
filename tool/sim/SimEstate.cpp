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

void SimEstate::stopDiscovery()
{
    delete m_discovery;
    m_discovery = nullptr;
}

quint16 SimEstate::discoveryPort() const
{
    return m_discovery ? m_discovery->localPort() : 0;
}

void SimEstate::onDiscoveryDatagrams()
{
    const QHostAddress listening = m_discovery->localAddress();
    const bool wildcard = listening == QHostAddress(QHostAddress::AnyIPv4) || listening == QHostAddress::Any;
    while (m_discovery->hasPendingDatagrams()) {
        const QNetworkDatagram d = m_discovery->receiveDatagram();
        const QByteArray data = d.data();
        const QHostAddress to = d.destinationAddress();
        // Every converter takes a broadcast (discovery, the global factory
        // reset). A listener bound to one address stands for the broadcast
        // (the tests point the tool's broadcast at it); the wildcard listener
        // also sees unicasts to addresses where no converter lives, which no
        // converter may answer, or the tool would never learn that its target
        // is wrong. The destination is unknown only where the platform cannot
        // tell it; then the datagram counts as a broadcast.
        const bool broadcast
            = to.isNull() || to == QHostAddress(QHostAddress::Broadcast) || (!wildcard && to == listening);
        bool taken = false;
        for (SimConverter* c : std::as_const(m_converters)) {
            if (broadcast || c->setup().address == to) {
                c->takeDatagram(data, d.senderAddress(), quint16(d.senderPort()));
                taken = true;
            }
        }
        if (!taken && m_logSink)
            m_logSink(QStringLiteral("[%1] no converter here: request from %2 not answered")
                          .arg(to.toString(), d.senderAddress().toString()));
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
