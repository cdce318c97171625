#pragma once

#include <QList>
#include <QString>
#include <QStringList>

namespace brindle {

// The address-table maker's message boxes and file dialogs go through a
// MakerPrompt: the dialog uses BoxMakerPrompt (real boxes and plain file
// dialogs without a filter); tests use ScriptedMakerPrompt, name the files in
// advance and read back the boxes shown.
enum class MakerBox { Information, Error };

struct MakerMessage {
    MakerBox box = MakerBox::Information;
    QString title;
    QString text;
};

class MakerPrompt {
public:
    virtual ~MakerPrompt() = default;
    virtual void show(const MakerMessage& message) = 0;
    // Plain file dialogs; empty when cancelled.
    virtual QString openFileName() = 0;
    virtual QString saveFileName() = 0;
};

// Answers file dialogs from queues (cancelled once a queue is empty) and
// records every box.
class ScriptedMakerPrompt final : public MakerPrompt {
public:
    void show(const MakerMessage& message) override { m_shown.append(message); }
    QString openFileName() override;
    QString saveFileName() override;

    void setNextOpenFileName(const QString& path) { m_open.append(path); }
    void setNextSaveFileName(const QString& path) { m_save.append(path); }
    const QList<MakerMessage>& shown() const { return m_shown; }
    int fileDialogs() const { return m_dialogs; }
    void clear();

private:
    QStringList m_open;
    QStringList m_save;
    QList<MakerMessage> m_shown;
    int m_dialogs = 0;
};

} // namespace brindle
