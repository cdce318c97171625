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
    h.ask = [this](const BoxRequest& n) {
        QMutexLocker lock(&m_lock);
        m_boxes.append(n);
        m_events.append(QStringLiteral("[box] ") + n.text);
        if (n.buttons == BoxButtons::Ok)
            return BoxAnswer::Ok;
        return m_answers.isEmpty() ? BoxAnswer::Yes : m_answers.takeFirst();
    };
    return h;
}

QStringList HostRecorder::logs() const
{
    QMutexLocker lock(&m_lock);
    return m_logs;
}

QList<BoxRequest> HostRecorder::boxes() const
{
    QMutexLocker lock(&m_lock);
    return m_boxes;
}

QStringList HostRecorder::boxTexts() const
{
    QStringList texts;
    for (const BoxRequest& n : boxes())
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
