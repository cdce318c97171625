#pragma once

#include <QString>

namespace desk {

// Every message box of the station goes through the installed Prompt. The
// windows install a box-showing one; tests install a scripted one, answer in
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

// The file dialog of a save: its caption, the suggested file name (a name
// alone or a path) and the filter ("CSV 文件 (*.csv)").
struct SaveFileRequest {
    QString title;
    QString suggested;
    QString filter;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer ask(const PromptRequest& request) = 0;
    // The file to write, chosen by the operator; empty when none was chosen.
    // Unattended, no file is chosen.
    virtual QString saveFileName(const SaveFileRequest& request);

    // The shapes the station uses.
    void information(const QString& text);
    void warning(const QString& text, PromptButtons buttons = PromptButtons::Abort);
    void error(const QString& text, PromptButtons buttons = PromptButtons::Abort);
    // A Yes/No question; true on Yes.
    bool confirm(const QString& text, PromptIcon icon = PromptIcon::Question);
};

// The installed prompt. Until one is installed, every question is answered
// No and every box its own button, so that logic runs without windows and
// nothing is changed on an answer nobody gave.
Prompt& prompt();
// Returns the prompt installed before, so that it can be put back.
Prompt* installPrompt(Prompt* prompt);

} // namespace desk
