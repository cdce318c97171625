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
    // The button Enter presses on a Yes/No box: No for a question whose Yes
    // acts on the door hosts or erases something.
    bool defaultNo = false;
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
    bool confirm(const QString& text, PromptIcon icon = PromptIcon::Question, bool defaultNo = false);
};

// Answers from a queue (once the queue is empty: a question's default button,
// the box's own button otherwise) and records every request.
class ScriptedPrompt final : public Prompt {
public:
    PromptAnswer ask(const PromptRequest& request) override;

    void setNextAnswer(PromptAnswer answer) { m_answers.append(answer); }
    const QList<PromptRequest>& shown() const { return m_shown; }
    QStringList texts() const;
    void clear() { m_shown.clear(); m_answers.clear(); }

private:
    QList<PromptAnswer> m_answers;
    QList<PromptRequest> m_shown;
};

// The installed prompt. Until one is installed, a ScriptedPrompt answers, so
// that logic runs (and records) without windows.
Prompt& prompt();
void installPrompt(Prompt* prompt);

} // namespace desk
