#pragma once

#include <QString>

namespace desk {

class TDataModule1;

inline const QString kOldPasswordWrong = QStringLiteral("操作员秘密错误，操作终止");
inline const QString kNewPasswordEmpty = QStringLiteral("新秘密不能为空，操作终止");
inline const QString kNewPasswordsDiffer = QStringLiteral("两次新秘密不符，操作终止");

struct [[nodiscard]] PasswordChangeResult {
    bool ok = false;
    // The warning to show; empty when ok, or when the statement executor
    // has already reported a database error.
    QString message;
};

// "确定" of the password change: the old password checked for the operator
// code as sign-in checks it, then a non-empty new password typed twice the
// same (exactly), then the operator's credential replaced by the hashed new
// password. The passwords travel only as bound values, hashed, and never
// reach a log. Of several rows with one code the first is changed: it is the
// one sign-in checks.
PasswordChangeResult ChangePassword(TDataModule1& db, const QString& optCode, const QString& oldPassword,
    const QString& newPassword, const QString& repeated);

// True when the operator's stored credential matches `password`; used to
// tell an operator that they still use the default password. No throttle and
// no failure log: this is not a sign-in.
bool OperatorHasPassword(TDataModule1& db, const QString& optCode, const QString& password);

} // namespace desk
