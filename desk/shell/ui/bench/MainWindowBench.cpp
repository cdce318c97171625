// The main window under a stream of swipes: reports delivered as fast as the
// station stores them, the window attached as the operator has it. Prints the
// swipes stored per second, how often the list was refreshed and the
// processor time per swipe.
#include "shell/ui/FormMain.h"
#include "shell/ui/StationRuntime.h"

#include "link/ForwardingService.h"
#include "link/Frame.h"
#include "operators/Password.h"
#include "shell/Prompt.h"

#include <QAbstractItemModel>
#include <QApplication>
#include <QElapsedTimer>
#include <QSettings>
#include <QTableView>
#include <QTemporaryDir>

#include <cstdio>
#include <ctime>

namespace {

// Takes every frame; hands the reports the run delivers to the station.
class LoopbackService final : public desk::ForwardingService {
public:
    bool StartService(Delivery deliver) override
    {
        m_deliver = std::move(deliver);
        return true;
    }
    bool BroadcastData(QByteArrayView) override { return true; }
    void StopService() override { }
    void deliver(const QByteArray& datagram) const { m_deliver(datagram); }

private:
    Delivery m_deliver;
};

class SignedIn final : public desk::StationSignIn {
public:
    Result signIn(desk::TDataModule1&, const desk::SystemInfo&) override
    {
        return { true, QStringLiteral("8888"), QStringLiteral("Ver:bench") };
    }
    bool signOut(desk::TDataModule1&, const desk::SystemInfo&, const QString&) override { return true; }
};

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int swipes = argc > 1 ? QString::fromLocal8Bit(argv[1]).toInt() : 3000;
    desk::setPasswordHashCost(desk::PasswordHashCost::Minimum);
    desk::ScriptedPrompt boxes;
    desk::installPrompt(&boxes);
    QTemporaryDir dir;
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, dir.path());

    LoopbackService service;
    SignedIn signIn;
    desk::StationSetup setup;
    setup.dataDirectory = dir.path();
    setup.signIn = &signIn;
    setup.forwarding = &service;
    desk::StationRuntime runtime(setup);
    if (!runtime.create())
        return 1;
    desk::TFormMain1 window(runtime);
    if (!window.start())
        return 1;
    window.show();
    auto* list = window.findChild<QTableView*>(QStringLiteral("dbgrdSwipe"));
    int refreshes = 0;
    QObject::connect(list->model(), &QAbstractItemModel::rowsInserted, &app, [&] { ++refreshes; });

    const std::clock_t cpuStart = std::clock();
    QElapsedTimer run;
    run.start();
    for (int i = 0; i < swipes; ++i) {
        service.deliver(QByteArray(7, '\0') + desk::BuildSwipeReport(0x01, 0x01, 100000u + quint32(i), i % 7 ? 1 : 0));
        QCoreApplication::processEvents();
    }
    while (list->model()->index(0, 2).data().toString() != desk::SwipeCardNumberText(100000u + quint32(swipes - 1))
        && run.elapsed() < 60000)
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents, 10);
    const double seconds = run.nsecsElapsed() / 1e9;
    std::printf("swipes: %d in %.2f s (%.0f swipes/s)\n", swipes, seconds, swipes / seconds);
    std::printf("list refreshes: %d (%.1f per second)\n", refreshes, refreshes / seconds);
    const double cpuMs = 1000.0 * double(std::clock() - cpuStart) / CLOCKS_PER_SEC;
    std::printf(
        "processor time: %.3f ms per swipe (%.0f %% of one core)\n", cpuMs / swipes, 100.0 * cpuMs / 1000.0 / seconds);
    window.close();
    desk::installPrompt(nullptr);
    return 0;
}
