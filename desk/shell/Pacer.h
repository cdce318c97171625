#pragma once

#include <QList>

namespace desk {

// Pauses and time-outs of the station (the 20 ms poll of an acknowledged wait,
// the 3 s time-out, the 5 s delay of a card withdrawal) are asked of the pacer
// in the durations the device protocol gives. The real pacer grants them as
// asked; a test pacer records them and grants a shorter time.
class Pacer {
public:
    virtual ~Pacer() = default;
    // The milliseconds to really wait for a pause or time-out of `requestedMs`.
    virtual int grant(int requestedMs) = 0;
    // A blocking pause of the calling thread (the event loop does not run).
    void sleep(int requestedMs);
};

class RealPacer final : public Pacer {
public:
    int grant(int requestedMs) override { return requestedMs; }
};

class TestPacer final : public Pacer {
public:
    // Grants requested / divisor, at least `floorMs` (0 grants nothing).
    explicit TestPacer(int divisor = 100, int floorMs = 0)
        : m_divisor(divisor)
        , m_floor(floorMs)
    {
    }
    int grant(int requestedMs) override;
    const QList<int>& requested() const { return m_requested; }
    void clear() { m_requested.clear(); }

private:
    int m_divisor;
    int m_floor;
    QList<int> m_requested;
};

Pacer& pacer();
void installPacer(Pacer* pacer);

} // namespace desk
