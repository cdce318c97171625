#include "Seams.h"

#include <algorithm>

namespace brindle {

int TestPacer::grant(int requestedMs)
{
    QMutexLocker lock(&m_lock);
    m_requested.append(requestedMs);
    return std::max(m_floor, requestedMs / std::max(1, m_divisor));
}

QList<int> TestPacer::requested() const
{
    QMutexLocker lock(&m_lock);
    return m_requested;
}

void TestPacer::clear()
{
    QMutexLocker lock(&m_lock);
    m_requested.clear();
}

} // namespace brindle
