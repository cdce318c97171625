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

NoticeAnswer Host::show(const Notice& notice) const
{
    return ask ? ask(notice) : NoticeAnswer::Ok;
}

void Host::inform(const QString& title, const QString& text) const
{
    show(Notice { NoticeIcon::Information, NoticeButtons::Ok, title, text });
}

int Grant(const WaitGrant& grant, int requestedMs)
{
    return grant ? grant(requestedMs) : requestedMs;
}

} // namespace brindle
