/*
 * Records each requested wait, then shortens it; zero or less bypasses the floor.
 */
#include "TestPacer.h"

#include <algorithm>

namespace desk {

int TestPacer::grant(int requestedMs)
{
    m_requested.append(requestedMs);
    if (requestedMs <= 0)
        return 0;
    return std::max(m_floor, requestedMs / std::max(1, m_divisor));
}

} // namespace desk
