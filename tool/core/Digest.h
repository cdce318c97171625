#pragma once

#include <QByteArray>
#include <QCryptographicHash>
#include <QList>

#include <condition_variable>
#include <mutex>
#include <thread>

namespace brindle {

// The MD5 of a stream, worked out on a thread of its own so that hashing a
// large file overlaps with reading and sending it. Chunks are shared, not
// copied; result() waits for the hashing to catch up.
class StreamDigest final {
public:
    StreamDigest();
    ~StreamDigest();
    StreamDigest(const StreamDigest&) = delete;
    StreamDigest& operator=(const StreamDigest&) = delete;

    void add(const QByteArray& chunk);
    // The 16-byte digest of everything added; call once.
    QByteArray result();

private:
    void work();

    std::mutex m_lock;
    static constexpr qsizetype MaxQueued = 64;
    std::condition_variable m_wake;
    std::condition_variable m_room;
    QList<QByteArray> m_queue;
    bool m_finish = false;
    QCryptographicHash m_md5 { QCryptographicHash::Md5 };
    std::thread m_thread;
};

} // namespace brindle
