#pragma once

#include <QList>
#include <QString>

namespace desk {

// Every message box of the station goes through the installed Prompt. The
// windows install a box-showing one; tests install a ScriptedPrompt, answer in
// advance and read the texts that were shown.
enum class PromptIcon { Information, Warning, Error, Question };
enum class PromptButtons { Ok, Abort, YesNo };
enum class PromptAnswer { Ok, Abort, Yes, No };

struct PromptRequest {
    PromptIcon icon = PromptIcon::Information;
    PromptButtons buttons = PromptButtons::Ok;
    QString title;
    QString text;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer ask(const PromptRequest& request) = 0;

    // The shapes the station uses.
    void information(const QString& text);
    void warning(const QString& text, PromptButtons buttons = PromptButtons::Abort);
    void error(const QString& text, PromptButtons buttons = PromptButtons::Abort);
    // A Yes/No question; true on Yes.
    bool confirm(const QString& text, PromptIcon icon = PromptIcon::Question);
};

// Answers from a queue (Yes for questions and the box's own button otherwise
// once the queue is empty) and records every request.
class ScriptedPrompt final : public Prompt {
public:
    PromptAnswer ask(const PromptRequest& request) override;

    void setNextAnswer(PromptAnswer answer) { m_answers.append(answer); }
    const QList<PromptRequest>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear()
    {
        m_shown.clear();
        m_answers.clear();
    }

private:
    QList<PromptAnswer> m_answers;
    QList<PromptRequest> m_shown;
};

// The installed prompt. Until one is installed, every question is answered
// No and every box its own button, so that logic runs without windows and
// nothing is changed on an answer nobody gave.
Prompt& prompt();
void installPrompt(Prompt* prompt);

} // namespace desk
