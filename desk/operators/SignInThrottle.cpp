/*
 * Turns the run of failures into a delay and spends it in a nested event loop, with the pacer
 * deciding how long is really waited.
 */
#include "SignInThrottle.h"

#include "shell/Pacer.h"

#include <QEventLoop>
#include <QTimer>

#include <algorithm>

namespace desk {

int SignInThrottle::delayBeforeNextTryMs() const
{
    // The fifth failure gives over = 0 and 1000 ms, the eighth 8000, and the tenth 32000, cut to
    // 30000.
    const int over = m_failures - kFreeTries;
    if (over < 0)
        return 0;
    // 1 s << 5 is past the cap already; the shift never grows further.
    const int shift = std::min(over, 5);
    return std::min(kFirstDelayMs << shift, kMaxDelayMs);
}

void SignInThrottle::waitBeforeTry() const
{
    const int requested = delayBeforeNextTryMs();
    if (requested <= 0)
        return;
    const int granted = pacer().grant(requested);
    if (granted <= 0)
        return;
    QEventLoop loop;
    QTimer::singleShot(granted, &loop, &QEventLoop::quit);
    loop.exec(QEventLoop::ExcludeUserInputEvents);
}

SignInThrottle& signInThrottle()
{
    static SignInThrottle throttle;
    return throttle;
}

} // namespace desk
