#include "Host.h"

namespace brindle {

void Host::log(const QString& message) const
{
    if (appendLog)
        appendLog(message);
}

void Host::clear() const
{
    if (clearLog)
        clearLog();
}

BoxAnswer Host::show(const BoxRequest& request) const
{
    return ask ? ask(request) : BoxAnswer::Ok;
}

void Host::inform(const QString& title, const QString& text) const
{
    show(BoxRequest { BoxIcon::Information, BoxButtons::Ok, title, text });
}

int Grant(const WaitGrant& grant, int requestedMs)
{
    return grant ? grant(requestedMs) : requestedMs;
}

} // namespace brindle
