#include "Prompt.h"

namespace brindle {

void Prompt::inform(const QString& title, const QString& text)
{
    ask({ BoxIcon::Information, BoxButtons::Ok, title, text });
}

void Prompt::fail(const QString& title, const QString& text)
{
    ask({ BoxIcon::Error, BoxButtons::Ok, title, text });
}

BoxAnswer ScriptedPrompt::ask(const BoxRequest& request)
{
    m_shown.append(request);
    if (!m_answers.isEmpty())
        return m_answers.takeFirst();
    return request.buttons == BoxButtons::Ok ? BoxAnswer::Ok : BoxAnswer::Yes;
}

QString ScriptedPrompt::openFileName(const QString& filter)
{
    ++m_fileDialogs;
    m_lastFilter = filter;
    return m_openFiles.isEmpty() ? QString() : m_openFiles.takeFirst();
}

QString ScriptedPrompt::saveFileName()
{
    ++m_fileDialogs;
    return m_saveFiles.isEmpty() ? QString() : m_saveFiles.takeFirst();
}

QStringList ScriptedPrompt::texts() const
{
    QStringList out;
    for (const auto& r : m_shown)
        out << r.text;
    return out;
}

void ScriptedPrompt::clear()
{
    m_answers.clear();
    m_openFiles.clear();
    m_saveFiles.clear();
    m_shown.clear();
    m_fileDialogs = 0;
}

} // namespace brindle
