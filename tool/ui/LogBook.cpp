#include "LogBook.h"

namespace brindle {

int LogBook::lineCount() const
{
    return static_cast<int>(m_text.count(u'\n')) + 1;
}

void LogBook::append(const QString& message, const QDateTime& now)
{
    if (m_text.size() > Limit)
        m_text.clear();
    const QString stamp = now.isValid() ? now.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")) : QString();
    m_text += QStringLiteral("%1. %2   %3\r\n").arg(lineCount()).arg(message, stamp);
}

} // namespace brindle
