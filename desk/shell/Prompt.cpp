#include "Prompt.h"

#include <utility>

namespace desk {

namespace {
Prompt* g_prompt = nullptr;

// The answer when no prompt is installed (a tool or a start-up step that runs
// before the windows): nobody saw the question, so nothing is changed or
// erased on its account.
class UnattendedPrompt final : public Prompt {
public:
    PromptAnswer ask(const PromptRequest& request) override
    {
        switch (request.buttons) {
        case PromptButtons::Ok:
            return PromptAnswer::Ok;
        case PromptButtons::Abort:
            return PromptAnswer::Abort;
        case PromptButtons::YesNo:
            return PromptAnswer::No;
        }
        return PromptAnswer::Ok;
    }
};
} // namespace

void Prompt::information(const QString& text)
{
    ask({ PromptIcon::Information, PromptButtons::Ok, {}, text });
}

void Prompt::warning(const QString& text, PromptButtons buttons)
{
    ask({ PromptIcon::Warning, buttons, {}, text });
}

void Prompt::error(const QString& text, PromptButtons buttons)
{
    ask({ PromptIcon::Error, buttons, {}, text });
}

bool Prompt::confirm(const QString& text, PromptIcon icon)
{
    return ask({ icon, PromptButtons::YesNo, {}, text }) == PromptAnswer::Yes;
}

QString Prompt::chooseFile(const FileRequest& /*request*/)
{
    return {};
}

Prompt& prompt()
{
    static UnattendedPrompt fallback;
    return g_prompt ? *g_prompt : fallback;
}

Prompt* installPrompt(Prompt* prompt)
{
    return std::exchange(g_prompt, prompt);
}

} // namespace desk
