#pragma once

#include "Prompt.h"

class QMessageBox;
class QWidget;

namespace brindle {

// Real message boxes and file dialogs, parented to the window that asks.
class BoxPrompt final : public Prompt {
public:
    explicit BoxPrompt(QWidget* parent)
        : m_parent(parent)
    {
    }
    BoxAnswer ask(const BoxRequest& request) override;
    QString openFileName(const QString& filter = {}) override;
    QString saveFileName() override;

    // Gives a box the title, text, icon and buttons a request asks for.
    static void fillBox(QMessageBox& box, const BoxRequest& request);
    // The answer a box's result gives; closing it without a button is Cancel,
    // or Ok for a box that has only OK.
    static BoxAnswer answerOf(const BoxRequest& request, int result);

private:
    QWidget* m_parent;
};

} // namespace brindle
