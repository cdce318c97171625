/*
 * Sends a datagram and waits on the same socket for the answer, so replies return to the port
 * bound in the constructor. The caller's filter picks the datagram that ends the wait; those it
 * refuses are read and dropped.
 */
#include "Udp.h"

#include "Frame.h"

#include <QDeadlineTimer>
#include <QNetworkDatagram>
#include <QUdpSocket>

namespace brindle {

UdpExchange::UdpExchange()
    : m_socket(new QUdpSocket)
{
    m_socket->bind(QHostAddress(QHostAddress::AnyIPv4), 0);
}

UdpExchange::~UdpExchange()
{
    m_socket->close();
    delete m_socket;
}

bool UdpExchange::send(const QHostAddress& to, quint16 port, QByteArrayView datagram)
{
    return m_socket->writeDatagram(datagram.data(), datagram.size(), to, port) == datagram.size();
}

std::optional<QByteArray> UdpExchange::await(const ReplyFilter& accept, int readMax, int timeoutMs)
{
    QDeadlineTimer deadline(timeoutMs);
    for (;;) {
        // The queue is drained before the clock is checked, so even a zero time-out accepts a
        // datagram that has already arrived.
        while (m_socket->hasPendingDatagrams()) {
            const QNetworkDatagram datagram = m_socket->receiveDatagram(readMax);
            const QByteArray data = datagram.data().left(readMax);
            if (accept(data))
                return data;
        }
        const qint64 left = deadline.remainingTime();
        if (left <= 0)
            return std::nullopt;
        // A wait that ends without data is the time-out (or a socket error,
        // which leaves nothing to read either).
        if (!m_socket->waitForReadyRead(int(left)) && !m_socket->hasPendingDatagrams())
            return std::nullopt;
    }
}

ReplyFilter FrameOfType(quint8 type, int minLength)
{
    // The floor of 2 keeps both byte reads in range when minLength is 0 or 1.
    return [type, minLength](QByteArrayView d) {
        return d.size() >= qMax(2, minLength) && quint8(d[0]) == FrameMarker && quint8(d[1]) == type;
    };
}

} // namespace brindle
