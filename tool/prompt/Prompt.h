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
    // The button Enter presses in a question. No unless the asker says
    // otherwise: every question of the tool whose Yes acts on a converter
    // must take a deliberate choice, never two quick Enters. A box with OK
    // alone defaults to OK whatever this says.
    BoxAnswer defaultButton = BoxAnswer::No;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual BoxAnswer ask(const BoxRequest& request) = 0;
    // File dialogs; empty when cancelled. `filter` in Qt's form ("Excel
    // (*.xls *.xlsx);;所有文件 (*)"), empty for a plain dialog.
    virtual QString openFileName(const QString& filter = {}) = 0;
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
    QString openFileName(const QString& filter = {}) override;
    QString saveFileName() override;

    // The filter the last open-file dialog was given.
    const QString& lastFilter() const { return m_lastFilter; }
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
    QString m_lastFilter;
    int m_fileDialogs = 0;
};

} // namespace brindle
