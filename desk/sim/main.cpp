// doorsim: plays IP converters and their door hosts so that the station can be
// tried, trained on and tested without hardware.
#include "DoorSim.h"
#include "SimConsole.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <QTimer>

#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

namespace {
void print(const QString& text)
{
    // A console line with no reply prints nothing, not even a blank line.
    if (text.isEmpty())
        return;
    std::fputs(text.toLocal8Bit().constData(), stdout);
    std::fputc('\n', stdout);
    // When stdout is a pipe it is normally buffered in blocks, so without the flush a parent
    // process waiting for a line would not see it yet.
    std::fflush(stdout);
}
} // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    desk::sim::DoorSim sim;
    QStringList swipes;
    QStringList atQuit;
    bool help = false;
    QString error;
    // Exit codes tell the failures apart: 2 for bad arguments, 1 when the simulator cannot start.
    if (!desk::sim::ParseArguments(app.arguments().mid(1), sim, &swipes, &help, &error, &atQuit)) {
        std::fputs(qPrintable(error + QLatin1Char('\n') + desk::sim::usageText()), stderr);
        return 2;
    }
    if (help) {
        print(desk::sim::usageText() + desk::sim::SimConsole::helpText());
        return 0;
    }
    QObject::connect(&sim, &desk::sim::DoorSim::logLine, &app, print);
    if (!sim.start(&error)) {
        std::fputs(qPrintable(error + QLatin1Char('\n')), stderr);
        return 1;
    }
    // DoorSimProgram waits for the word "ready" from this loop before it sends its first datagram,
    // so it must stay after start().
    for (int i = 0; i < sim.converterCount(); ++i) {
        const desk::sim::Endpoint c = sim.converterEndpoint(i);
        print(QStringLiteral("converter %1:%2 ready").arg(c.address.toString()).arg(c.port));
    }

    desk::sim::SimConsole console(sim);
    const auto run = [&](const QString& line) {
        print(console.execute(line));
        if (!console.quitRequested())
            return;
        // The queries run before app.quit(), while the simulator still holds the tables they
        // print.
        for (const QString& query : std::as_const(atQuit))
            print(console.execute(query));
        app.quit();
    };
    // A zero timer fires only once app.exec() is running, so these swipes follow the ready lines.
    for (const QString& line : std::as_const(swipes))
        QTimer::singleShot(0, &app, [run, line] { run(line); });

    // Input lines are read on their own thread and run on the main thread.
    std::thread reader([&app, run] {
        std::string line;
        // End of input ends this thread alone; the program keeps running.
        while (std::getline(std::cin, line)) {
            const QString text = QString::fromLocal8Bit(line);
            QMetaObject::invokeMethod(
                &app, [run, text] { run(text); }, Qt::QueuedConnection);
        }
    });
    reader.detach();
    return app.exec();
}
