#pragma once

#include "Prompt.h"

class QWidget;

namespace brindle {

// Real message boxes and open-file dialogs, parented to the tool's dialog.
class BoxPrompt final : public Prompt {
public:
    explicit BoxPrompt(QWidget* parent)
        : m_parent(parent)
    {
    }
    BoxAnswer ask(const BoxRequest& request) override;
    QString openFileName() override;

private:
    QWidget* m_parent;
};

} // namespace brindle
