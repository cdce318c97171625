/*
 * Answers each prompt from queues filled by the test, and keeps the requests until clear() drops
 * both.
 */
#include "ScriptedPrompt.h"

namespace desk {

PromptAnswer ScriptedPrompt::ask(const PromptRequest& request)
{
    // Recorded before answering, so prompts answered by default count too.
    m_shown.append(request);
    // A queued answer is returned as it is, even one the request's buttons do not offer.
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    switch (request.buttons) {
    case PromptButtons::Ok:
        return PromptAnswer::Ok;
    case PromptButtons::Abort:
        return PromptAnswer::Abort;
    case PromptButtons::YesNo:
        return PromptAnswer::Yes;
    }
    return PromptAnswer::Ok;
}

QString ScriptedPrompt::chooseFile(const FileRequest& request)
{
    m_fileRequests.append(request);
    return m_fileNames.isEmpty() ? QString() : m_fileNames.takeFirst();
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const auto& r : m_shown)
        out << r.text;
    return out;
}

void ScriptedPrompt::clear()
{
    m_shown.clear();
    m_answers.clear();
    m_fileNames.clear();
    m_fileRequests.clear();
}

} // namespace desk
