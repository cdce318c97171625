#pragma once

#include "shell/Prompt.h"

#include <QString>

class QCoreApplication;
class QMessageBox;

namespace desk {

// The station's message boxes: the installed prompt of the program. The title
// of every box is the station's caption.
class MessageBoxPrompt final : public Prompt {
public:
    explicit MessageBoxPrompt(QString title);
    PromptAnswer ask(const PromptRequest& request) override;
    QString chooseFile(const FileRequest& request) override;

    // The box `ask` shows, not yet executed (tests read its buttons).
    static QMessageBox* buildBox(const PromptRequest& request, const QString& title);

private:
    QString m_title;
};

// Loads Qt's own Chinese texts (standard buttons 确定/取消/是/否/中止) into the
// application. False when the translation file is not installed.
bool LoadStandardTranslations(QCoreApplication* app);

} // namespace desk
