#include "RefreshCoalescer.h"

#include "shell/Pacer.h"

namespace desk {

RefreshCoalescer::RefreshCoalescer(std::function<void()> refresh, QObject* parent)
    : QObject(parent)
    , m_refresh(std::move(refresh))
{
    m_timer.setSingleShot(true);
    connect(&m_timer, &QTimer::timeout, this, &RefreshCoalescer::onTimeout);
}

RefreshCoalescer::~RefreshCoalescer() = default;

void RefreshCoalescer::request()
{
    if (m_timer.isActive()) {
        m_pending = true;
        return;
    }
    run();
}

void RefreshCoalescer::flush()
{
    if (m_pending)
        run();
}

void RefreshCoalescer::stop()
{
    m_timer.stop();
    m_pending = false;
}

void RefreshCoalescer::run()
{
    m_pending = false;
    ++m_runs;
    if (m_refresh)
        m_refresh();
    // The quiet interval starts after the refresh, so a refresh that takes
    // long still leaves the event loop its time between two.
    m_timer.start(pacer().grant(kIntervalMs));
}

void RefreshCoalescer::onTimeout()
{
    if (m_pending)
        run();
}

} // namespace desk
