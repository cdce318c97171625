#pragma once

#include "DevInfo.h"
#include "Frame.h"

#include <QHostAddress>
#include <QList>
#include <QMutex>
#include <QObject>

#include <atomic>

class QThread;
class QUdpSocket;

namespace brindle {

// Continuous discovery. A receiver thread owns the discovery socket (bound to
// `bindAddress` on a system-chosen port, broadcast enabled) and appends every
// reply that parses to the gathered records under one mutex. The dialog's
// one-second timer calls tick(), which reconciles the list with the gathered
// records, empties them and sends the next request from the same socket, so
// that the replies come back to it.
class Discovery final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(Discovery)

public:
    explicit Discovery(Endpoints endpoints = {}, QHostAddress bindAddress = QHostAddress(QHostAddress::AnyIPv4),
        QObject* parent = nullptr);
    // Stops the receiver thread and closes the socket.
    ~Discovery() override;

    // The local port of the discovery socket; 0 (the default) lets the
    // system choose. Set before start().
    void setBindPort(quint16 port) { m_bindPort = port; }
    // Starts the receiver thread; the socket opens there (opened() or
    // openFailed() follows).
    void start();
    // True once the receiver has opened the socket.
    bool isOpen() const { return m_open.load(); }
    // The local port of the discovery socket (0 before it opens).
    quint16 localPort() const { return m_port.load(); }

    // Timer steps 2-5 (the MAC step is the dialog's): nothing when the socket
    // is not open yet; otherwise the changes for the list whose records are
    // `rows` (top to bottom), after which the gathered records are emptied and
    // the request is sent to the broadcast address.
    ListChanges tick(const QList<DEVINFO>& rows);

    // The records gathered since the last tick (a copy, under the mutex).
    QList<DEVINFO> gathered() const;
    // Appends a record as the receiver does (used by the receiver and benchmarks).
    void gather(const DEVINFO& info);

signals:
    void opened();
    // The socket could not be bound: a line for the log pane naming the
    // address, the port and the reason. The list then stays empty.
    void openFailed(const QString& message);

private:
    void sendRequest();

    Endpoints m_endpoints;
    QHostAddress m_bindAddress;
    quint16 m_bindPort = 0;
    QThread* m_thread = nullptr;
    QObject* m_worker = nullptr; // lives in m_thread, runs the socket's work
    QUdpSocket* m_socket = nullptr; // lives in m_thread
    std::atomic<bool> m_open { false };
    std::atomic<quint16> m_port { 0 };
    mutable QMutex m_lock;
    QList<DEVINFO> m_gathered;
};

} // namespace brindle
