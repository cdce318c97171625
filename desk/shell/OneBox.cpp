#include "OneBox.h"

namespace desk {

std::optional<PromptAnswer> OneBoxAtATime::ask(const PromptRequest& request)
{
    if (m_open) {
        ++m_suppressed;
        return std::nullopt;
    }
    m_open = true;
    const PromptAnswer answer = prompt().ask(request);
    m_open = false;
    return answer;
}

std::optional<PromptAnswer> OneBoxAtATime::warning(const QString& text, PromptButtons buttons)
{
    return ask({ PromptIcon::Warning, buttons, {}, text });
}

std::optional<PromptAnswer> OneBoxAtATime::error(const QString& text, PromptButtons buttons)
{
    return ask({ PromptIcon::Error, buttons, {}, text });
}

} // namespace desk
