#pragma once

#include "Prompt.h"

#include <QString>

#include <functional>

namespace brindle {

// What the flows ask of the window. The core never opens a box itself: it
// hands the request to the dialog, which shows it through its Prompt (or, in
// tests, answers it from a script). The request and answer types are the
// prompt seam's own, so the dialog passes them on unchanged.
struct Host {
    // One line for the log pane (AppendLog: the dialog numbers and stamps it).
    std::function<void(const QString& message)> appendLog;
    // Empties the log pane.
    std::function<void()> clearLog;
    // Shows a box and returns the button pressed (Ok for an OK box).
    std::function<BoxAnswer(const BoxRequest& request)> ask;

    void log(const QString& message) const;
    void clear() const;
    BoxAnswer show(const BoxRequest& request) const; // Ok when no `ask` is set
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
