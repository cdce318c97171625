#pragma once

#include <QObject>
#include <QTimer>

#include <functional>

namespace desk {

// Runs a refresh at most once per interval however often it is asked for.
// The first request after a quiet spell runs at once; requests within the
// interval that follows are gathered into one run at its end. The interval
// is asked of the pacer, so tests shorten it and read what was asked.
class RefreshCoalescer final : public QObject {
    Q_OBJECT
    Q_DISABLE_COPY_MOVE(RefreshCoalescer)

public:
    // Ten refreshes a second at most: the eye does not follow a faster list.
    static constexpr int kIntervalMs = 100;

    explicit RefreshCoalescer(std::function<void()> refresh, QObject* parent = nullptr);
    ~RefreshCoalescer() override;

    void request();
    // Runs a gathered request now (e.g. before the list is read or shown).
    void flush();
    // Drops a gathered request and the quiet interval.
    void stop();
    bool pending() const { return m_pending; }
    int runs() const { return m_runs; }

private:
    void run();
    void onTimeout();

    std::function<void()> m_refresh;
    QTimer m_timer;
    bool m_pending = false;
    int m_runs = 0;
};

} // namespace desk
