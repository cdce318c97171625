#pragma once

#include "DoorHosts.h"
#include "RegistryResult.h"
#include "data/RowCondition.h"

#include <QString>

namespace desk {

class RegistryChanged;
class TDataModule1;

// The fields of the door-host window.
struct DoorHostInput {
    int IPAddr = 0; // converter number
    int DongHao = 0;
    int DanYuanHao = 0;
    QString BeiZhu;
};

inline const QString kDoorHostExists = QStringLiteral("门口主机编号已经存在，请定义其他编号");
// Building and unit travel as packed bytes of two decimal digits: 100 would
// reach building 0, a negative number no host at all.
QString DoorHostOutOfRangeText(int dongHao, int danYuanHao);

// "查询": DoorIP ordered by DongHao (then DanYuanHao), only the hosts of that
// converter when `converter` is above 0. `current` is the first row.
DoorList QueryDoorHosts(TDataModule1& dm, int converter = 0);

// "执行" in add mode. Refused when a host with that building and unit exists
// or the numbers do not fit their bytes; nothing is written then.
RegistryResult AddDoorHost(TDataModule1& dm, const DoorHostInput& host, RegistryChanged* changes = nullptr);
// "执行" in modify mode: the keyed row takes all four values. The same
// refusals as add, another row holding the building and unit counting as a
// duplicate. A key below 0 writes nothing.
// Modify and delete write only while the row meets `loaded` (the values it
// was listed with; empty: any) and answer RegisterOutcome::Changed otherwise.
RegistryResult ModifyDoorHost(TDataModule1& dm, int idx, const DoorHostInput& host, RegistryChanged* changes = nullptr,
    const RowCondition& loaded = {});
// "执行" in delete mode; a key below 0 writes nothing.
RegistryResult DeleteDoorHost(
    TDataModule1& dm, int idx, RegistryChanged* changes = nullptr, const RowCondition& loaded = {});

} // namespace desk
