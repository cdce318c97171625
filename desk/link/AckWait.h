#pragma once

#include <QByteArrayView>
#include <QObject>

#include <functional>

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
};

struct AckOutcome {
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

    quint8 timeoutFlag() const { return m_timeoutFlag; }
    // True while any acknowledged wait is running.
    static bool busy();

private:
    AckOutcome waitOnce(QByteArrayView payload, int timeoutMs);

    DeviceLink& m_link;
    QTimer* m_timer;
    quint8 m_timeoutFlag = 0;
};

} // namespace desk
