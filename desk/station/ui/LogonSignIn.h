#pragma once

#include "station/StationRuntime.h"

#include <QString>

class QWidget;

namespace desk {

// The station's sign-in and sign-out through the sign-in window, modally.
class LogonSignIn final : public StationSignIn {
public:
    explicit LogonSignIn(QWidget* parent = nullptr)
        : m_parent(parent)
    {
    }
    void setParent(QWidget* parent) { m_parent = parent; }
    // The default password of new operators. When set, an operator who
    // signs in with it is told so once and offered the password change.
    void setDefaultPassword(const QString& password) { m_defaultPassword = password; }

    Result signIn(TDataModule1& db, const SystemInfo& settings) override;
    bool signOut(TDataModule1& db, const SystemInfo& settings, const QString& optCode) override;

private:
    void offerPasswordChange(TDataModule1& db, const QString& optCode);

    QWidget* m_parent;
    QString m_defaultPassword;
};

// The question an operator who signed in with the default password is asked.
inline const QString kDefaultPasswordNotice
    = QStringLiteral("您的密码仍是初始密码，知道初始密码的人都能以您的身份登录。\n现在修改密码吗？（Y/N）");

} // namespace desk
