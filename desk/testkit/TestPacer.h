#pragma once

#include "shell/Pacer.h"

#include <QList>

namespace desk {

// Records every pause and time-out asked for and grants a shorter one, so
// tests run fast and still check the durations the protocol gives.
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

} // namespace desk
