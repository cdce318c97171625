#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace brindle {

// Every message box and file dialog of the tool, in the main dialog and in the
// address-table maker, goes through a Prompt. The windows use BoxPrompt (real
// boxes and plain file dialogs without a filter); tests use ScriptedPrompt,
// answer in advance and read back what was shown.
enum class BoxIcon { Information, Warning, Question, Error };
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
    // Plain file dialogs without a filter; empty when cancelled.
    virtual QString openFileName() = 0;
    virtual QString saveFileName() = 0;

    // An information box with an OK button.
    void inform(const QString& title, const QString& text);
    // An error box with an OK button.
    void fail(const QString& title, const QString& text);
};

// Answers from queues and records every request. With the answer queue empty,
// an OK box answers Ok and a question answers Yes; with a file queue empty,
// its dialog is cancelled. fileDialogs() counts open and save dialogs alike.
class ScriptedPrompt final : public Prompt {
public:
    BoxAnswer ask(const BoxRequest& request) override;
    QString openFileName() override;
    QString saveFileName() override;

    void setNextAnswer(BoxAnswer answer) { m_answers.append(answer); }
    void setNextFileName(const QString& path) { m_openFiles.append(path); }
    void setNextSaveFileName(const QString& path) { m_saveFiles.append(path); }
    const QList<BoxRequest>& shown() const { return m_shown; }
    QStringList texts() const;
    int fileDialogs() const { return m_fileDialogs; }
    void clear();

private:
    QList<BoxAnswer> m_answers;
    QStringList m_openFiles;
    QStringList m_saveFiles;
    QList<BoxRequest> m_shown;
    int m_fileDialogs = 0;
};

} // namespace brindle
