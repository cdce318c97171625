#include "LogonSignIn.h"

#include "operators/ui/FormLogon.h"

namespace desk {

StationSignIn::Result LogonSignIn::signIn(TDataModule1& db, const SystemInfo& settings)
{
    TFormLogon window(db, QString(), QString(), settings.TitlePicture(), m_parent);
    window.exec();
    Result out;
    out.ok = window.result();
    out.optCode = window.operatorCode();
    out.versionText = window.versionText();
    return out;
}

bool LogonSignIn::signOut(TDataModule1& db, const SystemInfo& settings, const QString& optCode)
{
    TFormLogon window(db, TFormLogon::kSignOutMode, optCode, settings.TitlePicture(), m_parent);
    window.exec();
    return window.result();
}

} // namespace desk
