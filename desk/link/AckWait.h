#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QDeadlineTimer>
#include <QList>
#include <QObject>

#include <functional>

class QEventLoop;
class QTimer;

namespace desk {

class DeviceLink;

inline constexpr int kAckTimeoutMs = 3000;
inline constexpr int kAckPollMs = 20;

enum class AckStatus {
    Acknowledged, // the ack flag was raised
    TimedOut, // every attempt ran to its time-out
    SendFailed, // SendFrame failed (it has warned the operator)
    Stopped, // the stop check said stop before an attempt
    Refused, // another acknowledged wait is running
    Nacked, // the addressed host answered with result 0 (matched waits)
    NotAwaited, // handed over; nothing is awaited (frames to every host)
};

// The door host a command is addressed to, as the packed bytes of the wire;
// 0xFF/0xFF is every door host, and those frames are not acknowledged.
struct AckAddress {
    quint8 building = 0xFF;
    quint8 unit = 0xFF;
    bool everyHost() const { return building == 0xFF && unit == 0xFF; }
};

// A condition over dispatched reports that ends a wait (a read-back reply,
// say): true when the report is the one awaited.
using ReportCondition = std::function<bool(const QByteArray& report)>;

struct [[nodiscard]] AckOutcome {
    AckStatus status = AckStatus::TimedOut;
    quint8 ackResult = 0; // the ack result when acknowledged
    int attempts = 0; // sends made
    bool sent() const { return attempts > 0 && status != AckStatus::SendFailed; }
    bool acknowledged() const { return status == AckStatus::Acknowledged; }
};

// How often to try and what happens between tries.
struct AckRetry {
    int attempts = 1;
    // Pause before every attempt after the first.
    int pauseBeforeRetryMs = 300;
    // Checked before every attempt; true ends with Stopped. A wait that has
    // started always runs to its acknowledgement or time-out.
    std::function<bool()> stopRequested;
    // Called before every send with the attempt number (from 1), after the
    // pause: the place for "第 N 次传送..." and "第N次重发".
    std::function<void(int attempt)> beforeAttempt;
    // Called after every attempt with its own outcome (matched waits only).
    std::function<void(int attempt, const AckOutcome& outcome)> afterAttempt;
    // Matched waits: the ack's result is the answer itself (the card test),
    // so result 0 ends the wait as acknowledged instead of failing the attempt.
    bool resultIsAnswer = false;
};

// The acknowledged command: clear the time-out flag, start the one-shot
// time-out, send, then process events until the ack flag or the time-out flag
// is raised, pausing 20 ms each turn; stop the timer. The ack flag is left
// for the caller to clear (a flag still raised from an earlier report ends
// the wait at once). Only one acknowledged wait runs at a time: one started
// from code that runs inside another's event processing is refused.
class AckWait final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(AckWait)

public:
    explicit AckWait(DeviceLink& link, QObject* parent = nullptr);
    ~AckWait() override;

    // One send and one wait.
    AckOutcome sendAndWait(QByteArrayView payload, int timeoutMs = kAckTimeoutMs);
    // Sends and waits up to retry.attempts times until acknowledged.
    AckOutcome sendWithRetry(QByteArrayView payload, int timeoutMs, const AckRetry& retry);

    // The matched acknowledged command. Before the send, reports that have
    // already arrived are dispatched and the link's ack flag is cleared; only
    // an acknowledgement from `to` (building and unit bytes 3 and 4 of the
    // report) that is dispatched after the send counts. The wait runs the
    // event loop until that ack or the time-out. Result 0 is a failed attempt
    // (Nacked) unless `retry.resultIsAnswer`. An ack from the host is first
    // taken as the late answer of an earlier matched command to that host that
    // is still unanswered (within twice its time-out): it counts for this wait
    // only when that earlier command is this same command (an earlier attempt).
    // A frame for every host is sent without a wait (NotAwaited).
    AckOutcome sendMatched(QByteArrayView payload, AckAddress to, int timeoutMs = kAckTimeoutMs);
    // The same with retry.attempts tries: a time-out or a result 0 tries
    // again after the pause.
    AckOutcome sendMatchedWithRetry(QByteArrayView payload, AckAddress to, int timeoutMs, const AckRetry& retry);
    // Sends and waits until `condition` holds for a report dispatched after
    // the send (Acknowledged, with the report in lastReport()) or the
    // time-out.
    AckOutcome sendAndWaitFor(QByteArrayView payload, int timeoutMs, const ReportCondition& condition);
    // The same with retry.attempts tries: a time-out asks again after the
    // pause (a read-back question the host did not answer).
    AckOutcome sendAndWaitForWithRetry(
        QByteArrayView payload, int timeoutMs, const ReportCondition& condition, const AckRetry& retry);
    // Hands a frame over without awaiting anything (NotAwaited, SendFailed, or
    // Refused while another wait runs); the link's ack flag is cleared first.
    AckOutcome sendUnawaited(QByteArrayView payload);
    // The report that ended the last matched or conditional wait.
    const QByteArray& lastReport() const { return m_lastReport; }
    DeviceLink& link() const { return m_link; }

    quint8 timeoutFlag() const { return m_timeoutFlag; }
    // True while any acknowledged wait is running.
    static bool busy();

private:
    // A matched command sent and not yet answered.
    struct Owed {
        AckAddress to;
        QByteArray payload;
        QDeadlineTimer expires;
    };
    enum class Waiting { None, Matched, Condition };

    AckOutcome waitOnce(QByteArrayView payload, int timeoutMs);
    AckOutcome retryLoop(const AckRetry& retry, const std::function<AckOutcome()>& once);
    AckOutcome matchedOnce(QByteArrayView payload, AckAddress to, int timeoutMs, bool resultIsAnswer);
    AckOutcome unawaitedOnce(QByteArrayView payload);
    AckOutcome conditionOnce(QByteArrayView payload, int timeoutMs, const ReportCondition& condition);
    // Dispatches the reports that have arrived.
    void drainReports();
    // Runs the event loop until the wait is answered or times out.
    void runWait();
    void takeReport(const QByteArray& report);
    void takeAck(const QByteArray& report);

    DeviceLink& m_link;
    QTimer* m_timer;
    quint8 m_timeoutFlag = 0;
    QList<Owed> m_owed;
    Waiting m_waiting = Waiting::None;
    AckAddress m_waitTo;
    QByteArray m_waitPayload;
    ReportCondition m_condition;
    bool m_answered = false;
    QByteArray m_lastReport;
    QEventLoop* m_loop = nullptr;
};

} // namespace desk
