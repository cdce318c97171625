// Swipes stored per second through the station's logic without its window:
// a swipe datagram over loopback into the forwarding service, the receive
// path and dispatcher, the intake's look-ups and stored rows, and the live
// list re-queried after each stored batch; against plain engine inserts of
// the same rows with the same durability (write-ahead journal, every commit
// synced) and the list's select, in the same run, on a database of 1,000,000
// swipe rows and 100,000 registered cards. `deskbench station` runs the same
// with the main window.
#include "Bench.h"
#include "SwipeRows.h"

#include "console/SwipeIntake.h"
#include "data/DataModule.h"
#include "data/SqlDialect.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Clock.h"
#include "shell/Prompt.h"
#include "testkit/ManualClock.h"
#include "testkit/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>

namespace {

const QDateTime kNow(QDate(2026, 6, 1), QTime(12, 0, 0));

qint64 swipeRows(desk::TDataModule1& dm)
{
    return dm.Query(QStringLiteral("select count(*) as n from HistReadCard"))
        .value(0, QStringLiteral("n"))
        .toLongLong();
}

// `count` swipe datagrams through the station; the swipes/second, and in
// `rowsAdded` the rows the store gained.
double realRate(desk::TDataModule1& dm, int count, int cards, int& counter, qint64* rowsAdded, int* listRefreshes)
{
    const QHostAddress loopback(QHostAddress::LocalHost);
    desk::UdpForwarder forwarder({ 0, 9, QHostAddress(), loopback }, nullptr);
    desk::DeviceLink link(&forwarder, nullptr);
    desk::SwipeIntake intake(dm, link, nullptr);
    intake.attach();
    int stored = 0;
    QObject::connect(&intake, &desk::SwipeIntake::swipeListChanged, &intake, [&](int rows) {
        const desk::SqlRows live = dm.Query(desk::kSwipeListStatement);
        if (live.ok && live.size() == 15)
            ++*listRefreshes;
        stored += rows;
    });
    QUdpSocket device;
    if (!link.start() || !device.bind(loopback, 0)) {
        deskbench::note(QStringLiteral("swipe: cannot open the loopback sockets"));
        return 0;
    }
    const qint64 before = swipeRows(dm);

    // A few datagrams in flight keep the socket buffers from overflowing, so
    // that a lost swipe would be the station's.
    constexpr int window = 32;
    int sent = 0;
    QElapsedTimer t;
    t.start();
    QDeadlineTimer stall(3000);
    int lastStored = 0;
    while (stored < count) {
        while (sent < count && sent - stored < window) {
            const auto card = static_cast<quint32>((counter * 7919) % cards);
            device.writeDatagram(
                desk::BuildOuterFrame(desk::BuildSwipeReport(0x01, 0x01, card, 1)), loopback, forwarder.boundPort());
            ++sent;
            ++counter;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (stored != lastStored) {
            lastStored = stored;
            stall.setRemainingTime(3000);
        } else if (stall.hasExpired()) {
            break;
        }
    }
    const double seconds = static_cast<double>(t.nsecsElapsed()) / 1e9;
    link.stop();
    *rowsAdded = swipeRows(dm) - before;
    return stored / seconds;
}

void runSwipeBench()
{
    const double s = deskbench::scale();
    const int swipes = std::max(1000, static_cast<int>(1'000'000 * s));
    const int cards = std::max(100, static_cast<int>(100'000 * s));
    const int count = std::max(200, static_cast<int>(2000 * std::min(1.0, s * 10)));

    desk::ManualClock clock(kNow);
    desk::installClock(&clock);
    desk::ScriptedPrompt prompt;
    desk::installPrompt(&prompt);

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("MyData.GRes"));
    {
        desk::TDataModule1 dm;
        if (!dm.open(path).ok) {
            deskbench::note(QStringLiteral("swipe: cannot create the database"));
            return;
        }
        dm.UpgradeSchema();
    }
    QElapsedTimer t;
    t.start();
    if (!deskbench::fillSwipeStore(path, swipes, cards, kNow)) {
        deskbench::note(QStringLiteral("swipe: cannot fill the database"));
        return;
    }
    deskbench::report(QStringLiteral("swipe setup %1 swipes, %2 cards").arg(swipes).arg(cards),
        static_cast<double>(t.elapsed()) / 1000.0, QStringLiteral("s"));

    // Raw and real runs alternate, raw first and last, so that both see the
    // same disk and the same growing file.
    constexpr int passes = 2;
    int counter = 0;
    double raw = 0;
    double real = 0;
    qint64 rows = 0;
    int refreshes = 0;
    for (int pass = 0; pass < passes; ++pass) {
        raw += deskbench::rawSwipeRate(path, count, cards, counter, kNow);
        desk::TDataModule1 dm;
        if (!dm.open(path).ok)
            return;
        qint64 added = 0;
        real += realRate(dm, count, cards, counter, &added, &refreshes);
        rows += added;
    }
    raw += deskbench::rawSwipeRate(path, count, cards, counter, kNow);
    raw /= passes + 1;
    real /= passes;

    deskbench::report(QStringLiteral("swipe real path"), real, QStringLiteral("swipes/s"));
    deskbench::report(QStringLiteral("swipe raw inserts"), raw, QStringLiteral("rows/s"));
    deskbench::report(
        QStringLiteral("swipe real/raw (target >= 50)"), raw > 0 ? 100.0 * real / raw : 0, QStringLiteral("%"));
    deskbench::report(QStringLiteral("swipe datagrams sent"), count * passes, QStringLiteral("datagrams"));
    deskbench::report(QStringLiteral("swipe rows stored (target = datagrams sent)"), static_cast<double>(rows),
        QStringLiteral("rows"));
    deskbench::report(QStringLiteral("swipe live list refreshes"), refreshes, QStringLiteral("queries"));
    if (!prompt.shown().isEmpty())
        deskbench::note(QStringLiteral("swipe: messages shown: ") + prompt.texts().join(QStringLiteral(" | ")));

    desk::installPrompt(nullptr);
    desk::installClock(nullptr);
}

const deskbench::Registrar registrar("swipe", runSwipeBench);

} // namespace
