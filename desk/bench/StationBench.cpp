// The station as it runs: the UDP service on 127.0.0.1 with its receiving
// thread, the dispatcher, the swipe intake and the main window shown
// (offscreen) following the live list, signed in, logs written; against the
// engine's own per-row durable insert and top-15 select on the same
// 1,000,000-row store (DESKBENCH_SCALE scales the rows). Then bursts of 2,000
// swipes sent as fast as loopback takes them, with the receive buffer asked
// for and with it forced to 208 KiB: sent, stored, lost and doubled.
#include "Bench.h"
#include "SwipeRows.h"

#include "data/DataModule.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Prompt.h"
#include "shell/SettingsFile.h"
#include "station/StationRuntime.h"
#include "station/ui/FormMain.h"
#include "testkit/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>

namespace {

const QHostAddress kLoopback(QHostAddress::LocalHost);
constexpr int kDesktopBuffer = 208 * 1024;
// Burst cards lie above the register's 24 bits: each number is sent once, so
// that a doubled row shows.
constexpr quint32 kBurstCards = 0x20000000u;

class BenchSignIn final : public desk::StationSignIn {
public:
    Result signIn(desk::TDataModule1&, const desk::SystemInfo&) override
    {
        return { true, QStringLiteral("8888"), QStringLiteral("bench") };
    }
    bool signOut(desk::TDataModule1&, const desk::SystemInfo&, const QString&) override { return true; }
};

// One running station on the store in `dir`.
struct Station {
    Station(const QString& dir, int receiveBuffer)
        : runtime({ dir, &signIn, nullptr, kLoopback, receiveBuffer, {}, nullptr, {} })
    {
        QObject::connect(&runtime, &desk::StationRuntime::swipeListChanged, &runtime, [this](int n) {
            stored += n;
            ++batches;
        });
    }
    bool start()
    {
        if (!runtime.create())
            return false;
        window = std::make_unique<desk::TFormMain1>(runtime);
        if (!window->start())
            return false;
        window->show();
        return runtime.udpForwarder() && runtime.udpForwarder()->isRunning();
    }
    quint16 port() const { return runtime.udpForwarder()->boundPort(); }

