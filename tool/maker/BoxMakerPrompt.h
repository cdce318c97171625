#pragma once

#include "MakerPrompt.h"

class QWidget;

namespace brindle {

// Real message boxes and file dialogs, parented to the maker's dialog.
class BoxMakerPrompt final : public MakerPrompt {
public:
    explicit BoxMakerPrompt(QWidget* parent)
        : m_parent(parent)
    {
    }
    void show(const MakerMessage& message) override;
    QString openFileName() override;
    QString saveFileName() override;

private:
    QWidget* m_parent;
};

} // namespace brindle
