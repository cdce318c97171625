#pragma once

namespace desk {

// Failed password checks in a row, and how long the next try waits. The
// first five tries are free; after them each further try waits longer (1 s,
// doubling, at most 30 s) until a check succeeds. Nobody is ever locked out:
// the right password always signs in, only later. The wait goes through the
// pacer seam, so tests see the durations asked for.
class SignInThrottle final {
public:
    static constexpr int kFreeTries = 5;
    static constexpr int kFirstDelayMs = 1000;
    static constexpr int kMaxDelayMs = 30000;

    int failuresInARow() const { return m_failures; }
    // The wait before the next check, in milliseconds (0 while tries are free).
    int delayBeforeNextTryMs() const;
    void recordFailure() { ++m_failures; }
    void recordSuccess() { m_failures = 0; }

    // Waits delayBeforeNextTryMs() while the event loop repaints the
    // windows; typed keys and clicks wait until it is over.
    void waitBeforeTry() const;

private:
    int m_failures = 0;
};

// The station's one throttle, shared by every password check.
SignInThrottle& signInThrottle();

} // namespace desk
