#include "Clock.h"
#include "Pacer.h"

#include <QThread>

#include <utility>

namespace desk {

namespace {
const Clock* g_clock = nullptr;
Pacer* g_pacer = nullptr;
} // namespace

const Clock& clock()
{
    static const SystemClock system;
    return g_clock ? *g_clock : system;
}

const Clock* installClock(const Clock* clock)
{
    return std::exchange(g_clock, clock);
}

void Pacer::sleep(int requestedMs)
{
    const int ms = grant(requestedMs);
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

Pacer& pacer()
{
    static RealPacer real;
    return g_pacer ? *g_pacer : real;
}

Pacer* installPacer(Pacer* pacer)
{
    return std::exchange(g_pacer, pacer);
}

} // namespace desk
