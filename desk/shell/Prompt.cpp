#include "Prompt.h"

namespace desk {

namespace {
Prompt* g_prompt = nullptr;

PromptAnswer defaultAnswer(PromptButtons buttons)
{
    switch (buttons) {
    case PromptButtons::Ok: return PromptAnswer::Ok;
    case PromptButtons::Abort: return PromptAnswer::Abort;
    case PromptButtons::YesNo: return PromptAnswer::Yes;
    }
    return PromptAnswer::Ok;
}
} // namespace

void Prompt::information(const QString& text)
{
    ask({PromptIcon::Information, PromptButtons::Ok, {}, text});
}

void Prompt::warning(const QString& text, PromptButtons buttons)
{
    ask({PromptIcon::Warning, buttons, {}, text});
}

void Prompt::error(const QString& text, PromptButtons buttons)
{
    ask({PromptIcon::Error, buttons, {}, text});
}

bool Prompt::confirm(const QString& text, PromptIcon icon, bool defaultNo)
{
    return ask({icon, PromptButtons::YesNo, {}, text, defaultNo}) == PromptAnswer::Yes;
}

PromptAnswer ScriptedPrompt::ask(const PromptRequest& request)
{
    m_shown.append(request);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    if (request.buttons == PromptButtons::YesNo && request.defaultNo)
        return PromptAnswer::No;
    return defaultAnswer(request.buttons);
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const auto& r : m_shown)
        out << r.text;
    return out;
}

Prompt& prompt()
{
    static ScriptedPrompt fallback;
    return g_prompt ? *g_prompt : fallback;
}

void installPrompt(Prompt* prompt)
{
    g_prompt = prompt;
}

} // namespace desk
