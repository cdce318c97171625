#include "AckWait.h"

#include "DeviceLink.h"
#include "shell/Pacer.h"

#include <QCoreApplication>
#include <QTimer>

namespace desk {

namespace {
// All acknowledged commands run on the main thread; one at a time.
bool g_waiting = false;

class WaitGuard final {
public:
    WaitGuard()
        : m_owner(!g_waiting)
    {
        g_waiting = true;
    }
    ~WaitGuard()
    {
        if (m_owner)
            g_waiting = false;
    }
    bool owner() const { return m_owner; }
    WaitGuard(const WaitGuard&) = delete;
    WaitGuard& operator=(const WaitGuard&) = delete;

private:
    bool m_owner;
};
} // namespace

AckWait::AckWait(DeviceLink& link, QObject* parent)
    : QObject(parent)
    , m_link(link)
    , m_timer(new QTimer(this))
{
    m_timer->setSingleShot(true);
    // A coarse timer may fire up to 5 % early; the time-out is the devices'.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] { m_timeoutFlag = 1; });
}

AckWait::~AckWait() = default;

bool AckWait::busy()
{
    return g_waiting;
}

AckOutcome AckWait::sendAndWait(QByteArrayView payload, int timeoutMs)
{
    return sendWithRetry(payload, timeoutMs, AckRetry {});
}

AckOutcome AckWait::sendWithRetry(QByteArrayView payload, int timeoutMs, const AckRetry& retry)
{
    const WaitGuard guard;
    if (!guard.owner())
        return { AckStatus::Refused, 0, 0 };
    AckOutcome outcome;
    const int attempts = std::max(1, retry.attempts);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1)
            pacer().sleep(retry.pauseBeforeRetryMs);
        if (retry.stopRequested && retry.stopRequested()) {
            outcome.status = AckStatus::Stopped;
            return outcome;
        }
        if (retry.beforeAttempt)
            retry.beforeAttempt(attempt);
        const AckOutcome once = waitOnce(payload, timeoutMs);
        outcome.status = once.status;
        outcome.ackResult = once.ackResult;
        outcome.attempts = attempt;
        if (once.status != AckStatus::TimedOut)
            return outcome;
    }
    return outcome;
}

AckOutcome AckWait::waitOnce(QByteArrayView payload, int timeoutMs)
{
    m_timeoutFlag = 0;
    m_timer->start(pacer().grant(timeoutMs));
    if (!m_link.SendFrame(payload)) {
        m_timer->stop();
        return { AckStatus::SendFailed, 0, 1 };
    }
    for (;;) {
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (m_link.ackFlag() == 1 || m_timeoutFlag == 1)
            break;
        pacer().sleep(kAckPollMs);
    }
    m_timer->stop();
    if (m_link.ackFlag() == 1)
        return { AckStatus::Acknowledged, m_link.ackResult(), 1 };
    return { AckStatus::TimedOut, 0, 1 };
}

} // namespace desk
