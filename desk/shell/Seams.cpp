#include "Clock.h"
#include "Pacer.h"

#include <QThread>

#include <algorithm>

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

void installClock(const Clock* clock)
{
    g_clock = clock;
}

void Pacer::sleep(int requestedMs)
{
    const int ms = grant(requestedMs);
    if (ms > 0)
        QThread::msleep(static_cast<unsigned long>(ms));
}

int TestPacer::grant(int requestedMs)
{
    m_requested.append(requestedMs);
    if (requestedMs <= 0)
        return 0;
    return std::max(m_floor, requestedMs / std::max(1, m_divisor));
}

Pacer& pacer()
{
    static RealPacer real;
    return g_pacer ? *g_pacer : real;
}

void installPacer(Pacer* pacer)
{
    g_pacer = pacer;
}

} // namespace desk
