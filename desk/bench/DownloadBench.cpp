// Card list downloads of 200 rows to doorsim on loopback, every host
// acknowledging at once, with the real pacer: the run's time against the
// pauses the list download is bound to (500 ms after each row). The overhead
// of sending, answering and dispatching should stay within 2 %. "download"
// sends 200 cards to four hosts; "download-card" one card to 200 hosts, with
// the steps the card window builds from its authorised list.
#include "Bench.h"

#include "cards/CardDownload.h"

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
#include <functional>

namespace {

QHostAddress ip(const char* text)
{
    return QHostAddress(QString::fromLatin1(text));
}

using StepsFor = std::function<QList<desk::DownloadStep>(int rows)>;

// `hosts` door hosts 1-1, 1-2, ... (four units a building) behind one converter.
void runListBench(const QString& name, int hosts, const StepsFor& stepsFor)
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
    for (int h = 0; h < hosts; ++h) {
        const quint8 building = desk::PackedByte(QString::number(1 + h / 4));
        const quint8 unit = desk::PackedByte(QString::number(1 + h % 4));
        sim.addHost(converter, building, unit);
        routes.add(building, unit, ip("127.0.40.2"));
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
    const QList<desk::DownloadStep> steps = stepsFor(rows);

    QElapsedTimer elapsed;
    elapsed.start();
    const desk::DownloadReport report = run.run(steps, desk::kCardListPolicy);
    const double seconds = static_cast<double>(elapsed.nsecsElapsed()) / 1e9;
    link.stop();

    const double mandated = rows * desk::kCardListPolicy.afterStepMs / 1000.0;
    deskbench::report(name + QStringLiteral(" rows acknowledged"), static_cast<double>(report.acknowledgedIds.size()),
        QStringLiteral("of %1 rows").arg(rows));
    deskbench::report(name + QStringLiteral(" total time"), seconds, QStringLiteral("s"));
    deskbench::report(name + QStringLiteral(" mandated pauses"), mandated, QStringLiteral("s"));
    std::printf("%s time over mandated pauses: %.4f x (goal at most 1.02)\n", qPrintable(name), seconds / mandated);
    std::fflush(stdout);
}

QList<desk::DownloadStep> manyCards(int rows)
{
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
    return steps;
}

// One card authorised at every host, as the card window's authorised list
// holds it, turned into steps by the window's own step building.
QList<desk::DownloadStep> oneCardEverywhere(int rows)
{
    QList<desk::CardDoorRow> authorised;
    const QString card = QStringLiteral("0000123456");
    for (int h = 0; h < rows; ++h)
        authorised.append({ card, 1 + h / 4, 1 + h % 4, false, false });
    return desk::BuildCardSteps(*desk::CardNumber::parse(card), authorised, {}).adds;
}

void runDownloadBench()
{
    runListBench(QStringLiteral("download"), 4, manyCards);
}

void runCardWindowBench()
{
    runListBench(QStringLiteral("download-card"), static_cast<int>(std::max(10.0, 200.0 * deskbench::scale())),
        oneCardEverywhere);
}

const deskbench::Registrar registrar("download", runDownloadBench);
const deskbench::Registrar cardRegistrar("download-card", runCardWindowBench);

} // namespace
