#include "Digest.h"

namespace brindle {

StreamDigest::StreamDigest()
    : m_thread([this] { work(); })
{
}

StreamDigest::~StreamDigest()
{
    {
        std::lock_guard lock(m_lock);
        m_finish = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
}

void StreamDigest::add(const QByteArray& chunk)
{
    {
        // A bounded queue: a fast reader waits for the hashing instead of
        // holding the whole file in memory.
        std::unique_lock lock(m_lock);
        m_room.wait(lock, [this] { return m_queue.size() < MaxQueued; });
        m_queue.append(chunk);
    }
    m_wake.notify_one();
}

QByteArray StreamDigest::result()
{
    {
        std::lock_guard lock(m_lock);
        m_finish = true;
    }
    m_wake.notify_one();
    if (m_thread.joinable())
        m_thread.join();
    return m_md5.result();
}

void StreamDigest::work()
{
    for (;;) {
        QList<QByteArray> batch;
        {
            std::unique_lock lock(m_lock);
            m_wake.wait(lock, [this] { return m_finish || !m_queue.isEmpty(); });
            if (m_queue.isEmpty() && m_finish)
                return;
            batch.swap(m_queue);
        }
        m_room.notify_all();
        for (const QByteArray& chunk : std::as_const(batch))
            m_md5.addData(chunk);
    }
}

} // namespace brindle
