// Reading a card table of 1,000 cards back from doorsim on loopback, the host
// answering at once, with the real pacer, and applying it to a unit of a
// scratch database: the read's time per card and the apply's time. The read
// has no mandated pauses; its time is what sending, answering and matching
// cost.
#include "Bench.h"

#include "cards/CardReadBack.h"
#include "data/DataModule.h"
#include "link/AckWait.h"
#include "link/DeviceLink.h"
#include "link/DownloadRun.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "sim/DoorSim.h"

#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>

namespace {

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

double secondsOf(const QElapsedTimer& t)
{
    return static_cast<double>(t.nsecsElapsed()) / 1e9;
}

void runReadBackBench()
{
    const int cards = static_cast<int>(std::max(10.0, 1000.0 * deskbench::scale()));
    QUdpSocket probe;
    if (!probe.bind(ip("127.0.41.2"), 0)) {
        deskbench::note(QStringLiteral("readback: cannot bind 127.0.41.2"));
        return;
    }
    const quint16 port = probe.localPort();
    probe.close();

    desk::sim::DoorSim sim;
    const int converter = sim.addConverter({ ip("127.0.41.2"), port });
    sim.addHost(converter, 0x01, 0x01);
    for (int i = 0; i < cards; ++i)
        sim.host(0x01, 0x01)->cards.insert(100000u + static_cast<quint32>(i));
    desk::InMemoryRoutes routes;
    routes.add(0x01, 0x01, ip("127.0.41.2"));
    QString error;
    if (!sim.start(&error)) {
        deskbench::note(QStringLiteral("readback: ") + error);
        return;
    }
    desk::UdpForwarder forwarder({ 0, port, QHostAddress(), ip("127.0.0.1") }, &routes);
    desk::DeviceLink link(&forwarder, nullptr);
    if (!link.start()) {
        deskbench::note(QStringLiteral("readback: cannot listen: ") + forwarder.errorText());
        return;
    }
    desk::AckWait wait(link);
    desk::DownloadRun run(wait);

    QElapsedTimer elapsed;
    elapsed.start();
    const desk::ReadBackResult read = desk::ReadHostCards(run, 1, 1);
    const double readSeconds = secondsOf(elapsed);
    link.stop();

    QTemporaryDir dir;
    desk::TDataModule1 db;
    if (!db.open(dir.filePath(QStringLiteral("MyData.GRes"))).ok) {
        deskbench::note(QStringLiteral("readback: cannot open a scratch database"));
        return;
    }
    db.UpgradeSchema();
    elapsed.restart();
    const desk::ReadBackApplied applied = desk::ApplyReadBack(db, read, true);
    const double applySeconds = secondsOf(elapsed);

    deskbench::report(QStringLiteral("readback cards read"), static_cast<double>(read.cards.size()),
        QStringLiteral("of %1 (%2)").arg(cards).arg(read.complete() ? QStringLiteral("complete") : read.message));
    deskbench::report(QStringLiteral("readback total time"), readSeconds, QStringLiteral("s"));
    deskbench::report(
        QStringLiteral("readback time per card"), 1000.0 * readSeconds / std::max(1, cards), QStringLiteral("ms"));
    deskbench::report(QStringLiteral("readback apply (one transaction)"), 1000.0 * applySeconds,
        QStringLiteral("ms for %1 new rows").arg(applied.added));
}

const deskbench::Registrar registrar("readback", runReadBackBench);

} // namespace
