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
// A file or folder the operator picks: a file to write (the dialog asks
// before an existing one is replaced), a file to read, or a folder.
enum class FileChoice { Save, Open, Folder };
struct FileRequest {
    QString title;
    QString suggested; // a file name, or the folder to start in
    QString filter;
    FileChoice kind = FileChoice::Save;
    // False: the caller asks before replacing a file itself.
    bool dialogAsksBeforeReplacing = true;
};

class Prompt {
public:
    virtual ~Prompt() = default;
    virtual PromptAnswer ask(const PromptRequest& request) = 0;
    // Every file dialog of the station: the path the operator chose, empty
    // when none was. Unattended, nothing is chosen.
    virtual QString chooseFile(const FileRequest& request);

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
