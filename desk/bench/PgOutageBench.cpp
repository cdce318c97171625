// The database server stopped in the middle of a swipe burst: a station's
// real intake (loopback datagrams through the forwarding service, the
// receive path, the look-ups, the spool) on the throw-away test cluster,
// which is stopped (fast shutdown) for DESK_PG_OUTAGE_S seconds (30) and
// started again while the swipes keep coming. Reports the swipes sent, the
// rows stored, the doubles and the missing. Needs DESK_PG_TEST and
// DESK_PG_DIR (scripts/pg-test-server.sh start); runs only when named:
// `deskbench pg-outage`.
#include "Bench.h"

#include "console/SwipeIntake.h"
#include "data/DataModule.h"
#include "link/DeviceLink.h"
#include "link/Frame.h"
#include "link/UdpForwarder.h"
#include "shell/Prompt.h"
#include "testkit/PgTestServer.h"
#include "testkit/ScriptedPrompt.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QTemporaryDir>
#include <QUdpSocket>

#include <algorithm>

namespace {

constexpr int kRatePerSecond = 100;
constexpr qint64 kBeforeMs = 5000;
constexpr qint64 kAfterMs = 10000;

// The test cluster's script, halting or resuming the server; runs while the
// station keeps taking swipes.
QProcess* serverCommand(const QString& what)
{
    auto* p = new QProcess;
    p->setProcessChannelMode(QProcess::ForwardedChannels);
    p->start(
        QStringLiteral("bash"), { QStringLiteral(DESKBENCH_PG_SCRIPT), what, qEnvironmentVariable("DESK_PG_DIR") });
    return p;
}

bool finished(QProcess* p)
{
    return p && p->state() == QProcess::NotRunning;
}

void run()
{
    if (!QCoreApplication::arguments().contains(QStringLiteral("pg-outage")))
        return deskbench::note(QStringLiteral("pg-outage: runs only when named (it stops the test server)"));
    if (!desk::test::PgTestServer::admin() || qEnvironmentVariableIsEmpty("DESK_PG_DIR"))
        return deskbench::note(QStringLiteral("pg-outage: skipped, needs DESK_PG_TEST and DESK_PG_DIR"));
    bool ok = false;
    const int outageSeconds = qEnvironmentVariable("DESK_PG_OUTAGE_S").toInt(&ok);
    const qint64 outageMs = (ok && outageSeconds > 0 ? outageSeconds : 30) * 1000LL;

    desk::ScriptedPrompt prompt;
    desk::installPrompt(&prompt);
    desk::test::PgTestServer server;
    QString error;
    auto options = server.scratch(&error);
    desk::TDataModule1 dm;
    if (!options)
        return deskbench::note(QStringLiteral("pg-outage: no scratch database: ") + error);
    options->connectTimeoutSeconds = 2;
    options->replyTimeoutSeconds = 5;
    if (!dm.openServer(*options).ok)
        return deskbench::note(QStringLiteral("pg-outage: cannot open the scratch database"));
    dm.UpgradeSchema();

    QTemporaryDir folder;
    const QHostAddress loopback(QHostAddress::LocalHost);
    desk::UdpForwarder forwarder({ 0, 9, QHostAddress(), loopback }, nullptr);
    desk::DeviceLink link(&forwarder, nullptr);
    desk::SwipeIntake intake(dm, link, nullptr);
    intake.useSpool(folder.filePath(desk::kSwipeSpoolFileName));
    intake.attach();
    QUdpSocket device;
    if (!link.start() || !device.bind(loopback, 0))
        return deskbench::note(QStringLiteral("pg-outage: cannot open the loopback sockets"));

    const qint64 stopAt = kBeforeMs;
    const qint64 startAt = kBeforeMs + outageMs;
    const qint64 burstEnd = startAt + kAfterMs;
    QProcess* halt = nullptr;
    QProcess* resume = nullptr;
    qint64 sent = 0;
    int mostKept = 0;
    qint64 haltedAt = -1;
    qint64 resumedAt = -1;
    QElapsedTimer t;
    t.start();
    while (t.elapsed() < burstEnd || !finished(resume)) {
        const qint64 now = t.elapsed();
        for (const qint64 due = std::min(now, burstEnd) * kRatePerSecond / 1000; sent < due; ++sent) {
            device.writeDatagram(
                desk::BuildOuterFrame(desk::BuildSwipeReport(0x01, 0x01, static_cast<quint32>(1'000'000 + sent), 1)),
                loopback, forwarder.boundPort());
        }
        if (!halt && now >= stopAt)
            halt = serverCommand(QStringLiteral("halt"));
        if (haltedAt < 0 && finished(halt))
            haltedAt = now;
        if (!resume && now >= startAt && finished(halt))
            resume = serverCommand(QStringLiteral("resume"));
        if (resumedAt < 0 && finished(resume))
            resumedAt = now;
        mostKept = std::max(mostKept, intake.unstoredSwipes());
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    // The last swipes, and the kept ones by the retry. The last datagrams
    // may still be on their way through the receiving thread, where neither
    // count sees them yet: a second's grace first.
    QElapsedTimer drain;
    drain.start();
    while (drain.elapsed() < 1000
        || (drain.elapsed() < 30000 && (link.pendingReports() > 0 || intake.unstoredSwipes() > 0)))
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    link.stop();

    const desk::SqlRows counts
        = dm.Query(QStringLiteral("select count(*) as n, count(distinct CardID) as cards from HistReadCard"));
    const qint64 rows = counts.value(0, QStringLiteral("n")).toLongLong();
    const qint64 cards = counts.value(0, QStringLiteral("cards")).toLongLong();
    deskbench::report(QStringLiteral("pg-outage server stopped for"),
        static_cast<double>(resumedAt - haltedAt) / 1000.0, QStringLiteral("s"));
    deskbench::report(QStringLiteral("pg-outage swipes sent"), static_cast<double>(sent), QStringLiteral("swipes"));
    deskbench::report(QStringLiteral("pg-outage rows stored"), static_cast<double>(rows), QStringLiteral("rows"));
    deskbench::report(
        QStringLiteral("pg-outage doubled (target 0)"), static_cast<double>(rows - cards), QStringLiteral("rows"));
    deskbench::report(
        QStringLiteral("pg-outage missing (target 0)"), static_cast<double>(sent - cards), QStringLiteral("swipes"));
    deskbench::report(QStringLiteral("pg-outage most swipes kept at once"), mostKept, QStringLiteral("swipes"));
    deskbench::report(QStringLiteral("pg-outage store failures"), intake.storeFailures(), QStringLiteral("batches"));
    deskbench::report(QStringLiteral("pg-outage reports dropped by the link"),
        static_cast<double>(link.droppedSwipeReports()), QStringLiteral("reports"));
    delete halt;
    delete resume;
    desk::installPrompt(nullptr);
}

const deskbench::Registrar kRegistrar("pg-outage", run);

} // namespace
