// Datagrams of any length and content through the receive path and the
// dispatcher: every one is dispatched exactly once, the report is always 48
// bytes, nothing reads past the datagram.
#include "link/DeviceLink.h"
#include "link/ForwardingService.h"

#include <QCoreApplication>

#include <cstdlib>

namespace {
QCoreApplication* g_app = nullptr;
} // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    g_app = new QCoreApplication(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    desk::NoForwarder none;
    desk::DeviceLink link(&none, nullptr);
    int dispatched = 0;
    QObject::connect(&link, &desk::DeviceLink::reportDispatched, &link, [&](const QByteArray& report) {
        if (report.size() != desk::kReportSize)
            std::abort();
        ++dispatched;
    });
    // The input may hold several datagrams: split at each 0xFE byte.
    QByteArray input(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    const QList<QByteArray> datagrams = input.split('\xFE');
    for (const QByteArray& d : datagrams)
        link.receiveDatagram(QByteArray(d.constData(), d.size())); // own heap copy for exact bounds
    QCoreApplication::processEvents();
    if (dispatched != datagrams.size() || link.pendingReports() != 0)
        std::abort();
    return 0;
}
