/*
 * Lists, sets and deletes the community name of a building in XiaoQuXinXi. Update and delete both
 * take the building as typed text, parse it first and refuse before touching the database when it
 * is no integer. Update then replaces the building's rows with one new row inside a locked
 * transaction, while delete runs a single statement. Failures come back as a refused result, whose
 * message is empty when the executor has already reported the statement.
 */
#include "CommunityNames.h"

#include "cards/CardRegister.h"
#include "data/DataModule.h"
#include "data/RowCondition.h"
#include "shell/LogFile.h"

namespace desk {

namespace {

const QString kDeleteBuilding = QStringLiteral("delete from XiaoQuXinXi where DongHao = :DongHao");

// A transaction that would not begin or commit: the operation log gets the
// write error and what failed, the window shows the write error.
RegisterResult transactionFailed(TDataModule1& db, const char* what)
{
    if (const TssnRWLogFile* log = db.operationLog()) {
        log->Write(kWriteErrorText);
        log->Write(QStringLiteral("小区名称: ") + QLatin1String(what));
    }
    return RegisterResult::refused(kWriteErrorText);
}

} // namespace

// Trimming comes first, then the whole text must be a base-10 int: " 3 " gives 3, while "12a",
// "1.5" and "99999999999" (beyond int) give nothing. Zero and negative numbers pass.
std::optional<int> ParseCommunityBuilding(const QString& typed)
{
    bool ok = false;
    const int value = typed.trimmed().toInt(&ok, 10);
    if (!ok)
        return std::nullopt;
    return value;
}

QString BadCommunityBuildingText(const QString& typed)
{
    return kBadBuildingText + QStringLiteral("\n栋号“%1”不是整数：每栋楼的栋号是一个整数，请重新输入").arg(typed);
}

CommunityNameList ListCommunityNames(TDataModule1& db)
{
    CommunityNameList list;
    const SqlRows rows
        = db.Query(QStringLiteral("select idx, XiaoQuMing, DongHao from XiaoQuXinXi order by XiaoQuMing, DongHao"));
    list.ok = rows.ok;
    list.error = rows.error;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QVariant name = rows.value(i, QStringLiteral("XiaoQuMing"));
        list.rows.append({ rows.value(i, QStringLiteral("idx")).toInt(), name.isNull() ? QString() : name.toString(),
            rows.value(i, QStringLiteral("DongHao")).toInt() });
    }
    return list;
}

RegisterResult UpdateCommunityName(TDataModule1& db, const QString& name, const QString& building)
{
    const std::optional<int> dongHao = ParseCommunityBuilding(building);
    if (!dongHao)
        return RegisterResult::refused(BadCommunityBuildingText(building));
    // Trimming serves this check only: the name is stored with the spaces it was typed with.
    if (name.trimmed().isEmpty())
        return RegisterResult::refused(kEmptyCommunityNameText);
    // One step under the table's lock: two stations naming the same building
    // at once leave one name, not two.
    bool written = false;
    // written lives outside the step so that a failed statement, already reported, can be told
    // from a failed commit, which still needs its own message.
    const bool committed = WithTableLocked(db, QStringLiteral("XiaoQuXinXi"), [&] {
        // Delete must run before insert, or it would take the new row too; when it fails, the
        // insert is skipped.
        written = db.ExecSql(kDeleteBuilding, { { QStringLiteral("DongHao"), *dongHao } })
            && db.ExecSql(
                QStringLiteral("insert into XiaoQuXinXi (XiaoQuMing, DongHao) values (:XiaoQuMing, :DongHao)"),
                { { QStringLiteral("XiaoQuMing"), name }, { QStringLiteral("DongHao"), *dongHao } });
        return written;
    });
    // A failed statement: the executor has shown and logged it.
    if (!written)
        return RegisterResult::refused({});
    if (!committed)
        return transactionFailed(db, "commit");
    return RegisterResult::done();
}

RegisterResult DeleteCommunityName(TDataModule1& db, const QString& building)
{
    const std::optional<int> dongHao = ParseCommunityBuilding(building);
    if (!dongHao)
        return RegisterResult::refused(BadCommunityBuildingText(building));
    if (!db.ExecSql(kDeleteBuilding, { { QStringLiteral("DongHao"), *dongHao } }))
        return RegisterResult::refused({});
    return RegisterResult::done();
}

} // namespace desk
