#pragma once

#include "SimConverter.h"

#include <QHostAddress>
#include <QList>
#include <QObject>

#include <functional>

class QThread;
class QUdpSocket;

namespace brindle {

// A set of simulated converters, with an optional listener for broadcast
// requests (discovery, the global reset): bound to the wildcard address on
// the command port, it hands each broadcast to every converter, which answers
// from its own address, as converters on one network would; a unicast to an
// address where no converter lives stays unanswered. Lives on the thread that
// creates it.
class SimEstate final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(SimEstate)

public:
    explicit SimEstate(QObject* parent = nullptr);
    ~SimEstate() override;

    // Starts one converter; false with `error` set when its ports are taken.
    bool add(const ConverterSetup& setup, QString* error);
    // Listens for broadcast requests on `address`:`port` (the wildcard address
    // and the command port to take broadcasts).
    bool listenForDiscovery(const QHostAddress& address, quint16 port, QString* error);
    // Stops answering broadcast requests (the converters go quiet).
    void stopDiscovery();
    quint16 discoveryPort() const;

    const QList<SimConverter*>& converters() const { return m_converters; }
    void setLogSink(std::function<void(const QString&)> sink);

private:
    void onDiscoveryDatagrams();

    QList<SimConverter*> m_converters;
    QUdpSocket* m_discovery = nullptr;
    std::function<void(const QString&)> m_logSink;
};

// Runs a SimEstate on a thread of its own, so that a test or a benchmark can
// talk to it with blocking calls from its own thread.
class SimThread final {
public:
    SimThread();
    ~SimThread(); // stops the thread and deletes the estate
    SimThread(const SimThread&) = delete;
    SimThread& operator=(const SimThread&) = delete;

    // Runs `setUp` on the estate's thread and waits for it.
    bool run(const std::function<bool(SimEstate&)>& setUp);
    // Adds converters on the estate's thread; false with `error` set on failure.
    bool add(const QList<ConverterSetup>& setups, QString* error);
    SimEstate& estate() { return *m_estate; }

private:
    QThread* m_thread;
    SimEstate* m_estate;
};

} // namespace brindle
