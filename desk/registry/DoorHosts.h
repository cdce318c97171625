#pragma once

#include <QList>
#include <QString>

#include <optional>

namespace desk {

class TDataModule1;

// One row of `DoorIP`: a door host, known by building and unit, and the
// number of the IP converter that carries its traffic.
struct DoorHost {
    int Idx = 0;
    std::optional<int> IPAddr; // empty when the row has no converter number
    int DongHao = 0;
    int DanYuanHao = 0;
    QString BeiZhu;
    bool DownloadStatus = false;
};

struct DoorList {
    bool ok = false;
    QString error;
    QList<DoorHost> rows;
    // The row to position on: the one whose Idx was asked for; -1 when none
    // was asked for or it is not in the list.
    qsizetype current = -1;
};

// All door hosts ordered by DongHao then DanYuanHao. `realUnitsOnly` keeps
// the real entrances only (DongHao above 0, DanYuanHao below 10); `positionOn`
// above 0 names the Idx of the row to position on.
DoorList LoadDoorList(TDataModule1& dm, int positionOn = 0, bool realUnitsOnly = false);

// Sets DownloadStatus to the low byte of `value` (any non-zero byte marks the
// host) for the host with that building and unit, or for every host when
// `allHosts` is set. A database error gets the statement executor's report
// ("执行错误：" + statement in the operation log and an error box) and false.
bool SetDownloadStatus(TDataModule1& dm, int dongHao, int danYuanHao, int value, bool allHosts);
// The marks of a publication that reached its target: every host cleared and
// the target marked (as SetDownloadStatus with 1), as one step, so that with
// two stations publishing at once the marks show one publication's hosts,
// never a mix of both. False (reported by the executor) when not stored.
bool MarkPublicationReached(TDataModule1& dm, int dongHao, int danYuanHao, bool allHosts);

} // namespace desk
