#pragma once

#include "shell/Clock.h"
#include "shell/Pacer.h"
#include "shell/Prompt.h"

namespace desk {

// Each installs a double for as long as it lives and then puts back whatever
// was installed before, so a test cannot leave its double behind for the next.
// Declare it after the double it installs.
class ScopedPrompt final {
public:
    explicit ScopedPrompt(Prompt& prompt)
        : m_previous(installPrompt(&prompt))
    {
    }
    ~ScopedPrompt() { installPrompt(m_previous); }
    ScopedPrompt(const ScopedPrompt&) = delete;
    ScopedPrompt& operator=(const ScopedPrompt&) = delete;

private:
    Prompt* m_previous;
};

class ScopedClock final {
public:
    explicit ScopedClock(const Clock& clock)
        : m_previous(installClock(&clock))
    {
    }
    ~ScopedClock() { installClock(m_previous); }
    ScopedClock(const ScopedClock&) = delete;
    ScopedClock& operator=(const ScopedClock&) = delete;

private:
    const Clock* m_previous;
};

class ScopedPacer final {
public:
    explicit ScopedPacer(Pacer& pacer)
        : m_previous(installPacer(&pacer))
    {
    }
    ~ScopedPacer() { installPacer(m_previous); }
    ScopedPacer(const ScopedPacer&) = delete;
    ScopedPacer& operator=(const ScopedPacer&) = delete;

private:
    Pacer* m_previous;
};

} // namespace desk
