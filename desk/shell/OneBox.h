#pragma once

#include "Prompt.h"

#include <optional>

namespace desk {

// A warning that can be raised again while its own box is still open: the
// box runs an event loop, which dispatches the next report, which fails the
// same way and would open the box inside the box until the stack runs out.
// Through this guard only one box of a kind is open at a time; a request
// made while it is open is counted and not shown.
class OneBoxAtATime final {
public:
    OneBoxAtATime() = default;
    OneBoxAtATime(const OneBoxAtATime&) = delete;
    OneBoxAtATime& operator=(const OneBoxAtATime&) = delete;

    // Shows the box through the installed prompt; nothing when this guard's
    // box is already open (the request is counted instead).
    std::optional<PromptAnswer> ask(const PromptRequest& request);
    std::optional<PromptAnswer> warning(const QString& text, PromptButtons buttons = PromptButtons::Abort);
    std::optional<PromptAnswer> error(const QString& text, PromptButtons buttons = PromptButtons::Abort);

    bool isOpen() const { return m_open; }
    // Requests counted while the box was open, over the guard's life.
    int suppressed() const { return m_suppressed; }

private:
    bool m_open = false;
    int m_suppressed = 0;
};

} // namespace desk
