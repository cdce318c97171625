#include "Operators.h"

#include "Password.h"
#include "SignInThrottle.h"
#include "data/DataModule.h"
#include "shell/LogFile.h"

#include <algorithm>

namespace desk {

namespace {

// An unknown code costs the same hash work as a known one, so the time a
// refusal takes does not tell which operator codes exist.
void spendVerifyTime(const QString& password)
{
    static const QString dummy = HashPassword(QStringLiteral("unknown operator"));
    if (!dummy.isEmpty())
        VerifyPassword(dummy, password);
}

// The typed code as the log shows it: one line, at most 64 characters.
QString loggedCode(const QString& code)
{
    QString out = code.left(64);
    for (QChar& c : out) {
        if (c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            c = u'?';
    }
    return out;
}

bool checkOnce(TDataModule1& db, const QString& optCode, const QString& password);

} // namespace

QString SignInFailureLogLine(const QString& optCode, int failuresInARow)
{
    return QStringLiteral("操作员登陆失败, 操作员号: ") + loggedCode(optCode) + QStringLiteral(" , 连续失败次数: ")
        + QString::number(failuresInARow);
}

bool CheckOperator(TDataModule1& db, const QString& optCode, const QString& password)
{
    SignInThrottle& throttle = signInThrottle();
    throttle.waitBeforeTry();
    if (checkOnce(db, optCode, password)) {
        throttle.recordSuccess();
        return true;
    }
    throttle.recordFailure();
    if (const TssnRWLogFile* log = db.operationLog())
        log->Write(SignInFailureLogLine(optCode, throttle.failuresInARow()));
    return false;
}

namespace {

bool checkOnce(TDataModule1& db, const QString& optCode, const QString& password)
{
    const SqlRows rows = db.Query(QStringLiteral("select Idx, Pw from Operator where OptCode = :OptCode order by Idx"),
        { { QStringLiteral("OptCode"), optCode } });
    if (!rows.ok || rows.isEmpty()) {
        spendVerifyTime(password);
        return false;
    }
    // Only the first row of the code is checked: it is the row that
    // LoadSignedInOperator gives the session, so a second row with the same
    // code and another password cannot sign in with the first row's level.
    const QVariant stored = rows.value(0, QStringLiteral("Pw"));
    bool rehash = false;
    if (!VerifyPassword(stored.isNull() ? QString() : stored.toString(), password, &rehash))
        return false;
    if (rehash) {
        // The sign-in succeeds even when the upgrade of the credential
        // cannot be written; the next sign-in tries again.
        const QString hashed = HashPassword(password);
        if (!hashed.isEmpty())
            static_cast<void>(db.Exec(QStringLiteral("update Operator set Pw = :Pw where Idx = :Idx"),
                { { QStringLiteral("Pw"), hashed }, { QStringLiteral("Idx"), rows.value(0, QStringLiteral("Idx")) } }));
    }
    return true;
}

} // namespace

SignedInOperator LoadSignedInOperator(TDataModule1& db, const QString& optCode)
{
    SignedInOperator op;
    const SqlRows rows = db.Query(
        QStringLiteral(
            "select OptGroup, OptCode, OptName, OptLevel from Operator where OptCode = :OptCode order by Idx"),
        { { QStringLiteral("OptCode"), optCode } });
    if (!rows.ok || rows.isEmpty())
        return op;
    op.OptGroup = rows.value(0, QStringLiteral("OptGroup")).toString();
    op.OptCode = rows.value(0, QStringLiteral("OptCode")).toString();
    op.OptName = rows.value(0, QStringLiteral("OptName")).toString();
    op.OptLevel = rows.value(0, QStringLiteral("OptLevel")).toInt();
    return op;
}

LevelRights RightsFor(int level)
{
    LevelRights rights;
    rights.messageTab = level > 3;
    rights.converterInit = level > 3;
    rights.systemTools = level > 2;
    rights.residents = level > 2;
    rights.doorHosts = level > 2;
    rights.cardPanelFunctions = level > 2;
    rights.maxGrantableLevel = std::clamp(level, 0, 3);
    return rights;
}

QString SignInLogLine(const SignedInOperator& op)
{
    return QStringLiteral("操作员登陆, 操作员号: ") + op.OptCode + QStringLiteral(" , 姓名: ") + op.OptName;
}

QList<std::pair<int, QString>> SignInStatusPanels(const SignedInOperator& op, const QDateTime& signedInAt)
{
    return {
        { 1, op.OptCode },
        { 3, op.OptName },
        { 5, QString::number(op.OptLevel) },
        { 9, signedInAt.toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")) },
    };
}

} // namespace desk
