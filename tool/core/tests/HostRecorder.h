#pragma once

#include "core/Host.h"

#include <QList>
#include <QMutex>
#include <QStringList>

namespace brindle::test {

// A Host that answers boxes from a script (Yes when the script is empty) and
// records what a flow logged and showed, in order.
class HostRecorder final {
public:
    Host host();
    void answer(BoxAnswer a) { m_answers.append(a); }
    QStringList logs() const;
    QList<BoxRequest> boxes() const;
    QStringList boxTexts() const;
    // Log lines and box texts in one stream, boxes as "[box] text".
    QStringList events() const;
    int clears() const;
    // Waits recorded through grant().
    WaitGrant grant(int divisor = 10);
    QList<int> waits() const;

private:
    mutable QMutex m_lock;
    QList<BoxAnswer> m_answers;
    QStringList m_logs;
    QList<BoxRequest> m_boxes;
    QStringList m_events;
    int m_clears = 0;
    QList<int> m_waits;
};

} // namespace brindle::test
