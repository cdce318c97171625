#include "DoorHosts.h"

#include "data/DataModule.h"
#include "data/RowCondition.h"

namespace desk {

namespace {

const QString DoorColumns = QStringLiteral("Idx, IPAddr, DongHao, DanYuanHao, BeiZhu, DownloadStatus");

// Jet answers yes/no as -1 and 0; other engines as 1 and 0 or as text.
bool yes(const QVariant& v)
{
    if (v.isNull())
        return false;
    bool isNumber = false;
    const int n = v.toInt(&isNumber);
    return isNumber ? n != 0 : v.toBool();
}

} // namespace

DoorList LoadDoorList(TDataModule1& dm, int positionOn, bool realUnitsOnly)
{
    QString statement = QStringLiteral("select %1 from DoorIP").arg(DoorColumns);
    if (realUnitsOnly)
        statement += QStringLiteral(" where DanYuanHao < 10 and DongHao > 0");
    statement += QStringLiteral(" order by DongHao, DanYuanHao, Idx");

    DoorList list;
    const SqlRows rows = dm.Query(statement);
    list.ok = rows.ok;
    list.error = rows.error;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        DoorHost host;
        host.Idx = rows.value(i, QStringLiteral("Idx")).toInt();
        const QVariant ip = rows.value(i, QStringLiteral("IPAddr"));
        if (!ip.isNull())
            host.IPAddr = ip.toInt();
        host.DongHao = rows.value(i, QStringLiteral("DongHao")).toInt();
        host.DanYuanHao = rows.value(i, QStringLiteral("DanYuanHao")).toInt();
        host.BeiZhu = rows.value(i, QStringLiteral("BeiZhu")).toString();
        host.DownloadStatus = yes(rows.value(i, QStringLiteral("DownloadStatus")));
        if (positionOn > 0 && host.Idx == positionOn)
            list.current = list.rows.size();
        list.rows.append(host);
    }
    return list;
}

bool SetDownloadStatus(TDataModule1& dm, int dongHao, int danYuanHao, int value, bool allHosts)
{
    QString statement = QStringLiteral("update DoorIP set DownloadStatus = :DownloadStatus");
    SqlParams params { { QStringLiteral("DownloadStatus"), value & 0xFF } };
    if (!allHosts) {
        statement += QStringLiteral(" where DongHao = :DongHao and DanYuanHao = :DanYuanHao");
        params.append({ QStringLiteral("DongHao"), dongHao });
        params.append({ QStringLiteral("DanYuanHao"), danYuanHao });
    }
    return dm.ExecSql(statement, params);
}

bool MarkPublicationReached(TDataModule1& dm, int dongHao, int danYuanHao, bool allHosts)
{
    return WithTableLocked(dm, QStringLiteral("DoorIP"), [&] {
        return dm.ExecSql(QStringLiteral("update DoorIP set DownloadStatus = 0"))
            && SetDownloadStatus(dm, dongHao, danYuanHao, 1, allHosts);
    });
}

} // namespace desk
