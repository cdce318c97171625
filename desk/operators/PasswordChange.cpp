/*
 * Replaces an operator's stored credential once the old password has been checked, and tests a
 * password against the stored one without going through sign-in. Both functions read the row
 * through firstRowOf, so they agree on which of several rows with one code counts.
 */
#include "PasswordChange.h"

#include "Operators.h"
#include "Password.h"
#include "data/DataModule.h"

namespace desk {

namespace {

SqlRows firstRowOf(TDataModule1& db, const QString& optCode)
{
    return db.Query(QStringLiteral("select Idx, Pw from Operator where OptCode = :OptCode order by Idx"),
        { { QStringLiteral("OptCode"), optCode } });
}

} // namespace

PasswordChangeResult ChangePassword(TDataModule1& db, const QString& optCode, const QString& oldPassword,
    const QString& newPassword, const QString& repeated)
{
    if (!CheckOperator(db, optCode, oldPassword))
        return { false, kOldPasswordWrong };
    if (newPassword.isEmpty())
        return { false, kNewPasswordEmpty };
    if (newPassword != repeated)
        return { false, kNewPasswordsDiffer };
    // Idx is fetched so that the update hits one row; updating by OptCode would overwrite every
    // row sharing the code.
    const SqlRows rows = firstRowOf(db, optCode);
    if (!rows.ok || rows.isEmpty())
        return { false, kOldPasswordWrong };
    const QString hashed = HashPassword(newPassword);
    if (hashed.isEmpty())
        return { false, QStringLiteral("无法生成操作员密码，操作终止") };
    if (!db.ExecSql(QStringLiteral("update Operator set Pw = :Pw where Idx = :Idx"),
            { { QStringLiteral("Pw"), hashed }, { QStringLiteral("Idx"), rows.value(0, QStringLiteral("Idx")) } }))
        return { false, {} };
    return { true, {} };
}

bool OperatorHasPassword(TDataModule1& db, const QString& optCode, const QString& password)
{
    const SqlRows rows = firstRowOf(db, optCode);
    if (!rows.ok || rows.isEmpty())
        return false;
    const QVariant stored = rows.value(0, QStringLiteral("Pw"));
    // A NULL credential becomes an empty string, which no typed password matches because
    // VerifyPassword refuses empty input first.
    return VerifyPassword(stored.isNull() ? QString() : stored.toString(), password);
}

} // namespace desk
