#include "Bench.h"

#include <QCoreApplication>
#ifdef DESKBENCH_WINDOWS
#include <QApplication>
#endif
#include <QStringList>

#include <cstdio>
#include <utility>
#include <vector>

namespace deskbench {

namespace {
std::vector<std::pair<QString, BenchFn>>& registry()
{
    static std::vector<std::pair<QString, BenchFn>> runs;
    return runs;
}
} // namespace

Registrar::Registrar(const char* name, BenchFn fn)
{
    registry().emplace_back(QString::fromUtf8(name), std::move(fn));
}

void report(const QString& name, double value, const QString& unit)
{
    std::printf("%s: %.1f %s\n", qPrintable(name), value, qPrintable(unit));
    std::fflush(stdout);
}

void note(const QString& text)
{
    std::printf("%s\n", qPrintable(text));
    std::fflush(stdout);
}

double scale()
{
    bool ok = false;
    const double s = qEnvironmentVariable("DESKBENCH_SCALE").toDouble(&ok);
    return ok && s > 0 ? s : 1.0;
}

} // namespace deskbench

int main(int argc, char** argv)
{
#ifdef DESKBENCH_WINDOWS
    // The station run shows its main window; no display is needed.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
#else
    QCoreApplication app(argc, argv);
#endif
    const QStringList wanted = app.arguments().mid(1);
    for (const auto& [name, fn] : deskbench::registry()) {
        if (!wanted.isEmpty() && !wanted.contains(name))
            continue;
        deskbench::note(QStringLiteral("== ") + name);
        fn();
    }
    return 0;
}
