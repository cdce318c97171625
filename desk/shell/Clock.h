#pragma once

#include <QDateTime>

namespace desk {

// Today's date drives card expiry, history purges and log file names; all of
// them read it from the installed clock so that tests can set the day.
class Clock {
public:
    virtual ~Clock() = default;
    virtual QDateTime now() const = 0;
    QDate today() const { return now().date(); }
};

class SystemClock final : public Clock {
public:
    QDateTime now() const override { return QDateTime::currentDateTime(); }
};

const Clock& clock();
// Returns the clock installed before, so that it can be put back.
const Clock* installClock(const Clock* clock);

} // namespace desk
