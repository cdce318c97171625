#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace brindle {

// Every message box and open-file dialog of the tool goes through a Prompt.
// The program uses BoxPrompt (real boxes); tests use ScriptedPrompt, answer in
// advance and read back what was shown.
enum class BoxIcon { Information, Warning, Question };
enum class BoxButtons { Ok, YesNo, YesNoCancel };
enum class BoxAnswer { Ok, Yes, No, Cancel };

struct BoxRequest {
    BoxIcon icon = BoxIcon::Information;
    BoxButtons buttons = BoxButtons::Ok;
    QString title;
    QString text;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual BoxAnswer ask(const BoxRequest& request) = 0;
    // A plain open-file dialog without a filter; empty when cancelled.
    virtual QString openFileName() = 0;

    // An information box with an OK button.
    void inform(const QString& title, const QString& text);
};

// Answers from queues and records every request. With the answer queue empty,
// an OK box answers Ok and a question answers Yes; with the file queue empty,
// the file dialog is cancelled.
class ScriptedPrompt final : public Prompt {
public:
    BoxAnswer ask(const BoxRequest& request) override;
    QString openFileName() override;

    void setNextAnswer(BoxAnswer answer) { m_answers.append(answer); }
    void setNextFileName(const QString& path) { m_files.append(path); }
    const QList<BoxRequest>& shown() const { return m_shown; }
    QStringList texts() const;
    int fileDialogs() const { return m_fileDialogs; }
    void clear();

private:
    QList<BoxAnswer> m_answers;
    QStringList m_files;
    QList<BoxRequest> m_shown;
    int m_fileDialogs = 0;
};

} // namespace brindle
