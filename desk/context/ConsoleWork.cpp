/*
 * A move empties the source claim, so just one claim can clear the flag and name that begin()
 * sets.
 */
#include "ConsoleWork.h"

#include <utility>

namespace desk {

ConsoleWork::Run::Run(Run&& other) noexcept
    : m_work(std::exchange(other.m_work, nullptr))
{
}

ConsoleWork::Run& ConsoleWork::Run::operator=(Run&& other) noexcept
{
    if (this != &other) {
        // Ends the run this claim already holds; otherwise the station would stay busy with no
        // claim left to free it.
        end();
        m_work = std::exchange(other.m_work, nullptr);
    }
    return *this;
}

void ConsoleWork::Run::end()
{
    if (!m_work)
        return;
    m_work->m_running = false;
    m_work->m_what.clear();
    m_work = nullptr;
}

ConsoleWork::Run ConsoleWork::begin(const QString& what)
{
    if (m_running)
        return Run();
    m_running = true;
    m_what = what;
    return Run(this);
}

} // namespace desk
