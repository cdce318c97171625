/*
 * Runs the sign-in window modally and hands its outcome to the station. A successful sign-in goes
 * through the default-password check before the result is returned; signing out uses the same
 * window in another mode.
 */
#include "LogonSignIn.h"

#include "operators/PasswordChange.h"
#include "operators/ui/FormLogon.h"
#include "operators/ui/FromUpdatePW.h"
#include "shell/Prompt.h"

namespace desk {

StationSignIn::Result LogonSignIn::signIn(TDataModule1& db, const SystemInfo& settings)
{
    TFormLogon window(db, QString(), QString(), settings.TitlePicture(), m_parent);
    window.exec();
    Result out;
    out.ok = window.result();
    out.optCode = window.operatorCode();
    out.versionText = window.versionText();
    if (out.ok)
        offerPasswordChange(db, out.optCode);
    return out;
}

void LogonSignIn::offerPasswordChange(TDataModule1& db, const QString& optCode)
{
    // With no default password set, this ends before the database is asked.
    if (m_defaultPassword.isEmpty() || !OperatorHasPassword(db, optCode, m_defaultPassword))
        return;
    if (!prompt().confirm(kDefaultPasswordNotice))
        return;
    TfromUpdatePW change(db, optCode, m_parent);
    // The outcome is not read: the sign-in stands even if the password stays unchanged.
    change.exec();
}

bool LogonSignIn::signOut(TDataModule1& db, const SystemInfo& settings, const QString& optCode)
{
    TFormLogon window(db, TFormLogon::kSignOutMode, optCode, settings.TitlePicture(), m_parent);
    window.exec();
    return window.result();
}

} // namespace desk
