#pragma once

#include <QDateTime>
#include <QList>
#include <QMutex>

namespace brindle {

// The local time the dialog reads: the time-derived MAC of the one-second tick
// and the stamps of the log lines. Tests set and advance a ManualClock.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

class ManualClock final : public Clock {
public:
    explicit ManualClock(const QDateTime& start)
        : m_now(start)
    {
    }
    QDateTime now() const override { return m_now; }
    void set(const QDateTime& t) { m_now = t; }
    void advanceSecs(int s) { m_now = m_now.addSecs(s); }

private:
    QDateTime m_now;
};

// The waits the dialog owns (the discovery tick, the reply time-outs of the
// commands it runs) are asked of the pacer in the durations the converter
// protocol gives; a test pacer records them and grants less. The transfer
// workers ask from their own threads, hence the lock.
class Pacer {
public:
    virtual ~Pacer() = default;
    virtual int grant(int requestedMs) = 0;
};

class RealPacer final : public Pacer {
public:
    int grant(int requestedMs) override { return requestedMs; }
};

class TestPacer final : public Pacer {
public:
    // Grants requested / divisor, at least floorMs.
    explicit TestPacer(int divisor = 10, int floorMs = 20)
        : m_divisor(divisor)
        , m_floor(floorMs)
    {
    }
    int grant(int requestedMs) override;
    QList<int> requested() const;
    void clear();

private:
    int m_divisor;
    int m_floor;
    mutable QMutex m_lock;
    QList<int> m_requested;
};

} // namespace brindle
