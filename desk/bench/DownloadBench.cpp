// A card list download of 200 rows to doorsim on loopback, every host
// acknowledging at once, with the real pacer: the run's time against the
// pauses the list download is bound to (500 ms after each row). The overhead
// of sending, answering and dispatching should stay within 2 %.
#include "Bench.h"

#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "link/DownloadRun.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "sim/DoorSim.h"

#include <QElapsedTimer>
#include <QUdpSocket>

#include <algorithm>
#include <cstdio>

namespace {

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

void runDownloadBench()
{
    const int rows = static_cast<int>(std::max(10.0, 200.0 * deskbench::scale()));
    QUdpSocket probe;
    if (!probe.bind(ip("127.0.40.2"), 0)) {
        deskbench::note(QStringLiteral("download: cannot bind 127.0.40.2"));
        return;
    }
    const quint16 port = probe.localPort();
    probe.close();

    desk::sim::DoorSim sim;
    const int converter = sim.addConverter({ ip("127.0.40.2"), port });
    desk::InMemoryRoutes routes;
    for (int unit = 1; unit <= 4; ++unit) {
        const quint8 packed = desk::PackedByte(QString::number(unit));
        sim.addHost(converter, 0x01, packed);
        routes.add(0x01, packed, ip("127.0.40.2"));
    }
    QString error;
    if (!sim.start(&error)) {
        deskbench::note(QStringLiteral("download: ") + error);
        return;
    }
    desk::UdpForwarder forwarder({ 0, port, QHostAddress(), ip("127.0.0.1") }, &routes);
    desk::DeviceLink link(&forwarder, nullptr);
    if (!link.start()) {
        deskbench::note(QStringLiteral("download: cannot listen: ") + forwarder.errorText());
        return;
    }
    desk::AckWait wait(link);
    desk::DownloadRun run(wait);

    QList<desk::DownloadStep> steps;
    for (int i = 0; i < rows; ++i) {
        desk::DownloadStep step;
        step.id = i;
        step.building = 1;
        step.unit = 1 + i % 4;
        const quint32 card = 100000u + static_cast<quint32>(i);
        const char le[4] = { static_cast<char>(card), static_cast<char>(card >> 8), static_cast<char>(card >> 16),
            static_cast<char>(card >> 24) };
        step.payload
            = desk::BuildInnerFrame(0x70, 0x01, desk::PackedByte(QString::number(step.unit)), QByteArrayView(le, 4));
        steps.append(step);
    }

    QElapsedTimer elapsed;
    elapsed.start();
    const desk::DownloadReport report = run.run(steps, desk::kCardListPolicy);
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    link.stop();

    const double mandated = rows * desk::kCardListPolicy.afterStepMs / 1000.0;
    deskbench::report(QStringLiteral("download rows acknowledged"), static_cast<double>(report.acknowledgedIds.size()),
        QStringLiteral("of %1 rows").arg(rows));
    deskbench::report(QStringLiteral("download total time"), seconds, QStringLiteral("s"));
    deskbench::report(QStringLiteral("download mandated pauses"), mandated, QStringLiteral("s"));
    std::printf("download time over mandated pauses: %.4f x (goal at most 1.02)\n", seconds / mandated);
    std::fflush(stdout);
}

const deskbench::Registrar registrar("download", runDownloadBench);

} // namespace
