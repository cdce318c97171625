// Datagrams per second through the station's receive path and dispatcher:
// swipe reports numbered in sequence go over loopback to the forwarding
// service, and each must be dispatched exactly once, in order.
#include "Bench.h"

#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QUdpSocket>

#include <algorithm>

namespace {

void runLinkBench()
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    desk::UdpForwarder forwarder({ 0, 9, QHostAddress(), loopback }, nullptr);
    desk::DeviceLink link(&forwarder, nullptr);
    if (!link.start()) {
        deskbench::note(QStringLiteral("link: cannot listen: ") + forwarder.errorText());
        return;
    }
    QUdpSocket device;
    if (!device.bind(loopback, 0)) {
        deskbench::note(QStringLiteral("link: cannot bind the device socket"));
        return;
    }

    const quint32 total = static_cast<quint32>(std::max(1000.0, 200000.0 * deskbench::scale()));
    quint32 expected = 0;
    quint32 outOfOrder = 0;
    QObject::connect(&link, &desk::DeviceLink::reportDispatched, &link, [&](const QByteArray& report) {
        desk::SwipeReport swipe;
        if (!desk::ParseSwipeReport(report, &swipe) || swipe.card != expected)
            ++outOfOrder;
        expected = swipe.card + 1;
    });

    // A window of datagrams in flight keeps the socket buffers from
    // overflowing, so that every loss would be the station's.
    constexpr quint32 window = 64;
    quint32 sent = 0;
    QElapsedTimer elapsed;
    elapsed.start();
    QDeadlineTimer stall(2000);
    quint32 lastSeen = 0;
    while (expected < total || sent < total) {
        while (sent < total && sent - expected < window) {
            device.writeDatagram(
                desk::BuildOuterFrame(desk::BuildSwipeReport(1, 1, sent, 1)), loopback, forwarder.boundPort());
            ++sent;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (expected != lastSeen) {
            lastSeen = expected;
            stall.setRemainingTime(2000);
        } else if (stall.hasExpired()) {
            break;
        }
    }
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    link.stop();
    deskbench::report(QStringLiteral("link datagrams dispatched"), expected, QStringLiteral("datagrams"));
    deskbench::report(QStringLiteral("link dispatch rate"), expected / seconds, QStringLiteral("datagrams/s"));
    deskbench::report(QStringLiteral("link lost or out of order"), (total - std::min(total, expected)) + outOfOrder,
        QStringLiteral("datagrams"));
}

const deskbench::Registrar registrar("link", runLinkBench);

} // namespace
