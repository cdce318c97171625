#pragma once

#include <QString>

#include <functional>

namespace brindle {

// What the flows ask of the window. The core never opens a box itself: it
// hands the request to the dialog, which shows it (or, in tests, answers it
// from a script). Member names differ from the dialog's own prompt types on
// purpose so both can be included together.
enum class NoticeIcon { Information, Warning, Question };
enum class NoticeButtons { Ok, YesNo, YesNoCancel };
enum class NoticeAnswer { Ok, Yes, No, Cancel };

struct Notice {
    NoticeIcon icon = NoticeIcon::Information;
    NoticeButtons buttons = NoticeButtons::Ok;
    QString title;
    QString text;
};

struct Host {
    // One line for the log pane (AppendLog: the dialog numbers and stamps it).
    std::function<void(const QString& message)> appendLog;
    // Empties the log pane.
    std::function<void()> clearLog;
    // Shows a box and returns the button pressed (Ok for an OK box).
    std::function<NoticeAnswer(const Notice& notice)> ask;

    void log(const QString& message) const;
    void clear() const;
    NoticeAnswer show(const Notice& notice) const; // Ok when no `ask` is set
    void inform(const QString& title, const QString& text) const;
};

// Every wait of the protocol (reply time-outs, the connect and send waits,
// the silence bound of a transfer) is asked of this function with the
// duration the protocol gives; it returns the milliseconds really waited. The
// program grants what is asked; tests record the request and grant less. An
// empty function grants what is asked. Transfer workers call it from their own
// threads.
using WaitGrant = std::function<int(int requestedMs)>;
int Grant(const WaitGrant& grant, int requestedMs);

} // namespace brindle
