#include "DoorHostRegister.h"

#include "RegistryChanged.h"
#include "data/DataModule.h"
#include "link/DownloadRun.h"

#include <functional>

namespace desk {

namespace {

RegistryResult refused(const QString& message)
{
    return { RegisterOutcome::Refused, message };
}

// The checks add and modify share; `except` is the row being modified.
std::optional<RegistryResult> check(TDataModule1& dm, const DoorHostInput& host, int except)
{
    if (!FitsPackedByte(host.DongHao) || !FitsPackedByte(host.DanYuanHao))
        return refused(DoorHostOutOfRangeText(host.DongHao, host.DanYuanHao));
    const SqlRows same = dm.Query(QStringLiteral("select Idx from DoorIP where DongHao = :DongHao and DanYuanHao = "
                                                 ":DanYuanHao and Idx <> :Idx"),
        { { QStringLiteral("DongHao"), host.DongHao }, { QStringLiteral("DanYuanHao"), host.DanYuanHao },
            { QStringLiteral("Idx"), except } });
    if (!same.ok)
        return RegistryResult { RegisterOutcome::DatabaseError, same.error };
    if (!same.isEmpty())
        return refused(kDoorHostExists);
    return std::nullopt;
}

SqlParams values(const DoorHostInput& host)
{
    return { { QStringLiteral("IPAddr"), host.IPAddr }, { QStringLiteral("DongHao"), host.DongHao },
        { QStringLiteral("DanYuanHao"), host.DanYuanHao }, { QStringLiteral("BeiZhu"), host.BeiZhu } };
}

RegistryResult written(bool ok, RegistryChanged* changes)
{
    if (!ok)
        return { RegisterOutcome::DatabaseError, {} };
    if (changes)
        emit changes->doorHostsChanged();
    return {};
}

// The outcome of a locked write; the others hear of it once it is committed.
RegistryResult written(const RegistryResult& result, RegistryChanged* changes)
{
    if (result.ok() && changes)
        emit changes->doorHostsChanged();
    return result;
}

} // namespace

QString DoorHostOutOfRangeText(int dongHao, int danYuanHao)
{
    return QStringLiteral("栋号 %1、单元号 %2 超出范围：栋号和单元号只能是 0 到 99，请重新输入")
        .arg(dongHao)
        .arg(danYuanHao);
}

DoorList QueryDoorHosts(TDataModule1& dm, int converter)
{
    DoorList list = LoadDoorList(dm);
    if (converter > 0) {
        list.rows.removeIf([converter](const DoorHost& h) { return h.IPAddr != converter; });
    }
    list.current = list.rows.isEmpty() ? -1 : 0;
    return list;
}

// A write whose look-up for the same building and unit must not race
// another station's add: both run as one step.
RegistryResult lockedWrite(TDataModule1& dm, const std::function<RegistryResult()>& write)
{
    RegistryResult result { RegisterOutcome::DatabaseError, {} };
    const bool committed = WithTableLocked(dm, QStringLiteral("DoorIP"), [&] {
        result = write();
        return result.ok();
    });
    if (result.ok() && !committed)
        return { RegisterOutcome::DatabaseError, {} };
    return result;
}

RegistryResult guarded(RowWrite write, RegistryChanged* changes)
{
    if (write == RowWrite::Changed)
        return { RegisterOutcome::Changed, kRecordChangedText };
    return written(write == RowWrite::Written, changes);
}

RegistryResult AddDoorHost(TDataModule1& dm, const DoorHostInput& host, RegistryChanged* changes)
{
    const RegistryResult result = lockedWrite(dm, [&]() -> RegistryResult {
        if (const auto refusal = check(dm, host, -1))
            return *refusal;
        return written(dm.ExecSql(QStringLiteral("insert into DoorIP (IPAddr, DongHao, DanYuanHao, BeiZhu) values "
                                                 "(:IPAddr, :DongHao, :DanYuanHao, :BeiZhu)"),
                           values(host)),
            nullptr);
    });
    return written(result, changes);
}

RegistryResult ModifyDoorHost(
    TDataModule1& dm, int idx, const DoorHostInput& host, RegistryChanged* changes, const RowCondition& loaded)
{
    if (idx < 0)
        return { RegisterOutcome::NothingToDo, {} };
    const RegistryResult result = lockedWrite(dm, [&]() -> RegistryResult {
        if (const auto refusal = check(dm, host, idx))
            return *refusal;
        SqlParams params = values(host);
        params.append({ QStringLiteral("Idx"), idx });
        return guarded(WriteRow(dm,
                           QStringLiteral("update DoorIP set IPAddr = :IPAddr, DongHao = :DongHao, DanYuanHao = "
                                          ":DanYuanHao, BeiZhu = :BeiZhu where Idx = :Idx")
                               + loaded.sql(),
                           loaded.with(params)),
            nullptr);
    });
    return written(result, changes);
}

RegistryResult DeleteDoorHost(TDataModule1& dm, int idx, RegistryChanged* changes, const RowCondition& loaded)
{
    if (idx < 0)
        return { RegisterOutcome::NothingToDo, {} };
    return guarded(WriteRow(dm, QStringLiteral("delete from DoorIP where Idx = :Idx") + loaded.sql(),
                       loaded.with({ { QStringLiteral("Idx"), idx } })),
        changes);
}

} // namespace desk
