#include "HostRecorder.h"

#include <QMutexLocker>

namespace brindle::test {

Host HostRecorder::host()
{
    Host h;
    h.appendLog = [this](const QString& m) {
        QMutexLocker lock(&m_lock);
        m_logs.append(m);
        m_events.append(m);
    };
    h.clearLog = [this] {
        QMutexLocker lock(&m_lock);
        ++m_clears;
        m_events.append(QStringLiteral("[clear]"));
    };
    h.ask = [this](const Notice& n) {
        QMutexLocker lock(&m_lock);
        m_notices.append(n);
        m_events.append(QStringLiteral("[box] ") + n.text);
        if (n.buttons == NoticeButtons::Ok)
            return NoticeAnswer::Ok;
        return m_answers.isEmpty() ? NoticeAnswer::Yes : m_answers.takeFirst();
    };
    return h;
}

QStringList HostRecorder::logs() const
{
    QMutexLocker lock(&m_lock);
    return m_logs;
}

QList<Notice> HostRecorder::notices() const
{
    QMutexLocker lock(&m_lock);
    return m_notices;
}

QStringList HostRecorder::noticeTexts() const
{
    QStringList texts;
    for (const Notice& n : notices())
        texts.append(n.text);
    return texts;
}

QStringList HostRecorder::events() const
{
    QMutexLocker lock(&m_lock);
    return m_events;
}

int HostRecorder::clears() const
{
    QMutexLocker lock(&m_lock);
    return m_clears;
}

WaitGrant HostRecorder::grant(int divisor)
{
    return [this, divisor](int ms) {
        QMutexLocker lock(&m_lock);
        m_waits.append(ms);
        return qMax(1, ms / divisor);
    };
}

QList<int> HostRecorder::waits() const
{
    QMutexLocker lock(&m_lock);
    return m_waits;
}

} // namespace brindle::test