    BenchSignIn signIn;
    desk::StationRuntime runtime;
    std::unique_ptr<desk::TFormMain1> window;
    qint64 stored = 0;
    int batches = 0;
};

QByteArray swipeDatagram(quint32 card)
{
    return desk::BuildOuterFrame(desk::BuildSwipeReport(0x01, 0x01, card, 1));
}

// Runs the event loop until `stored` reaches `target` or nothing is stored
// for three seconds.
void settle(Station& station, qint64 target)
{
    QDeadlineTimer stall(3000);
    qint64 last = station.stored;
    while (station.stored < target && !stall.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
        if (station.stored != last) {
            last = station.stored;
            stall.setRemainingTime(3000);
        }
    }
}

// Swipes/second with a few datagrams in flight (so that a loss would be the
// station's, not the sender's outrunning it).
double steadyRate(Station& station, int count, int cards, int& counter)
{
    QUdpSocket device;
    if (!device.bind(kLoopback, 0))
        return 0;
    constexpr int window = 64;
    const qint64 base = station.stored;
    int sent = 0;
    QElapsedTimer t;
    t.start();
    QDeadlineTimer stall(3000);
    qint64 last = base;
    while (station.stored - base < count) {
        while (sent < count && sent - (station.stored - base) < window) {
            device.writeDatagram(
                swipeDatagram(static_cast<quint32>((counter * 7919) % cards)), kLoopback, station.port());
            ++sent;
            ++counter;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (station.stored != last) {
            last = station.stored;
            stall.setRemainingTime(3000);
        } else if (stall.hasExpired()) {
            break;
        }
    }
    return static_cast<double>(station.stored - base) / (static_cast<double>(t.nsecsElapsed()) / 1e9);
}

struct BurstResult {
    int sent = 0;
    qint64 stored = 0;
    qint64 distinct = 0;
    double seconds = 0; // from the first send to the last row stored
};

// `count` swipes written as fast as the socket takes them, none waited for.
BurstResult burst(Station& station, int count, quint32 firstCard)
{
    BurstResult r;
    QUdpSocket device;
    if (!device.bind(kLoopback, 0))
        return r;
    QElapsedTimer t;
    t.start();
    for (int i = 0; i < count; ++i) {
        const QByteArray d = swipeDatagram(firstCard + static_cast<quint32>(i));
        // A full send buffer refuses the write; the datagram is not sent
        // until it is taken.
        while (device.writeDatagram(d, kLoopback, station.port()) != d.size()) { }
        ++r.sent;
    }
    settle(station, station.stored + count);
    r.seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    const desk::SqlRows rows = station.runtime.dataModule()->Query(
        QStringLiteral("select count(*) as n, count(distinct CardID) as d from HistReadCard where CardID >= :a and "
                       "CardID <= :b"),
        { { QStringLiteral("a"), desk::SwipeCardNumberText(firstCard) },
            { QStringLiteral("b"), desk::SwipeCardNumberText(firstCard + static_cast<quint32>(count) - 1) } });
    r.stored = rows.value(0, QStringLiteral("n")).toLongLong();
    r.distinct = rows.value(0, QStringLiteral("d")).toLongLong();
    return r;
}

void reportBurst(const QString& name, const BurstResult& r, int granted)
{
    deskbench::report(name + QStringLiteral(" receive buffer granted"), granted, QStringLiteral("bytes"));
    deskbench::report(name + QStringLiteral(" sent"), r.sent, QStringLiteral("swipes"));
    deskbench::report(name + QStringLiteral(" stored"), static_cast<double>(r.stored), QStringLiteral("rows"));
    deskbench::report(
        name + QStringLiteral(" lost (target 0)"), static_cast<double>(r.sent - r.distinct), QStringLiteral("swipes"));
    deskbench::report(name + QStringLiteral(" doubled (target 0)"), static_cast<double>(r.stored - r.distinct),
        QStringLiteral("rows"));
    deskbench::report(name + QStringLiteral(" stored per second"), r.seconds > 0 ? r.distinct / r.seconds : 0,
        QStringLiteral("swipes/s"));
}

void runStationBench()
{
    const double s = deskbench::scale();
    const int swipes = std::max(1000, static_cast<int>(1'000'000 * s));
    const int cards = std::max(100, static_cast<int>(100'000 * s));
    const int count = std::max(200, static_cast<int>(2000 * std::min(1.0, s * 10)));
    constexpr int kBurst = 2000;

    desk::ScriptedPrompt prompt;
    desk::installPrompt(&prompt);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MyData.GRes"));
    {
        desk::TDataModule1 dm;
        if (!dm.open(path).ok) {
            deskbench::note(QStringLiteral("station: cannot create the database"));
            return;
        }
        dm.UpgradeSchema();
    }
    desk::SystemInfo settings = desk::DefaultSettings();
    settings.setHistoryDays(3650);
    desk::SaveSettings(dir.filePath(QStringLiteral("SystemInfo.dat")), settings);
    const QDateTime now = QDateTime::currentDateTime();
    QElapsedTimer t;
    t.start();
    if (!deskbench::fillSwipeStore(path, swipes, cards, now)) {
        deskbench::note(QStringLiteral("station: cannot fill the database"));
        return;
    }
    deskbench::report(QStringLiteral("station setup %1 swipes, %2 cards").arg(swipes).arg(cards),
        static_cast<double>(t.elapsed()) / 1000.0, QStringLiteral("s"));

    int counter = 0;
    double raw = deskbench::rawSwipeRate(path, count, cards, counter, now);
    double real = 0;
    BurstResult asked;
    BurstResult desktop;
    int grantedAsked = 0;
    int grantedDesktop = 0;
    int batches = 0;
    {
        Station station(dir.path(), desk::kRequestedReceiveBuffer);
        if (!station.start()) {
            deskbench::note(QStringLiteral("station: cannot start: ") + station.runtime.errorText());
            return;
        }
        grantedAsked = station.runtime.udpForwarder()->grantedReceiveBuffer();
        real = steadyRate(station, count, cards, counter);
        batches = station.batches;
        asked = burst(station, kBurst, kBurstCards);
    }
    raw = (raw + deskbench::rawSwipeRate(path, count, cards, counter, now)) / 2;
    {
        Station station(dir.path(), kDesktopBuffer);
        if (!station.start())
            return;
        grantedDesktop = station.runtime.udpForwarder()->grantedReceiveBuffer();
        desktop = burst(station, kBurst, kBurstCards + kBurst);
    }

    deskbench::report(QStringLiteral("station real path (window shown)"), real, QStringLiteral("swipes/s"));
    deskbench::report(QStringLiteral("station raw insert + top-15 select"), raw, QStringLiteral("rows/s"));
    deskbench::report(
        QStringLiteral("station real/raw (target >= 0.5)"), raw > 0 ? real / raw : 0, QStringLiteral("x"));
    deskbench::report(QStringLiteral("station list notifications"), batches, QStringLiteral("batches"));
    reportBurst(QStringLiteral("station burst 2000, buffer asked 4 MiB"), asked, grantedAsked);
    reportBurst(QStringLiteral("station burst 2000, buffer forced 208 KiB"), desktop, grantedDesktop);
    if (!prompt.shown().isEmpty())
        deskbench::note(QStringLiteral("station: messages shown: ") + prompt.texts().join(QStringLiteral(" | ")));
    desk::installPrompt(nullptr);
}

const deskbench::Registrar registrar("station", runStationBench);

} // namespace
