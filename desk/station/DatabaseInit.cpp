#include "DatabaseInit.h"

#include "data/DataModule.h"
#include "data/Schema.h"
#include "operators/Password.h"
#include "shell/LogFile.h"
#include "shell/OwnerFiles.h"

#include <QDir>
#include <QFileInfo>

namespace desk {

namespace {

const QString kMaintainer = QStringLiteral("8888");
const QString kAdministrator = QStringLiteral("0001");
const QString kFailurePrefix = QStringLiteral("执行错误：");

// A name in `directory` that no file has yet: the time's name, then with
// "-1", "-2", ... when two initialisations fall into one second.
QString freeBackupPath(const QString& directory, const QDateTime& at)
{
    const QDir dir(directory);
    const QString name = InitialiseBackupName(at);
    QString path = dir.filePath(name);
    const QString stem = QFileInfo(name).completeBaseName();
    const QString suffix = QFileInfo(name).suffix();
    for (int n = 1; QFileInfo::exists(path); ++n)
        path = dir.filePath(QStringLiteral("%1-%2.%3").arg(stem).arg(n).arg(suffix));
    return path;
}

} // namespace

QStringList InitialiseDeleteStatements()
{
    QStringList statements;
    for (const char* table : { "CallDayHistory", "CardidNDoor", "CardList", "DefaultIP", "DoorIP", "HistReadCard",
             "Operator", "ZhuHuCard", "ZhuHuXinXi", "HistoryMessage" })
        statements << QStringLiteral("delete from ") + QLatin1String(table);
    return statements;
}

QString InitialiseBackupName(const QDateTime& at)
{
    return QStringLiteral("MyData-%1.GRes").arg(at.toString(QStringLiteral("yyyyMMdd-hhmmss")));
}

InitialiseResult InitialiseDatabase(TDataModule1& db, const InitialiseRequest& request)
{
    InitialiseResult result;
    // Only the two built-in operators exist afterwards, and the station
    // closes only when the signed-in operator signs out.
    if (request.signedInCode != kMaintainer && request.signedInCode != kAdministrator) {
        result.outcome = InitialiseOutcome::Refused;
        return result;
    }

    // The copy comes first, and a station on a server makes none: the
    // shared database of every station is not erased without one.
    if (db.engine() == dialect::SqlEngine::PostgreSQL) {
        result.outcome = InitialiseOutcome::BackupFailed;
        result.error = kServerDatabaseNoFileCopy;
        return result;
    }
    if (!MakeOwnerDirectory(request.backupDirectory)) {
        result.outcome = InitialiseOutcome::BackupFailed;
        result.backupPath = QDir(request.backupDirectory).filePath(InitialiseBackupName(request.now));
        result.error = QStringLiteral("无法创建文件夹 %1").arg(QDir::toNativeSeparators(request.backupDirectory));
        return result;
    }
    result.backupPath = freeBackupPath(request.backupDirectory, request.now);
    if (!db.backupTo(result.backupPath, &result.error)) {
        result.outcome = InitialiseOutcome::BackupFailed;
        return result;
    }

    const auto fail = [&](const QString& statement, const QString& error) {
        result.outcome = InitialiseOutcome::Failed;
        result.statement = statement;
        result.error = error;
        if (const TssnRWLogFile* log = db.operationLog()) {
            log->Write(kFailurePrefix + statement);
            log->Write(error);
        }
        db.rollback();
        return result;
    };

    const QString readMaintainer = QStringLiteral("select Pw from Operator where OptCode='8888' order by Idx");
    const SqlRows maintainer = db.Query(readMaintainer);
    if (!maintainer.ok)
        return fail(readMaintainer, maintainer.error);
    // An empty password never signs in: a maintainer without one would be
    // locked out of the station for good.
    QString maintainerPw = maintainer.isEmpty() ? QString() : maintainer.value(0, QStringLiteral("Pw")).toString();
    if (maintainerPw.isEmpty())
        maintainerPw = HashPassword(request.defaultPassword);
    const QString administratorPw = HashPassword(request.defaultPassword);
    if (maintainerPw.isEmpty() || administratorPw.isEmpty())
        return fail(InsertOperatorStatement(), QStringLiteral("无法生成密码"));

    if (!db.beginTransaction())
        return fail(QStringLiteral("BEGIN"), QStringLiteral("无法开始事务"));
    for (const QString& statement : InitialiseDeleteStatements()) {
        QString error;
        if (!db.Exec(statement, {}, &error))
            return fail(statement, error);
    }
    struct Builtin {
        QString code, name;
        int level;
        QString password;
    };
    for (const Builtin& op : { Builtin { kMaintainer, QStringLiteral("维护员"), 4, maintainerPw },
             Builtin { kAdministrator, QStringLiteral("管理员"), 3, administratorPw } }) {
        QString error;
        if (!db.Exec(InsertOperatorStatement(),
                { { QStringLiteral("OptCode"), op.code }, { QStringLiteral("OptName"), op.name },
                    { QStringLiteral("OptGroup"), QString(QStringLiteral("")) },
                    { QStringLiteral("OptLevel"), op.level }, { QStringLiteral("Pw"), op.password } },
                &error))
            return fail(InsertOperatorStatement(), error);
    }
    if (!db.commit())
        return fail(QStringLiteral("COMMIT"), QStringLiteral("无法提交事务"));
    result.outcome = InitialiseOutcome::Done;
    return result;
}

QString InitialiseMessage(const InitialiseResult& result)
{
    const QString copy = QDir::toNativeSeparators(result.backupPath);
    switch (result.outcome) {
    case InitialiseOutcome::Done:
        return QStringLiteral("初始化数据库完成!\n初始化前的数据库已备份为 %1。"
                              "维护员 8888 的密码未变（原来没有密码的用默认密码），管理员 0001 的密码是默认密码。")
            .arg(copy);
    case InitialiseOutcome::Refused:
        return QStringLiteral("初始化后只剩维护员 8888 和管理员 0001，当前操作员将无法签退，操作终止。\n"
                              "请以维护员 8888 登录后再初始化数据库。");
    case InitialiseOutcome::BackupFailed:
        if (copy.isEmpty()) // no file was tried (a database on a server)
            return QStringLiteral("无法备份数据库，初始化未执行，操作终止。\n%1。数据库未作任何改动。")
                .arg(result.error);
        return QStringLiteral("无法备份数据库，初始化未执行，操作终止。\n备份文件 %1：%2。数据库未作任何改动；"
                              "请检查该文件夹的权限和磁盘空间。")
            .arg(copy, result.error);
    case InitialiseOutcome::Failed:
        break;
    }
    return kFailurePrefix + result.statement
        + QStringLiteral("\n%1。初始化已撤销，数据库未作任何改动；初始化前的备份在 %2。")
              .arg(result.error, result.backupPath.isEmpty() ? QStringLiteral("（无）") : copy);
}

UpdateOutcome UpdateDatabase(TDataModule1& db)
{
    if (db.FieldExists(QStringLiteral("HistReadCard"), QStringLiteral("ExpDate")))
        return UpdateOutcome::AlreadyThere;
    return db.ExecSql(QStringLiteral("alter table HistReadCard add ExpDate smalldatetime")) ? UpdateOutcome::Added
                                                                                            : UpdateOutcome::Failed;
}

QString UpdateMessage(UpdateOutcome outcome)
{
    switch (outcome) {
    case UpdateOutcome::Added:
        return QStringLiteral("操作完成");
    case UpdateOutcome::AlreadyThere:
        return QStringLiteral("操作完成\n刷卡记录表已有卡的有效期一列（ExpDate），无需更新。");
    case UpdateOutcome::Failed:
        break;
    }
    return {};
}

} // namespace desk
