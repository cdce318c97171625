/*
 * Answers file dialogs from queued paths, oldest first, and counts each call even when an empty
 * queue makes it a cancel.
 */
#include "MakerPrompt.h"

namespace brindle {

QString ScriptedMakerPrompt::openFileName()
{
    ++m_dialogs;
    return m_open.isEmpty() ? QString() : m_open.takeFirst();
}

QString ScriptedMakerPrompt::saveFileName()
{
    ++m_dialogs;
    return m_save.isEmpty() ? QString() : m_save.takeFirst();
}

void ScriptedMakerPrompt::clear()
{
    m_open.clear();
    m_save.clear();
    m_shown.clear();
    m_dialogs = 0;
}

} // namespace brindle
