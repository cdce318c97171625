#pragma once

#include "shell/Prompt.h"

#include <QList>
#include <QStringList>

namespace desk {

// Answers from a queue (Yes for questions and the box's own button otherwise
// once the queue is empty) and records every request.
class ScriptedPrompt final : public Prompt {
public:
    PromptAnswer ask(const PromptRequest& request) override;

    void setNextAnswer(PromptAnswer answer) { m_answers.append(answer); }
    const QList<PromptRequest>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear();

private:
    QList<PromptAnswer> m_answers;
    QList<PromptRequest> m_shown;
};

} // namespace desk
