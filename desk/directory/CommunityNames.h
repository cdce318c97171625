#pragma once

#include "data/RegisterFlow.h"

#include <QList>
#include <QString>

#include <optional>

namespace desk {

class TDataModule1;

// One row of `XiaoQuXinXi`: the name of the community a building belongs to.
struct CommunityName {
    int idx = 0;
    QString XiaoQuMing;
    int DongHao = 0;
};

struct CommunityNameList {
    bool ok = false;
    QString error;
    QList<CommunityName> rows;
};

inline const QString kConfirmDeleteCommunityText = QStringLiteral("确认删除记录？(Y/N)");
inline const QString kEmptyCommunityNameText = QStringLiteral("请输入小区名称,操作终止");
// A building typed that is no integer: the station's text, then the text typed.
QString BadCommunityBuildingText(const QString& typed);

// The building typed, a decimal integer (spaces around it allowed).
std::optional<int> ParseCommunityBuilding(const QString& typed);

// All names, ordered by community name, then building number.
CommunityNameList ListCommunityNames(TDataModule1& db);

// "更新": the building typed (a decimal integer) gets exactly one row with the
// name, whether it had none, one or several before; the old rows go and the
// new one comes in one transaction, so a failed write keeps the old name.
// Refused when the building is no integer or the name is empty; a database
// error has the statement executor's report and an empty message.
RegisterResult UpdateCommunityName(TDataModule1& db, const QString& name, const QString& building);
// "删除": every row of the building typed goes. Refused as update is.
RegisterResult DeleteCommunityName(TDataModule1& db, const QString& building);

} // namespace desk
