#pragma once

#include "Host.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QHostAddress>

#include <functional>
#include <optional>

class QUdpSocket;

namespace brindle {

// A reply is accepted when it passes `accept`; foreign datagrams are skipped
// and the wait goes on until the time-out, which covers the whole wait.
using ReplyFilter = std::function<bool(QByteArrayView datagram)>;

// A fresh UDP socket bound to a system-chosen port, closed on destruction.
class UdpExchange final {
public:
    UdpExchange();
    ~UdpExchange();
    UdpExchange(const UdpExchange&) = delete;
    UdpExchange& operator=(const UdpExchange&) = delete;

    bool send(const QHostAddress& to, quint16 port, QByteArrayView datagram);
    // At most `readMax` bytes of the first accepted datagram within `timeoutMs`.
    std::optional<QByteArray> await(const ReplyFilter& accept, int readMax, int timeoutMs);

private:
    QUdpSocket* m_socket;
};

// Accepts a frame of `type` with marker 0x59 of at least `minLength` bytes
// (after cutting to the read size).
ReplyFilter FrameOfType(quint8 type, int minLength);

} // namespace brindle
