#pragma once

#include <QDateTime>
#include <QString>

namespace brindle {

// The text of the log pane, kept the way the pane counts it: lines end in
// "\r\n" and every character (the line breaks' two included) counts towards
// the 8192-character limit after which the pane starts afresh.
class LogBook final {
public:
    static constexpr int Limit = 8192;

    // Appends "<n>. <message>   <yyyy-MM-dd HH:mm:ss>\r\n", n being the pane's
    // current line count (1 when empty). An invalid time leaves the stamp empty.
    void append(const QString& message, const QDateTime& now);
    void clear() { m_text.clear(); }
    const QString& text() const { return m_text; }
    int lineCount() const;

private:
    QString m_text;
};

} // namespace brindle
