#include "AckWait.h"

#include "DeviceLink.h"
#include "shell/Pacer.h"

#include "Frame.h"

#include <QCoreApplication>
#include <QEventLoop>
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
    // The time-outs are durations the devices are promised.
    m_timer->setTimerType(Qt::PreciseTimer);
    connect(m_timer, &QTimer::timeout, this, [this] {
        m_timeoutFlag = 1;
        if (m_loop)
            m_loop->quit();
    });
    connect(&m_link, &DeviceLink::reportDispatched, this, &AckWait::takeReport);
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
    return retryLoop(retry, [&] { return waitOnce(payload, timeoutMs); });
}

AckOutcome AckWait::sendMatched(QByteArrayView payload, AckAddress to, int timeoutMs)
{
    return sendMatchedWithRetry(payload, to, timeoutMs, AckRetry {});
}

AckOutcome AckWait::sendMatchedWithRetry(QByteArrayView payload, AckAddress to, int timeoutMs, const AckRetry& retry)
{
    if (to.everyHost())
        return sendUnawaited(payload);
    return retryLoop(retry, [&] { return matchedOnce(payload, to, timeoutMs, retry.resultIsAnswer); });
}

AckOutcome AckWait::sendAndWaitFor(QByteArrayView payload, int timeoutMs, const ReportCondition& condition)
{
    const WaitGuard guard;
    if (!guard.owner())
        return { AckStatus::Refused, 0, 0 };
    return conditionOnce(payload, timeoutMs, condition);
}

AckOutcome AckWait::sendAndWaitForWithRetry(
    QByteArrayView payload, int timeoutMs, const ReportCondition& condition, const AckRetry& retry)
{
    return retryLoop(retry, [&] { return conditionOnce(payload, timeoutMs, condition); });
}

AckOutcome AckWait::conditionOnce(QByteArrayView payload, int timeoutMs, const ReportCondition& condition)
{
    drainReports();
    m_timeoutFlag = 0;
    m_answered = false;
    m_lastReport.clear();
    m_condition = condition;
    m_waiting = Waiting::Condition;
    m_timer->start(pacer().grant(timeoutMs));
    if (!m_link.SendFrame(payload)) {
        m_timer->stop();
        m_waiting = Waiting::None;
        m_condition = nullptr;
        return { AckStatus::SendFailed, 0, 1 };
    }
    runWait();
    m_condition = nullptr;
    return { m_answered ? AckStatus::Acknowledged : AckStatus::TimedOut, 0, 1 };
}

AckOutcome AckWait::sendUnawaited(QByteArrayView payload)
{
    const WaitGuard guard;
    if (!guard.owner())
        return { AckStatus::Refused, 0, 0 };
    return unawaitedOnce(payload);
}

AckOutcome AckWait::retryLoop(const AckRetry& retry, const std::function<AckOutcome()>& once)
{
    const WaitGuard guard;
    if (!guard.owner())
        return { AckStatus::Refused, 0, 0 };
    AckOutcome outcome;
    const int attempts = std::max(1, retry.attempts);
    for (int attempt = 1; attempt <= attempts; ++attempt) {
        if (attempt > 1 && retry.pauseBeforeRetryMs > 0)
            pacer().sleep(retry.pauseBeforeRetryMs);
        if (retry.stopRequested && retry.stopRequested()) {
            outcome.status = AckStatus::Stopped;
            return outcome;
        }
        if (retry.beforeAttempt)
            retry.beforeAttempt(attempt);
        const AckOutcome one = once();
        outcome.status = one.status;
        outcome.ackResult = one.ackResult;
        outcome.attempts = attempt;
        if (retry.afterAttempt)
            retry.afterAttempt(attempt, outcome);
        if (one.status != AckStatus::TimedOut && one.status != AckStatus::Nacked)
            return outcome;
    }
    return outcome;
}

AckOutcome AckWait::unawaitedOnce(QByteArrayView payload)
{
    m_link.clearAckFlag();
    if (!m_link.SendFrame(payload))
        return { AckStatus::SendFailed, 0, 1 };
    return { AckStatus::NotAwaited, 0, 1 };
}

AckOutcome AckWait::matchedOnce(QByteArrayView payload, AckAddress to, int timeoutMs, bool resultIsAnswer)
{
    // Whatever arrived before this send is dispatched before it, so that it
    // cannot pass for this command's answer.
    drainReports();
    m_link.clearAckFlag();
    m_timeoutFlag = 0;
    m_answered = false;
    m_lastReport.clear();
    const int granted = pacer().grant(timeoutMs);
    m_owed.append(Owed { to, payload.toByteArray(), QDeadlineTimer(2 * granted, Qt::PreciseTimer) });
    m_waitTo = to;
    m_waitPayload = payload.toByteArray();
    m_waiting = Waiting::Matched;
    m_timer->start(granted);
    if (!m_link.SendFrame(payload)) {
        m_timer->stop();
        m_waiting = Waiting::None;
        m_owed.removeLast();
        return { AckStatus::SendFailed, 0, 1 };
    }
    runWait();
    if (!m_answered)
        return { AckStatus::TimedOut, 0, 1 };
    const quint8 result = static_cast<quint8>(m_lastReport[7]) == 1 ? 1 : 0;
    if (result == 0 && !resultIsAnswer)
        return { AckStatus::Nacked, 0, 1 };
    return { AckStatus::Acknowledged, result, 1 };
}

void AckWait::drainReports()
{
    // Reading a datagram queues its dispatch for a later pass of the loop.
    QCoreApplication::processEvents(QEventLoop::AllEvents);
    constexpr int kMostPasses = 16;
    for (int pass = 0; pass < kMostPasses && m_link.pendingReports() > 0; ++pass)
        QCoreApplication::processEvents(QEventLoop::AllEvents);
}

void AckWait::runWait()
{
    if (!m_answered && m_timeoutFlag == 0) {
        QEventLoop loop;
        m_loop = &loop;
        loop.exec();
        m_loop = nullptr;
    }
    m_timer->stop();
    m_waiting = Waiting::None;
}

void AckWait::takeReport(const QByteArray& report)
{
    if (report.size() < 8)
        return;
    if (static_cast<quint8>(report[1]) == kReportAck)
        takeAck(report);
    if (m_waiting == Waiting::Condition && !m_answered && m_condition && m_condition(report)) {
        m_answered = true;
        m_lastReport = report;
    }
    if (m_answered && m_loop)
        m_loop->quit();
}

void AckWait::takeAck(const QByteArray& report)
{
    const AckAddress from { static_cast<quint8>(report[3]), static_cast<quint8>(report[4]) };
    // Hosts answer their commands in order: the oldest unanswered command to
    // this host is the one answered. Commands too old to be answered any more
    // are forgotten, so a host that lost a frame is not out of step for long.
    qsizetype oldest = -1;
    for (qsizetype i = 0; i < m_owed.size();) {
        if (m_owed[i].expires.hasExpired()) {
            m_owed.removeAt(i);
            continue;
        }
        if (oldest < 0 && m_owed[i].to.building == from.building && m_owed[i].to.unit == from.unit)
            oldest = i;
        ++i;
    }
    if (oldest < 0)
        return; // nothing owed by this host: a duplicate or someone else's
    const Owed answered = m_owed.takeAt(oldest);
    if (m_waiting != Waiting::Matched || m_answered)
        return;
    if (from.building == m_waitTo.building && from.unit == m_waitTo.unit && answered.payload == m_waitPayload) {
        m_answered = true;
        m_lastReport = report;
    }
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
