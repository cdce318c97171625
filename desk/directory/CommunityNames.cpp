#include "CommunityNames.h"

#include "cards/CardRegister.h"
#include "data/DataModule.h"

namespace desk {

namespace {

const QString kDeleteBuilding = QStringLiteral("delete from XiaoQuXinXi where DongHao = :DongHao");

} // namespace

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
    if (name.trimmed().isEmpty())
        return RegisterResult::refused(kEmptyCommunityNameText);
    if (!db.beginTransaction())
        return RegisterResult::refused(kWriteErrorText);
    const bool written = db.ExecSql(kDeleteBuilding, { { QStringLiteral("DongHao"), *dongHao } })
        && db.ExecSql(QStringLiteral("insert into XiaoQuXinXi (XiaoQuMing, DongHao) values (:XiaoQuMing, :DongHao)"),
            { { QStringLiteral("XiaoQuMing"), name }, { QStringLiteral("DongHao"), *dongHao } });
    if (!written || !db.commit()) {
        (void)db.rollback();
        // The executor has shown what failed; a failed commit is the write's.
        return RegisterResult::refused(written ? kWriteErrorText : QString());
    }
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
