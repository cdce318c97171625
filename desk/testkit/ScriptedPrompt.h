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
    // File dialogs: answered from their own queue (no file once it is empty).
    QString chooseFile(const FileRequest& request) override;
    void setNextFileName(const QString& path) { m_fileNames.append(path); }
    const QList<FileRequest>& fileRequests() const { return m_fileRequests; }
    const QList<PromptRequest>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear();

private:
    QList<PromptAnswer> m_answers;
    QList<PromptRequest> m_shown;
    QStringList m_fileNames;
    QList<FileRequest> m_fileRequests;
};

} // namespace desk
